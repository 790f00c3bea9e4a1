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
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    const auto fail = [&](const QSqlError &error) {
        // The server's own (English) text goes to the log; the clerk reads what to check.
        qCWarning(pgLog).noquote() << line.text() << error.text();
        db.close();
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
    if (!searchPath.isEmpty()) {
        // Names only, from the program's own constants: SET takes no bound value.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET search_path TO %1").arg(searchPath))) {
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            fail(error);
        }
    }
    return db;
}

}  // namespace lumbra::data
