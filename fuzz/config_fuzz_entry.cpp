/*
 * Reads the bytes as a "vk.ini" and as a configuration file, writes the parsed values back out and
 * parses them again. Returns whether both parses are equal.
 */
#include "config_fuzz_entry.h"

#include "app/config_file.h"

namespace lumbra {

bool fuzzConfigOnce(const std::uint8_t *data, std::size_t size)
{
    // fromRawData wraps the caller's bytes without copying them, which is enough because nothing
    // outlives this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    (void)vkIniValue(bytes);
    const ConfigValues values = parseConfigFile(bytes);
    return parseConfigFile(configFileBytes(values)) == values;
}

}  // namespace lumbra
