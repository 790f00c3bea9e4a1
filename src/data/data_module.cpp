#include "data/data_module.h"

#include "app/errors.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/connection_options.h"
#include "data/database_error.h"
#include "data/postgres_connection.h"
#include "data/sql_dialect.h"
#include "data/schema.h"
#include "data/settings_row.h"
#include "data/transaction.h"
#include "data/text_collation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

#include <vector>

namespace lumbra::data {

namespace {

QString payName()
{
    return QString::fromLatin1(kPayConnection);
}

QString geoName()
{
    return QString::fromLatin1(kGeomaticsConnection);
}

void removeConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool tableExists(QSqlDatabase db, const QString &table)
{
    return db::tableExists(db, table);
}

Q_LOGGING_CATEGORY(dataLog, "lumbra.data")

/// What a copy of an AVANTAGE table was taken from. A file written again gets a new
/// modification time; the size and the header's record count catch a file put back
/// with an old time.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;  ///< nanoseconds since 1970
    qint64 records = -1;
    bool operator==(const FileStamp &) const = default;
};

/// The stamp of a DBF file; size -1 when it cannot be read (the copy then fails on
/// the file with its own message).
FileStamp stampOf(const QString &file)
{
    FileStamp stamp;
    struct stat st {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &st) != 0)
        return stamp;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return stamp;
    // Header OFFSET 4, SIZE 4: the record count, little-endian.
    const QByteArray head = f.read(8);
    if (head.size() < 8)
        return stamp;
    stamp.records = 0;
    for (int i = 7; i >= 4; --i)
        stamp.records = (stamp.records << 8) | static_cast<quint8>(head[i]);
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

/// A stamp that can be trusted to change with the next write: the file was last
/// written some time ago (a write in the same clock tick as the one a copy read
/// could leave the time as it was).
bool settled(const FileStamp &stamp)
{
    constexpr qint64 kSettleNanoseconds = 2'000'000'000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    return stamp.size >= 0 && stamp.modified < now - kSettleNanoseconds;
}

/// The stamp the pay database keeps for a copied file; size -1 when none.
FileStamp keptStamp(QSqlDatabase db, const QString &fileName)
{
    FileStamp stamp;
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT TAILLE, MODIFIE, NB_ENREG FROM COPIE_AVANTAGE WHERE FICHIER = ?"));
    q.addBindValue(fileName);
    if (!q.exec())
        throwDatabaseError(q.lastError());
    if (q.next()) {
        stamp.size = q.value(0).toLongLong();
        stamp.modified = q.value(1).toLongLong();
        stamp.records = q.value(2).toLongLong();
    }
    return stamp;
}

CompanyContextReader &companyContextReader()
{
    static CompanyContextReader reader;
    return reader;
}

}  // namespace

TDataModule1 &TDataModule1::instance()
{
    static TDataModule1 module;
    return module;
}

QSqlDatabase TDataModule1::openDatabase(const QString &file, const QString &name, bool readOnly,
                                        const QString &what)
{
    removeConnection(name);
    // SQLite would create a missing file: the databases exist before the program runs.
    if (!QFileInfo(file).isFile()) {
        throw UserError(QStringLiteral("La %1 « %2 » est introuvable.").arg(what, file));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI");
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    const auto fail = [&](const QSqlError &error) {
        qCWarning(dataLog).noquote() << file << error.text();
        const QString advice = databaseErrorMessage(error);
        db.close();
        db = QSqlDatabase();
        removeConnection(name);
        throw DatabaseFailure(QStringLiteral("Impossible d'ouvrir la %1 « %2 ». %3")
                                  .arg(what, QDir::toNativeSeparators(file), advice),
                              failureKind(error));
    };
    if (!db.open())
        fail(db.lastError());
    db::installTextCollation(db);
    db::applyConnectionOptions(db);
    // A file that is not a database only fails on its first read.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError error = probe.lastError();
        probe = QSqlQuery();
        fail(error);
    }
    return db;
}

QSqlDatabase TDataModule1::openDatabaseForCreation(const QString &file, const QString &name)
{
    removeConnection(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open()) {
        throwDatabaseError(db.lastError(),
                           QStringLiteral("Impossible de créer la base de données « %1 ».")
                               .arg(QDir::toNativeSeparators(file)));
    }
    db::installTextCollation(db);
    db::applyConnectionOptions(db);
    return db;
}

void TDataModule1::create()
{
    // Creation belongs to start-up and to the company change, which set the process
    // settings; from here on the open company's folders are the data module's.
    AppSettings &s = settings();

    // Let go of the old connection before it is closed and opened again.
    if (writer_)
        writer_->setDatabase(QSqlDatabase());
    removeConnection(geoName());
    const bool onServer = !s.postgresConnection.isEmpty();
    const ConnectionLine line = onServer ? parseConnectionLine(s.postgresConnection)
                                         : ConnectionLine();
    QSqlDatabase payDb =
        onServer ? openPostgres(line, payName(), QStringLiteral("base de données de paie"))
                 : openDatabase(s.payDatabaseFile(), payName(), false,
                                QStringLiteral("base de données de paie"));
    // One writer for the whole run: screens hold references to it.
    if (writer_)
        writer_->setDatabase(payDb);
    else
        writer_ = std::make_unique<RecordWriter>(payDb, *interaction_);

    UpdateStructure();
    ensureSingleRows();

    if (onServer) {
        // One database: the geomatics tables are its schema "geo", which the pay
        // connection reaches as "geo.TABLE" like the attached file.
        openPostgres(line, geoName(), QStringLiteral("base de données géomatique"),
                     QStringLiteral("%1, public").arg(QString::fromLatin1(kGeomaticsSchema)));
    } else {
        const QString geoFile = s.geomaticsDatabaseFile();
        openDatabase(geoFile, geoName(), true, QStringLiteral("base de données géomatique"));
        attachGeomatics(geoFile);
    }

    s.companyCode = paths::lastChars(s.lumbraDataPath, 2);
    avantageFolder_ = s.avantagePath;
    dataFolder_ = s.lumbraDataPath;
    companyContext_ = std::any();
    writer_->setCompanyContext(companyContext_);
    readCompanies();
    SyncDbfTable();
    // Read once the company is open; the writers made from now on carry it.
    if (const CompanyContextReader &reader = companyContextReader())
        companyContext_ = reader(payDb, avantageFolder_, dataFolder_);
    writer_->setCompanyContext(companyContext_);
}

void TDataModule1::setCompanyContextReader(CompanyContextReader reader)
{
    companyContextReader() = std::move(reader);
}

RecordWriter TDataModule1::newWriter(Interaction &interaction) const
{
    RecordWriter w(pay(), interaction);
    w.setCompanyContext(companyContext_);
    return w;
}

void TDataModule1::readCompanies()
{
    companies_.clear();
    current_ = AvantageCompany();
    const QString code = paths::lastChars(dataFolder_, 2);
    auto identif = avantage::AvaTable::open(paths::parentFolder(avantageFolder_),
                                            QStringLiteral("IDENTIF"), true);
    for (bool ok = identif->first(); ok; ok = identif->next()) {
        const AvantageCompany company{identif->text(QStringLiteral("IDENTNUM")),
                                      identif->text(QStringLiteral("IDENTNOM"))};
        companies_.append(company);
        if (company.code == code)
            current_ = company;
    }
}

void TDataModule1::SyncDbfTable()
{
    const QString folder = avantageFolder_;
    QSqlDatabase db = pay();
    static const QStringList employColumns = {
        QStringLiteral("EPNUM"), QStringLiteral("EPNOM"),    QStringLiteral("EPNOM2"),
        QStringLiteral("EADR"),  QStringLiteral("EVIL"),     QStringLiteral("ECOD"),
        QStringLiteral("EPOURVAC"), QStringLiteral("EVAD"), QStringLiteral("EACTIF"),
        QStringLiteral("EPNAS")};
    static const QStringList avantageFields = {
        QStringLiteral("EPNUM"), QStringLiteral("EPNOM"),    QStringLiteral("EPNOM2"),
        QStringLiteral("EADR"),  QStringLiteral("EPVIL"),    QStringLiteral("ECOD"),
        QStringLiteral("EPOURVAC"), QStringLiteral("EVAD"), QStringLiteral("EACTIF"),
        QStringLiteral("ENAS")};
    static const QStringList contraColumns = {QStringLiteral("CONUM"), QStringLiteral("CONOM")};

    struct Copy {
        QString table;        // AVANTAGE table and pay table of the same name
        QString fileName;     // "EMPLOY.DBF", the key of its stamp
        QString order;        // the order rows are copied in
        const QStringList *fields;
        const QStringList *columns;
        FileStamp stamp;
        QList<QStringList> rows;
    };
    std::vector<Copy> copies = {
        {QStringLiteral("EMPLOY"), QStringLiteral("EMPLOY.DBF"), QStringLiteral("EPNOM"),
         &avantageFields, &employColumns, {}, {}},
        {QStringLiteral("CONTRA"), QStringLiteral("CONTRA.DBF"), QString(), &contraColumns,
         &contraColumns, {}, {}},
    };

    // Only a file that changed since its copy is read and copied again: an opening
    // that finds both unchanged writes nothing, so reading works on a read-only pay
    // database and beside another writer.
    const bool stamped = tableExists(db, QStringLiteral("COPIE_AVANTAGE"));
    std::erase_if(copies, [&](Copy &c) {
        c.stamp = stampOf(avantage::findFileNoCase(folder, c.fileName));
        return stamped && c.stamp.size >= 0 && keptStamp(db, c.fileName) == c.stamp;
    });
    if (copies.empty())
        return;

    // Read AVANTAGE first: the copy is replaced only once the files were read.
    for (Copy &c : copies) {
        auto table = avantage::AvaTable::open(folder, c.table, true);
        if (!c.order.isEmpty())
            table->setOrder(c.order);
        for (bool ok = table->first(); ok; ok = table->next()) {
            QStringList row;
            for (const QString &field : *c.fields)
                row << (table->hasField(field) ? table->text(field) : QString());
            c.rows.append(row);
        }
        // Written while it was read, or so lately that a write in the same clock
        // tick would not show: kept without a stamp, copied again next time.
        if (!settled(c.stamp) || stampOf(avantage::findFileNoCase(folder, c.fileName)) != c.stamp)
            c.stamp = FileStamp();
    }

    const db::Engine engine = db::engineOf(db);
    try {
        RecordWriter &w = writer();
        Transaction tx(db);
        for (const Copy &c : copies) {
            const QString payTable = c.table == QLatin1String("EMPLOY") ? QStringLiteral("Employ")
                                                                       : c.table;
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("DELETE FROM %1").arg(db::sqlName(payTable, engine))))
                throwDatabaseError(q.lastError());
            for (const QStringList &row : c.rows) {
                Record r = w.newRecord(payTable);
                for (qsizetype i = 0; i < c.columns->size(); ++i)
                    r.setValue(c.columns->at(i), row[i]);
                w.post(r);
            }
            if (!stamped)
                continue;
            QSqlQuery keep(db);
            keep.prepare(db::upsertSql(QStringLiteral("COPIE_AVANTAGE"), {QStringLiteral("FICHIER")},
                                       {QStringLiteral("FICHIER"), QStringLiteral("TAILLE"),
                                        QStringLiteral("MODIFIE"), QStringLiteral("NB_ENREG")},
                                       engine));
            for (const QVariant &v : {QVariant(c.fileName), QVariant(c.stamp.size),
                                      QVariant(c.stamp.modified), QVariant(c.stamp.records)})
                keep.addBindValue(v);
            if (!keep.exec())
                throwDatabaseError(keep.lastError());
        }
        tx.commit();
    } catch (const DatabaseFailure &e) {
        // A pay database that cannot be written now (read-only medium, another
        // program writing, a full disk) keeps its previous copy: reading goes on,
        // and the next opening copies again. Any other failure stops the opening.
        if (e.kind() != FailureKind::ReadOnly && e.kind() != FailureKind::Busy
            && e.kind() != FailureKind::DiskFull)
            throw;
        qCWarning(dataLog).noquote() << "AVANTAGE copies kept as they were:" << e.message();
    }
}

void TDataModule1::attachGeomatics(const QString &file)
{
    QSqlQuery q(pay());
    // Read-only through a URI, so that a pay statement can never write the shared file.
    QUrl uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    uri.setScheme(QStringLiteral("file"));
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QString::fromLatin1(kGeomaticsSchema)));
    q.addBindValue(uri.toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
    if (!q.exec()) {
        throwDatabaseError(q.lastError(),
                           QStringLiteral("Impossible de joindre la base de données géomatique "
                                          "« %1 ».").arg(QDir::toNativeSeparators(file)));
    }
}

void TDataModule1::close()
{
    if (writer_)
        writer_->setDatabase(QSqlDatabase());
    removeConnection(geoName());
    removeConnection(payName());
}

QSqlDatabase TDataModule1::pay() const
{
    return QSqlDatabase::database(payName(), false);
}

QSqlDatabase TDataModule1::geomatics() const
{
    return QSqlDatabase::database(geoName(), false);
}

bool TDataModule1::isOpen() const
{
    return QSqlDatabase::contains(payName()) && pay().isOpen();
}

RecordWriter &TDataModule1::writer()
{
    if (!writer_ || !isOpen())
        throw UserError(QStringLiteral("La base de données de paie n'est pas ouverte."));
    return *writer_;
}

void TDataModule1::setInteraction(Interaction *interaction)
{
    interaction_ = interaction ? interaction : &silent_;
    // The writer stays the same object: screens and models hold references to it.
    if (writer_)
        writer_->setInteraction(*interaction_);
}

QStringList TDataModule1::UpdateStructure()
{
    QStringList added;
    const QSqlDatabase db = pay();
    // Only these two tables ever change structure; a file without them is left alone.
    for (const char *table : {"CONST_T", "Employ"})
        added += db::addMissingColumns(db, db::paySchema(), QString::fromLatin1(table));
    // Our own tables (journals, periods reversed, copy stamps), which a pay file made
    // before them lacks.
    if (tableExists(db, QStringLiteral("CONSTANT"))) {
        for (const char *journal :
             {"EVAD_JOURNAL", "FOURNI_JOURNAL", "RENVERSEMENT", "COPIE_AVANTAGE"}) {
            const QString name = QString::fromLatin1(journal);
            if (tableExists(db, name))
                continue;
            db::SchemaDef one;
            one.tables.push_back(*db::paySchema().table(name));
            db::createMissingTables(db, one);
            added << name;
        }
    }
    // Keys declared since the file was made; duplicates already there are reported
    // (the clerk corrects them) rather than stopping the program.
    structureProblems_ = db::createMissingIndexes(db, db::paySchema());
    return added;
}

void TDataModule1::ensureSingleRows()
{
    QSqlDatabase db = pay();
    for (const char *table : {"CONSTANT", "CONST_T"}) {
        const QString name = QString::fromLatin1(table);
        if (!tableExists(db, name))
            continue;
        const QString quoted = db::sqlName(name, db::engineOf(db));
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted)) && q.next()
            && q.value(0).toInt() == 0) {
            QSqlQuery insert(db);
            if (!insert.exec(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted)))
                throwDatabaseError(insert.lastError());
        }
    }
}

Record TDataModule1::constante()
{
    const QString table = QString::fromLatin1(kSettingsTable);
    if (!tableExists(pay(), table))
        return Record(table);
    const qint64 id = settingsRowId(pay());
    return id != 0 ? writer().load(table, id) : Record(table);
}

QString TDataModule1::VkRandom()
{
    static const QString alphabet = QStringLiteral("0ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
    // The global generator is seeded once per process from the system's source,
    // so calls in the same clock tick still give different keys.
    QRandomGenerator *rng = QRandomGenerator::global();
    QString out;
    out.reserve(10);
    for (int i = 0; i < 10; ++i)
        out += alphabet[static_cast<qsizetype>(rng->bounded(static_cast<quint32>(alphabet.size())))];
    return out;
}

}  // namespace lumbra::data
