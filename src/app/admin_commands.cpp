#include "app/admin_commands.h"

#include "app/errors.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"
#include "data/dbf/admin_check.h"
#include "data/demo/demo_installation.h"
#include "data/schema.h"
#include "reference/ui/screen_support.h"
#include "reports/ui/report_command.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QTextStream>

#include <sstream>

namespace lumbra::admin {

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usage()
{
    err() << "Usage : lumbra-admin COMMANDE [ARGUMENTS]\n"
             "  init-demo DOSSIER          crée l'installation de démonstration\n"
             "  schema-check FICHIER       vérifie une base de données de paie\n"
             "  dbf-check TABLE.DBF        vérifie une table DBF et ses index\n"
             "  dbf-check --repair TABLE.DBF  reconstruit les index de la table\n"
             "  report NOM --pdf FICHIER   imprime un rapport dans un fichier PDF\n";
    err().flush();
    return 2;
}

int initDemo(const QStringList &args)
{
    if (args.size() != 3)
        return usage();
    demo::createDemoInstallation(args[2]);
    out() << "Installation de démonstration prête : " << args[2] << "\n";
    return 0;
}

int dbfCheck(const QStringList &args)
{
    const bool repair = args.size() == 4 && args[2] == QLatin1String("--repair");
    if (args.size() != 3 && !repair)
        return usage();
    // A declared AVANTAGE table is checked with its own index files; any other
    // table with its structural index.
    const QFileInfo file(args.last());
    std::ostringstream report;
    int rc = 0;
    if (const avantage::TableDecl *decl = avantage::table(file.completeBaseName().toUpper().toStdString()))
        rc = repair ? avantage::repairTable(file.absolutePath(), *decl, report)
                    : avantage::verifyTable(file.absolutePath(), *decl, report);
    else if (repair)
        rc = dbf::runDbfRepair(file.absoluteFilePath().toStdString(), report);
    else
        rc = dbf::runDbfCheck(file.absoluteFilePath().toStdString(), report);
    out() << QString::fromStdString(report.str());
    return rc;
}

int schemaCheck(const QStringList &args)
{
    if (args.size() != 3)
        return usage();
    const QString name = QStringLiteral("schema-check");
    QStringList problems;
    {
        QSqlDatabase db = data::TDataModule1::openDatabase(args[2], name, true,
                                                           QStringLiteral("base de données"));
        problems = db::checkSchema(db, db::paySchema());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    for (const QString &p : problems)
        out() << p << "\n";
    out() << (problems.isEmpty() ? "Aucun problème.\n" : "");
    return problems.isEmpty() ? 0 : 1;
}

}  // namespace

int run(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return usage();
    const QString command = arguments[1];
    try {
        if (command == QLatin1String("init-demo"))
            return initDemo(arguments);
        if (command == QLatin1String("schema-check"))
            return schemaCheck(arguments);
        if (command == QLatin1String("dbf-check"))
            return dbfCheck(arguments);
        if (command == QLatin1String("report")) {
            ui::screen_support::registerTemplates();
            return reports::runReportCommand(arguments.mid(1));
        }
    } catch (const UserError &e) {
        err() << e.message() << "\n";
        return 1;
    } catch (const std::exception &e) {
        err() << e.what() << "\n";
        return 1;
    }
    return usage();
}

}  // namespace lumbra::admin
