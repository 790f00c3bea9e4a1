#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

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

/// The columns of the pays tab, in order.
QStringList archivedPayGridColumns();
/// The columns of the paid work tab, in order, and their captions.
QStringList paidLineGridColumns();
QStringList paidLineCaptions();

}  // namespace lumbra::pay
