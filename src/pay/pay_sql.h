#pragma once

// The pay's SQL goes through the bound statements of the reference layer: every
// value is bound, never spliced into the text.

#include "data/bound_sql.h"

namespace lumbra::pay {

/// Runs a statement with its values bound; throws UserError (French) on failure.
inline QSqlQuery runSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return data::BoundSql{sql, values}.run(db);
}

/// First value of the first row, invalid when there is no row. Parsed once per batch
/// (the statement cache).
inline QVariant firstValue(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    return data::cachedFirstValue(db, sql, values);
}

}  // namespace lumbra::pay
