/*
 * Turns a report field's value into text under a template format name. formatValue drops null
 * values first, then sorts formats into groups: numeric names turn the value into a double through
 * asNumber and pass it to the fmt helpers, and date names go through asDate. Any other name, the
 * empty one included, is handled by the value's own type. isKnownFormat lists the names
 * formatValue accepts, so a template can be checked before any value is formatted.
 */
#include "reports/value_format.h"

#include "app/formats.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace lumbra::reports {

namespace {

// Bool counts as a number, so true prints as 1 under "money". Every other type, strings included,
// is read from its text by fmt::parseNumber, whose empty result means the text is not a number.
std::optional<double> asNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
        return v.toDouble();
    default:
        return fmt::parseNumber(v.toString());
    }
}

QDate asDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // Only the first ten characters are read as a date, so a date followed by a time still gives
    // its date. When that fails, the whole text is tried as ISO date-time. An invalid result makes
    // the caller print the raw text.
    QDate d = fmt::parseDate(s.left(10));
    if (!d.isValid())
        d = fmt::parseIsoDateTime(s).date();
    return d;
}

QString rightTrimmed(QString s)
{
    // Only trailing whitespace is removed, so leading blanks in a field are kept.
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

}  // namespace

bool isKnownFormat(const QString &format)
{
    // The empty string is a known format, meaning "by the value's type". Any text after "picture:"
    // is accepted here without the picture itself being checked.
    static const QStringList known = {QString(), QStringLiteral("money"), QStringLiteral("date"),
                                      QStringLiteral("datetime"), QStringLiteral("number"),
                                      QStringLiteral("integer"), QStringLiteral("text")};
    return known.contains(format) || format.startsWith(QLatin1String("picture:"));
}

QString formatValue(const QVariant &value, const QString &format, bool blankZero)
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool numeric = format == QLatin1String("money") || format == QLatin1String("number")
                         || format == QLatin1String("integer")
                         || format.startsWith(QLatin1String("picture:"));
    if (numeric) {
        const std::optional<double> n = asNumber(value);
        if (!n)
            return rightTrimmed(value.toString());  // not a number: shown as it is
        // blankZero is tested after conversion, so the text "0" under a numeric format also prints
        // nothing.
        if (blankZero && *n == 0.0)
            return {};
        if (format == QLatin1String("money"))
            return fmt::money(*n);
        if (format == QLatin1String("number"))
            return fmt::plain(*n);
        if (format == QLatin1String("integer"))
            return fmt::picture(*n, QStringLiteral("0"));
        // mid(8) drops the eight characters of "picture:", so "picture:0.000" passes "0.000".
        return fmt::picture(*n, format.mid(8));
    }
    if (format == QLatin1String("date") || format == QLatin1String("datetime")) {
        // Only a real QDateTime keeps its time under "datetime". Date-time text goes through
        // asDate and prints as a date only.
        if (format == QLatin1String("datetime") && value.typeId() == QMetaType::QDateTime)
            return fmt::dateTime(value.toDateTime());
        const QDate d = asDate(value);
        return d.isValid() ? fmt::date(d) : rightTrimmed(value.toString());
    }
    // "text", "" and any other name reach this switch, so a QDate value still prints as a date
    // under "text". Int and LongLong print their digits without grouping, and unsigned types fall
    // to the default branch.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return fmt::date(value.toDate());
    case QMetaType::QDateTime:
        return fmt::dateTime(value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        if (blankZero && value.toDouble() == 0.0)
            return {};
        return fmt::plain(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (blankZero && value.toLongLong() == 0)
            return {};
        return value.toString();
    default:
        return rightTrimmed(value.toString());
    }
}

}  // namespace lumbra::reports
