/*
 * Implements the process-wide number and date formats. Two private helpers do the work: fixed
 * prints a double with a given number of decimals through std::to_chars, and group puts the
 * thousands separator into the integer part of that text. number, money, quantity, rate and
 * picture each start from fixed, then trim zeros or group. parseNumber normalises typed text,
 * parseAmount adds the range and sign rules, and amountProblem uses both to rebuild why a text was
 * refused.
 */
#include "app/formats.h"
#include "app/echoed.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumbra::fmt {

namespace {

// Inserts from the right, in steps of three, and stops before the sign, so earlier insert
// positions stay valid. Example: "-1234567.50" becomes "-1 234 567.50", while "-123" gets no space
// after its minus.
QString group(const QString &digits)
{
    // digits holds an optional sign, the integer part and an optional fraction.
    qsizetype start = (digits.startsWith(QLatin1Char('-'))) ? 1 : 0;
    qsizetype dot = digits.indexOf(kDecimalSeparator);
    if (dot < 0)
        dot = digits.size();
    QString out = digits;
    for (qsizetype pos = dot - 3; pos > start; pos -= 3)
        out.insert(pos, kThousandsSeparator);
    return out;
}

// With 2 decimals the threshold is 0.005, so -0.004 prints "0.00". The locale-free to_chars keeps
// "." as the decimal separator.
QString fixed(double value, int decimals)
{
    // A value that shows as zero is printed without a sign ("-0.00" reads as a debt).
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    // to_chars, not printf: printf follows the C library's locale, which the
    // application object sets from the desktop ("16,000" on a French desktop).
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                 decimals);
    return QString::fromLatin1(buf, r.ptr - buf);
}

}  // namespace

QString number(double value, int decimals)
{
    return fixed(value, decimals);
}

QString numberGrouped(double value, int decimals)
{
    return group(fixed(value, decimals));
}

// Whole values below 1e15 go through qint64 and print with no point or exponent ("9999"). Others
// use up to 15 significant digits in general form, which can switch to an exponent ("1e+20").
QString plain(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // 15 significant digits, as a double converts to text without noise.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString money(double value)
{
    return numberGrouped(value, kCurrencyDecimals) + QStringLiteral(" $");
}

// Starts from three decimals, then strips trailing zeros and a bare point: 12.500 gives "12.5",
// and 1250.000 gives "1250", grouped to "1 250".
QString quantity(double value)
{
    QString digits = fixed(value, 3);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.endsWith(kDecimalSeparator))
        digits.chop(1);
    if (digits == QLatin1String("-0"))
        digits = QStringLiteral("0");
    return group(digits);
}

QString rate(double value)
{
    QString digits = fixed(value, 4);
    // Keep two decimals; drop the zeros after them.
    const qsizetype keep = digits.indexOf(kDecimalSeparator) + 3;
    while (digits.size() > keep && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return group(digits);
}

QString picture(double value, const QString &pattern)
{
    // Only the 0 and # after the first "." count as decimals: "#,##0.00" gives two grouped
    // decimals, and "0" gives none.
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < pattern.size(); ++i) {
            if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#'))
                ++decimals;
        }
    }
    return pattern.contains(QLatin1Char(',')) ? numberGrouped(value, decimals)
                                              : number(value, decimals);
}

std::optional<double> parseNumber(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('$'));
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> parseAmount(const QString &text, AmountSign sign, double largest)
{
    largest = std::min(largest, kLargestAmount);
    const std::optional<double> v = parseNumber(text);
    if (!v || std::fabs(*v) > largest || (sign == AmountSign::NotNegative && *v < 0))
        return std::nullopt;
    return v;
}

QString amountProblem(const QString &text, const QString &what, AmountSign sign,
                      double largest)
{
    // A negative number in a NotNegative field is reported as negative even when it is also out of
    // range, for example -2000000000.
    if (parseAmount(text, sign, largest))
        return {};
    const QString shown = echoed(text.trimmed());
    const std::optional<double> v = parseNumber(text);
    if (!v)
        return QStringLiteral("%1 invalide : « %2 » n'est pas un nombre.").arg(what, shown);
    if (sign == AmountSign::NotNegative && *v < 0)
        return QStringLiteral("%1 invalide : « %2 » ; le montant ne peut pas être négatif.")
            .arg(what, shown);
    return QStringLiteral("%1 invalide : « %2 » dépasse %3.")
        .arg(what, shown, numberGrouped(std::min(largest, kLargestAmount), 2));
}

QString date(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The slash form is tried on the whole trimmed text, and the dash form only on its first ten
    // characters. So "2023-04-01T08:30:00" gives that day, while "2023/04/01 08:30" is invalid.
    QDate d = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d;
}

QString dateText(const QString &stored)
{
    // parseDate reads the first ten characters of "yyyy-MM-ddTHH:mm:ss" too.
    const QDate d = parseDate(stored);
    return d.isValid() ? date(d) : stored;
}

QString shortTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

QString longTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString dateTime(const QDateTime &dt)
{
    return date(dt.date()) + QLatin1Char(' ') + longTime(dt.time());
}

QString isoDateTime(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime parseIsoDateTime(const QString &text)
{
    // Both forms read only the first 19 characters, so anything after the seconds is ignored. A
    // bare date falls back to midnight.
    QDateTime dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = parseDate(text);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

}  // namespace lumbra::fmt
