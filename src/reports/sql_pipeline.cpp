/*
 * Runs a report pipeline's rows from an SQL statement on a database connection, binding parameters
 * either by position or by ":NAME" placeholders found in the text. first() prepares and executes a
 * fresh forward-only query each time, so a sub-detail can re-run it after setFilter() with new
 * master keys. Filter keys that name a placeholder are bound into the statement; the others are
 * checked row by row in readRow(), which skips non-matching rows. When the rows run out, the query
 * is dropped and next() keeps returning false until first() is called again.
 */
#include "reports/sql_pipeline.h"

#include "app/errors.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace lumbra::reports {

SqlPipeline::SqlPipeline(QString name, const QSqlDatabase &db, QString sql, QVariantMap bindings)
    : DataPipeline(std::move(name)),
      db_(db),
      sql_(std::move(sql)),
      placeholders_(placeholders(sql_)),
      bindings_(std::move(bindings))
{
}

// Leaves placeholders_ empty, so only the positional values are bound and filter keys are never
// bound by name.
SqlPipeline::SqlPipeline(QString name, const QSqlDatabase &db, QString sql, QVariantList values)
    : DataPipeline(std::move(name)),
      db_(db),
      sql_(std::move(sql)),
      positional_(std::move(values))
{
}

std::shared_ptr<SqlPipeline> SqlPipeline::forTable(QString name, const QSqlDatabase &db,
                                                   const QString &table,
                                                   const QStringList &orderBy)
{
    // Only plain identifiers pass, so a table or column name can't carry SQL text; the driver,
    // when present, then quotes it.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    auto quoted = [&](const QString &id) {
        if (!identifier.match(id).hasMatch())
            throw UserError(QStringLiteral("Nom de table ou de colonne invalide : « %1 »").arg(id));
        return db.driver() ? db.driver()->escapeIdentifier(id, QSqlDriver::TableName)
                           : id;
    };
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(table);
    QStringList order;
    // Blank entries are skipped, so an orderBy of "name, ,id" gives "ORDER BY name,id" with each
    // name quoted.
    for (const QString &col : orderBy) {
        if (!col.trimmed().isEmpty())
            order.append(quoted(col.trimmed()));
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(','));
    return std::make_shared<SqlPipeline>(std::move(name), db, sql);
}

// Text inside single or double quotes is skipped. Names are deduplicated without regard to case:
// "a = :id AND b::text = :Id" gives just "id", since neither colon of "::" starts a name.
QStringList SqlPipeline::placeholders(const QString &sql)
{
    QStringList out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // "::" is a cast in some dialects, not a placeholder.
        if (c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
            && (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!out.contains(name, Qt::CaseInsensitive))
                out.append(name);
            // Resumes after the name; the loop's ++i lands on its first following character.
            i = j - 1;
        }
    }
    return out;
}

// Takes effect only at the next first(), which binds the keys and computes filterColumns_.
void SqlPipeline::setFilter(const QList<QPair<QString, QVariant>> &keys)
{
    filter_ = keys;
}

bool SqlPipeline::first()
{
    query_.emplace(db_);
    query_->setForwardOnly(true);
    if (!query_->prepare(sql_)) {
        throw UserError(QStringLiteral("Erreur SQL dans la source de données « %1 » : %2")
                            .arg(name(), query_->lastError().text()));
    }
    for (const QVariant &v : positional_)
        query_->addBindValue(v);
    for (const QString &ph : placeholders_) {
        QVariant value;
        bool found = false;
        // A filter key takes precedence over a run-time binding of the same name; when several
        // keys match, the last one wins.
        for (const auto &k : filter_) {
            if (k.first.compare(ph, Qt::CaseInsensitive) == 0) {
                value = k.second;
                found = true;
            }
        }
        if (!found) {
            for (auto it = bindings_.begin(); it != bindings_.end() && !found; ++it) {
                if (it.key().compare(ph, Qt::CaseInsensitive) == 0) {
                    value = it.value();
                    found = true;
                }
            }
        }
        if (!found) {
            throw UserError(QStringLiteral("Aucune valeur pour le paramètre « :%1 » de la "
                                           "source de données « %2 »")
                                .arg(ph, name()));
        }
        // Names are bound as spelled in the SQL, so ":Id" gets the value of a key "id".
        query_->bindValue(QLatin1Char(':') + ph, value);
    }
    if (!query_->exec()) {
        throw UserError(QStringLiteral("Erreur SQL dans la source de données « %1 » : %2")
                            .arg(name(), query_->lastError().text()));
    }
    const QSqlRecord rec = query_->record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names.append(rec.fieldName(i));
    fields_ = std::make_shared<FieldIndex>(names);
    filterColumns_.clear();
    for (const auto &k : filter_) {
        // Fields bound as placeholders are already applied by the statement.
        filterColumns_.append(placeholders_.contains(k.first, Qt::CaseInsensitive)
                                  ? -2
                                  : fields_->indexOf(k.first));
    }
    return readRow();
}

bool SqlPipeline::next()
{
    // query_ is empty before first() and after the last row, so no read is attempted then.
    return query_ && readRow();
}

bool SqlPipeline::matchesFilter() const
{
    for (int k = 0; k < filter_.size(); ++k) {
        const int col = filterColumns_[k];
        if (col == -2)
            continue;
        if (col < 0 || !keysEqual(query_->value(col), filter_[k].second))
            return false;
    }
    return true;
}

bool SqlPipeline::readRow()
{
    while (query_->next()) {
        if (!matchesFilter())
            continue;
        // One value per result column, in the order of the FieldIndex names built in first().
        QVector<QVariant> values(fields_->names().size());
        for (int i = 0; i < values.size(); ++i)
            values[i] = query_->value(i);
        current_ = Record(fields_, std::move(values));
        return true;
    }
    current_ = Record();
    // Dropping the query makes later next() calls return false without touching the database.
    query_.reset();
    return false;
}

Record SqlPipeline::record() const
{
    return current_;
}

}  // namespace lumbra::reports
