#pragma once

// Byte-level access to an index file, so the engine runs the same on disk files
// and on memory buffers (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumbra::dbf {

/// Random access to the bytes of an index file.
class IndexDevice {
public:
    virtual ~IndexDevice() = default;
    /// Reads up to size bytes at offset; returns how many were read (short at end of file).
    virtual std::size_t readAt(std::uint64_t offset, void *data, std::size_t size) = 0;
    /// Writes size bytes at offset, growing the file when needed; throws CdxError on failure.
    virtual void writeAt(std::uint64_t offset, const void *data, std::size_t size) = 0;
    /// Current length in bytes.
    virtual std::uint64_t size() const = 0;
    /// Pushes written bytes to the storage.
    virtual void flush() = 0;
    /// Name used in error messages.
    virtual std::string name() const = 0;
    /// Learns the length again, after another program may have grown the file.
    virtual void refreshSize() {}
};

/// An index file held in memory.
class MemoryIndexDevice : public IndexDevice {
public:
    MemoryIndexDevice() = default;
    explicit MemoryIndexDevice(std::vector<std::uint8_t> bytes, std::string name = "mémoire")
        : m_bytes(std::move(bytes)), m_name(std::move(name)) {}

    std::size_t readAt(std::uint64_t offset, void *data, std::size_t size) override;
    void writeAt(std::uint64_t offset, const void *data, std::size_t size) override;
    std::uint64_t size() const override { return m_bytes.size(); }
    void flush() override {}
    std::string name() const override { return m_name; }

    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::string m_name = "mémoire";
};

/// An index file on disk, read and written with positioned calls (one system call
/// per page or run of pages, no stream buffer to flush on each seek).
class FileIndexDevice : public IndexDevice {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    /// Opens (or creates and truncates, with Mode::Create) the file; throws CdxError.
    FileIndexDevice(const std::string &path, Mode mode);
    ~FileIndexDevice() override;
    FileIndexDevice(const FileIndexDevice &) = delete;
    FileIndexDevice &operator=(const FileIndexDevice &) = delete;

    std::size_t readAt(std::uint64_t offset, void *data, std::size_t size) override;
    void writeAt(std::uint64_t offset, const void *data, std::size_t size) override;
    std::uint64_t size() const override { return m_size; }
    void flush() override;
    std::string name() const override { return m_path; }
    void refreshSize() override;

private:
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    bool m_readOnly = false;
};

}  // namespace lumbra::dbf
