/*
 * Implements the two index devices: a growable in-memory byte vector, and a disk file read and
 * written with pread and pwrite at explicit offsets. The file device keeps its own length, m_size.
 * It takes that length from fstat on opening, raises it after each write and in refreshSize, and
 * readAt stops at it rather than at the file's real end. Failures to open, stat, read, write or
 * fsync become a CdxError that carries the path and the system message. A short read at end of
 * file is not an error: it shows in the returned count.
 */
#include "data/dbf/cdx_device.h"

#include "data/dbf/cdx_error.h"

#include <algorithm>
#include "data/dbf/write_journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumbra::dbf {

std::size_t MemoryIndexDevice::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    // Reading at or past the end returns 0 bytes rather than failing. A read that straddles the
    // end is cut to the bytes that exist: 16 bytes asked at offset 1020 of a 1024-byte buffer
    // copies 4.
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t n = std::min<std::uint64_t>(size, m_bytes.size() - offset);
    std::memcpy(data, m_bytes.data() + offset, n);
    return n;
}

void MemoryIndexDevice::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
    // A write past the end grows the vector, so any gap between the old end and offset becomes
    // zero bytes.
    if (offset + size > m_bytes.size())
        m_bytes.resize(offset + size);
    std::memcpy(m_bytes.data() + offset, data, size);
}

FileIndexDevice::FileIndexDevice(const std::string &path, Mode mode)
    : m_path(path), m_readOnly(mode == Mode::ReadOnly)
{
    // Create truncates an existing file to zero length; the 0644 permissions only matter when the
    // file is newly made.
    const int flags = mode == Mode::ReadOnly    ? O_RDONLY
                      : mode == Mode::ReadWrite ? O_RDWR
                                                : O_RDWR | O_CREAT | O_TRUNC;
    m_fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (m_fd < 0)
        throw CdxError(path, std::string("ouverture impossible (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        ::close(m_fd);
        throw CdxError(path, "positionnement impossible");
    }
    // The starting length comes from fstat, so size() is right before any read or write.
    m_size = static_cast<std::uint64_t>(st.st_size);
}

FileIndexDevice::~FileIndexDevice()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileIndexDevice::refreshSize()
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CdxError(m_path, "positionnement impossible");
    // Keeps the larger of the cached and on-disk lengths, so a length this object already reached
    // through its own writes is never lowered.
    m_size = std::max<std::uint64_t>(m_size, static_cast<std::uint64_t>(st.st_size));
}

std::size_t FileIndexDevice::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    // Offsets at or past the known length read nothing, even if another program has since grown
    // the file; refreshSize brings such growth in.
    if (offset >= m_size)
        return 0;
    auto *out = static_cast<char *>(data);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop resumes at the next offset. It retries
    // on EINTR and stops at end of file, leaving the caller a short count.
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CdxError(m_path,
                           std::string("lecture impossible (") + std::strerror(errno) + ")");
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileIndexDevice::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
    if (m_readOnly)
        throw CdxError(m_path, "fichier ouvert en lecture seule");
    const auto *in = static_cast<const char *>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return is treated as a failure, since the loop would otherwise spin without
        // progress.
        if (n <= 0)
            throw CdxError(m_path, std::string("écriture impossible (") + std::strerror(errno)
                                       + ")");
        done += static_cast<std::size_t>(n);
    }
    m_size = std::max<std::uint64_t>(m_size, offset + size);
}

void FileIndexDevice::flush()
{
    // Writes go straight to the system; flush makes them durable, as the table's own
    // flush does, so that after a power cut an index is never behind its table.
    if (m_fd >= 0 && !m_readOnly && !syncDisabled() && ::fsync(m_fd) != 0)
        throw CdxError(m_path, "écriture du fichier impossible (fsync)");
}

}  // namespace lumbra::dbf
