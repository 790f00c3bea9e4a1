#include "data/dbf/cdx_device.h"

#include "data/dbf/cdx_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumbra::dbf {

std::size_t MemoryIndexDevice::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    if (offset >= m_bytes.size())
        return 0;
    const std::size_t n = std::min<std::uint64_t>(size, m_bytes.size() - offset);
    std::memcpy(data, m_bytes.data() + offset, n);
    return n;
}

void MemoryIndexDevice::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
    if (offset + size > m_bytes.size())
        m_bytes.resize(offset + size);
    std::memcpy(m_bytes.data() + offset, data, size);
}

FileIndexDevice::FileIndexDevice(const std::string &path, Mode mode)
    : m_path(path), m_readOnly(mode == Mode::ReadOnly)
{
    const char *how = mode == Mode::ReadOnly ? "rb" : mode == Mode::ReadWrite ? "r+b" : "w+b";
    m_file = std::fopen(path.c_str(), how);
    if (!m_file)
        throw CdxError(path, std::string("ouverture impossible (") + std::strerror(errno) + ")");
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        std::fclose(m_file);
        throw CdxError(path, "positionnement impossible");
    }
    m_size = static_cast<std::uint64_t>(std::ftell(m_file));
}

FileIndexDevice::~FileIndexDevice()
{
    if (m_file)
        std::fclose(m_file);
}

std::size_t FileIndexDevice::readAt(std::uint64_t offset, void *data, std::size_t size)
{
    if (offset >= m_size)
        return 0;
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0)
        throw CdxError(m_path, "lecture impossible");
    return std::fread(data, 1, size, m_file);
}

void FileIndexDevice::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
    if (m_readOnly)
        throw CdxError(m_path, "fichier ouvert en lecture seule");
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0
        || std::fwrite(data, 1, size, m_file) != size)
        throw CdxError(m_path, std::string("écriture impossible (") + std::strerror(errno) + ")");
    m_size = std::max<std::uint64_t>(m_size, offset + size);
}

void FileIndexDevice::flush()
{
    if (m_file && !m_readOnly && std::fflush(m_file) != 0)
        throw CdxError(m_path, "écriture impossible au vidage");
}

}  // namespace lumbra::dbf
