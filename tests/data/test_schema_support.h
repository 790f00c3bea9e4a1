#pragma once

// Helpers shared by the schema and demo tests: a scratch SQLite file, reading the
// columns SQLite reports, and printing Qt strings in failure messages.

#include "data/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

#include "data/text_collation.h"

namespace lumbra::testing {

/// A SQLite connection with a unique name, removed when the object goes.
class ScratchDb {
public:
    explicit ScratchDb(const QString &file)
        : name_(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        if (db.open())
            lumbra::db::installTextCollation(db);
    }
    ~ScratchDb()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    ScratchDb(const ScratchDb &) = delete;
    ScratchDb &operator=(const ScratchDb &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

/// (name, declared type) of a table's columns, in stored order.
inline std::vector<std::pair<QString, QString>> columnsOf(QSqlDatabase db, const QString &table,
                                                           const QString &schemaName = {})
{
    std::vector<std::pair<QString, QString>> out;
    QSqlQuery q(db);
    const QString prefix = schemaName.isEmpty() ? QString() : schemaName + QLatin1Char('.');
    q.prepare(QStringLiteral("SELECT name, type FROM %1pragma_table_info(?)").arg(prefix));
    q.addBindValue(table);
    if (q.exec()) {
        while (q.next())
            out.emplace_back(q.value(0).toString(), q.value(1).toString());
    }
    return out;
}

inline QStringList columnNames(QSqlDatabase db, const QString &table)
{
    QStringList names;
    for (const auto &c : columnsOf(db, table))
        names << c.first;
    return names;
}

/// Number of rows of a table (the name is one of ours, never user input).
inline int rowCount(QSqlDatabase db, const QString &table)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace lumbra::testing
