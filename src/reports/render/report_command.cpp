/*
 * Runs the command-line report command. runReportCommand makes sure a QGuiApplication exists and
 * then calls runWithApp. runWithApp parses the arguments, picks and opens a read-only SQLite
 * connection when one is needed, builds the report through a registered factory or from its name
 * alone, and writes the PDF. When runWithApp returns, the connection it added is removed. Messages
 * go to standard error through printErr. The exit code is 2 for usage errors and 1 for any other
 * failure.
 */
#include "reports/render/report_command.h"

#include "app/errors.h"
#include "app/settings.h"
#include "data/database_error.h"
#include "data/text_collation.h"
#include "reports/report.h"
#include "reports/report_catalog.h"
#include "reports/render/report_output.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>
#include <memory>

namespace lumbra::reports {

namespace {

void printErr(const QString &text)
{
    // French only: a database's own words become advice (and go to the log).
    std::fputs((data::frenchFailureText(text) + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

const char *kUsage = "Usage : report NOM --pdf FICHIER [--db FICHIER_SQLITE] [--param NOM=VALEUR]...";

const QString kConnection = QStringLiteral("lumbra_report_command");

int runWithApp(const QStringList &args)
{
    // The leading word is dropped so that both "report NAME ..." and "NAME ..." parse the same
    // way.
    QStringList rest = args;
    if (!rest.isEmpty() && rest.front() == QLatin1String("report"))
        rest.removeFirst();
    QString name, pdf, db;
    QList<QPair<QString, QString>> params;
    for (int i = 0; i < rest.size(); ++i) {
        const QString &a = rest[i];
        // Takes the option's value and moves i past it. At the end of the list it gives an empty
        // string, so a trailing "--pdf" leaves pdf empty, and the check after the loop then
        // reports it.
        auto value = [&]() -> QString {
            if (i + 1 >= rest.size())
                return {};
            return rest[++i];
        };
        if (a == QLatin1String("--pdf")) {
            pdf = value();
        } else if (a == QLatin1String("--db")) {
            db = value();
        } else if (a == QLatin1String("--param")) {
            const QString p = value();
            const qsizetype eq = p.indexOf(QLatin1Char('='));
            // A result of eq <= 0 rejects both a missing '=' (-1) and an empty name ("=5" gives
            // 0). The value may be empty: "A=" gives name A and an empty value.
            if (eq <= 0) {
                printErr(QStringLiteral("Paramètre invalide « %1 » : NOM=VALEUR attendu.").arg(p));
                return 2;
            }
            params.append({p.left(eq), p.mid(eq + 1)});
        } else if (a.startsWith(QLatin1String("--")) || !name.isEmpty()) {
            printErr(QStringLiteral("Argument inattendu « %1 ».").arg(a));
            printErr(QString::fromUtf8(kUsage));
            return 2;
        } else {
            name = a;
        }
    }
    if (name.isEmpty() || pdf.isEmpty()) {
        printErr(name.isEmpty() ? QStringLiteral("Nom du rapport manquant.")
                                : QStringLiteral("Indiquez le fichier PDF avec --pdf FICHIER."));
        printErr(QString::fromUtf8(kUsage));
        return 2;
    }

    // Without --db, the pay database file from the settings is used only when the default
    // connection is not open and the file exists. Otherwise no file is opened, and the default
    // connection is used as it is.
    QString dbFile = db;
    if (dbFile.isEmpty() && !QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen()
        && QFile::exists(settings().payDatabaseFile()))
        dbFile = settings().payDatabaseFile();
    if (!dbFile.isEmpty()) {
        // A --db file that does not exist is a failure (1), not a usage error (2).
        if (!QFile::exists(dbFile)) {
            printErr(QStringLiteral("Base de données introuvable : « %1 »")
                         .arg(QDir::toNativeSeparators(dbFile)));
            return 1;
        }
        // A separate, named, read-only connection leaves the default connection untouched.
        // runReportCommand removes it once runWithApp has returned.
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        conn.setDatabaseName(dbFile);
        conn.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!conn.open()) {
            printErr(QStringLiteral("Impossible d'ouvrir la base de données « %1 » : %2")
                         .arg(QDir::toNativeSeparators(dbFile), conn.lastError().text()));
            return 1;
        }
    }
    try {
        // The program's own comparison of text, as the indexes of its files expect.
        QSqlDatabase conn = QSqlDatabase::contains(kConnection)
                                ? QSqlDatabase::database(kConnection, false)
                                : QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (conn.isOpen())
            db::installTextCollation(conn);
        QVariantMap values;
        for (const auto &p : params)
            values.insert(p.first, p.second);
        // A report of the program is built with its pipelines; otherwise the
        // template must hold its own statements.
        std::unique_ptr<Report> built;
        // A factory gets the connection and the raw parameter map. The parameters are then set on
        // the report again, so a report built from its template alone gets them as well.
        if (const ReportFactory *factory = findReport(name))
            built = (*factory)(conn, values);
        else
            built = std::make_unique<Report>(name);
        Report &report = *built;
        for (const auto &p : params)
            report.setParameter(p.first, p.second);
        // Only an open connection is given to the report; otherwise Report::database() falls back
        // to the default connection.
        if (conn.isOpen())
            report.setDatabase(conn);
        switch (writeReportPdf(report, pdf)) {
        case OutputStatus::Done:
            return 0;
        case OutputStatus::Empty:
            printErr(QStringLiteral("Aucune donnée à imprimer : le fichier « %1 » n'est pas "
                                    "créé.")
                         .arg(QDir::toNativeSeparators(pdf)));
            return 1;
        case OutputStatus::Cancelled:
            return 1;
        }
    } catch (const UserError &e) {
        printErr(e.message());
        return 1;
    }
    return 1;
}

}  // namespace

int runReportCommand(const QStringList &args)
{
    std::unique_ptr<QGuiApplication> ownApp;
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QGuiApplication keeps using argc and argv for as long as it lives.
        static int argc = 1;
        static char arg0[] = "lumbra-admin";
        static char *argv[] = {arg0, nullptr};
        ownApp = std::make_unique<QGuiApplication>(argc, argv);
    } else if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        printErr(QStringLiteral("La commande report doit être lancée dans une application "
                                "graphique (QGuiApplication)."));
        return 1;
    }
    const int code = runWithApp(args);
    // The connection is removed only after runWithApp has returned, once every QSqlDatabase copy
    // made inside it has been destroyed.
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::removeDatabase(kConnection);
    return code;
}

}  // namespace lumbra::reports
