#pragma once

// Byte-level I/O of the engine. Every file the engine reads or writes (tables, memos,
// index files) goes through a Device, so that tests and the fuzzer run on memory
// buffers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumbra::dbf {

/// Random-access byte store. Errors throw DbfError naming the device.
class Device {
public:
    virtual ~Device() = default;

    /// Reads up to size bytes at offset; returns how many were read (fewer at the end).
    virtual std::size_t read(std::uint64_t offset, void *data, std::size_t size) = 0;
    /// Writes size bytes at offset, growing the device when needed.
    virtual void write(std::uint64_t offset, const void *data, std::size_t size) = 0;
    /// Current length in bytes.
    virtual std::uint64_t size() = 0;
    /// Cuts (or zero-extends) the device to size bytes.
    virtual void truncate(std::uint64_t size) = 0;
    /// Pushes written bytes to stable storage.
    virtual void flush() = 0;
    /// True when writes are refused.
    virtual bool readOnly() const = 0;
    /// File name used in error messages.
    virtual const std::string &name() const = 0;

    /// Reads exactly size bytes or throws DbfError ("fichier tronqué").
    void readExact(std::uint64_t offset, void *data, std::size_t size);
};

/// A file on disk (POSIX descriptors; pread/pwrite, no stream buffering of its own).
class FileDevice : public Device {
public:
    enum class Mode { ReadOnly, ReadWrite, CreateNew, Replace };

    /// Opens path; CreateNew fails when the file exists, Replace empties it.
    /// Throws DbfError.
    FileDevice(const std::string &path, Mode mode);
    ~FileDevice() override;
    FileDevice(const FileDevice &) = delete;
    FileDevice &operator=(const FileDevice &) = delete;

    std::size_t read(std::uint64_t offset, void *data, std::size_t size) override;
    void write(std::uint64_t offset, const void *data, std::size_t size) override;
    std::uint64_t size() override;
    void truncate(std::uint64_t size) override;
    void flush() override;
    bool readOnly() const override { return readOnly_; }
    const std::string &name() const override { return path_; }

private:
    [[noreturn]] void fail(const std::string &what) const;

    std::string path_;
    int fd_ = -1;
    bool readOnly_ = false;
};

/// A growable buffer in memory.
class MemoryDevice : public Device {
public:
    explicit MemoryDevice(std::vector<std::uint8_t> bytes = {}, std::string name = "<mémoire>",
                          bool readOnly = false);

    std::size_t read(std::uint64_t offset, void *data, std::size_t size) override;
    void write(std::uint64_t offset, const void *data, std::size_t size) override;
    std::uint64_t size() override { return bytes_.size(); }
    void truncate(std::uint64_t size) override;
    void flush() override {}
    bool readOnly() const override { return readOnly_; }
    const std::string &name() const override { return name_; }

    /// The current content.
    const std::vector<std::uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
    bool readOnly_ = false;
};

}  // namespace lumbra::dbf
