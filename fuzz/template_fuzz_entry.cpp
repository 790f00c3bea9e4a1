/*
 * Decodes the input as UTF-8 and parses it as a template named "fuzz.rtm". Returns true when it is
 * accepted and false on UserError; any other exception propagates.
 */
#include "template_fuzz_entry.h"

#include "app/errors.h"
#include "reports/template_parser.h"

namespace lumbra::reports {

bool fuzzTemplateOnce(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                           static_cast<qsizetype>(size));
    try {
        (void)parseTemplate(text, QStringLiteral("fuzz.rtm"));
        return true;
    } catch (const UserError &) {
        return false;
    }
}

}  // namespace lumbra::reports
