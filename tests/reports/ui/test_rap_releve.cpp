// TRap_releve driven offscreen through its widgets on a copy of the demo's databases
// (AVANTAGE read where the demo keeps it).
#include "reports/ui/rap_releve.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/demo_copy.h"
#include "reports/ui/preview_window.h"
#include "widgets/data_grid.h"
#include "widgets/messages.h"
#include "widgets/record_table_model.h"
#include "wiring/registration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lumbra::testing {
namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

class RapReleveScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(copy_.ok());
        copy_.install();
        wiring::assembleProgram();
        data::TDataModule1::instance().create();
        // The hook files each message by its kind, so tests can check errors_ and messages_ apart;
        // it returns false for every message it sees.
        ui::setMessageHook([this](ui::MessageKind kind, const QString &text) {
            (kind == ui::MessageKind::Error ? errors_ : messages_) << text;
            return false;
        });
    }
    void TearDown() override
    {
        // The hook's lambda captures this, so it is reset before the fixture's data module is
        // closed and the fixture goes.
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
    }

    /// Chooses "Choix dans la liste" and selects the rows of these employees.
    static void choose(ui::TRap_releve &w, const QStringList &numbers)
    {
        // Button 1 is "Choix dans la liste", as CaptionsOfTheScreen checks; the other tests show
        // that this choice fills and enables the grid.
        w.selectionGroup()->button(1)->click();
        ui::DataGrid *grid = w.employeeGrid();
        ui::RecordTableModel *model = grid->recordModel();
        // Each row whose EPNUM is in numbers is added with Select | Rows, so earlier selections
        // are kept; numbers that are not in the grid are skipped.
        for (int row = 0; row < model->rowCount(); ++row) {
            if (numbers.contains(model->value(row, u("EPNUM")).toString()))
                grid->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select
                                                                         | QItemSelectionModel::Rows);
        }
    }

    QStringList pdfFiles() const
    {
        // Lists only the files directly inside the PDF folder under lumbraDataPath; QDir sorts
        // them by name by default.
        return QDir(QDir(settings().lumbraDataPath).filePath(u("PDF"))).entryList(QDir::Files);
    }
    int tempDepRows() const
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        // Returns -1 when the query fails or gives no row, so a failure is not mistaken for an
        // empty TEMP_DEP.
        return q.exec(u("SELECT COUNT(*) FROM TEMP_DEP")) && q.next() ? q.value(0).toInt() : -1;
    }
    QString periodFileSuffix() const
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        const QString end = q.exec(u("SELECT DATE_FIN FROM CONSTANT")) && q.next()
                                ? q.value(0).toString() : QString();
        // Slashes in DATE_FIN become underscores, so "a/b/c" gives "_a_b_c.pdf". When CONSTANT
        // gives no row, the suffix is "_.pdf".
        return u("_") + QString(end).replace(u'/', u'_') + u(".pdf");
    }

    DemoCopy copy_;
    QStringList messages_;
    QStringList errors_;
};

TEST_F(RapReleveScreen, CaptionsOfTheScreen)
{
    ui::TRap_releve w;
    EXPECT_EQ(w.windowTitle(), u("Gestion financière - Liste de dépôt et relevé de paie forestière"));
    EXPECT_EQ(w.depositButton()->text(), u("Imprimer la liste des dépôts"));
    EXPECT_EQ(w.chequeButton()->text(), u("Imprimer la liste des chèques "));
    EXPECT_EQ(w.statementButton()->text(), u("Imprimer les relevés de paie forestière"));
    EXPECT_EQ(w.pdfButton()->text(), u("Imprimer les relevés de paie forestière en PDF"));
    QStringList orders;
    for (QAbstractButton *b : w.orderGroup()->buttons())
        orders << b->text();
    EXPECT_EQ(orders, (QStringList{u("Numéro d'employé"), u("Nom d'employé"), u("Transit-Folio")}));
    EXPECT_EQ(w.selectionGroup()->button(0)->text(), u("Tous les employé"));
    EXPECT_EQ(w.selectionGroup()->button(1)->text(), u("Choix dans la liste"));
}

TEST_F(RapReleveScreen, PdfOfTheSelectedEmployeesOnly)
{
    ui::TRap_releve w;
    choose(w, {u("1001"), u("1004")});
    w.remarkBox()->setPlainText(u("Bonne semaine"));
    w.pdfButton()->click();
    ASSERT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
    const QString suffix = periodFileSuffix();
    // Each chosen employee gets one file, named with the number plus the suffix; the name sort
    // puts 1001 before 1004, and no other employee gets a file.
    EXPECT_EQ(pdfFiles(), (QStringList{u("1001") + suffix, u("1004") + suffix}));
    EXPECT_EQ(messages_.size(), 1);
    // A single message reports the run, and its text begins with the count of statements written,
    // here 2.
    EXPECT_TRUE(messages_.value(0).startsWith(u("2 relevé(s) écrit(s)")));
    // The list's selection is cleared after each run.
    EXPECT_FALSE(w.employeeGrid()->selectionModel()->hasSelection());
}

// Bug: the lists and the statements went straight to the print dialog, where every
// other print of the program opens its preview first.
TEST_F(RapReleveScreen, ListsAndStatementsOpenTheirPreview)
{
    ui::TRap_releve w;
    for (QPushButton *button : {w.depositButton(), w.chequeButton(), w.statementButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        QString previewTitle;
        // click() blocks while the modal preview runs. This timer, served by that preview's event
        // loop, checks every 20 ms for a PreviewWindow, records its title and rejects it, and that
        // lets click() return.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<reports::PreviewWindow *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            poll.stop();
            previewTitle = preview->windowTitle();
            preview->reject();
        });
        poll.start();
        button->click();
        // Also stops the polling when no preview appeared, so it does not carry over to the next
        // button.
        poll.stop();
        ASSERT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
        EXPECT_TRUE(previewTitle.startsWith(u("Aperçu avant impression"))) << previewTitle.toStdString();
    }
}

TEST_F(RapReleveScreen, ChoiceWithNothingSelectedPrintsNothing)
{
    ui::TRap_releve w;
    w.selectionGroup()->button(1)->click();
    // A current row is not a choice.
    w.employeeGrid()->recordModel()->setCurrentRow(0);
    EXPECT_TRUE(w.takeSelection().numbers().isEmpty());
    w.pdfButton()->click();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();
    // Nothing is written: TEMP_DEP stays at zero rows and the PDF folder stays empty.
    EXPECT_EQ(tempDepRows(), 0);
    EXPECT_TRUE(pdfFiles().isEmpty());
}

TEST_F(RapReleveScreen, TheListOpensWithTheChoiceAndSearchesByName)
{
    ui::TRap_releve w;
    // Before the choice, the grid is disabled and empty, and the selection means every employee.
    EXPECT_FALSE(w.employeeGrid()->isEnabled());
    EXPECT_EQ(w.employeeGrid()->recordModel()->rowCount(), 0);
    EXPECT_TRUE(w.takeSelection().isEveryone());

    w.selectionGroup()->button(1)->click();
    ui::RecordTableModel *model = w.employeeGrid()->recordModel();
    EXPECT_TRUE(w.employeeGrid()->isEnabled());
    EXPECT_GE(model->rowCount(), 5);
    // Typing "roy" moves the current row to a name whose first three letters are "Roy", so the
    // search works by name.
    QTest::keyClicks(w.searchBox(), u("roy"));
    EXPECT_EQ(model->value(model->currentRow(), u("EPNOM")).toString().left(3), u("Roy"));

    // Going back to every employee (button 0) empties the list again.
    w.selectionGroup()->button(0)->click();
    EXPECT_EQ(model->rowCount(), 0);
}

}  // namespace
}  // namespace lumbra::testing
