#pragma once

// The one exception type of the DBF/CDX engine.

#include <stdexcept>
#include <string>

namespace lumbra::dbf {

/// A table, memo or index file that cannot be read or written as asked: damaged or
/// truncated file, value that does not fit its field, text the code page cannot hold…
/// what() reads "<file> : <problem>" (French, shown to the user as it stands).
class DbfError : public std::runtime_error {
public:
    DbfError(std::string file, std::string problem)
        : std::runtime_error(file.empty() ? problem : file + " : " + problem),
          file_(std::move(file)), problem_(std::move(problem))
    {
    }

    /// Path or name of the file concerned (may be empty for a value check).
    const std::string &file() const { return file_; }
    /// What is wrong, without the file name.
    const std::string &problem() const { return problem_; }

private:
    std::string file_;
    std::string problem_;
};

}  // namespace lumbra::dbf
