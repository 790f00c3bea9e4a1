#pragma once

#include <cstddef>
#include <cstdint>

namespace lumbra::reports {

/// Parses data (UTF-8) as a report template. UserError is the only failure allowed.
/// Returns true when the template was accepted.
/// Shared by the fuzz target and the corpus test.
bool fuzzTemplateOnce(const std::uint8_t *data, std::size_t size);

}  // namespace lumbra::reports
