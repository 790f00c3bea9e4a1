// TAccesD driven offscreen through its widgets, on a private copy of the demo
// installation opened by the data module: the dates' Julian days, the salary file,
// the supplier file in the order the payments are chosen, a refusal that writes
// nothing, the final validation, and the print of the detail.

#include "accounting/deposit_file.h"
#include "accounting/ui/accesd.h"
#include "app/config_file.h"
#include "app/formats.h"
#include "app/settings.h"
#include "data/avantage/ava_table.h"
#include "data/data_module.h"
#include "reports/report.h"
#include "reports/ui/report_runner.h"
#include "support/demo_fixture.h"
#include "widgets/messages.h"
#include "wiring/registration.h"

#include <QCalendarWidget>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace lumbra;
using namespace lumbra::accounting;
using avantage::AvaTable;

// Source literals are UTF-8, so accented texts such as the window title compare equal only when
// decoded with fromUtf8.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Each test gets its own copy of the demo installation in a temporary folder, the global settings
// pointed at it, the program wired and the data module opened on it, dialogs caught into two
// lists, and a fresh TAccesD whose output folder is an empty out folder.
class AccesDScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString demo = test::sharedDemoInstallation();
        ASSERT_FALSE(demo.isEmpty());
        // Every file of the shared demo is copied, subfolders kept, so the tests write only to
        // their own copy; each copy is made owner read and write so its tables can be changed.
        QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = dir_.filePath(u("demo/") + QDir(demo).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target));
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        // The copied config still names the shared demo's folders, so that prefix is swapped for
        // the copy's folder; both sides use native separators so the replace matches how the paths
        // are written.
        ConfigValues values = readConfigFile(dir_.filePath(u("demo/KorvoAppPath.ini")));
        for (QString *path : {&values.avantagePath, &values.lumbraDataPath, &values.geomaticsPath})
            path->replace(QDir::toNativeSeparators(demo),
                          QDir::toNativeSeparators(dir_.filePath(u("demo"))));
        // Settings are global: the old values are kept here and put back in TearDown, and the new
        // paths are set before the data module is created so it opens the copy.
        saved_ = settings();
        settings().avantagePath = values.avantagePath;
        settings().lumbraDataPath = values.lumbraDataPath;
        settings().geomaticsPath = values.geomaticsPath;
        settings().reportDesignFlag = 0;
        wiring::assembleProgram();
        data::TDataModule1::instance().create();
        // Errors go to errors_ and every other kind to messages_, so tests check the texts instead
        // of waiting on dialogs.
        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            (kind == ui::MessageKind::Error ? errors_ : messages_) << text;
            return false;
        });
        QDir().mkpath(dir_.filePath(u("out")));
        // The screen is built last, once the data module is open; files it writes land in out,
        // which the refusal test expects to stay empty.
        screen_ = std::make_unique<ui::TAccesD>();
        screen_->findChild<QLineEdit *>(u("folderEdit"))->setText(dir_.filePath(u("out")));
    }
    // Teardown runs in reverse: the screen goes before the data module it uses is closed, then the
    // hook is cleared and the settings restored.
    void TearDown() override
    {
        screen_.reset();
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
        settings() = saved_;
    }

    QSqlDatabase db() const { return data::TDataModule1::instance().pay(); }
    QString avantage() const { return settings().avantagePath; }

    void click(const char *name)
    {
        auto *b = screen_->findChild<QPushButton *>(u(name));
        ASSERT_NE(nullptr, b) << name;
        b->click();
    }

    QTableView *waitingGrid() { return screen_->findChild<QTableView *>(u("waitingGrid")); }

    /// Chooses the waiting payment of row, as a click in the multi-select grid does.
    void choose(int row)
    {
        QTableView *grid = waitingGrid();
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    /// The BNUM shown on row of the waiting grid.
    QString bnumOf(int row) { return waitingGrid()->model()->index(row, 0).data(Qt::UserRole).toString(); }

    // Gives -1 when the query fails or returns no row, so a failure never looks like an empty
    // detail table.
    int detailRows()
    {
        QSqlQuery q(db());
        return q.exec(u("SELECT count(*) FROM VkAccesD_liste")) && q.next() ? q.value(0).toInt()
                                                                            : -1;
    }

    QTemporaryDir dir_;
    AppSettings saved_;
    QStringList messages_;
    QStringList errors_;
    std::unique_ptr<ui::TAccesD> screen_;
};

// The Julian day label is 024 followed by the day of the year in three digits: 2024-12-31 is day
// 366 of a leap year, giving 024366, and 2024-02-29 is 31 + 29 = day 60, giving 024060.
TEST_F(AccesDScreen, SettingsDatesAndJulianDays)
{
    EXPECT_EQ(u("Accès D Dépot "), screen_->windowTitle());
    EXPECT_EQ(u("0000123456"), screen_->findChild<QLineEdit *>(u("noCompteEdit"))->text());
    EXPECT_EQ(u("0001"), screen_->findChild<QLineEdit *>(u("noSequentEdit"))->text());
    EXPECT_EQ(int(waitingSupplierPayments(avantage()).size()), waitingGrid()->model()->rowCount());
    EXPECT_EQ(u("Date"), waitingGrid()->model()->headerData(0, Qt::Horizontal).toString());
    // The waiting payments' amounts and dates read as everywhere else ("1 842.35 $").
    const std::vector<WaitingPayment> waiting = waitingSupplierPayments(avantage());
    ASSERT_FALSE(waiting.empty());
    for (int row = 0; row < int(waiting.size()); ++row) {
        EXPECT_EQ(fmt::money(waiting[row].amount),
                  waitingGrid()->model()->index(row, 2).data().toString());
        EXPECT_TRUE(fmt::parseDate(waitingGrid()->model()->index(row, 0).data().toString())
                        .isValid());
    }

    auto *created = screen_->findChild<QCalendarWidget *>(u("createdCalendar"));
    auto *funds = screen_->findChild<QCalendarWidget *>(u("fundsCalendar"));
    // The creation calendar starts on today's date.
    EXPECT_EQ(QDate::currentDate(), created->selectedDate());
    created->setSelectedDate(QDate(2024, 12, 31));
    funds->setSelectedDate(QDate(2024, 2, 29));
    EXPECT_EQ(u("Jour no .:024366"), screen_->findChild<QLabel *>(u("createdCalendarDay"))->text());
    EXPECT_EQ(u("Jour no. :024060"), screen_->findChild<QLabel *>(u("fundsCalendarDay"))->text());
}

// WAGE records are added for employees paid by deposit, so the salary file has payees; the
// expected list and its total in cents come from salaryPayees on the same data.
TEST_F(AccesDScreen, SalaryFileFromTheScreen)
{
    // AVANTAGE's pay results of the period for two employees of the pay paid by deposit.
    QSqlQuery c(db());
    ASSERT_TRUE(c.exec(u("SELECT DATE_FIN FROM CONSTANT")) && c.next());
    const QString end = c.value(0).toString();
    {
        auto employ = AvaTable::open(avantage(), u("EMPLOY"), true);
        employ->setOrder(u("EPNUM"));
        auto wage = AvaTable::open(avantage(), u("WAGE"));
        QSqlQuery e(db());
        ASSERT_TRUE(e.exec(u("SELECT EPNUM FROM Emp_pay ORDER BY EPNOM")));
        int n = 0;
        // Employees with no EMPLOY record or an empty EFOLIO are skipped; n counts only the
        // records written, so the nets are 1000.25 then 2000.50 and the loop stops after two.
        while (e.next() && n < 2) {
            const QString epnum = e.value(0).toString();
            if (!employ->findKey({epnum}) || employ->text(u("EFOLIO")).isEmpty())
                continue;
            wage->append();
            wage->setValue(u("WEMP"), epnum);
            wage->setValue(u("WFIN"), end);
            wage->setValue(u("WNET"), 1000.25 * ++n);
            wage->post();
        }
        ASSERT_GT(n, 0) << "the demo pays employees by deposit";
    }
    // Read after the WAGE writes so the expected payees include them; summing in cents avoids
    // adding rounded doubles.
    const std::vector<DepositPayee> expected = salaryPayees(db(), avantage());
    qint64 cents = 0;
    for (const DepositPayee &p : expected)
        cents += p.cents;

    click("salaryButton");
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QChar(u'\n')).toStdString();
    // The message names the file in native separators, so the expected path is converted the same
    // way.
    const QString file = QDir::toNativeSeparators(dir_.filePath(u("out/Depot_sal.txt")));
    EXPECT_EQ(QStringList{u("Création du fichier ") + file + u(" terminée !!!!")}, messages_);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(int(expected.size()), detailRows());
    // Bug 2026-12-13: the total showed "5064.13" beside amounts shown "1 351.91 $".
    EXPECT_EQ(u("Montant total du dépôt : ") + fmt::money(double(cents) / 100.0),
              screen_->findChild<QLabel *>(u("totalLabel"))->text());
}

// Rows are chosen as third then first; selectedPayments keeps that order, not the grid's, and the
// file's first detail line is the third row's supplier cut to 30 characters.
TEST_F(AccesDScreen, SupplierFileInChosenOrderThenValidation)
{
    const int rows = waitingGrid()->model()->rowCount();
    ASSERT_GE(rows, 3);
    const QString third = bnumOf(2);
    const QString first = bnumOf(0);
    const QString supplierOfThird = waitingGrid()->model()->index(2, 1).data().toString();
    choose(2);
    choose(0);
    EXPECT_EQ((QStringList{third, first}), screen_->selectedPayments());

    click("supplierFileButton");
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QChar(u'\n')).toStdString();
    const std::vector<DepositDetailLine> detail =
        readDepositFile(dir_.filePath(u("out/Depot_four.txt")));
    ASSERT_EQ(2u, detail.size());
    EXPECT_EQ(supplierOfThird.left(30), detail[0].name);
    EXPECT_EQ(2, detailRows());

    // Edit2 holds the deposit reference; validating removes both payments from the grid, clears
    // the selection and writes the sequence number 0001 and that reference on each BANQUE record.
    screen_->findChild<QLineEdit *>(u("Edit2"))->setText(u("DEP-0001"));
    click("validateButton");
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QChar(u'\n')).toStdString();
    EXPECT_EQ(rows - 2, waitingGrid()->model()->rowCount());
    EXPECT_TRUE(screen_->selectedPayments().isEmpty());
    auto banque = AvaTable::open(avantage(), u("BANQUE"), true);
    banque->setOrder(u("BNUM"));
    for (const QString &bnum : {third, first}) {
        ASSERT_TRUE(banque->findKey({bnum}));
        EXPECT_EQ(u("0001"), banque->text(u("Bfact")));
        EXPECT_EQ(u("DEP-0001"), banque->text(u("BCHQ")));
    }
}

// The supplier of the first waiting payment gets a transit with a letter in it; the file is then
// refused with one error naming the supplier and the bad transit, no message, nothing in out and
// the detail table unchanged.
TEST_F(AccesDScreen, RefusedFileWritesNothingAndNamesThePayee)
{
    ASSERT_GE(waitingGrid()->model()->rowCount(), 1);
    const QString supplier = waitingGrid()->model()->index(0, 1).data().toString();
    {
        auto banque = AvaTable::open(avantage(), u("BANQUE"), true);
        banque->setOrder(u("BNUM"));
        ASSERT_TRUE(banque->findKey({bnumOf(0)}));
        auto fourni = AvaTable::open(avantage(), u("FOURNI"));
        fourni->setOrder(u("FNUM"));
        ASSERT_TRUE(fourni->findKey({banque->text(u("BFRN"))}));
        fourni->edit();
        fourni->setValue(u("FTRANSIT"), u("2O301"));  // a letter O for a zero
        fourni->post();
    }
    // Counted before the attempt so the check holds whatever rows the demo already holds.
    const int before = detailRows();
    choose(0);
    click("supplierFileButton");
    ASSERT_EQ(1, errors_.size());
    EXPECT_TRUE(errors_[0].contains(supplier)) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(u("2O301")));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_TRUE(QDir(dir_.filePath(u("out"))).isEmpty());
    EXPECT_EQ(before, detailRows());
}

TEST_F(AccesDScreen, PrintOfTheDetail)
{
    // The PDF is read back as text, so the test is skipped where pdftotext is missing.
    if (QStandardPaths::findExecutable(u("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    choose(0);
    click("supplierFileButton");
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(QChar(u'\n')).toStdString();
    QSqlQuery q(db());
    // The first detail row's folio and transit must appear in the printed text.
    ASSERT_TRUE(q.exec(u("SELECT FOLIO, TRANSIT FROM VkAccesD_liste")) && q.next());
    const QString folio = q.value(0).toString();
    const QString transit = q.value(1).toString();

    std::unique_ptr<reports::Report> report = ui::depositDetailReport(db());
    const QString pdf = dir_.filePath(u("detail.pdf"));
    ASSERT_TRUE(reports::ReportRunner::printToPdf(*report, pdf));
    QProcess p;
    // With -layout the text keeps the page's lines, -enc UTF-8 keeps the accents, and the last
    // argument - sends the text to standard output.
    p.start(u("pdftotext"), {u("-enc"), u("UTF-8"), u("-layout"), pdf, u("-")});
    // Waits at most 30 seconds; output not read by then is missing from text and the checks below
    // fail.
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &expected : {u("Détail du dépôt bancaire"), u("No. séquantiel :"),
                                    u("Groupement forestier de Portneuf"), folio, transit,
                                    u("Montant total du dépôt :")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

}  // namespace
