#include "app/config_file.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/ui/main_menu.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "app/ui/start_up.h"
#include "reference/ui/gest_essence.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "widgets/data_grid.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/record_table_model.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace lumbra;
using lumbra::ui::TMenu_princ;

namespace {

class CompanyChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        demo::createDemoInstallation(dir_.path(), QDate(2026, 12, 10));
        programDir_ = dir_.filePath(QStringLiteral("programme"));
        QDir().mkpath(programDir_);
        ui::setMessageHook([this](ui::MessageKind, const QString &text) {
            shown_ << text;
            return false;
        });
    }
    void TearDown() override
    {
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
    }

    int employees()
    {
        QSqlQuery q(data::TDataModule1::instance().pay());
        q.exec(QStringLiteral("SELECT count(*) FROM Employ"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    void start(TMenu_princ &w)
    {
        settings() = AppSettings();
        w.loadConfiguration(dir_.path(), programDir_);
        data::TDataModule1::instance().create();
        w.refreshCompanyAndPeriod();
    }

    QTemporaryDir dir_;
    QString programDir_;
    QStringList shown_;
};

}  // namespace

TEST_F(CompanyChangeTest, ChoosingACompanySwitchesEveryStore)
{
    TMenu_princ w;
    start(w);
    EXPECT_EQ(w.companyBox()->value().toString(), QStringLiteral("01"));
    EXPECT_EQ(w.companyBox()->lookupModel()->rowCount(), 2);
    EXPECT_EQ(employees(), 10);
    EXPECT_TRUE(w.periodLabel()->text().contains(QStringLiteral("2026/12/06")));

    w.chooseCompany(QStringLiteral("02"));
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(settings().companyCode, QStringLiteral("02"));
    EXPECT_EQ(paths::lastChars(settings().avantagePath, 5), QStringLiteral("AVA02"));
    EXPECT_EQ(paths::lastChars(settings().lumbraDataPath, 2), QStringLiteral("02"));
    EXPECT_EQ(employees(), 5);
    EXPECT_EQ(w.companyBox()->value().toString(), QStringLiteral("02"));
    // The configuration file now names the second company.
    const ConfigValues written = readConfigFile(dir_.filePath(QStringLiteral("KorvoAppPath.ini")));
    EXPECT_EQ(paths::lastChars(written.avantagePath, 5), QStringLiteral("AVA02"));
    EXPECT_EQ(paths::lastChars(written.lumbraDataPath, 2), QStringLiteral("02"));
}

TEST_F(CompanyChangeTest, VkIniFixesTheFolderButTheFileKeepsTheChosenCompany)
{
    QFile vk(QDir(programDir_).filePath(QStringLiteral("vk.ini")));
    ASSERT_TRUE(vk.open(QIODevice::WriteOnly));
    vk.write("01\n");
    vk.close();
    TMenu_princ w;
    start(w);
    w.chooseCompany(QStringLiteral("02"));
    EXPECT_EQ(paths::lastChars(settings().avantagePath, 5), QStringLiteral("AVA01"));
    EXPECT_EQ(paths::lastChars(settings().lumbraDataPath, 2), QStringLiteral("02"));
    const ConfigValues written = readConfigFile(dir_.filePath(QStringLiteral("KorvoAppPath.ini")));
    EXPECT_EQ(paths::lastChars(written.avantagePath, 5), QStringLiteral("AVA02"));
}

TEST_F(CompanyChangeTest, AFailedChangeIsShownAndThePanelIsReadAgain)
{
    TMenu_princ w;
    start(w);
    // The second company's pay file is gone: the change fails with a French message.
    QFile::remove(dir_.filePath(QStringLiteral("Lumbra/02/MDB/DataLumbra.sqlite")));
    w.chooseCompany(QStringLiteral("02"));
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_TRUE(shown_[0].contains(QStringLiteral("introuvable"))) << shown_[0].toStdString();
    EXPECT_TRUE(w.periodLabel()->text().startsWith(QStringLiteral("Période du ")));
}

TEST_F(CompanyChangeTest, UtilitiesMenuOpensTheReferenceScreens)
{
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.show();
    QStringList captions;
    QAction *species = nullptr;
    for (QAction *a : w.menuUtilities()->actions()) {
        if (a->isSeparator())
            continue;
        // The captions as shown: the Alt mnemonic marks aside.
        const QString caption = QString(a->text()).remove(QLatin1Char('&'));
        captions << caption;
        if (caption == QStringLiteral("Gestion des essences"))
            species = a;
    }
    // The reference screens, in the menu's order (the cumulatives screen sits among them).
    EXPECT_EQ(captions.mid(0, 7),
              (QStringList{QStringLiteral("Gestion des constantes et numéro de grand livre"),
                                     QStringLiteral("Gestion des cumulatifs de paie par contrat"),
                                     QStringLiteral("Gestion des activités forestières"),
                                     QStringLiteral("Gestion des essences"),
                                     QStringLiteral("Gestion des équipes"),
                                     QStringLiteral("Gestion des projets"),
                                     QStringLiteral("Gestion des usines et des camions")}));
    ASSERT_NE(species, nullptr);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.accessCodeBox()->setFocus();
    species->trigger();
    // Regression: the focus stayed in "Mot de passe"; it goes to the screen's first box.
    const auto *opened = ui::currentScreen<ui::TGest_essence>().data();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isAncestorOf(QApplication::focusWidget()));
    species->trigger();
    // Two windows over the work area; the global reference names the newer.
    const auto screens = w.workArea()->findChildren<ui::TGest_essence *>();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(ui::currentScreen<ui::TGest_essence>()->geometry(), w.workArea()->rect());
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
    // A company change closes them: they show the other company's rows.
    w.chooseCompany(QStringLiteral("02"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.workArea()->findChildren<ui::TGest_essence *>().size(), 0);
}

TEST_F(CompanyChangeTest, CompanyBandCaptions)
{
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.resize(1280, 860);
    w.show();
    QStringList labels;
    for (QLabel *label : w.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Compagnie")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Mot de passe")));
    // The dates are set apart in colour; the words read as the clerks know them.
    QTextDocument period;
    period.setHtml(w.periodLabel()->text());
    EXPECT_EQ(period.toPlainText(), QStringLiteral("Période du 2026/12/06 au 2026/12/12"));

    const QString folder = qEnvironmentVariable("LUMBRA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        ui::openDocked<ui::TGest_essence>(w.workArea());
        QApplication::processEvents();
        w.grab().save(folder + QStringLiteral("/TMenu_princ.png"));
    }
}

namespace {

/// A key pressed where the focus is, as a clerk presses it.
void press(QWidget *fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    QTest::keyClick(target ? target : fallback, key, modifiers);
    // Item editors commit Enter through a queued call.
    QApplication::processEvents();
}

/// The Alt letter of a caption ("Gestion des &essences" -> E).
Qt::Key mnemonicKey(const QString &caption)
{
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    const QChar letter = caption.at(amp + 1).toUpper();
    const QString base = QString(letter).normalized(QString::NormalizationForm_D).left(1);
    return Qt::Key(base.at(0).unicode());
}

struct KeyboardWalk {
    const char *menuItem;
    QStringList typed;  // the cells of the new row, in order
};

}  // namespace

// The docked reference screens can be used by keyboard alone: opened from the menu
// with Alt letters, Tab reaches a grid, Insert adds a row, the cells are typed with
// Tab between them, Enter in the last one saves, and the close button's letter (or Esc) closes.
TEST_F(CompanyChangeTest, ReferenceScreensWorkByKeyboardAlone)
{
    const KeyboardWalk walks[] = {
        {"Gestion des activités forestières", {QStringLiteral("ZK1"), QStringLiteral("Clavier")}},
        {"Gestion des essences", {QStringLiteral("ZK"), QStringLiteral("Clavier")}},
        {"Gestion des équipes", {QStringLiteral("ZK01")}},
        {"Gestion des projets", {QStringLiteral("ZK01"), QStringLiteral("Clavier")}},
        {"Gestion des usines et des camions", {QStringLiteral("ZK"), QStringLiteral("Clavier")}},
    };
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const KeyboardWalk &walk : walks) {
        const QString item = QString::fromUtf8(walk.menuItem);
        SCOPED_TRACE(item.toStdString());
        shown_.clear();
        w.accessCodeBox()->setFocus();
        QAction *action = nullptr;
        for (QAction *a : w.menuUtilities()->actions()) {
            if (QString(a->text()).remove(QLatin1Char('&')) == item)
                action = a;
        }
        ASSERT_NE(action, nullptr);
        press(&w, mnemonicKey(w.menuUtilities()->menuAction()->text()), Qt::AltModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), w.menuUtilities());
        press(&w, mnemonicKey(action->text()));
        const QList<QWidget *> opened =
            w.workArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(opened.isEmpty());
        QPointer<QWidget> screen = opened.last();
        ASSERT_TRUE(screen->isAncestorOf(QApplication::focusWidget()));

        // Tab moves from box to box until a grid that takes new rows.
        ui::DataGrid *grid = nullptr;
        for (int i = 0; i < 60 && !grid; ++i) {
            auto *g = qobject_cast<ui::DataGrid *>(QApplication::focusWidget());
            if (g && g->recordModel() && g->recordModel()->canInsert())
                grid = g;
            else
                press(screen, Qt::Key_Tab);
        }
        ASSERT_NE(grid, nullptr);
        ui::RecordTableModel *model = grid->recordModel();
        const int rows = model->rowCount();
        press(screen, Qt::Key_Insert);
        ASSERT_EQ(model->state(), ui::RecordTableModel::State::Insert);
        grid->setCurrentIndex(model->index(model->currentRow(), 0));
        // Tab goes along the row (past its last cell it would leave the grid); Enter
        // in the last cell typed saves.
        for (qsizetype i = 0; i < walk.typed.size(); ++i) {
            if (i > 0)
                press(screen, Qt::Key_Tab);
            press(screen, Qt::Key_F2);
            QTest::keyClicks(QApplication::focusWidget(), walk.typed.at(i));
        }
        press(screen, Qt::Key_Return);
        EXPECT_EQ(model->state(), ui::RecordTableModel::State::Browse);
        EXPECT_EQ(model->rowCount(), rows + 1);
        EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();

        // Arrows move in the grid; the screen closes from the keyboard.
        press(screen, Qt::Key_Up);
        press(screen, Qt::Key_Escape);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(screen.isNull());
    }
}

// The constants dialog too: opened from the menu by its letters, typed into from its
// first box, and Esc closes it keeping what was typed.
TEST_F(CompanyChangeTest, ConstantsWorkByKeyboardAlone)
{
    TMenu_princ w;
    ui::buildMainMenus(w);
    start(w);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction *constants = w.menuUtilities()->actions().value(0);
    ASSERT_NE(constants, nullptr);
    w.accessCodeBox()->setFocus();
    bool walked = false;
    // The dialog runs its own loop: the walk happens inside it, once the dialog is up
    // (on a loaded machine it may take a while to open).
    std::function<void(int)> leave;
    std::function<void(int)> walk = [&](int triesLeft) {
        // The dialog's first box, once the dialog has taken the focus from the main
        // window's access-code box (also a line edit).
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !box || !dialog->isAncestorOf(box)) {
            if (triesLeft > 0)
                QTimer::singleShot(50, &w, [&walk, triesLeft] { walk(triesLeft - 1); });
            else if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("12.5"));
        press(&w, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), box);
        press(&w, Qt::Key_Escape);
        walked = true;
        // A popup that opened meanwhile (a completion list) takes the first Esc: the
        // dialog gets the next one, as a clerk would press it again.
        leave = [&w, &leave](int tries) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (tries == 0) {
                modal->close();
                return;
            }
            press(&w, Qt::Key_Escape);
            QTimer::singleShot(50, &w, [&leave, tries] { leave(tries - 1); });
        };
        QTimer::singleShot(50, &w, [&leave] { leave(40); });
    };
    QTimer::singleShot(50, &w, [&walk] { walk(400); });
    press(&w, mnemonicKey(w.menuUtilities()->menuAction()->text()), Qt::AltModifier);
    press(&w, mnemonicKey(constants->text()));
    EXPECT_TRUE(walked);
    QSqlQuery q(data::TDataModule1::instance().pay());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT POUR_REV1 FROM CONSTANT")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 12.5);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
}

// Bug 2026-12-13: started with --config naming the demo's file from another folder,
// the program looked for the file in its current folder and refused to start.
TEST_F(CompanyChangeTest, ConfigurationNamedWholeIsReadAndRewrittenWhereverTheProgramRuns)
{
    ASSERT_NE(QDir::currentPath(), dir_.path());
    const QString file = dir_.filePath(QStringLiteral("KorvoAppPath.ini"));
    TMenu_princ w;
    settings() = AppSettings();
    w.loadConfigurationFile(file, programDir_);
    data::TDataModule1::instance().create();
    w.refreshCompanyAndPeriod();
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(employees(), 10);

    w.chooseCompany(QStringLiteral("02"));
    EXPECT_EQ(employees(), 5);
    EXPECT_EQ(paths::lastChars(readConfigFile(file).avantagePath, 5), QStringLiteral("AVA02"));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("KorvoAppPath.ini"))));
}

TEST(StartOptions, ProgramOptionsAreReadAsTheAdministrationProgramReadsThem)
{
    struct Case {
        const char *name;
        QStringList arguments;
        QString configFile;
        bool help;
        bool error;
        QString firstArgument;
    };
    const QString cfg = QStringLiteral("/tmp/x/KorvoAppPath.ini");
    const Case cases[] = {
        {"none", {}, {}, false, false, {}},
        {"config", {QStringLiteral("--config"), cfg}, cfg, false, false, {}},
        {"config with equals", {QStringLiteral("--config=") + cfg}, cfg, false, false, {}},
        {"config without file", {QStringLiteral("--config")}, {}, false, true, {}},
        {"help", {QStringLiteral("--help")}, {}, true, false, {}},
        {"unknown option", {QStringLiteral("--bogus")}, {}, false, true, {}},
        {"first argument kept", {QStringLiteral("tech"), QStringLiteral("--config"), cfg}, cfg,
         false, false, QStringLiteral("tech")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StartOptions o = parseStartOptions(QStringList{QStringLiteral("lumbra")} + c.arguments);
        EXPECT_EQ(o.configFile, c.configFile);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(!o.error.isEmpty(), c.error) << o.error.toStdString();
        EXPECT_EQ(o.firstArgument, c.firstArgument);
    }
}
