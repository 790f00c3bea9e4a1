/*
 * Implements the Device byte store twice: FileDevice over a POSIX descriptor, using positional
 * pread/pwrite so that no shared file offset moves between calls, and MemoryDevice over a growable
 * vector. Both refuse writes and truncation when read-only and report failures as DbfError naming
 * the device. readExact sits on either read and turns a short read into a "fichier tronqué" error
 * giving the expected size, the offset and the bytes obtained.
 */
#include "data/dbf/device.h"

#include "data/dbf/dbf_error.h"

#include "data/dbf/write_journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumbra::dbf {

void Device::readExact(std::uint64_t offset, void *data, std::size_t size)
{
    const std::size_t got = read(offset, data, size);
    // read returns fewer bytes only when the data ends, so a shortfall means the file stops before
    // the requested range.
    if (got != size)
        throw DbfError(name(), "fichier tronqué : " + std::to_string(size) + " octets attendus à "
                                   + "la position " + std::to_string(offset) + ", "
                                   + std::to_string(got) + " lus");
}

// ---------------------------------------------------------------------------------------
// FileDevice

FileDevice::FileDevice(const std::string &path, Mode mode) : path_(path)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        readOnly_ = true;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    // O_EXCL with O_CREAT makes the open itself fail when the path exists, so CreateNew cannot
    // overwrite a file created in between.
    case Mode::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    case Mode::Replace:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // 0644 only matters when a file is created, and the process umask may narrow it.
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0)
        fail(mode == Mode::CreateNew || mode == Mode::Replace ? "impossible de créer le fichier"
                                                              : "impossible d'ouvrir le fichier");
}

FileDevice::~FileDevice()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FileDevice::fail(const std::string &what) const
{
    // errno is read at the throw, so fail must follow the failing system call directly, before
    // anything else can overwrite it.
    throw DbfError(path_, what + " (" + std::strerror(errno) + ")");
}

std::size_t FileDevice::read(std::uint64_t offset, void *data, std::size_t size)
{
    auto *out = static_cast<char *>(data);
    std::size_t done = 0;
    while (done < size) {
        // pread may return fewer bytes than asked, so the loop resumes at offset + done until size
        // bytes arrive, the call returns 0, or an error other than EINTR occurs.
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("erreur de lecture");
        }
        // Zero means end of file: the partial count is returned and readExact decides whether that
        // is an error.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileDevice::write(std::uint64_t offset, const void *data, std::size_t size)
{
    if (readOnly_)
        throw DbfError(path_, "fichier ouvert en lecture seule");
    const auto *in = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < size) {
        // pwrite may also write only part of the buffer; the rest is resubmitted at the advanced
        // offset.
        const ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("erreur d'écriture");
        }
        done += static_cast<std::size_t>(n);
    }
}

std::uint64_t FileDevice::size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail("taille du fichier illisible");
    return static_cast<std::uint64_t>(st.st_size);
}

void FileDevice::truncate(std::uint64_t size)
{
    if (readOnly_)
        throw DbfError(path_, "fichier ouvert en lecture seule");
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        fail("impossible de changer la taille du fichier");
}

void FileDevice::flush()
{
    // Writes go straight to the system; flush makes them durable, so that after a
    // power cut an index is never behind its table.
    if (!readOnly_ && !syncDisabled() && ::fsync(fd_) != 0)
        fail("impossible d'écrire le fichier sur le disque");
}

// ---------------------------------------------------------------------------------------
// MemoryDevice

MemoryDevice::MemoryDevice(std::vector<std::uint8_t> bytes, std::string name, bool readOnly)
    : bytes_(std::move(bytes)), name_(std::move(name)), readOnly_(readOnly)
{
}

std::size_t MemoryDevice::read(std::uint64_t offset, void *data, std::size_t size)
{
    if (offset >= bytes_.size())
        return 0;
    // n is clamped to the bytes left after offset, so a read spanning the end returns a partial
    // count, as FileDevice does at end of file.
    const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
    std::memcpy(data, bytes_.data() + offset, n);
    return n;
}

void MemoryDevice::write(std::uint64_t offset, const void *data, std::size_t size)
{
    if (readOnly_)
        throw DbfError(name_, "fichier ouvert en lecture seule");
    // A write past the end resizes first; any gap between the old end and offset reads back as
    // zero bytes.
    if (offset + size > bytes_.size())
        bytes_.resize(offset + size);
    std::memcpy(bytes_.data() + offset, data, size);
}

void MemoryDevice::truncate(std::uint64_t size)
{
    if (readOnly_)
        throw DbfError(name_, "fichier ouvert en lecture seule");
    // resize both cuts and zero-extends, matching the Device::truncate contract.
    bytes_.resize(size);
}

}  // namespace lumbra::dbf
