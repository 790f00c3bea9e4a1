#pragma once

// Internal to the demo installation: the data written into the fresh databases.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace lumbra::demo::detail {

/// Bulk writer over one connection: every value bound, one batch per table.
class RowWriter {
public:
    explicit RowWriter(QSqlDatabase db) : db_(db) {}

    /// Inserts rows (each with one value per column, in column order) into table.
    /// Throws UserError on failure.
    void insert(const QString &table, const QStringList &columns,
                const QList<QVariantList> &rows);

private:
    QSqlDatabase db_;
};

/// Which company a pay database belongs to and how much it holds.
struct CompanyProfile {
    QString code;        ///< "01", "02"
    bool large = true;   ///< the first company has the full set, the second a few rows
};

/// The pay period: Sunday to Saturday of the week holding `today`.
struct Period {
    QDate start;
    QDate end;
    static Period weekOf(const QDate &today);
};

/// An employee of the demo, as AVANTAGE holds it and the pay database copies it.
struct DemoEmployee {
    QString number, name, firstName, address, town, postalCode, sin;
    double vacationPercent = 0;
};
QList<DemoEmployee> demoEmployees(const CompanyProfile &company);
/// The demo's AVANTAGE contracts: number and name.
QList<QPair<QString, QString>> demoContracts();

/// Fills an empty pay database of the demo.
void fillPayDatabase(QSqlDatabase db, const CompanyProfile &company, const Period &period);

/// Adds a few closed pay periods before the current one: archived pays and paid work
/// lines of each employee, and the cumulatives per contract they add up to.
void addClosedPeriods(QSqlDatabase db, const CompanyProfile &company, const Period &period);

/// Fills an empty geomatics database of the demo (owners, properties, places).
void fillGeomaticsDatabase(QSqlDatabase db);

/// "yyyy/MM/dd": the text dates of the pay database.
QString textDate(const QDate &date);
/// "yyyy-MM-ddTHH:mm:ss" at midnight: the stored form of date/time columns.
QString isoDateTime(const QDate &date);

}  // namespace lumbra::demo::detail
