/*
 * Runs read-only SQL over the DBF files of a folder by copying each table a statement uses into an
 * in-memory SQLite database. select() checks the text, gathers its words and the tables it names,
 * and calls load() for each table. load() copies only the columns whose names appear among those
 * words, through a virtual table whose cursor walks the DBF file, then points a view named after
 * the table at the fresh copy. Source is the state shared with the virtual table: load() fills it
 * just before the copying INSERT and empties it right after.
 */
#include "data/avantage/folder_sql.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/dbf_scan.h"
#include "data/dbf/dbf_table.h"
#include "data/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <vector>

namespace lumbra::avantage {

/// The fields the loader's virtual table hands out, in its columns c0, c1…
struct FolderSql::Source {
    // table is set only while load's INSERT runs; fields[k] is the DBF field index behind column
    // ck and types[k] its type letter, so the two vectors keep the same length.
    const dbf::DbfTable *table = nullptr;
    std::vector<int> fields;
    std::vector<char> types;
    std::int64_t *values = nullptr;  ///< counts the values handed out
};

/// Which columns a statement needs of the tables it names.
struct FolderSql::Wanted {
    bool all = false;    ///< "*" or NATURAL JOIN: every column
    QSet<QString> words;  ///< upper-case words of the statement outside its literals
};

namespace {

// The loader's virtual table: as many untyped columns as a DBF can have fields; the
// copy names the ones it takes (c0, c1…) and gets the typed values of the Source.
constexpr int kSourceColumns = 255;
// The constructor registers the module under this name and creates one temp virtual table named
// kSourceTable, which every copy reads from.
constexpr const char *kSourceModule = "lumbra_dbf";
constexpr const char *kSourceTable = "lumbra_dbf_source";

struct SourceVtab : sqlite3_vtab {
    FolderSql::Source *source = nullptr;
};

struct SourceCursor : sqlite3_vtab_cursor {
    // scan is engaged by xFilter when a table is set; text is reused as the buffer for each string
    // value, and SQLITE_TRANSIENT makes SQLite copy it before the buffer changes.
    std::optional<dbf::DbfScan> scan;
    bool eof = true;
    std::string text;
};

FolderSql::Source *sourceOf(sqlite3_vtab_cursor *cursor)
{
    return static_cast<SourceVtab *>(cursor->pVtab)->source;
}

int sourceConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out,
                  char **)
{
    // Used for both xCreate and xConnect. It declares columns c0 … c254 and stores the Source
    // passed as the module's auxiliary pointer, so the virtual table always reads whatever load()
    // last put there.
    std::string schema = "CREATE TABLE x(";
    for (int i = 0; i < kSourceColumns; ++i)
        schema += (i ? ",c" : "c") + std::to_string(i);
    schema += ")";
    const int rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto *vtab = new SourceVtab;
    // Only the sqlite3_vtab base is zeroed, so zErrMsg starts null as SQLite expects; the derived
    // member is set just after.
    std::memset(static_cast<sqlite3_vtab *>(vtab), 0, sizeof(sqlite3_vtab));
    vtab->source = static_cast<FolderSql::Source *>(aux);
    *out = vtab;
    return SQLITE_OK;
}

int sourceDisconnect(sqlite3_vtab *vtab)
{
    delete static_cast<SourceVtab *>(vtab);
    return SQLITE_OK;
}

int sourceBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    // No constraint is marked as used, so SQLite itself applies any WHERE condition to the rows of
    // the pass.
    info->estimatedCost = 1e9;  // one full pass, no constraint taken
    return SQLITE_OK;
}

int sourceOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *cursor = new SourceCursor;
    std::memset(static_cast<sqlite3_vtab_cursor *>(cursor), 0, sizeof(sqlite3_vtab_cursor));
    *out = cursor;
    return SQLITE_OK;
}

int sourceClose(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<SourceCursor *>(cursor);
    return SQLITE_OK;
}

// Engine errors (a damaged record…) become the statement's error, in the engine's words.
int failWith(sqlite3_vtab_cursor *cursor, const std::exception &e)
{
    // Any earlier message is freed before the new one is stored, so it does not leak.
    sqlite3_free(cursor->pVtab->zErrMsg);
    cursor->pVtab->zErrMsg = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
}

int sourceNext(sqlite3_vtab_cursor *base)
{
    auto *cursor = static_cast<SourceCursor *>(base);
    try {
        // eof becomes true when no scan exists, which happens when no table was set at xFilter
        // time, or when next() reports no further record.
        cursor->eof = !cursor->scan || !cursor->scan->next();
    } catch (const std::exception &e) {
        return failWith(base, e);
    }
    return SQLITE_OK;
}

int sourceFilter(sqlite3_vtab_cursor *base, int, const char *, int, sqlite3_value **)
{
    auto *cursor = static_cast<SourceCursor *>(base);
    // Each filter starts a fresh pass: the old scan is dropped, a new one is opened on the current
    // table, and sourceNext then moves onto its first record.
    cursor->scan.reset();
    const FolderSql::Source *source = sourceOf(base);
    try {
        if (source->table != nullptr)
            cursor->scan.emplace(*source->table);
    } catch (const std::exception &e) {
        return failWith(base, e);
    }
    return sourceNext(base);
}

int sourceEof(sqlite3_vtab_cursor *base)
{
    return static_cast<SourceCursor *>(base)->eof ? 1 : 0;
}

int sourceColumn(sqlite3_vtab_cursor *base, sqlite3_context *ctx, int column)
{
    auto *cursor = static_cast<SourceCursor *>(base);
    const FolderSql::Source *source = sourceOf(base);
    // Columns load() did not map read as NULL; the copying INSERT names only mapped columns.
    if (column < 0 || static_cast<std::size_t>(column) >= source->fields.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const int field = source->fields[static_cast<std::size_t>(column)];
    const dbf::DbfScan &scan = *cursor->scan;
    // Every value requested, NULL included, adds one to the Work counter the Source points at.
    ++*source->values;
    try {
        if (scan.isNull(field)) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        switch (source->types[static_cast<std::size_t>(column)]) {
        case 'N':
        case 'F':
        case 'B':
        case 'Y':
            sqlite3_result_double(ctx, scan.getDouble(field));
            break;
        case 'I':
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(scan.getDouble(field)));
            break;
        case 'L':
            sqlite3_result_int(ctx, scan.getBool(field) ? 1 : 0);
            break;
        default:
            scan.getString(field, cursor->text);
            sqlite3_result_text(ctx, cursor->text.data(), static_cast<int>(cursor->text.size()),
                                SQLITE_TRANSIENT);
            break;
        }
    } catch (const std::exception &e) {
        return failWith(base, e);
    }
    return SQLITE_OK;
}

int sourceRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid)
{
    *rowid = static_cast<SourceCursor *>(base)->scan->recno();
    return SQLITE_OK;
}

sqlite3_module makeSourceModule()
{
    sqlite3_module m;
    // Zeroing first leaves iVersion 0 and every unused callback null. xDestroy shares xDisconnect
    // because the virtual table owns no storage to remove.
    std::memset(&m, 0, sizeof m);
    m.xCreate = sourceConnect;
    m.xConnect = sourceConnect;
    m.xBestIndex = sourceBestIndex;
    m.xDisconnect = sourceDisconnect;
    m.xDestroy = sourceDisconnect;
    m.xOpen = sourceOpen;
    m.xClose = sourceClose;
    m.xFilter = sourceFilter;
    m.xNext = sourceNext;
    m.xEof = sourceEof;
    m.xColumn = sourceColumn;
    m.xRowid = sourceRowid;
    return m;
}

const sqlite3_module kSourceModuleDef = makeSourceModule();

int countStatement(unsigned, void *counter, void *, void *)
{
    // Trace callback for SQLITE_TRACE_STMT: adds one to Work::statements each time SQLite reports
    // a statement starting.
    ++static_cast<FolderSql::Work *>(counter)->statements;
    return 0;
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

// A signature of every byte of the file: four independent multiply-xor lanes, so that
// it runs near the speed of reading. Not for security: it tells an edit from no edit.
std::optional<std::uint64_t> contentSignature(const QString &file)
{
    QFile f(file);
    // Returns no value when the file cannot be opened or a read fails; load() turns that into an
    // error.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    std::uint64_t lane[4] = {1, 2, 3, 4};
    std::uint64_t total = 0;
    std::vector<char> buf(1 << 20);
    for (;;) {
        const qint64 n = f.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        const auto size = static_cast<std::size_t>(n);
        // The buffer is 1 MiB, a multiple of 32, so padding never runs past its end. A 40-byte
        // file is read once, gets 24 zero bytes of padding and is folded as two 32-byte blocks.
        std::memset(buf.data() + size, 0, (32 - size % 32) % 32);  // pad the last block
        for (std::size_t i = 0; i < size; i += 32) {
            // Each 32-byte block gives one 8-byte word to each of the four lanes, in the machine's
            // byte order; signatures are only compared within one run.
            for (int k = 0; k < 4; ++k) {
                std::uint64_t w;
                std::memcpy(&w, buf.data() + i + 8 * k, 8);
                lane[k] = ((lane[k] ^ w) * kPrime) ^ (lane[k] >> 29);
            }
        }
        total += static_cast<std::uint64_t>(n);
    }
    // Folding in the byte count keeps a file distinct from the same file with zero bytes appended,
    // which the padding alone would make look alike.
    std::uint64_t h = total;
    for (std::uint64_t l : lane)
        h = (h ^ l) * kPrime + (h >> 31);
    return h;
}

}  // namespace

// The connection name carries a fresh UUID so that several instances register distinct connections
// with Qt. Work and Source sit behind unique_ptr so that the addresses handed to SQLite below stay
// fixed.
FolderSql::FolderSql(const QString &folder)
    : folder_(folder),
      connection_(QStringLiteral("avantage-sql-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      source_(std::make_unique<Source>()), work_(std::make_unique<Work>())
{
    source_->values = &work_->values;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        throw UserError(QStringLiteral("Impossible de préparer la lecture SQL : %1").arg(db.lastError().text()));
    const QVariant handle = db.driver()->handle();
    // The raw handle is taken only when the driver's handle type name says it is a sqlite3
    // pointer; without it the module and trace cannot be installed.
    sqlite3 *raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                       ? *static_cast<sqlite3 *const *>(handle.data())
                       : nullptr;
    if (raw == nullptr
        || sqlite3_create_module(raw, kSourceModule, &kSourceModuleDef, source_.get()) != SQLITE_OK
        || sqlite3_trace_v2(raw, SQLITE_TRACE_STMT, countStatement, work_.get()) != SQLITE_OK) {
        throw UserError(QStringLiteral("Impossible de préparer la lecture SQL : %1")
                            .arg(raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString()));
    }
    run(QStringLiteral("CREATE VIRTUAL TABLE temp.%1 USING %2")
            .arg(QLatin1String(kSourceTable), QLatin1String(kSourceModule)),
        folder_);
}

FolderSql::~FolderSql()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

void FolderSql::run(const QString &statement, const QString &file)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(statement))
        throw UserError(QStringLiteral("Lecture SQL de « %1 » : %2").arg(file, q.lastError().text()));
}

void FolderSql::load(const QString &table, const QString &file, const Wanted &wanted)
{
    const QString upperName = table.toUpper();
    // The signature is taken before the copy: a change made during the copy is seen
    // next time rather than hidden.
    const qint64 size = QFileInfo(file).size();
    const std::optional<std::uint64_t> signature = contentSignature(file);
    if (!signature)
        throw UserError(QStringLiteral("Lecture SQL de « %1 » : fichier illisible.").arg(file));
    // Returns early only when the file's size and signature match the last copy and every wanted
    // field was copied then. Example: after "SELECT EPNUM FROM EMPLOY", the statement "SELECT
    // EPNOM FROM EMPLOY" finds EPNOM uncovered and copies again, keeping EPNUM.
    const auto it = loaded_.constFind(upperName);
    const bool unchanged =
        it != loaded_.constEnd() && it->size == size && it->signature == *signature;
    if (unchanged) {
        bool covered = true;
        for (const QString &field : it->fields)
            if ((wanted.all || wanted.words.contains(field)) && !it->columns.contains(field))
                covered = false;
        if (covered)
            return;
    }

    std::unique_ptr<dbf::DbfTable> dbfTable;
    try {
        dbfTable = dbf::DbfTable::open(file.toStdString(), dbf::OpenMode::ReadOnly);
    } catch (const std::exception &e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
    Loaded kept;
    kept.size = size;
    kept.signature = *signature;
    Source source;
    source.table = dbfTable.get();
    QStringList columns;
    QStringList taken;
    const auto &fields = dbfTable->layout().fields;
    // Builds parallel lists: column definitions of the new table, the virtual columns c0, c1… the
    // INSERT reads, and in source the DBF field index and type behind each, so column ck yields
    // field source.fields[k].
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const dbf::FieldInfo &f = fields[i];
        if (f.flags & 0x01)  // system fields such as _NullFlags
            continue;
        const QString name = QString::fromStdString(f.name).toUpper();
        kept.fields << name;
        // Columns copied before stay, so that statements taking turns do not copy again.
        const bool before = it != loaded_.constEnd() && it->columns.contains(name);
        // For "SELECT EPNUM FROM EMPLOY" only EPNUM is copied, since SELECT, FROM and EMPLOY name
        // no field.
        if (!wanted.all && !wanted.words.contains(name) && !before)
            continue;
        kept.columns.insert(name);
        columns << db::quotedName(name) + QLatin1Char(' ') + sqlTypeOf(f.type);
        taken << QStringLiteral("c%1").arg(source.fields.size());
        source.fields.push_back(static_cast<int>(i));
        source.types.push_back(f.type);
    }
    // SQLite needs a column: "SELECT COUNT(*) FROM T" names none.
    for (std::size_t i = 0; columns.isEmpty() && i < fields.size(); ++i) {
        if (fields[i].flags & 0x01)
            continue;
        const QString name = QString::fromStdString(fields[i].name).toUpper();
        kept.columns.insert(name);
        columns << db::quotedName(name) + QLatin1Char(' ') + sqlTypeOf(fields[i].type);
        taken << QStringLiteral("c0");
        source.fields.push_back(static_cast<int>(i));
        source.types.push_back(fields[i].type);
    }
    if (columns.isEmpty())
        throw UserError(QStringLiteral("Lecture SQL de « %1 » : la table n'a aucun champ.").arg(file));

    // Each copy fills a table of its own, reached through a view named as the file:
    // a query still reading the previous copy keeps it until it is done (SQLite
    // cannot drop a table while a statement of the connection is open).
    const QString store = upperName + QLatin1Char('#') + QString::number(++generation_);
    run(QStringLiteral("CREATE TABLE %1 (%2)").arg(db::quotedName(store), columns.join(QStringLiteral(", "))),
        file);
    // The values pointer is carried over before the move, because the new Source would otherwise
    // lose its link to work_->values.
    source.values = source_->values;
    *source_ = std::move(source);
    try {
        // One statement copies every record: no value passes through a bound parameter.
        run(QStringLiteral("INSERT INTO %1 SELECT %2 FROM temp.%3")
                .arg(db::quotedName(store), taken.join(QStringLiteral(", ")), QLatin1String(kSourceTable)),
            file);
    } catch (...) {
        // On failure the Source is emptied before dbfTable is freed and the half-filled copy is
        // dropped; the DROP's result is ignored so that the original error is the one rethrown.
        source_->table = nullptr;
        QSqlQuery(QSqlDatabase::database(connection_, false))
            .exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(db::quotedName(store)));
        throw;
    }
    // Emptied so the virtual table keeps no pointer to dbfTable, which is freed when load returns.
    source_->table = nullptr;
    ++work_->copies;
    // The view is recreated over the new copy; queries opened earlier keep reading the old table,
    // which is queued in stale_.
    run(QStringLiteral("DROP VIEW IF EXISTS %1").arg(db::quotedName(upperName)), file);
    run(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(db::quotedName(upperName), db::quotedName(store)),
        file);
    // The old store name is queued before insert replaces the entry, which may also invalidate it.
    if (it != loaded_.constEnd())
        stale_ << it->data;
    kept.data = store;
    loaded_.insert(upperName, kept);
    dropStale();
}

void FolderSql::dropStale()
{
    // Drops every queued copy it can; a DROP refused while a returned QSqlQuery still reads that
    // table leaves the name queued for the next load.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    for (auto it = stale_.begin(); it != stale_.end();) {
        // Refused while some query is open: tried again after the next statement.
        if (q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(db::quotedName(*it))))
            it = stale_.erase(it);
        else
            ++it;
    }
}

QSqlQuery FolderSql::select(const QString &sql, const QVariantList &values)
{
    static const QRegularExpression selectOnly(QStringLiteral("^\\s*(SELECT|WITH)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Accepts only text starting with SELECT or WITH and holding no semicolon anywhere, even
    // inside a literal.
    if (!selectOnly.match(sql).hasMatch() || sql.contains(QLatin1Char(';')))
        throw UserError(QStringLiteral("Seule une lecture (SELECT) est permise sur les tables d'AVANTAGE."));

    // The columns a statement may use are the words it holds: a name that is no
    // column only costs a copy of nothing. "*" outside "(*)" and NATURAL JOIN take all.
    static const QRegularExpression tokens(
        QStringLiteral("'[^']*'|\\(\\s*\\*\\s*\\)|(\\*)|([A-Za-z_][A-Za-z0-9_]*)"));
    Wanted wanted;
    QStringList words;
    // Literals are matched whole so that their words count neither as columns nor as tables, and
    // "(*)" is matched before a lone "*". Example: "SELECT COUNT(*) FROM EMPLOY WHERE EPNOM =
    // 'EPNUM'" gives the words SELECT, COUNT, FROM, EMPLOY, WHERE and EPNOM, with all left false.
    for (auto it = tokens.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(1))
            wanted.all = true;
        if (m.hasCaptured(2)) {
            words << m.captured(2);
            wanted.words.insert(m.captured(2).toUpper());
        }
    }
    // NATURAL JOIN matches on shared columns the statement never spells out, so every column is
    // copied.
    if (wanted.words.contains(QStringLiteral("NATURAL")))
        wanted.all = true;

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
    QSet<QString> done;
    // Names after FROM or JOIN are looked up as folder files without regard to case. A missing
    // file is an error unless a WITH clause defines the name, and done stops a table named twice
    // from being copied twice.
    for (auto it = tableNames.globalMatch(sql); it.hasNext();) {
        const QString name = it.next().captured(1);
        const QString file = findFileNoCase(folder_, name + QStringLiteral(".DBF"));
        if (file.isEmpty() && defined.contains(name.toUpper()))
            continue;
        if (file.isEmpty()) {
            throw UserError(QStringLiteral("La table « %1 » est introuvable dans le dossier « %2 ».")
                                .arg(name + QStringLiteral(".DBF"), folder_));
        }
        if (!done.contains(name.toUpper()))
            load(name, file, wanted);
        done.insert(name.toUpper());
    }
    // Tables listed after a comma ("FROM EMPLOY e, CONTRA c") escape the pattern
    // above: any other word that names a table file of the folder is loaded too.
    for (const QString &name : std::as_const(words)) {
        if (done.contains(name.toUpper()))
            continue;
        done.insert(name.toUpper());
        const QString file = findFileNoCase(folder_, name + QStringLiteral(".DBF"));
        if (!file.isEmpty())
            load(name, file, wanted);
    }

    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    // query_only makes the engine refuse any write by the caller's statement; it is cleared
    // afterwards, even on failure, so that load's CREATE, INSERT and DROP keep working.
    q.exec(QStringLiteral("PRAGMA query_only = 1"));
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool ok = q.exec();
    QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = 0"));
    if (!ok)
        throw UserError(QStringLiteral("Erreur SQL sur les tables d'AVANTAGE : %1").arg(q.lastError().text()));
    // The returned query may still be reading a copy, which is why load() never drops a table in
    // place.
    return q;
}

}  // namespace lumbra::avantage
