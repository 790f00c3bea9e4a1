/*
 * Builds a whole demo installation under a root folder: AVANTAGE data, pay databases for companies
 * 01 and 02, a geomatics database, then pay results, receivables and deposits, and finally a
 * configuration file. Each database is created only when its file is absent. It is built under a
 * scratch name inside one transaction and renamed into place, so an interrupted run leaves no
 * half-filled file. Connection gives each opened file a unique connection name and removes it when
 * destroyed. AVANTAGE is written first because company 01's pay period is filled from its AVA01
 * folder.
 */
#include "demo/demo_installation.h"

#include "data/connection_options.h"
#include "demo/demo_avantage.h"
#include "data/text_collation.h"
#include "data/transaction.h"

#include "app/config_file.h"
#include "app/errors.h"
#include "app/paths.h"
#include "app/settings.h"
#include "demo/demo_data.h"
#include "demo/demo_deposit.h"
#include "demo/demo_pay.h"
#include "demo/demo_pay_results.h"
#include "demo/demo_receivables.h"
#include "data/transaction.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <functional>

namespace lumbra::demo {

namespace {

using detail::CompanyProfile;
using detail::Period;

/// A SQLite connection of its own name, closed and removed when it goes, so the
/// demo never disturbs the program's named connections.
class Connection {
public:
    // A UUID in the name keeps two Connection objects from colliding.
    explicit Connection(const QString &file)
        : name_(QStringLiteral("lumbra-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        if (!db.open()) {
            const QString error = db.lastError().text();
            // The handle is dropped before removeDatabase so the connection is no longer in use
            // when removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw UserError(QStringLiteral("Impossible d'ouvrir la base de données « %1 » : %2")
                                .arg(QDir::toNativeSeparators(file), error));
        }
        // Collation and options are set before any table is created or filled.
        db::installTextCollation(db);
        db::applyConnectionOptions(db);
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Passing false returns the connection without reopening it.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path)) {
        throw UserError(QStringLiteral("Impossible de créer le dossier « %1 ».")
                            .arg(QDir::toNativeSeparators(path)));
    }
}

/// Writes a database at `file` only when it does not exist: built under a
/// scratch name inside one transaction, then renamed into place.
void createDatabaseOnce(const QString &file, const db::SchemaDef &schema,
                        const std::function<void(QSqlDatabase)> &fill)
{
    // An existing file is left untouched, so a rerun keeps whatever it holds.
    if (QFileInfo::exists(file))
        return;
    const QString scratch = file + QStringLiteral(".partiel");
    QFile::remove(scratch);  // left by an interrupted run
    try {
        // The connection lives only inside the try block, so it is closed and removed before the
        // rename below.
        Connection c(scratch);
        QSqlDatabase db = c.db();
        // The program's transaction scope, so that the operations the demo runs
        // nest inside it.
        data::Transaction tx(db);
        db::createMissingTables(db, schema);
        fill(db);
        // If createMissingTables or fill throws, the transaction goes out of scope uncommitted,
        // the scratch file is deleted and the exception is rethrown.
        tx.commit();
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
    if (!QFile::rename(scratch, file)) {
        QFile::remove(scratch);
        throw UserError(QStringLiteral("Impossible de créer le fichier « %1 ».")
                            .arg(QDir::toNativeSeparators(file)));
    }
}

void createCompany(const QString &lumbraRoot, const CompanyProfile &company,
                   const Period &period, const QString &avantageRoot)
{
    const QString folder = QDir(lumbraRoot).filePath(company.code);
    // The folders are made on every run, even when the pay database already exists.
    for (const char *sub : {"MDB", "RTM", "PDF"})
        makeFolder(QDir(folder).filePath(QString::fromLatin1(sub)));
    const QString file =
        QDir(folder).filePath(QStringLiteral("MDB/") + QString::fromLatin1(kPayDatabaseName));
    createDatabaseOnce(file, db::paySchema(), [&](QSqlDatabase db) {
        detail::fillPayDatabase(db, company, period);
        // Only the large company gets a pay period, read from AVA plus its code, for example
        // AVA01.
        if (company.large)
            detail::fillPayPeriod(db, QDir(avantageRoot).filePath(QStringLiteral("AVA") + company.code));
    });
}

void createSchemaFile(const QString &file, const db::SchemaDef &schema)
{
    const QString folder = QFileInfo(file).absolutePath();
    makeFolder(folder);
    // Unlike createDatabaseOnce, it opens the file directly, with no scratch name, no transaction
    // and no existence check.
    Connection c(file);
    db::createMissingTables(c.db(), schema);
}

}  // namespace

void createDemoInstallation(const QString &root)
{
    // Uses the current date as the reference for the period and the dated demo rows.
    createDemoInstallation(root, QDate::currentDate());
}

void createDemoInstallation(const QString &root, const QDate &today)
{
    const QDir base(root);
    const QString lumbraRoot = base.filePath(QStringLiteral("Lumbra"));
    const QString geomatics = base.filePath(QStringLiteral("Geomatique"));
    const QString avantage = base.filePath(QStringLiteral("AVANTAGE"));
    makeFolder(avantage);
    makeFolder(QDir(geomatics).filePath(QStringLiteral("MDB")));
    // Must precede createCompany, whose fill for company 01 reads AVA01.
    createDemoAvantage(avantage, today.year());

    const Period period = Period::weekOf(today);
    // Company 01 gets the full data set, company 02 only a few rows.
    createCompany(lumbraRoot, {QStringLiteral("01"), true}, period, avantage);
    createCompany(lumbraRoot, {QStringLiteral("02"), false}, period, avantage);
    const QString geomaticsFile = QDir(geomatics).filePath(
        QStringLiteral("MDB/") + QString::fromLatin1(kGeomaticsDatabaseName));
    createDatabaseOnce(geomaticsFile, db::geomaticsSchema(),
                       [](QSqlDatabase db) { detail::fillGeomaticsDatabase(db); });

    // What the pay's way to AVANTAGE and the bank needs: AVANTAGE's pay results of the
    // period (its report to pay reads the geomatics file), suppliers and receivables,
    // deposit settings.
    detail::addPayResults(lumbraRoot, geomaticsFile, avantage);
    addDemoReceivables(avantage, today);
    createDemoDeposits(avantage, lumbraRoot, today);

    const QString config = base.filePath(QString::fromLatin1(kConfigFileName));
    // An existing configuration file is kept; a new one points to AVA01, company 01's data folder
    // and the geomatics folder.
    if (!QFileInfo::exists(config)) {
        ConfigValues values;
        values.avantagePath = paths::native(QDir(avantage).filePath(QStringLiteral("AVA01")));
        values.lumbraDataPath = paths::native(QDir(lumbraRoot).filePath(QStringLiteral("01")));
        values.geomaticsPath = paths::native(geomatics);
        values.groupCode = QStringLiteral("GFE");
        writeConfigFile(config, values);
    }
}

void createPayDatabase(const QString &file)
{
    createSchemaFile(file, db::paySchema());
}

void createGeomaticsDatabase(const QString &file)
{
    createSchemaFile(file, db::geomaticsSchema());
}

}  // namespace lumbra::demo
