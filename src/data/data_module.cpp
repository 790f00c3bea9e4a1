#include "data/data_module.h"

#include "app/errors.h"
#include "app/paths.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/connection_options.h"
#include "data/schema.h"
#include "data/settings_row.h"
#include "data/transaction.h"
#include "data/text_collation.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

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
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    return q.exec() && q.next();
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
    if (!db.open()) {
        const QString error = db.lastError().text();
        removeConnection(name);
        throw UserError(QStringLiteral("Impossible d'ouvrir la %1 « %2 » : %3").arg(what, file, error));
    }
    db::installTextCollation(db);
    db::applyConnectionOptions(db);
    // A file that is not a database only fails on its first read.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString error = probe.lastError().text();
        probe.finish();
        removeConnection(name);
        throw UserError(QStringLiteral("Impossible d'ouvrir la %1 « %2 » : %3").arg(what, file, error));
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
        throw UserError(QStringLiteral("Impossible de créer la base de données « %1 » : %2")
                            .arg(file, db.lastError().text()));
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
    QSqlDatabase payDb = openDatabase(s.payDatabaseFile(), payName(), false,
                                      QStringLiteral("base de données de paie"));
    // One writer for the whole run: screens hold references to it.
    if (writer_)
        writer_->setDatabase(payDb);
    else
        writer_ = std::make_unique<RecordWriter>(payDb, *interaction_);

    UpdateStructure();
    ensureSingleRows();

    const QString geoFile = s.geomaticsDatabaseFile();
    openDatabase(geoFile, geoName(), true, QStringLiteral("base de données géomatique"));
    attachGeomatics(geoFile);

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
    // Read AVANTAGE first: the copy is replaced only once both files were read.
    struct Row {
        QStringList values;
    };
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
    QList<QStringList> employees;
    {
        auto employ = avantage::AvaTable::open(folder, QStringLiteral("EMPLOY"), true);
        employ->setOrder(QStringLiteral("EPNOM"));
        for (bool ok = employ->first(); ok; ok = employ->next()) {
            QStringList row;
            for (const QString &field : avantageFields)
                row << (employ->hasField(field) ? employ->text(field) : QString());
            employees.append(row);
        }
    }
    QList<QStringList> contracts;
    {
        auto contra = avantage::AvaTable::open(folder, QStringLiteral("CONTRA"), true);
        for (bool ok = contra->first(); ok; ok = contra->next())
            contracts.append({contra->text(QStringLiteral("CONUM")), contra->text(QStringLiteral("CONOM"))});
    }

    RecordWriter &w = writer();
    Transaction tx(pay());
    QSqlQuery q(pay());
    if (!q.exec(QStringLiteral("DELETE FROM Employ")) || !q.exec(QStringLiteral("DELETE FROM CONTRA")))
        throw UserError(QStringLiteral("Erreur de la base de données : %1").arg(q.lastError().text()));
    for (const QStringList &row : employees) {
        Record r = w.newRecord(QStringLiteral("Employ"));
        for (qsizetype i = 0; i < employColumns.size(); ++i)
            r.setValue(employColumns[i], row[i]);
        w.post(r);
    }
    for (const QStringList &row : contracts) {
        Record r = w.newRecord(QStringLiteral("CONTRA"));
        r.setValue(QStringLiteral("CONUM"), row[0]);
        r.setValue(QStringLiteral("CONOM"), row[1]);
        w.post(r);
    }
    tx.commit();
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
        throw UserError(QStringLiteral("Impossible de joindre la base de données géomatique « %1 » : %2")
                            .arg(file, q.lastError().text()));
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
    // Our own journals, which a pay file made before them lacks.
    if (tableExists(db, QStringLiteral("CONSTANT"))) {
        for (const char *journal : {"EVAD_JOURNAL", "FOURNI_JOURNAL"}) {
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
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(name)) && q.next()
            && q.value(0).toInt() == 0) {
            QSqlQuery insert(db);
            if (!insert.exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(name))) {
                throw UserError(QStringLiteral("Erreur de la base de données : %1")
                                    .arg(insert.lastError().text()));
            }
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
