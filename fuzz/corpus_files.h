#pragma once

// The seed corpus of a fuzz target read back by the corpus tests of the normal build.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace lumbra::fuzz {

/// One corpus file: its name and bytes.
struct CorpusInput {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

/// Every file of fuzz/corpus/<target> under the source folder, sorted by name; empty
/// when the folder is absent.
inline std::vector<CorpusInput> corpusInputs(const std::string &sourceDir,
                                             const std::string &target)
{
    const std::filesystem::path dir = std::filesystem::path(sourceDir) / "fuzz/corpus" / target;
    std::vector<CorpusInput> inputs;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        inputs.push_back({e.path().filename().string(),
                          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const CorpusInput &a, const CorpusInput &b) { return a.name < b.name; });
    return inputs;
}

}  // namespace lumbra::fuzz
