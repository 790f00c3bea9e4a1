// The administration program as a clerk's script runs it: a separate process, its
// exit code, what reaches standard output and standard error.

#include "support/admin_process.h"
#include "support/demo_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Turns a UTF-8 literal into a QString, so accented French messages compare as they are written.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

using Outcome = lumbra::test::AdminOutcome;

// Runs the administration program as a separate process, in workDir when one is given, and returns
// its exit code and both output streams.
Outcome admin(const QStringList &args, const QString &workDir = {})
{
    return lumbra::test::runAdmin(args, workDir);
}

/// One line of French on standard error, naming `what`; nothing on standard output.
void expectOneLineRefusal(const Outcome &r, const QString &what)
{
    // Exit code 1 marks a refused file or installation, while usage errors exit 2. Exactly one
    // '\n' means a single terminated line, so both a multi-line message and an unterminated one
    // fail.
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(what)) << r.err.toStdString();
}

TEST(AdminCommandLine, HelpGoesToStandardOutput)
{
    // The general help exits 0, writes nothing on standard error, and must name every command.
    const Outcome all = admin({u("--help")});
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(all.err, QString());
    const QStringList commands = {u("init-demo"), u("schema-check"), u("dbf-check"), u("report")};
    for (const QString &c : commands) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_TRUE(all.out.contains(c)) << all.out.toStdString();
        // Each command's own help also exits 0 and starts with the usage line that names the
        // command.
        const Outcome one = admin({c, u("--help")});
        EXPECT_EQ(one.code, 0);
        EXPECT_EQ(one.err, QString());
        EXPECT_TRUE(one.out.startsWith(u("Usage : lumbra-admin"))) << one.out.toStdString();
        EXPECT_TRUE(one.out.contains(c));
    }
    // The general help also documents the --config option together with its argument.
    EXPECT_TRUE(all.out.contains(u("--config FICHIER")));
}

TEST(AdminCommandLine, UsageErrorsExitTwo)
{
    // Each case gives its arguments and a fragment that the error text must contain. In every case
    // the exit code must be 2 and nothing may reach standard output.
    const struct {
        const char *name;
        QStringList args;
        const char *message;
    } cases[] = {
        {"no command", {}, "Usage : lumbra-admin"},
        {"unknown command", {u("purge")}, "Commande inconnue : « purge »"},
        {"unknown option", {u("--verbeux"), u("dbf-check")}, "Option inconnue"},
        {"config without file", {u("--config")}, "Option inconnue ou incomplète"},
        {"missing argument", {u("dbf-check")}, "Usage : lumbra-admin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = admin(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_TRUE(r.err.contains(u(c.message))) << r.err.toStdString();
    }
}

// Regression: a FIFO hung dbf-check, a directory gave English library text without
// the file name, a text file was read as a table of 1,713,399,156 records; an empty
// file gave schema-check 40 English lines, a foreign one an English Qt warning.
TEST(AdminCommandLine, FilesThatAreNotTablesOrDatabasesAreRefusedInOneLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(u("tube.dbf"));
    // The named pipe is called .dbf, so the extension alone cannot make it count as a table.
    // mkfifo must succeed for the case to mean anything.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = dir.filePath(u("notes.dbf"));
    const QString empty = dir.filePath(u("vide.sqlite"));
    {
        // The inner scope closes both files before the program reads them. The empty file is
        // opened for writing without any write, so it has zero bytes.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ceci est une note, pas une table.\n"
                "Elle est assez longue pour remplir un en-tete de table DBF entier.\n");
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    }
    const QString folder = dir.filePath(u("dossier"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // This path is never created, which gives the "not found" case.
    const QString missing = dir.filePath(u("absent.dbf"));

    const struct {
        const char *name;
        QString command;
        QString file;
        const char *message;
    } cases[] = {
        {"dbf fifo", u("dbf-check"), fifo, "n'est pas un fichier ordinaire"},
        {"dbf folder", u("dbf-check"), folder, "est un dossier"},
        {"dbf text", u("dbf-check"), text, "n'est pas une table DBF"},
        {"dbf missing", u("dbf-check"), missing, "Fichier introuvable"},
        {"schema empty", u("schema-check"), empty, "est vide"},
        {"schema text", u("schema-check"), text, "n'est pas une base de données de paie"},
        {"schema fifo", u("schema-check"), fifo, "n'est pas un fichier ordinaire"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = admin({c.command, c.file});
        // The refusal must name the file in the platform's own separators, and also carry the
        // message for its case.
        expectOneLineRefusal(r, QDir::toNativeSeparators(c.file));
        EXPECT_TRUE(r.err.contains(u(c.message))) << r.err.toStdString();
    }
}

// Runs the program against the shared demo installation. config_ is that installation's
// configuration file, and work_ is an unrelated empty folder used as a current folder.
class AdminOnTheDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = lumbra::test::sharedDemoInstallation();
        ASSERT_FALSE(root_.isEmpty());
        config_ = QDir(root_).filePath(u("KorvoAppPath.ini"));
        ASSERT_TRUE(work_.isValid());
    }

    // Writes a minimal .rtm report into the folder, creating the folder first. It has one pipeline
    // over the CONSTANT table and prints the DATE_FIN field in its detail band.
    void writeTemplate(const QString &folder, const QString &name)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(QDir(folder).filePath(name + u(".rtm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<report><pipeline name=\"c\" table=\"CONSTANT\"/>"
                "<body pipeline=\"c\"><detail height=\"5\"><field field=\"DATE_FIN\"/>"
                "</detail></body></report>");
    }

    QString root_;
    QString config_;
    QTemporaryDir work_;
};

TEST_F(AdminOnTheDemo, SchemaCheckAcceptsTheDemoDatabase)
{
    // A sound demo database gives exit 0, no result lines, and a single "Aucun problème." line on
    // standard error.
    const Outcome r = admin({u("schema-check"),
                         QDir(root_).filePath(u("Lumbra/01/MDB/DataLumbra.sqlite"))});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, u("Aucun problème.\n"));
}

// Regression: "report" failed with "Driver not loaded" outside the program's folder
// and read its templates from ./RTM of the current folder.
TEST_F(AdminOnTheDemo, ReportFindsTheInstallationAndItsTemplates)
{
    // One template sits in the installation's RTM folder for company 01, the other in an RTM
    // folder under the current folder. Only the first must be found.
    writeTemplate(QDir(root_).filePath(u("Lumbra/01/RTM")), u("rap_cli_essai"));
    writeTemplate(work_.filePath(u("RTM")), u("rap_cli_local"));
    const QString pdf = work_.filePath(u("sortie.pdf"));

    // Run from work_ with an explicit --config, the installation's template prints to the
    // requested PDF.
    const Outcome printed = admin({u("--config"), config_, u("report"), u("rap_cli_essai"),
                               u("--pdf"), pdf}, work_.path());
    EXPECT_EQ(printed.code, 0) << printed.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));

    // The template found only under ./RTM is refused with exit 1, and the error lists the reports
    // that exist, among them the installation's template.
    const Outcome local = admin({u("--config"), config_, u("report"), u("rap_cli_local"),
                             u("--pdf"), pdf}, work_.path());
    EXPECT_EQ(local.code, 1);
    EXPECT_TRUE(local.err.contains(u("Rapports connus : "))) << local.err.toStdString();
    EXPECT_TRUE(local.err.contains(u("rap_cli_essai"))) << local.err.toStdString();

    // Found as the program finds it: the configuration file of the current folder.
    const Outcome here = admin({u("report"), u("rap_cli_essai"), u("--pdf"), pdf}, root_);
    EXPECT_EQ(here.code, 0) << here.err.toStdString();
}

TEST_F(AdminOnTheDemo, ReportWithoutInstallationSaysSoInOneLine)
{
    // From a folder with no configuration file and no --config, no installation can be found.
    const Outcome r = admin({u("report"), u("rap_cli_essai"), u("--pdf"), u("x.pdf")}, work_.path());
    expectOneLineRefusal(r, u("Installation introuvable"));
    // When --config names a file that does not exist, the one-line refusal names that file.
    const Outcome wrong = admin({u("--config"), work_.filePath(u("absent.ini")), u("report"),
                             u("rap_cli_essai"), u("--pdf"), u("x.pdf")});
    expectOneLineRefusal(wrong, u("absent.ini"));
}

}  // namespace
