/*
 * Tests how reports are turned into output: PDFs written from a report and its memory pipelines,
 * the command-line entry `runReportCommand`, the designer window, the runner's choice between
 * designer and preview, and the suggested PDF file name. One global environment creates the
 * QApplication before any test runs. The fixture points the settings' data path at a temporary
 * folder and clears the design flag, then restores both afterwards, so templates written by
 * `writeUserTemplate` land in a throwaway template folder. When pdftotext is installed it turns
 * each produced PDF into text that the tests search; tests that need it either skip or drop those
 * checks.
 */
#include "app/errors.h"
#include "app/output_file.h"
#include "app/settings.h"
#include "reports/memory_pipeline.h"
#include "reports/report.h"
#include "reports/report_catalog.h"
#include "reports/ui/designer_window.h"
#include "reports/ui/preview_window.h"
#include "reports/render/report_command.h"
#include "reports/render/report_output.h"
#include "reports/ui/report_runner.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QScreen>
#include <QProgressDialog>

#include <gtest/gtest.h>

namespace lumbra::reports {
namespace {

/// Widgets need one QApplication for the whole test program.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test of the program, so every widget test shares this one
    // application object.
    void SetUp() override
    {
        // These are static because QApplication keeps using argc and argv for its whole lifetime,
        // and argv must end with a null pointer.
        static int argc = 1;
        static char name[] = "reports_ui_tests";
        static char *argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    // Runs after the last test, so no widget made by a test may outlive it.
    void TearDown() override { delete app_; }

private:
    QApplication *app_ = nullptr;
};

// Registering from a namespace-scope initializer adds the environment before the tests start;
// gtest takes ownership of the object.
const auto *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Statement template used by the PDF tests: a page header that uses the `proprio` parameter, a
// footer with the page number and page count, a detail band whose three fields use the money and
// date formats, and a summary with a box and a label.
const char *kStatementTemplate = R"(<report name="releve_essai" title="Relevé">
  <page-header height="8"><label w="100" text="Propriétaire : {param:proprio}"/></page-header>
  <page-footer height="6"><label x="150" w="40" align="right" text="Page {page} de {pages}"/></page-footer>
  <body pipeline="main">
    <detail height="6">
      <field w="60" field="NOM"/>
      <field x="60" w="40" align="right" field="MONTANT" format="money"/>
      <field x="110" w="30" field="DATE_FIN" format="date"/>
    </detail>
  </body>
  <summary height="6"><box w="100" h="6" pen="0.3"/><label text="Société"/></summary>
</report>)";

class ReportOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test stops here if the temporary folder could not be made, before any setting is
        // changed.
        ASSERT_TRUE(dir_.isValid());
        // Both settings are saved so that TearDown can put them back for later tests.
        savedPath_ = settings().lumbraDataPath;
        savedFlag_ = settings().reportDesignFlag;
        settings().lumbraDataPath = dir_.path();
        settings().reportDesignFlag = 0;
    }
    void TearDown() override
    {
        settings().lumbraDataPath = savedPath_;
        settings().reportDesignFlag = savedFlag_;
    }

    // Writes `<name>.rtm` into the template folder. That folder follows `lumbraDataPath`, so the
    // file lands under `dir_`. A failing ASSERT here only returns from this helper; the test
    // carries on but is marked failed.
    void writeUserTemplate(const QString &name, const QByteArray &text)
    {
        ASSERT_TRUE(QDir().mkpath(settings().reportTemplateFolder()));
        QFile f(QDir(settings().reportTemplateFolder()).filePath(name + QStringLiteral(".rtm")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // One-row pipeline named `main`, as the template's body requires. Its column names match the
    // `field` attributes of the detail band.
    static std::shared_ptr<MemoryPipeline> statementRows()
    {
        auto p = std::make_shared<MemoryPipeline>(
            QStringLiteral("main"), QStringList{QStringLiteral("NOM"), QStringLiteral("MONTANT"),
                                                QStringLiteral("DATE_FIN")});
        p->addRow({QStringLiteral("Bélanger"), 1234.5, QStringLiteral("2023-04-01")});
        return p;
    }

    static QString pdfText(const QString &file)
    {
        QProcess p;
        // `-enc UTF-8` keeps the accents readable, and the output name `-` sends the text to
        // standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              file, QStringLiteral("-")});
        // Waits at most 30 s. On failure or timeout, whatever was read comes back, possibly an
        // empty string, so the `contains` checks then fail.
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Removed, with everything the test wrote into it, when the fixture is destroyed.
    QTemporaryDir dir_;
    QString savedPath_;
    int savedFlag_ = 0;
};

TEST_F(ReportOutputTest, PdfShowsAccentsMoneyAndDatesInProgramFormats)
{
    // Skipping beats failing, because the whole test rests on reading the PDF's text.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Report report(QStringLiteral("releve_essai"));
    report.setTemplateText(QString::fromUtf8(kStatementTemplate), QStringLiteral("essai"));
    report.addPipeline(statementRows());
    report.setParameter(QStringLiteral("proprio"), QStringLiteral("Forêt Érables"));
    const QString file = dir_.filePath(QStringLiteral("0012_2023_05_20.pdf"));
    ASSERT_EQ(writeReportPdf(report, file), OutputStatus::Done);
    const QString text = pdfText(file);
    // Traced from the row and parameter: 1234.5 in money format becomes "1 234.50 $", and
    // "2023-04-01" in date format becomes "2023/04/01". The single row fits on one page, giving
    // "Page 1 de 1".
    for (const QString &expected :
         {QStringLiteral("Propriétaire : Forêt Érables"), QStringLiteral("Société"),
          QStringLiteral("Bélanger"), QStringLiteral("1 234.50 $"), QStringLiteral("2023/04/01"),
          QStringLiteral("Page 1 de 1")}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n"
                                             << text.toStdString();
    }
}

TEST_F(ReportOutputTest, PdfOfAFilteredPipelineAndNoFileWhenEmpty)
{
    auto rows = statementRows();
    Report report(QStringLiteral("releve_essai"));
    // `print-if-empty="false"` turns a run with no row into `OutputStatus::Empty` instead of a
    // blank PDF.
    report.setTemplateText(
        QStringLiteral("<report print-if-empty=\"false\"><body pipeline=\"main\">"
                       "<detail height=\"5\"><field field=\"NOM\"/></detail></body></report>"),
        QStringLiteral("essai"));
    report.addPipeline(rows);
    const QString file = dir_.filePath(QStringLiteral("vide.pdf"));
    // The filter is set on the same shared pipeline after `addPipeline`, so the report sees it.
    // "Personne" matches no row, and no file may be created.
    rows->setFilter({{QStringLiteral("NOM"), QStringLiteral("Personne")}});
    EXPECT_EQ(writeReportPdf(report, file), OutputStatus::Empty);
    EXPECT_FALSE(QFile::exists(file));
    // Filtering on the only row's name makes the same report print again.
    rows->setFilter({{QStringLiteral("NOM"), QStringLiteral("Bélanger")}});
    EXPECT_EQ(writeReportPdf(report, file), OutputStatus::Done);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ReportOutputTest, PdfRefusedForAnUnwritablePath)
{
    Report report(QStringLiteral("releve_essai"));
    report.setTemplateText(QString::fromUtf8(kStatementTemplate), QStringLiteral("essai"));
    report.addPipeline(statementRows());
    try {
        // The `absent` folder is never created. The call must throw UserError, and `FAIL` catches
        // a return without one.
        writeReportPdf(report, dir_.filePath(QStringLiteral("absent/x.pdf")));
        FAIL() << "no error";
    } catch (const UserError &e) {
        // The message names the missing folder in native separators, not the file.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Le dossier « %1 » n'existe pas")
                                               .arg(QDir::toNativeSeparators(
                                                   dir_.filePath(QStringLiteral("absent"))))))
            << e.message().toStdString();
    }
}

// A full disk gave truncated PDFs, written over the previous ones, and no error.
TEST_F(ReportOutputTest, PdfOnAFullDiskFailsAndKeepsThePreviousFile)
{
    Report report(QStringLiteral("releve_essai"));
    report.setTemplateText(QString::fromUtf8(kStatementTemplate), QStringLiteral("essai"));
    report.addPipeline(statementRows());
    const QString file = dir_.filePath(QStringLiteral("releve.pdf"));
    // A good PDF is written first so the failing write has a previous file it could clobber.
    ASSERT_EQ(writeReportPdf(report, file), OutputStatus::Done);
    QFile previous(file);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    const QByteArray before = previous.readAll();
    previous.close();

    // From here on, OutputFile fails once half the size of the good PDF has been written, so every
    // PDF write runs out of room partway.
    OutputFile::simulateFullDiskAfter(before.size() / 2);
    EXPECT_THROW(writeReportPdf(report, file), UserError);
    // A new file must fail too and leave nothing behind, as checked at the end.
    EXPECT_THROW(writeReportPdf(report, dir_.filePath(QStringLiteral("neuf.pdf"))), UserError);
    // Turns the simulation off before the checks, so later writes and tests are not affected even
    // if an expectation below fails.
    OutputFile::simulateFullDiskAfter(-1);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), before);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("neuf.pdf"))));
}

TEST_F(ReportOutputTest, CommandLineWritesThePdf)
{
    const QString dbFile = dir_.filePath(QStringLiteral("paie.sqlite"));
    {
        // A private connection name keeps this setup apart from any connection the command opens.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("reports_cmd_setup"));
        db.setDatabaseName(dbFile);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE ESSENCE (CODE TEXT, NOM TEXT)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO ESSENCE VALUES (?, ?)")));
        q.addBindValue(QStringLiteral("SAB"));
        q.addBindValue(QStringLiteral("Sapin baumier"));
        ASSERT_TRUE(q.exec());
        // The block ends before `removeDatabase`, so no QSqlDatabase copy still uses the
        // connection when it is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reports_cmd_setup"));
    // The template declares its own pipeline, read from table ESSENCE in CODE order, and a title
    // that shows the `titre` parameter.
    writeUserTemplate(QStringLiteral("rap_ess"),
                      "<report><pipeline name=\"ess\" table=\"ESSENCE\" order=\"CODE\"/>"
                      "<title height=\"6\"><label text=\"{param:titre}\"/></title>"
                      "<body pipeline=\"ess\"><detail height=\"5\"><field field=\"NOM\"/>"
                      "</detail></body></report>");
    const QString pdf = dir_.filePath(QStringLiteral("ess.pdf"));

    struct Case {
        const char *name;
        QStringList args;
        int code;
    };
    // Exit code 2 marks usage errors, and 1 marks failures found while running. Only the last case
    // writes the PDF, so the file check after the loop proves it was written. The cases mix
    // arguments with and without a leading `report`.
    const Case cases[] = {
        {"missing pdf", {QStringLiteral("report"), QStringLiteral("rap_ess")}, 2},
        {"missing name", {QStringLiteral("--pdf"), pdf}, 2},
        {"unknown template", {QStringLiteral("rap_nul"), QStringLiteral("--pdf"), pdf}, 1},
        {"missing database",
         {QStringLiteral("rap_ess"), QStringLiteral("--pdf"), pdf, QStringLiteral("--db"),
          dir_.filePath(QStringLiteral("nulle.sqlite"))},
         1},
        {"written",
         {QStringLiteral("report"), QStringLiteral("rap_ess"), QStringLiteral("--pdf"), pdf,
          QStringLiteral("--db"), dbFile, QStringLiteral("--param"),
          QStringLiteral("titre=Liste des essences")},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runReportCommand(c.args), c.code);
    }
    ASSERT_TRUE(QFile::exists(pdf));
    // Only the file's existence is required. Its text is checked only where pdftotext is
    // available.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Liste des essences"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Sapin baumier"))) << text.toStdString();
    }
}

// A report whose rows the program feeds (its template names a pipeline without a
// statement) prints from the command line through the report catalogue.
TEST_F(ReportOutputTest, CommandPrintsAReportOfTheCatalogue)
{
    // The pipeline has no table, so its rows must come from the factory registered below.
    writeUserTemplate(QStringLiteral("rap_catalogue"),
                      "<report><pipeline name=\"lignes\"/>"
                      "<body pipeline=\"lignes\"><detail height=\"5\"><field field=\"NOM\"/>"
                      "</detail></body></report>");
    // The factory fills the single row from the `nom` value given with `--param`. It ignores the
    // database handle.
    registerReport(QStringLiteral("rap_catalogue"), [](QSqlDatabase, const QVariantMap &values) {
        auto report = std::make_unique<Report>(QStringLiteral("rap_catalogue"));
        auto rows = std::make_shared<MemoryPipeline>(QStringLiteral("lignes"), QStringList{QStringLiteral("NOM")});
        rows->addRow({values.value(QStringLiteral("nom"))});
        report->addPipeline(rows);
        return report;
    });
    const QString pdf = dir_.filePath(QStringLiteral("catalogue.pdf"));
    // The name is given in capitals, and the command must still find the report and exit with 0.
    EXPECT_EQ(runReportCommand({QStringLiteral("RAP_CATALOGUE"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--param"), QStringLiteral("nom=Épinette noire")}),
              0);
    ASSERT_TRUE(QFile::exists(pdf));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Épinette noire")));
    }
}

TEST_F(ReportOutputTest, DesignerPreviewsShowsErrorsAndSaves)
{
    // No pipeline filter or template text is set; the preview must show exactly one page for the
    // one row.
    Report report(QStringLiteral("test_override"));  // built-in test template
    auto rows = std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                                 QStringList{QStringLiteral("NOM")});
    rows->addRow({QStringLiteral("Côté")});
    report.addPipeline(rows);
    DesignerWindow designer(report);
    designer.show();
    EXPECT_EQ(designer.errorText(), QString());
    EXPECT_EQ(designer.previewPageCount(), 1);

    const QString good = designer.templateText();
    // The template is cut off inside its third line, so the parser's error must name that line.
    designer.setTemplateText(QStringLiteral("<report>\n<body pipeline=\"main\">\n<detail "));
    designer.refreshPreview();
    EXPECT_TRUE(designer.errorText().contains(QStringLiteral("ligne 3")))
        << designer.errorText().toStdString();
    EXPECT_EQ(designer.previewPageCount(), 1);  // the last good preview stays

    // Restoring the text that worked must clear the error before saving.
    designer.setTemplateText(good);
    designer.refreshPreview();
    EXPECT_EQ(designer.errorText(), QString());
    ASSERT_TRUE(designer.save());  // creates the RTM folder
    const QString saved =
        QDir(settings().reportTemplateFolder()).filePath(QStringLiteral("test_override.rtm"));
    ASSERT_TRUE(QFile::exists(saved));
    // After saving, the report's template source points at the saved user file.
    EXPECT_EQ(report.templateSource().path, saved);
    // Closes the dialog without leaving the test waiting on it.
    designer.reject();
}

TEST_F(ReportOutputTest, OutputRuleOpensDesignerInDesignModeElsePreview)
{
    struct Case {
        const char *name;
        int designFlag;
        const char *window;
    };
    // The expected names carry the namespace, because `className()` returns the fully qualified
    // name.
    const Case cases[] = {{"design mode", 1, "lumbra::reports::DesignerWindow"},
                          {"normal", 0, "lumbra::reports::PreviewWindow"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings().reportDesignFlag = c.designFlag;
        Report report(QStringLiteral("test_override"));
        auto rows = std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                                     QStringList{QStringLiteral("NOM")});
        // 120 rows are needed so the preview has more than one page and `showPage(2)` has a page
        // to go to.
        for (int i = 0; i < 120; ++i)
            rows->addRow({QStringLiteral("Ligne %1").arg(i)});
        report.addPipeline(rows);
        QString shown;
        int pages = 0;
        // Polls: the progress dialog's event processing may run before the window opens.
        QTimer poll;
        poll.setInterval(10);
        // The timer only fires inside the event loop of the modal window that `ReportRunner::run`
        // opens. Once a modal dialog is active, polling stops, its class is recorded, the preview
        // is checked, and `reject` ends the modal loop so that `run` returns.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!w)
                return;
            poll.stop();
            shown = QString::fromLatin1(w->metaObject()->className());
            if (auto *preview = qobject_cast<PreviewWindow *>(w)) {
                pages = preview->pageCount();
                preview->showPage(2);
                EXPECT_EQ(preview->currentPage(), 2);
            }
            w->reject();
        });
        poll.start();
        ReportRunner::run(report, nullptr);
        EXPECT_EQ(shown, QString::fromLatin1(c.window));
        if (c.designFlag == 0) {
            // Traced: 51 + 51 rows fill two pages and the last 18 rows go on a third.
            EXPECT_EQ(pages, 3);  // 120 rows of 5 mm in a 259.4 mm body: 51 per page
        }
    }
}

// Regression: the progress box stayed on top at 50 % once the preview opened, and the
// preview opened taller than a laptop's screen.
TEST_F(ReportOutputTest, PreviewOpensAloneAndFitsTheScreen)
{
    settings().reportDesignFlag = 0;
    Report report(QStringLiteral("test_override"));
    auto rows = std::make_shared<MemoryPipeline>(QStringLiteral("main"),
                                                 QStringList{QStringLiteral("NOM")});
    for (int i = 0; i < 120; ++i)
        rows->addRow({QStringLiteral("Ligne %1").arg(i)});
    report.addPipeline(rows);
    // Starting at -1 means the check below fails if the preview never became the active modal
    // window.
    int progressBoxes = -1;
    QSize size;
    QSize available;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *w = qobject_cast<PreviewWindow *>(QApplication::activeModalWidget());
        if (!w)
            return;
        poll.stop();
        progressBoxes = 0;
        // Counts every top-level progress dialog still present while the preview is modal; none
        // may remain.
        for (QWidget *top : QApplication::topLevelWidgets())
            progressBoxes += qobject_cast<QProgressDialog *>(top) ? 1 : 0;
        size = w->frameGeometry().size();
        // Measured against the screen the preview is on, minus reserved areas such as panels.
        available = w->screen()->availableGeometry().size();
        w->reject();
    });
    poll.start();
    ReportRunner::run(report, nullptr);
    EXPECT_EQ(progressBoxes, 0);
    EXPECT_LE(size.height(), available.height());
    EXPECT_LE(size.width(), available.width());
}

// Uses no fixture, so it saves and restores `lumbraDataPath` itself.
TEST(PdfExportName, ProposesTheTitleAndAddsTheSuffix)
{
    const QString proposed = PreviewWindow::suggestedPdfName(QStringLiteral("Liste des équipes 1/2"));
    // A slash in the title would start a subfolder, so it is replaced by an underscore and `.pdf`
    // is added.
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Liste des équipes 1_2.pdf"));
    // In the open company's PDF folder, made when missing.
    QTemporaryDir company;
    const QString before = settings().lumbraDataPath;
    settings().lumbraDataPath = company.path();
    // The proposed folder is `PDF` under the data path, and asking for a name creates it.
    EXPECT_EQ(QFileInfo(PreviewWindow::suggestedPdfName(QStringLiteral("Relevé"))).absolutePath(),
              QDir(company.path()).filePath(QStringLiteral("PDF")));
    EXPECT_TRUE(QFileInfo(QDir(company.path()).filePath(QStringLiteral("PDF"))).isDir());
    // Restored right after the folder checks. Because those are EXPECTs, this line runs even when
    // they fail.
    settings().lumbraDataPath = before;
    // An existing `.pdf` suffix is kept in any letter case. Any other extension, such as `.v2`, is
    // kept, and `.pdf` is added after it.
    const std::pair<const char *, const char *> typed[] = {
        {"/tmp/rapport", "/tmp/rapport.pdf"},
        {"/tmp/rapport.pdf", "/tmp/rapport.pdf"},
        {"/tmp/rapport.PDF", "/tmp/rapport.PDF"},
        {"/tmp/rapport.v2", "/tmp/rapport.v2.pdf"},
    };
    for (const auto &[in, out] : typed)
        EXPECT_EQ(PreviewWindow::withPdfSuffix(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

}  // namespace
}  // namespace lumbra::reports
