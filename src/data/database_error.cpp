#include "data/database_error.h"

#include "data/record.h"

#include <QLoggingCategory>
#include <QRegularExpression>

namespace lumbra::data {

namespace {

Q_LOGGING_CATEGORY(sqlLog, "lumbra.sql")

/// "ACTIVITE.CODE_ACT, ACTIVITE.CONTRAT" → {"CODE_ACT", "CONTRAT"}.
QStringList columnsOf(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        out << (dot >= 0 ? name.mid(dot + 1) : name);
    }
    return out;
}

QString valueOf(const Record *record, const QString &column)
{
    return record ? record->value(column).toString().trimmed() : QString();
}

}  // namespace

QString databaseErrorMessage(const QSqlError &error, const Record *record)
{
    const QString text = error.databaseText();
    static const QRegularExpression unique(QStringLiteral("UNIQUE constraint failed: ([^\\n]+)"));
    static const QRegularExpression notNull(QStringLiteral("NOT NULL constraint failed: ([^\\s]+)"));
    if (const auto m = unique.match(text); m.hasMatch()) {
        const QStringList columns = columnsOf(m.captured(1));
        if (columns.size() == 1) {
            const QString value = valueOf(record, columns.first());
            return value.isEmpty()
                ? QStringLiteral("Cette valeur du champ %1 existe déjà.").arg(columns.first())
                : QStringLiteral("Le code %1 existe déjà.").arg(value);
        }
        QStringList parts;
        for (const QString &c : columns)
            parts << QStringLiteral("%1 « %2 »").arg(c, valueOf(record, c));
        return QStringLiteral("Un enregistrement avec %1 existe déjà.")
            .arg(parts.join(QStringLiteral(", ")));
    }
    if (const auto m = notNull.match(text); m.hasMatch())
        return QStringLiteral("Le champ %1 doit être rempli.").arg(columnsOf(m.captured(1)).value(0));
    return QStringLiteral("Erreur de la base de données.");
}

void throwDatabaseError(const QSqlError &error, const Record *record)
{
    qCWarning(sqlLog).noquote() << error.text();
    throw UserError(databaseErrorMessage(error, record));
}

}  // namespace lumbra::data
