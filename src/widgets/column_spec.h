#pragma once

#include "app/formats.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemModel;

namespace lumbra::ui {

class RecordTableModel;

/// How a column shows and reads its values. Every conversion goes through
/// lumbra::fmt, so grids, forms and reports agree.
enum class ColumnFormat {
    Text,      ///< as stored
    Number,    ///< plain number ("12.5"): codes and counts kept as numbers
    Money,     ///< "1 234.50 $"
    Quantity,  ///< "1 250.5": up to 3 decimals
    Rate,      ///< "3.3016": 2 to 4 decimals
    Picture,   ///< a picture such as "0.000" or "#,##0.00"
    Date,      ///< "yyyy/mm/dd"; stored as that text, or as ISO date/time in DateTime columns
    Check,     ///< a check box; stored as the check/uncheck values of the column
};

/// Read access to one row of a RecordTableModel, for calculated columns and colouring
/// rules. Values of a row being edited are the edited ones.
class RowView {
public:
    RowView(const RecordTableModel &model, int row) : model_(&model), row_(row) {}
    int row() const { return row_; }
    QVariant value(const QString &field) const;
    QString text(const QString &field) const { return value(field).toString(); }
    double number(const QString &field) const { return value(field).toDouble(); }
    bool flag(const QString &field) const { return value(field).toBool(); }
    /// SQLite rowid; 0 for a row not yet posted or a query row without one.
    qint64 rowId() const;
    const RecordTableModel &model() const { return *model_; }

private:
    const RecordTableModel *model_;
    int row_;
};

/// Display-only value computed from the row.
using CalcFunction = std::function<QVariant(const RowView &row)>;

/// A value and the text shown for it in a choice list ("H" / "H - Homme").
struct Choice {
    QVariant value;
    QString label;
};

/// One column of a grid: which field, its title, how it shows, whether it may be
/// typed into. Built with chained setters:
///
///     ColumnSpec(u"TAUX_CLAS"_s, u"Taux"_s).picture(u"0.000"_s)
///     ColumnSpec(u"TYPE_ACT"_s, u"Type"_s).choices({{u"H"_s, u"H - Homme"_s}, …})
///     ColumnSpec::calculated(u"Total"_s, [](const RowView &r) { return … ; }).money()
struct ColumnSpec {
    ColumnSpec() = default;
    ColumnSpec(const QString &fieldName, const QString &title)
        : field(fieldName), caption(title) {}
    /// A display-only column computed by function from the row.
    static ColumnSpec calculated(const QString &title, CalcFunction function)
    {
        ColumnSpec c({}, title);
        c.calculate = std::move(function);
        c.readOnly = true;
        return c;
    }

    QString field;        ///< column of the table or query; empty for a calculated column
    QString caption;      ///< grid title
    ColumnFormat format = ColumnFormat::Text;
    QString pattern;      ///< picture of ColumnFormat::Picture
    bool readOnly = false;
    fmt::AmountSign sign = fmt::AmountSign::Any;  ///< sign a typed number may take
    double largest = fmt::kLargestAmount;         ///< furthest from 0 a typed number may be
    int width = 0;        ///< width in characters; 0 takes the schema's text width
    CalcFunction calculate;
    QVariant checkedValue = true;    ///< stored for a ticked check box
    QVariant uncheckedValue = false; ///< stored for a cleared one
    std::vector<Choice> choiceList;  ///< when not empty, the cell is edited with a list
    /// A look-up list (several columns) edited with a LookupCombo: its model and the
    /// column whose value is stored. Not owned.
    QAbstractItemModel *lookupModel = nullptr;
    int lookupKeyColumn = 0;

    ColumnSpec &number() { format = ColumnFormat::Number; return *this; }
    ColumnSpec &money() { format = ColumnFormat::Money; return *this; }
    ColumnSpec &quantity() { format = ColumnFormat::Quantity; return *this; }
    ColumnSpec &rate() { format = ColumnFormat::Rate; return *this; }
    /// A number that may not be typed below 0.
    ColumnSpec &notNegative() { sign = fmt::AmountSign::NotNegative; return *this; }
    /// A number that may not be typed further from 0 than limit.
    ColumnSpec &upTo(double limit) { largest = limit; return *this; }
    ColumnSpec &picture(const QString &p) { format = ColumnFormat::Picture; pattern = p; return *this; }
    ColumnSpec &date() { format = ColumnFormat::Date; return *this; }
    /// A check box storing checked/unchecked (true/false by default, "O"/"N" for text flags).
    ColumnSpec &check(const QVariant &checked = true, const QVariant &unchecked = false)
    {
        format = ColumnFormat::Check;
        checkedValue = checked;
        uncheckedValue = unchecked;
        return *this;
    }
    ColumnSpec &readOnlyColumn(bool on = true) { readOnly = on; return *this; }
    ColumnSpec &chars(int n) { width = n; return *this; }
    ColumnSpec &choices(std::vector<Choice> list) { choiceList = std::move(list); return *this; }
    ColumnSpec &lookup(QAbstractItemModel *model, int keyColumn)
    {
        lookupModel = model;
        lookupKeyColumn = keyColumn;
        return *this;
    }

    bool isNumeric() const
    {
        return format == ColumnFormat::Number || format == ColumnFormat::Money
            || format == ColumnFormat::Quantity || format == ColumnFormat::Rate
            || format == ColumnFormat::Picture;
    }

    /// Text shown for a stored value (formats through lumbra::fmt; empty for null).
    QString display(const QVariant &value) const;
    /// Text put in an editor for a stored value (numbers without grouping or "$").
    QString editText(const QVariant &value) const;
    /// Reads typed text back into a value to store; an invalid QVariant when the
    /// text is not a valid number or date. Numbers are read as every amount is
    /// (fmt::parseAmount: finite, within largest, sign as allowed). Empty text gives a
    /// null value.
    QVariant parse(const QString &text) const;
    /// Why parse refuses text, in French, naming the column; empty when it reads it.
    QString problem(const QString &text) const;
    /// Whether a stored value counts as ticked.
    bool isChecked(const QVariant &value) const;
};

}  // namespace lumbra::ui
