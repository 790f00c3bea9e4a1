/*
 * Converts between a grid column's stored values and the text shown or typed for them. display and
 * editText format a stored value through fmt according to the column's format. parse reads typed
 * text back, returning an invalid QVariant when it refuses the text. problem turns that refusal
 * into a French message by calling parse again. RowView forwards its reads to its model and row.
 */
#include "widgets/column_spec.h"

#include "app/echoed.h"
#include "app/formats.h"
#include "widgets/record_table_model.h"

namespace lumbra::ui {

QVariant RowView::value(const QString &field) const
{
    return model_->value(row_, field);
}

qint64 RowView::rowId() const
{
    return model_->rowId(row_);
}

namespace {

bool isBlank(const QVariant &v)
{
    // A value whose text is empty counts as blank, as do null and invalid ones, so an empty string
    // shows and edits as nothing.
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

/// A date held as text "yyyy/mm/dd", ISO text or a QDate/QDateTime.
QDate toDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString();
    // A 'T' at index 10 marks ISO text with a time. Any other text is read as a date from its
    // first ten characters only.
    if (s.size() > 10 && s.at(10) == QLatin1Char('T'))
        return fmt::parseIsoDateTime(s).date();
    return fmt::parseDate(s.left(10));
}

}  // namespace

QString ColumnSpec::display(const QVariant &value) const
{
    // Choice labels take priority over the format and are compared as text, so a stored 1 matches
    // a choice value "1". A blank value can also match a choice, because isBlank is checked only
    // afterwards.
    if (!choiceList.empty()) {
        for (const Choice &c : choiceList) {
            if (c.value.toString() == value.toString())
                return c.label;
        }
    }
    if (isBlank(value))
        return {};
    switch (format) {
    case ColumnFormat::Text:
        return value.toString();
    case ColumnFormat::Number:
        return fmt::plain(value.toDouble());
    case ColumnFormat::Money:
        return fmt::money(value.toDouble());
    case ColumnFormat::Quantity:
        return fmt::quantity(value.toDouble());
    case ColumnFormat::Rate:
        return fmt::rate(value.toDouble());
    case ColumnFormat::Picture:
        return fmt::picture(value.toDouble(), pattern);
    case ColumnFormat::Date: {
        const QDate d = toDate(value);
        return d.isValid() ? fmt::date(d) : value.toString();
    }
    case ColumnFormat::Check:
        // A check column shows no text; the ticked state is shown by the box.
        return {};
    }
    return value.toString();
}

QString ColumnSpec::editText(const QVariant &value) const
{
    if (isBlank(value))
        return {};
    switch (format) {
    case ColumnFormat::Money:
        // Two decimals, no grouping or "$": the text reads back unchanged.
        return fmt::number(value.toDouble(), fmt::kCurrencyDecimals);
    case ColumnFormat::Number:
    case ColumnFormat::Quantity:
    case ColumnFormat::Rate:
        // Every digit kept: leaving the box untouched must not round the value.
        return fmt::plain(value.toDouble());
    case ColumnFormat::Picture: {
        // The picture's decimals, without grouping, so the text reads back unchanged.
        const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
        // The decimals are the characters after the first dot: "#,##0.00" gives 2, and a pattern
        // without a dot gives 0.
        const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
        return fmt::number(value.toDouble(), decimals);
    }
    case ColumnFormat::Date:
        return display(value);
    default:
        return value.toString();
    }
}

QVariant ColumnSpec::parse(const QString &text) const
{
    const QString t = text.trimmed();
    switch (format) {
    case ColumnFormat::Number:
    case ColumnFormat::Money:
    case ColumnFormat::Quantity:
    case ColumnFormat::Rate:
    case ColumnFormat::Picture: {
        // Empty text gives a null double rather than an invalid QVariant, so clearing a numeric
        // box is accepted and stores null. The same holds for dates below.
        if (t.isEmpty())
            return QVariant(QMetaType(QMetaType::Double));
        const std::optional<double> n = fmt::parseAmount(t, sign, largest);
        return n ? QVariant(*n) : QVariant();
    }
    case ColumnFormat::Date: {
        if (t.isEmpty())
            return QVariant(QMetaType(QMetaType::QDate));
        const QDate d = fmt::parseDate(t);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnFormat::Check:
        // Typed text is judged by isChecked, so only checkedValue or uncheckedValue is ever
        // stored.
        return isChecked(t) ? checkedValue : uncheckedValue;
    case ColumnFormat::Text:
        break;
    }
    // Text columns store the text as typed, untrimmed.
    return text;
}

QString ColumnSpec::problem(const QString &text) const
{
    // problem runs parse itself, so it is empty exactly when parse accepts the text.
    if (parse(text).isValid())
        return {};
    const QString what = caption.trimmed().isEmpty() ? QStringLiteral("Valeur") : caption.trimmed();
    if (isNumeric())
        return fmt::amountProblem(text, what, sign, largest);
    if (format == ColumnFormat::Date)
        return QStringLiteral("%1 invalide : « %2 » n'est pas une date (aaaa/mm/jj).")
            .arg(what, echoed(text.trimmed()));
    return QStringLiteral("%1 invalide : « %2 ».").arg(what, echoed(text.trimmed()));
}

bool ColumnSpec::isChecked(const QVariant &value) const
{
    if (isBlank(value))
        return false;
    // A boolean checkedValue judges the value by its truth. Any other checkedValue is matched as
    // case-insensitive text, so "o" ticks a column whose checked value is "O".
    if (checkedValue.typeId() == QMetaType::Bool)
        return value.toBool();
    return value.toString().compare(checkedValue.toString(), Qt::CaseInsensitive) == 0;
}

}  // namespace lumbra::ui
