#include "data/avantage/folder_sql.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/dbf_table.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace lumbra::avantage {

namespace {

constexpr qint64 kRacyMsecs = 3000;

QString quoted(const QString &identifier)
{
    QString id = identifier;
    id.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + id + QLatin1Char('"');
}

QString sqlTypeOf(char type)
{
    switch (type) {
    case 'N':
    case 'F':
    case 'B':
    case 'Y':
        return QStringLiteral("REAL");
    case 'I':
    case 'L':
        return QStringLiteral("INTEGER");
    default:
        return QStringLiteral("TEXT");
    }
}

}  // namespace

FolderSql::FolderSql(const QString &folder)
    : folder_(folder),
      connection_(QStringLiteral("avantage-sql-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        throw UserError(QStringLiteral("Impossible de préparer la lecture SQL : %1").arg(db.lastError().text()));
}

FolderSql::~FolderSql()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void FolderSql::load(const QString &table, const QString &file)
{
    const qint64 startedAt = QDateTime::currentMSecsSinceEpoch();
    const QFileInfo info(file);
    const Loaded now{info.size(), info.lastModified().toMSecsSinceEpoch(), QString()};
    const auto it = loaded_.constFind(table.toUpper());
    if (it != loaded_.constEnd() && it->size == now.size && it->modified == now.modified)
        return;

    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    std::unique_ptr<dbf::DbfTable> dbfTable;
    try {
        dbfTable = dbf::DbfTable::open(file.toStdString(), dbf::OpenMode::ReadOnly);
    } catch (const std::exception &e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
    const auto &fields = dbfTable->layout().fields;
    QStringList columns;
    QStringList marks;
    std::vector<int> indexes;
    std::vector<char> types;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dbf::FieldInfo &f = fields[i];
        if (f.flags & 0x01)  // system fields such as _NullFlags
            continue;
        columns << quoted(QString::fromStdString(f.name)) + QLatin1Char(' ') + sqlTypeOf(f.type);
        marks << QStringLiteral("?");
        indexes.push_back(static_cast<int>(i));
        types.push_back(f.type);
    }
    // Each load fills a table of its own, reached through a view named as the file:
    // a query still reading the previous copy keeps it until it is done (SQLite
    // cannot drop a table while a statement of the connection is open).
    const QString upperName = table.toUpper();
    const QString store = upperName + QLatin1Char('#') + QString::number(++generation_);
    const QString previous = it != loaded_.constEnd() ? it->data : QString();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(store), columns.join(QStringLiteral(", ")))))
        throw UserError(QStringLiteral("Lecture SQL de « %1 » : %2").arg(file, q.lastError().text()));

    data::Transaction tx(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoted(store), marks.join(QStringLiteral(", "))));
    try {
        std::string text;
        for (dbfTable->first(); !dbfTable->eof(); dbfTable->next()) {
            for (std::size_t c = 0; c < indexes.size(); ++c) {
                const int f = indexes[c];
                if (dbfTable->isNull(f)) {
                    insert.bindValue(static_cast<int>(c), QVariant());
                    continue;
                }
                switch (types[c]) {
                case 'N':
                case 'F':
                case 'B':
                case 'Y':
                    insert.bindValue(static_cast<int>(c), dbfTable->getDouble(f));
                    break;
                case 'I':
                    insert.bindValue(static_cast<int>(c), static_cast<qint64>(dbfTable->getInt(f)));
                    break;
                case 'L':
                    insert.bindValue(static_cast<int>(c), dbfTable->getBool(f) ? 1 : 0);
                    break;
                default:
                    dbfTable->getString(f, text);
                    insert.bindValue(static_cast<int>(c), QString::fromStdString(text));
                    break;
                }
            }
            if (!insert.exec())
                throw UserError(QStringLiteral("Lecture SQL de « %1 » : %2").arg(file, insert.lastError().text()));
        }
    } catch (const UserError &) {
        throw;
    } catch (const std::exception &e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
    insert.finish();
    tx.commit();
    if (!q.exec(QStringLiteral("DROP VIEW IF EXISTS %1").arg(quoted(upperName)))
        || !q.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(quoted(upperName), quoted(store)))) {
        throw UserError(QStringLiteral("Lecture SQL de « %1 » : %2").arg(file, q.lastError().text()));
    }
    if (!previous.isEmpty())
        stale_ << previous;
    dropStale();
    // A file changed within the clock's granularity (2 s on FAT and many shares)
    // may change again without its time moving: such a copy is not trusted next time.
    Loaded kept = now;
    kept.data = store;
    if (now.modified > startedAt - kRacyMsecs)
        kept.modified = -1;
    loaded_.insert(table.toUpper(), kept);
}

void FolderSql::dropStale()
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    for (auto it = stale_.begin(); it != stale_.end();) {
        // Refused while some query is open: tried again after the next statement.
        if (q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoted(*it))))
            it = stale_.erase(it);
        else
            ++it;
    }
}

QSqlQuery FolderSql::select(const QString &sql, const QVariantList &values)
{
    static const QRegularExpression selectOnly(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (!selectOnly.match(sql).hasMatch() || sql.contains(QLatin1Char(';')))
        throw UserError(QStringLiteral("Seule une lecture (SELECT) est permise sur les tables d'AVANTAGE."));

    static const QRegularExpression tableNames(
        QStringLiteral("\\b(?:FROM|JOIN)\\s+\"?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Names a WITH clause defines are no files.
    static const QRegularExpression commonTables(
        QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*(?:\\([^()]*\\))?\\s+AS\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QStringList defined;
    for (auto it = commonTables.globalMatch(sql); it.hasNext();)
        defined << it.next().captured(1).toUpper();
    for (auto it = tableNames.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QString file = findFileNoCase(folder_, name + QStringLiteral(".DBF"));
        if (file.isEmpty() && defined.contains(name.toUpper()))
            continue;
        if (file.isEmpty()) {
            throw UserError(QStringLiteral("La table « %1 » est introuvable dans le dossier « %2 ».")
                                .arg(name + QStringLiteral(".DBF"), folder_));
        }
        load(name, file);
    }
    // Tables listed after a comma ("FROM EMPLOY e, CONTRA c") escape the pattern
    // above: any other word that names a table file of the folder is loaded too.
    static const QRegularExpression words(QStringLiteral("'[^']*'|([A-Za-z_][A-Za-z0-9_]*)"));
    for (auto it = words.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name.isEmpty())
            continue;
        const QString file = findFileNoCase(folder_, name + QStringLiteral(".DBF"));
        if (!file.isEmpty())
            load(name, file);
    }

    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA query_only = 1"));
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool ok = q.exec();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = 0"));
    if (!ok)
        throw UserError(QStringLiteral("Erreur SQL sur les tables d'AVANTAGE : %1").arg(q.lastError().text()));
    return q;
}

}  // namespace lumbra::avantage
