#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace lumbra::data {

/// An SQL text with "?" marks and the values bound to them, in order. Every
/// query handed to a screen, a report or an operation is one of these, so no
/// value is ever spliced into the text.
struct BoundSql {
    QString sql;
    QVariantList values;

    /// Prepares and runs the statement on db, values bound in order; throws
    /// UserError (French) with the database's message when it fails.
    QSqlQuery run(QSqlDatabase db) const;
};

/// Runs one statement with its values bound; throws UserError on failure.
/// Returns the number of rows changed.
int execBound(QSqlDatabase db, const QString &sql, const QVariantList &values = {});

}  // namespace lumbra::data
