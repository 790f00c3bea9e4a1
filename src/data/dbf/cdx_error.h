#pragma once

// Errors of the index layer: the engine's one error type, DbfError, under the
// name the index code has always caught.

#include "data/dbf/dbf_error.h"

#include <string>

namespace lumbra::dbf {

/// A compound index file could not be read, written or understood. A DbfError, so
/// one catch of the engine's error covers tables and indexes alike.
class CdxError : public DbfError {
public:
    CdxError(std::string fileName, const std::string &what) : DbfError(std::move(fileName), what)
    {
    }

    /// Name of the index file concerned (may be empty for in-memory files).
    const std::string &fileName() const { return file(); }
    /// What is wrong, without the file name.
    const std::string &detail() const { return problem(); }
};

}  // namespace lumbra::dbf
