/*
 * Opens a named Qt PostgreSQL connection from a ConnectionLine, first replacing any connection
 * already registered under that name, then applies session settings and returns it. Each failure
 * (no QPSQL driver, refused open, rejected SET) throws a DatabaseFailure of kind Missing with a
 * French message, and the server's own text goes only to the log.
 */
#include "data/postgres_connection.h"

#include "data/database_error.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

namespace lumbra::data {

namespace {

Q_LOGGING_CATEGORY(pgLog, "lumbra.postgres")

void removeConnection(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle is scoped so it is destroyed before removeDatabase, since Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

QSqlDatabase openPostgres(const ConnectionLine &line, const QString &name, const QString &what,
                          const QString &searchPath)
{
    removeConnection(name);
    // For example, dbname "compta", host "localhost" and port 5432 give « compta » sur
    // localhost:5432.
    const QString where = QStringLiteral("« %1 » sur %2:%3").arg(line.dbname, line.host).arg(line.port);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        throw DatabaseFailure(QStringLiteral("Impossible d'ouvrir la %1 %2 : le pilote PostgreSQL "
                                             "de Qt n'est pas installé (paquet libqt6sql6-psql).")
                                  .arg(what, where),
                              FailureKind::Missing);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(line.host);
    db.setPort(line.port);
    db.setDatabaseName(line.dbname);
    db.setUserName(line.user);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    // Numeric columns come back as double rather than as exact text.
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    const auto fail = [&](const QSqlError &error) {
        // The server's own (English) text goes to the log; the clerk reads what to check.
        qCWarning(pgLog).noquote() << line.text() << error.text();
        db.close();
        // Releasing the local handle first means no copy is alive when removeConnection drops the
        // name.
        db = QSqlDatabase();
        removeConnection(name);
        throw DatabaseFailure(QStringLiteral("Impossible d'ouvrir la %1 %2. Vérifiez que le "
                                             "serveur est en marche, le nom de la base et de "
                                             "l'utilisateur, et le mot de passe du fichier "
                                             "~/.pgpass (ou de celui que nomme PGPASSFILE).")
                                  .arg(what, where),
                              FailureKind::Missing);
    };
    if (!db.open())
        fail(db.lastError());
    // The server's notices ("already exists, skipping"…) are English noise on the
    // clerk's stderr; warnings and errors still come.
    QStringList settings{QStringLiteral("SET client_min_messages TO warning")};
    // Names only, from the program's own constants: SET takes no bound value.
    if (!searchPath.isEmpty())
        settings << QStringLiteral("SET search_path TO %1").arg(searchPath);
    // Each SET runs in its own query. The first one that fails tears the connection down and
    // throws.
    for (const QString &sql : settings) {
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            const QSqlError error = q.lastError();
            // The query is reset so it no longer holds the connection when fail removes it.
            q = QSqlQuery();
            fail(error);
        }
    }
    return db;
}

}  // namespace lumbra::data
