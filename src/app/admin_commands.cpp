/*
 * Implements the lumbra-admin command line: a table of base commands (init-demo, schema-check,
 * db-copy, dbf-check, report), the ordered list of every command group, and the dispatcher behind
 * run. run hands the arguments to dispatch, which reads the leading options from index 1, looks up
 * the command name in each group in turn, and prints that command's help when any later argument
 * asks for it. Otherwise it calls the handler with the remaining arguments and the --config path.
 * A std::exception from a handler drops the output printed so far and becomes a refusal, and run
 * releases output once the exit code is known.
 */
#include "app/admin_commands.h"

#include "app/admin_support.h"
#include "app/config_file.h"
#include "app/connection_line.h"
#include "app/errors.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"
#include "data/database_error.h"
#include "data/db_copy.h"
#include "data/postgres_connection.h"
#include "data/sql_dialect.h"
#include "data/dbf/admin_check.h"
#include "data/dbf/dbf_format.h"
#include "demo/demo_installation.h"
#include "data/schema.h"
#include "reports/render/report_command.h"
#include "wiring/registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <algorithm>
#include <sstream>
#include <vector>

namespace lumbra::admin {

namespace {

// Declared ahead so that kBaseCommands can name the handlers, which are defined further down.
int initDemo(const QStringList &args, const QString &);
int schemaCheck(const QStringList &args, const QString &);
int dbCopy(const QStringList &args, const QString &config);
int dbfCheck(const QStringList &args, const QString &);
int report(const QStringList &args, const QString &config);

// Each entry gives the name matched by dispatch, the synopsis lines that usageText joins, the full
// help printed for "COMMANDE --help", and the handler.
const Command kBaseCommands[] = {
    {"init-demo",
     "  init-demo DOSSIER          crée l'installation de démonstration\n"
     "  init-demo DOSSIER --postgresql CONNEXION  la crée sur un serveur PostgreSQL\n",
     "Usage : lumbra-admin init-demo DOSSIER [--postgresql \"host=… port=… dbname=… user=…\"]\n"
     "Crée dans DOSSIER l'installation de démonstration (deux compagnies, les bases de\n"
     "données, les tables AVANTAGE et le fichier « KorvoAppPath.ini ») ; ce qui existe\n"
     "déjà n'est pas touché. Avec --postgresql, les bases de paie (compagnie 01) et\n"
     "géomatique sont copiées dans cette base PostgreSQL vide, que le fichier de\n"
     "configuration nomme ensuite. Affiche l'option --config à utiliser ensuite.\n",
     initDemo},
    {"schema-check",
     "  schema-check FICHIER       vérifie une base de données de paie\n"
     "  schema-check --postgresql CONNEXION  vérifie une base PostgreSQL\n",
     "Usage : lumbra-admin schema-check FICHIER\n"
     "        lumbra-admin schema-check --postgresql \"host=… port=… dbname=… user=…\"\n"
     "Vérifie qu'une base de données de paie a toutes les tables et colonnes du\n"
     "programme ; sur PostgreSQL, aussi les tables géomatiques du schéma « geo ».\n"
     "Affiche un problème par ligne ; code 0 sans problème, 1 sinon. Le mot de passe\n"
     "vient du fichier ~/.pgpass ou de celui que nomme PGPASSFILE.\n",
     schemaCheck},
    {"db-copy",
     "  db-copy --to CONNEXION     copie l'installation dans une base PostgreSQL vide\n",
     "Usage : lumbra-admin [--config FICHIER] db-copy --to \"host=… port=… dbname=… user=…\"\n"
     "Copie les bases de données de paie et géomatique (SQLite) de l'installation dans\n"
     "une base PostgreSQL vide : tables créées, lignes copiées en une transaction,\n"
     "nombres de lignes comparés. Affiche TABLE=lignes par table, puis TOTAL=.\n"
     "Le mot de passe vient du fichier ~/.pgpass ou de celui que nomme PGPASSFILE.\n"
     "Refusé si la base PostgreSQL contient déjà une table.\n",
     dbCopy},
    {"dbf-check",
     "  dbf-check TABLE.DBF        vérifie une table DBF et ses index\n"
     "  dbf-check --repair TABLE.DBF  reconstruit les index de la table\n",
     "Usage : lumbra-admin dbf-check [--repair] TABLE.DBF\n"
     "Vérifie une table DBF et ses fichiers d'index. Affiche un problème par ligne ;\n"
     "code 0 sans problème, 1 sinon. Avec --repair, reconstruit les fichiers d'index\n"
     "de la table et garde les anciens à côté.\n",
     dbfCheck},
    {"report",
     "  report NOM --pdf FICHIER   imprime un rapport dans un fichier PDF\n",
     "Usage : lumbra-admin [--config FICHIER] report NOM --pdf FICHIER\n"
     "                     [--db FICHIER_SQLITE] [--param NOM=VALEUR]...\n"
     "Imprime le rapport NOM dans le fichier PDF, sans dialogue. Le modèle est cherché\n"
     "dans le dossier RTM des données de l'installation, puis parmi les modèles du\n"
     "programme ; les données viennent de la base de paie de l'installation ou de --db.\n",
     report},
};

/// Every group of commands, in the order the usage lists them.
const std::vector<std::span<const Command>> &commandGroups()
{
    // Built on the first call. The order sets both the usage listing and the lookup order, so a
    // name present in two groups would run the command of the earlier group.
    static const std::vector<std::span<const Command>> groups = {
        baseCommands(),
        sheetCommands(),
        payCommands(),
        reportCommands(),
        periodCommands(),
        transferCommands(),
        payableCommands(),
        depositCommands(),
        statementCommands(),
    };
    return groups;
}

/// Copies the SQLite pay and geomatics files into the empty PostgreSQL database of line.
std::vector<data::CopiedTable> copyFiles(const QString &payFile, const QString &geoFile,
                                         const ConnectionLine &line)
{
    // Three distinct connection names let the pay, geomatics and target databases be open at the
    // same time.
    const QString payName = QStringLiteral("db-copy-pay");
    const QString geoName = QStringLiteral("db-copy-geo");
    const QString targetName = QStringLiteral("db-copy-target");
    std::vector<data::CopiedTable> copied;
    {
        QSqlDatabase pay = data::TDataModule1::openDatabase(
            payFile, payName, true, QStringLiteral("base de données de paie"));
        QSqlDatabase geo = data::TDataModule1::openDatabase(
            geoFile, geoName, true, QStringLiteral("base de données géomatique"));
        QSqlDatabase target =
            data::openPostgres(line, targetName, QStringLiteral("base de données PostgreSQL"));
        // copyToPostgres yields one CopiedTable per table, with its name and row count. dbCopy
        // prints these, and initDemo ignores them.
        copied = data::copyToPostgres(pay, geo, target);
        pay.close();
        geo.close();
        target.close();
    }
    // Runs only after the block has ended, so no handle to these connections remains.
    for (const QString &name : {payName, geoName, targetName})
        QSqlDatabase::removeDatabase(name);
    return copied;
}

int initDemo(const QStringList &args, const QString &)
{
    // The two accepted forms are {DOSSIER} and {DOSSIER, "--postgresql", LINE}. For example,
    // {"demo", "--postgresql", "host=h dbname=d"} sets onServer, and any other count or option is
    // a usage error.
    const bool onServer = args.size() == 3 && args[1] == QLatin1String("--postgresql");
    if (args.size() != 1 && !onServer)
        return usageError();
    // The line is checked before anything is made.
    const ConnectionLine line = onServer ? parseConnectionLine(args[2]) : ConnectionLine();
    demo::createDemoInstallation(args[0]);
    const QString config =
        QDir(args[0]).absoluteFilePath(QString::fromLatin1(kConfigFileName));
    // The configuration file that the installation step wrote is read back. If it already names a
    // PostgreSQL connection, a second run refuses instead of copying again.
    if (onServer) {
        ConfigValues values = readConfigFile(config);
        if (!values.postgresConnection.isEmpty()) {
            return refuse(QStringLiteral("L'installation « %1 » est déjà sur un serveur "
                                         "PostgreSQL.").arg(shown(args[0])));
        }
        // Only the two data paths are filled in, so payDatabaseFile and geomaticsDatabaseFile
        // resolve to this installation's files without loading the global settings.
        AppSettings where;
        where.lumbraDataPath = values.lumbraDataPath;
        where.geomaticsPath = values.geomaticsPath;
        // The connection line is written to the configuration only after the copy has returned. A
        // copy that throws leaves the file naming no server.
        copyFiles(where.payDatabaseFile(), where.geomaticsDatabaseFile(), line);
        values.postgresConnection = line.text();
        writeConfigFile(config, values);
    }
    err() << "Installation de démonstration prête : " << shown(args[0]) << "\n";
    // stdout carries only the option to reuse, for scripts. The human message goes to stderr.
    out() << "--config " << shown(config) << "\n";
    return kDone;
}


// Reads size bytes at offset at as an unsigned little-endian number, from the highest byte down.
// For example, bytes 0x21 0x03 at offsets 8 and 9 with size 2 give 0x0321 = 801. The caller keeps
// at + size within b.
std::uint32_t le(const QByteArray &b, int at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

/// True when the file's first bytes can be a DBF header: a header length that holds
/// at least one field descriptor and its terminator within the file, a record length,
/// and the terminator where a descriptor would start. A text or other file fails here
/// instead of being read as a table of a billion records.
bool looksLikeDbf(const QString &file)
{
    namespace fmt = dbf::format;
    // An unreadable file passes this test so that the check itself reports the real read error.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return true;  // the check itself reports what cannot be read
    const qint64 size = f.size();
    const QByteArray head = f.read(fmt::kHeaderSize);
    if (head.size() < fmt::kHeaderSize)
        return false;
    // Bytes 8–9 hold the header length and bytes 10–11 the record length of a DBF header.
    const std::uint32_t headerLength = le(head, 8, 2);
    const std::uint32_t recordLength = le(head, 10, 2);
    // The header must hold at least the fixed header, one descriptor and the terminator byte, and
    // it must not be longer than the file itself.
    if (headerLength < fmt::kHeaderSize + fmt::kDescriptorSize + 1 || headerLength > size
        || recordLength < 2)
        return false;
    // On a file that ends early, the read returns fewer bytes, so header is shorter than
    // headerLength and the loop simply stops sooner.
    const QByteArray header = head + f.read(headerLength - fmt::kHeaderSize);
    // Steps one descriptor at a time. A terminator right at kHeaderSize means zero fields and
    // fails. At kHeaderSize + kDescriptorSize it means one field and passes.
    for (qint64 at = fmt::kHeaderSize; at < header.size(); at += fmt::kDescriptorSize) {
        if (static_cast<std::uint8_t>(header[at]) == fmt::kHeaderTerminator)
            return at > fmt::kHeaderSize;
    }
    return false;
}

int dbfCheck(const QStringList &args, const QString &)
{
    // The two forms are {TABLE} and {"--repair", TABLE}, so args.last() is the table in both
    // cases.
    const bool repair = args.size() == 2 && args[0] == QLatin1String("--repair");
    if (args.size() != 1 && !repair)
        return usageError();
    const QString &path = args.last();
    const QFileInfo file(path);
    if (const QString why = notARegularFile(path); !why.isEmpty())
        return refuse(why);
    if (!looksLikeDbf(path))
        return refuse(QStringLiteral("« %1 » n'est pas une table DBF.").arg(shown(path)));
    // A declared AVANTAGE table is checked with its own index files; any other
    // table with its structural index.
    std::ostringstream report;
    int rc = 0;
    // The report is buffered and printed only when no exception escapes. A UserError keeps its own
    // message, and any other exception uses its what() text.
    try {
        // The lookup uses the upper-cased base name, so "emp.dbf" is looked up as "EMP". Declared
        // tables are handled through their folder, and other tables through their full path.
        if (const avantage::TableDecl *decl =
                avantage::table(file.completeBaseName().toUpper().toStdString()))
            rc = repair ? avantage::repairTable(file.absolutePath(), *decl, report)
                        : avantage::verifyTable(file.absolutePath(), *decl, report);
        else if (repair)
            rc = dbf::runDbfRepair(file.absoluteFilePath().toStdString(), report);
        else
            rc = dbf::runDbfCheck(file.absoluteFilePath().toStdString(), report);
    } catch (const UserError &e) {
        return refuse(QStringLiteral("« %1 » : %2").arg(shown(path), e.message()));
    } catch (const std::exception &e) {
        return refuse(QStringLiteral("« %1 » : %2").arg(shown(path), QString::fromUtf8(e.what())));
    }
    out() << QString::fromStdString(report.str());
    // Any nonzero result from the check or repair becomes exit code 1.
    return rc == 0 ? kDone : kFailed;
}

/// One line per problem on stdout; exit 1 when there is any.
int reportSchemaProblems(const QStringList &problems)
{
    // Problems go to stdout and the "no problem" notice to stderr, so stdout is empty for a clean
    // database.
    for (const QString &p : problems)
        out() << p << "\n";
    if (problems.isEmpty())
        err() << "Aucun problème.\n";
    return problems.isEmpty() ? kDone : kFailed;
}

/// schema-check --postgresql CONNECTION: the pay tables and the geomatics schema.
int schemaCheckServer(const QString &connection)
{
    const QString name = QStringLiteral("schema-check");
    QStringList problems;
    {
        // The same connection is checked twice: once against the pay schema, and once against the
        // geomatics schema under kGeoSchema.
        QSqlDatabase db = data::openPostgres(parseConnectionLine(connection), name,
                                             QStringLiteral("base de données"));
        problems = db::checkSchema(db, db::paySchema());
        problems += db::checkSchema(db, db::geomaticsSchema(), QString::fromLatin1(db::kGeoSchema));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return reportSchemaProblems(problems);
}

int schemaCheck(const QStringList &args, const QString &)
{
    // The server form is recognised first; every other form must be exactly one file.
    if (args.size() == 2 && args[0] == QLatin1String("--postgresql"))
        return schemaCheckServer(args[1]);
    if (args.size() != 1)
        return usageError();
    const QString &file = args[0];
    if (const QString why = notARegularFile(file); !why.isEmpty())
        return refuse(why);
    // SQLite takes an empty file for an empty database, and a foreign file fails
    // only on its first read: look at the header first.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("Impossible de lire « %1 » : %2.").arg(shown(file), f.errorString()));
    // The SQLite header is "SQLite format 3" followed by a NUL byte. The 16-byte QByteArray
    // includes that NUL, and a file shorter than 16 bytes fails the comparison.
    const QByteArray magic = f.read(16);
    f.close();
    // An empty file gets its own message, because SQLite would otherwise open it as an empty
    // database.
    if (magic.isEmpty())
        return refuse(QStringLiteral("« %1 » est vide : ce n'est pas une base de données de paie.")
                          .arg(shown(file)));
    if (magic != QByteArray("SQLite format 3", 16))
        return refuse(QStringLiteral("« %1 » n'est pas une base de données de paie.").arg(shown(file)));

    const QString name = QStringLiteral("schema-check");
    QStringList problems;
    {
        // Only the pay schema is checked on a SQLite file; the geomatics tables are checked only
        // on a server.
        QSqlDatabase db = data::TDataModule1::openDatabase(file, name, true,
                                                           QStringLiteral("base de données"));
        problems = db::checkSchema(db, db::paySchema());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return reportSchemaProblems(problems);
}



int dbCopy(const QStringList &args, const QString &config)
{
    // Exactly "--to LINE" is accepted.
    if (args.size() != 2 || args[0] != QLatin1String("--to"))
        return usageError();
    // The line is parsed before the installation is loaded, so a malformed line fails before any
    // file is opened.
    const ConnectionLine line = parseConnectionLine(args[1]);
    loadInstallation(config);
    const AppSettings &s = settings();
    if (!s.postgresConnection.isEmpty()) {
        return refuse(QStringLiteral("L'installation est déjà sur un serveur PostgreSQL : il n'y a "
                                     "pas de base SQLite à copier."));
    }
    const std::vector<data::CopiedTable> copied =
        copyFiles(s.payDatabaseFile(), s.geomaticsDatabaseFile(), line);
    // The total adds up the pay and geomatics tables; for example, tables of 10 and 5 rows print
    // TOTAL=15.
    qint64 total = 0;
    for (const data::CopiedTable &t : copied) {
        out() << t.name << '=' << t.rows << '\n';
        total += t.rows;
    }
    out() << "TOTAL=" << total << '\n';
    // The configuration file is left unchanged here. The user is told which [POSTGRESQL] line to
    // add.
    err() << "Copie terminée. Pour travailler sur le serveur, ajoutez au fichier « "
          << QString::fromLatin1(kConfigFileName) << " » la ligne [POSTGRESQL] suivie de : "
          << line.text() << "\n";
    return kDone;
}

int report(const QStringList &args, const QString &config)
{
    loadInstallation(config);
    // The pay file is required only when no argument is "--db". contains looks at every argument,
    // wherever it stands.
    if (!args.contains(QStringLiteral("--db")) && !QFileInfo(settings().payDatabaseFile()).isFile()) {
        return refuse(QStringLiteral("La base de données de paie « %1 » est introuvable.")
                          .arg(shown(settings().payDatabaseFile())));
    }
    // Templates are registered before the command runs, so that it can fall back on the program's
    // own templates.
    wiring::registerAllReportTemplates();
    return reports::runReportCommand(args);
}

bool asksForHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

}  // namespace

// Exposes the table to commandGroups as a span.
std::span<const Command> baseCommands()
{
    return kBaseCommands;
}

QString usageText()
{
    // Appends the synopsis of every command, group by group, in the order of commandGroups.
    QString text = QStringLiteral("Usage : lumbra-admin [--config FICHIER] COMMANDE [ARGUMENTS]\n\nCommandes :\n");
    for (const std::span<const Command> group : commandGroups()) {
        for (const Command &c : group)
            text += QString::fromUtf8(c.synopsis);
    }
    text += QStringLiteral(
        "\n"
        "Options :\n"
        "  --config FICHIER           le fichier « KorvoAppPath.ini » de l'installation ; sans\n"
        "                             cette option, celui du dossier courant, puis celui du\n"
        "                             dossier du programme, puis la variable LUMBRA_CONFIG\n"
        "  --help                     affiche cette aide ; « COMMANDE --help » celle d'une\n"
        "                             commande\n"
        "\n"
        "Code de sortie : 0 fait, 1 refusé ou en échec, 2 erreur d'utilisation.\n");
    return text;
}

namespace {

int dispatch(const QStringList &arguments)
{
    QString config;
    // arguments[0] is the program, so options start at index 1. They end at the first argument not
    // starting with '-', which is taken as the command name.
    int at = 1;
    for (; at < arguments.size() && arguments[at].startsWith(QLatin1Char('-')); ++at) {
        const QString &a = arguments[at];
        if (asksForHelp(a)) {
            out() << usageText();
            return kDone;
        }
        // --config needs a following value, so a --config given as the last argument is a usage
        // error.
        if (a == QLatin1String("--config") && at + 1 < arguments.size()) {
            config = arguments[++at];
        } else {
            return usageError(QStringLiteral("Option inconnue ou incomplète : « %1 ».").arg(a));
        }
    }
    // Options given without a command name are a usage error.
    if (at >= arguments.size())
        return usageError();
    const QString name = arguments[at];
    // Everything after the command name goes to the handler, including arguments that start with
    // '-'.
    const QStringList args = arguments.mid(at + 1);
    for (const std::span<const Command> group : commandGroups()) {
        for (const Command &c : group) {
            if (name != QLatin1String(c.name))
                continue;
            // --help or -h anywhere among the command's arguments wins over running it; for
            // example, "report X --help" prints only the report help.
            if (std::any_of(args.begin(), args.end(), asksForHelp)) {
                out() << QString::fromUtf8(c.help);
                return kDone;
            }
            try {
                // Only std::exception is caught; any other thrown type leaves dispatch.
                return c.run(args, config);
            } catch (const std::exception &e) {
                // A failure halfway: what was printed so far is no result.
                dropOutput();
                return refuse(data::userMessage(e));
            }
        }
    }
    return usageError(QStringLiteral("Commande inconnue : « %1 ».").arg(name));
}

}  // namespace

int run(const QStringList &arguments)
{
    // Output is released after dispatch on every path that returns, whether the command succeeded,
    // failed or was refused.
    const int code = dispatch(arguments);
    releaseOutput();
    return code;
}

}  // namespace lumbra::admin
