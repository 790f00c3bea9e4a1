#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace lumbra::fmt {

// The process-wide formats. Every conversion between numbers or dates and text
// goes through here: decimal ".", thousands " ", currency "$" with 2 decimals,
// dates "yyyy/mm/dd", times "hh:nn" and "hh:nn:ss".

inline constexpr QChar kDecimalSeparator = QLatin1Char('.');
inline constexpr QChar kThousandsSeparator = QLatin1Char(' ');
inline constexpr int kCurrencyDecimals = 2;

/// A number with `decimals` decimals and no thousands separator ("1234.50").
QString number(double value, int decimals);
/// A number with the thousands separator ("1 234.50").
QString numberGrouped(double value, int decimals);
/// Plain conversion as the program writes numbers into text: shortest form,
/// "." as decimal separator ("12.5", "9999").
QString plain(double value);
/// Money: thousands separator, 2 decimals and the currency string ("1 234.50 $").
QString money(double value);
/// A quantity (volume, hours, count): thousands separator and up to 3 decimals,
/// trailing zeros dropped ("1 250", "12.5", "0.125").
QString quantity(double value);
/// A rate or a percentage: thousands separator, at least 2 decimals and at most 4
/// ("12.50", "3.3016"); a computed rate never shows its whole binary expansion.
QString rate(double value);
/// Formats a number with a picture such as "0.000", "#,##0.00", "0": the
/// decimals after the ".", and grouping when the picture holds a ",".
QString picture(double value, const QString &pattern);

/// Reads a number typed with "." (or ",") as decimal separator; spaces, the
/// currency string and thousands separators are ignored. Nothing when not a number,
/// and nothing for "nan" or "inf": no field of the program holds one.
std::optional<double> parseNumber(const QString &text);

/// The sign an amount field allows.
enum class AmountSign { Any, NotNegative };
/// The largest amount any field holds: the widest amount column of the accounting
/// files (12 digits, 2 of them decimals).
inline constexpr double kLargestAmount = 999999999.99;
/// Reads an amount as every command and box takes it: parseNumber's text, no further
/// from 0 than `largest` (the field's range; kLargestAmount at most), and not below 0
/// where the field is NotNegative. Nothing when refused.
std::optional<double> parseAmount(const QString &text, AmountSign sign = AmountSign::Any,
                                  double largest = kLargestAmount);
/// Why parseAmount refuses text, in French, on one line, naming the field `what`;
/// empty when it takes it.
QString amountProblem(const QString &text, const QString &what,
                      AmountSign sign = AmountSign::Any, double largest = kLargestAmount);

/// "2023/04/01".
QString date(const QDate &d);
/// Reads "yyyy/mm/dd" (also "yyyy-mm-dd"); an invalid QDate when it is not a date.
QDate parseDate(const QString &text);
/// A stored date as people read it: "yyyy/mm/dd" whether the text holds that form,
/// "yyyy-mm-dd" or an ISO date/time; other text is returned as it is.
QString dateText(const QString &stored);
/// "hh:nn" and "hh:nn:ss".
QString shortTime(const QTime &t);
QString longTime(const QTime &t);
/// "2023/04/01 08:30:00".
QString dateTime(const QDateTime &dt);

/// How the databases store date/time columns: ISO text "yyyy-MM-ddTHH:mm:ss",
/// so that text order is time order.
QString isoDateTime(const QDateTime &dt);
QDateTime parseIsoDateTime(const QString &text);

}  // namespace lumbra::fmt
