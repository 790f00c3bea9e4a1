#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <vector>

namespace lumbra::pay {

/// One history table's rows of an employee whose period end lies between two dates,
/// both included, the newest period first: the query text and its bound values.
struct HistoryQuery {
    QString sql;
    QVariantList values;
};

/// Archived pays (PAYEE) of epnum paid between from and to.
HistoryQuery archivedPays(const QString &epnum, const QDate &from, const QDate &to);
/// Paid work lines (TRAV_PAY) of epnum paid between from and to.
HistoryQuery paidLines(const QString &epnum, const QDate &from, const QDate &to);

/// An AVANTAGE employee as the history's employee list shows it.
struct EmployeeChoice {
    QString epnum, name, firstName, address, town, phone, sin;
};
/// The employees of the AVANTAGE file of folder, in name order.
std::vector<EmployeeChoice> avantageEmployees(const QString &avantageFolder);

/// The names of the twenty supplementary revenues (REVADD records 331–350, SDREV) and
/// deductions (DEDADD records 221–240, SDDED) of the AVANTAGE company of folder;
/// blank names where the files are shorter.
struct SupplementaryNames {
    QStringList revenues, deductions;
};
SupplementaryNames supplementaryNames(const QString &avantageFolder);

/// The columns of the pays tab, in order.
QStringList archivedPayGridColumns();
/// The columns of the paid work tab, in order, and their captions.
QStringList paidLineGridColumns();
QStringList paidLineCaptions();

}  // namespace lumbra::pay
