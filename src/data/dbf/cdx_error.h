#pragma once

// The one error type of the index layer: names the file and what is wrong with it.

#include <stdexcept>
#include <string>

namespace lumbra::dbf {

/// A compound index file could not be read, written or understood.
class CdxError : public std::runtime_error {
public:
    CdxError(std::string fileName, const std::string &what)
        : std::runtime_error(fileName.empty() ? what : fileName + " : " + what),
          m_fileName(std::move(fileName)), m_detail(what)
    {
    }

    /// Name of the index file concerned (may be empty for in-memory files).
    const std::string &fileName() const { return m_fileName; }
    /// What is wrong, without the file name.
    const std::string &detail() const { return m_detail; }

private:
    std::string m_fileName;
    std::string m_detail;
};

}  // namespace lumbra::dbf
