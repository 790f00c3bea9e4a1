#pragma once

// Small builder used by the schema declarations: a table reads as its list of
// columns, with numbered families ("POUR_REV1" … "POUR_REV20") in one line.

#include "data/schema.h"

namespace lumbra::db::build {

class Table {
public:
    explicit Table(const QString &name) { def_.name = name; }

    Table &text(const QString &name, int width = 0) { return add(name, ColumnType::Text, width); }
    Table &number(const QString &name) { return add(name, ColumnType::Number); }
    Table &currency(const QString &name) { return add(name, ColumnType::Currency); }
    Table &shortInt(const QString &name) { return add(name, ColumnType::ShortInt); }
    Table &integer(const QString &name) { return add(name, ColumnType::Integer); }
    Table &autoNumber(const QString &name) { return add(name, ColumnType::AutoNumber); }
    Table &yesNo(const QString &name) { return add(name, ColumnType::YesNo); }
    Table &dateTime(const QString &name) { return add(name, ColumnType::DateTime); }

    /// prefix + n (+ suffix) for n = from, from + step … to.
    Table &family(const QString &prefix, int from, int to, ColumnType type, int width = 0,
                  int step = 1, const QString &suffix = {})
    {
        for (int n = from; n <= to; n += step)
            add(prefix + QString::number(n) + suffix, type, width);
        return *this;
    }

    Table &index(const QString &name, const QStringList &columns, bool unique = false)
    {
        def_.indexes.push_back({name, columns, unique});
        return *this;
    }

    TableDef done() const { return def_; }

private:
    Table &add(const QString &name, ColumnType type, int width = 0)
    {
        def_.columns.push_back({name, type, width});
        return *this;
    }

    TableDef def_;
};

}  // namespace lumbra::db::build
