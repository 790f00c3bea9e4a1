#pragma once

// The PostgreSQL server of a test run: the cluster the CTest fixture "PgCluster"
// started (support/pg_cluster.sh), else, when a test program runs alone, one started
// for the process and stopped at its end. Tests take a fresh database each.

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lumbra::test {

struct PgTestServer {
    QString connection;  ///< "host=… port=… dbname=postgres user=…", no password
    QString skipReason;  ///< why there is no server (tests skip with it)
};

namespace detail {

inline QString readLine(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

/// A cluster of the process's own, stopped when the process ends.
class OwnCluster {
public:
    OwnCluster()
    {
        if (dir_.isValid())
            run(QStringLiteral("start"));
    }
    ~OwnCluster() { run(QStringLiteral("stop")); }
    QString folder() const { return dir_.path(); }

private:
    void run(const QString &action)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("bash"),
                {QStringLiteral(LUMBRA_SOURCE_DIR "/tests/support/pg_cluster.sh"), action,
                 dir_.path()});
        p.waitForFinished(180000);
    }
    QTemporaryDir dir_;
};

inline PgTestServer readFolder(const QString &folder)
{
    PgTestServer server;
    const QDir dir(folder);
    server.connection = readLine(dir.filePath(QStringLiteral("connection")));
    if (!server.connection.isEmpty()) {
        // The password reaches libpq as users' does: through a password file.
        qputenv("PGPASSFILE", QFile::encodeName(dir.filePath(QStringLiteral("pgpass"))));
        return server;
    }
    server.skipReason = readLine(dir.filePath(QStringLiteral("unavailable")));
    if (server.skipReason.isEmpty())
        server.skipReason = QStringLiteral("aucun serveur PostgreSQL de test");
    return server;
}

}  // namespace detail

/// The run's server, or the reason there is none.
inline const PgTestServer &pgTestServer()
{
    static const PgTestServer server = [] {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            return PgTestServer{{}, QStringLiteral("le pilote QPSQL de Qt est absent "
                                                   "(paquet libqt6sql6-psql)")};
        }
        const QString fixture = QString::fromUtf8(LUMBRA_PG_FIXTURE_DIR);
        if (QFileInfo(QDir(fixture).filePath(QStringLiteral("connection"))).isFile()
            || QFileInfo(QDir(fixture).filePath(QStringLiteral("unavailable"))).isFile())
            return detail::readFolder(fixture);
        static std::unique_ptr<detail::OwnCluster> own = std::make_unique<detail::OwnCluster>();
        return detail::readFolder(own->folder());
    }();
    return server;
}

/// Replaces the "dbname=" of a connection line.
inline QString withDatabase(const QString &connection, const QString &database)
{
    QStringList parts = connection.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &p : parts) {
        if (p.startsWith(QLatin1String("dbname=")))
            p = QStringLiteral("dbname=") + database;
    }
    return parts.join(QLatin1Char(' '));
}

/// A fresh, empty database on the run's server, dropped when the object goes. The
/// name is made here (never a value from outside), so it is written into the
/// statement as an identifier.
class ScratchPgDatabase {
public:
    ScratchPgDatabase()
    {
        const PgTestServer &server = pgTestServer();
        if (server.connection.isEmpty())
            return;
        static QAtomicInt serial;
        name_ = QStringLiteral("lumbra_t%1_%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(serial.fetchAndAddRelaxed(1));
        if (!admin(QStringLiteral("CREATE DATABASE \"%1\"").arg(name_)))
            name_.clear();
        else
            connection_ = withDatabase(server.connection, name_);
    }
    ~ScratchPgDatabase()
    {
        if (!name_.isEmpty())
            admin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    }
    ScratchPgDatabase(const ScratchPgDatabase &) = delete;
    ScratchPgDatabase &operator=(const ScratchPgDatabase &) = delete;

    /// Empty when there is no server (see pgTestServer().skipReason) or the database
    /// could not be made (error()).
    const QString &connection() const { return connection_; }
    const QString &name() const { return name_; }
    const QString &error() const { return error_; }

private:
    bool admin(const QString &statement)
    {
        const QString conn = QStringLiteral("pg-test-admin");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conn);
            for (const QString &part : pgTestServer().connection.split(QLatin1Char(' '))) {
                const QString key = part.section(QLatin1Char('='), 0, 0);
                const QString value = part.section(QLatin1Char('='), 1);
                if (key == QLatin1String("host"))
                    db.setHostName(value);
                else if (key == QLatin1String("port"))
                    db.setPort(value.toInt());
                else if (key == QLatin1String("dbname"))
                    db.setDatabaseName(value);
                else if (key == QLatin1String("user"))
                    db.setUserName(value);
            }
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec(statement);
                if (!ok)
                    error_ = q.lastError().text();
            } else {
                error_ = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        return ok;
    }

    QString name_;
    QString connection_;
    QString error_;
};

}  // namespace lumbra::test
