/*
 * Drives the main window through Qt Test and GoogleTest: the access code that toggles report
 * design mode, the title and menu captions, configuration loading from temporary folders, Alt
 * letters, and where focus goes as docked screens open and close. It also covers docked screen
 * geometry, the French Qt translation, toolbar order and the reports submenu. `settings()` returns
 * one shared, assignable object, so tests set or reset the fields they depend on before building a
 * window. Tests that check focus show the window and wait until it is active, because focus
 * changes only take effect in the active window.
 */
#include "app/config_file.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/version.h"
#include "app/ui/main_menu.h"
#include "widgets/messages.h"
#include "app/ui/menu_princ.h"
#include "app/ui/start_up.h"
#include "app/ui/screen_opening.h"
#include "widgets/lookup_combo.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumbra;
using lumbra::ui::TMenu_princ;

namespace {

// Gives focus to the code box, types, then moves the focus away.
void typeCodeAndLeave(TMenu_princ &w, const QString &text, QWidget &elsewhere)
{
    // Focus goes to the box first and the events are processed, so the typing below reaches a box
    // that already has focus.
    w.accessCodeBox()->setFocus();
    QApplication::processEvents();
    w.accessCodeBox()->clear();
    QTest::keyClicks(w.accessCodeBox(), text);
    // The checks that follow expect the typed code to take effect once focus leaves the box;
    // processing events delivers that focus change before the caller reads the flag.
    elsewhere.setFocus();
    QApplication::processEvents();
}

}  // namespace

TEST(MenuPrinc, AccessCodeTurnsReportDesignModeOnAndOff)
{
    // Set before the window is built, so the window compares typed text against this code.
    settings().accessCode = QStringLiteral("8157");
    TMenu_princ w;
    // A second box inside the work area, which gives the helper somewhere to move focus when it
    // leaves the code box.
    auto *other = new QLineEdit(w.workArea());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Before anything is typed, the box holds "1" and masks its text.
    EXPECT_EQ(w.accessCodeBox()->text(), QStringLiteral("1"));
    EXPECT_EQ(w.accessCodeBox()->echoMode(), QLineEdit::Password);

    const QColor normal = w.periodPanel()->palette().color(QPalette::Window);
    struct Case {
        const char *name;
        QString typed;
        int flag;
    } cases[] = {
        {"access code", QStringLiteral("8157"), 1},
        {"wrong code", QStringLiteral("8158"), 0},
        {"code again", QStringLiteral("8157"), 1},
        {"emptied box", QString(), 0},
    };
    // The cases run in order on the same window, so each starts from the state the previous one
    // left. For example, "code again" turns the mode back on after "wrong code" turned it off. An
    // empty string only clears the box, and the flag then drops to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typeCodeAndLeave(w, c.typed, *other);
        EXPECT_EQ(settings().reportDesignFlag, c.flag);
        // The period panel turns yellow while the flag is 1, and any other colour counts as off.
        const QColor colour = w.periodPanel()->palette().color(QPalette::Window);
        if (c.flag)
            EXPECT_EQ(colour, QColor(Qt::yellow));
        else
            EXPECT_NE(colour, QColor(Qt::yellow));
    }
    Q_UNUSED(normal);
}

TEST(MenuPrinc, CaptionsAndTitle)
{
    TMenu_princ w;
    // Exactly the program's title: no " — Lumbra" suffix, and message boxes carry it too.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gestion financière de KORVO ") + runningVersion());
    EXPECT_EQ(ui::messageCaption(), w.windowTitle());
    QStringList menus;
    for (QAction *a : w.menuBar()->actions())
        menus << a->text();
    // Captions carry no '&' here, so the window on its own, without `buildMainMenus`, gives these
    // four plain titles in this order.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Paie forestière"),
                                  QStringLiteral("Mise en marché du bois"),
                                  QStringLiteral("Listes et rapports"),
                                  QStringLiteral("Utilitaires")}));
    // Before any count is loaded, the label shows four dashes.
    EXPECT_EQ(w.payCountLabel()->text(), QStringLiteral("----"));
    EXPECT_EQ(w.payCountLabel()->toolTip(), QStringLiteral("Nombre de paie saisie à date"));
}

TEST(MenuPrinc, MissingConfigurationIsShownAndPathsStayEmpty)
{
    QTemporaryDir dir;
    QStringList shown;
    // The hook records each message text and returns false. The lambda captures `shown` by
    // reference.
    ui::setMessageHook([&](ui::MessageKind, const QString &text) {
        shown << text;
        return false;
    });
    // Resets every setting, so `lumbraDataPath` starts empty whatever earlier tests stored.
    settings() = AppSettings();
    TMenu_princ w;
    // The temporary folder holds no configuration file, so loading reports exactly one
    // input/output error and fills in no path.
    w.loadConfiguration(dir.path(), dir.path());
    // The hook is cleared before `shown` goes out of scope, so later messages are not recorded
    // into a dead list.
    ui::setMessageHook({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Erreur d'entrée/sortie")));
    EXPECT_TRUE(settings().lumbraDataPath.isEmpty());
}

TEST(MenuPrinc, VkIniFixesTheAvantageFolder)
{
    QTemporaryDir dir;
    // Five values: the AVANTAGE company folder, the Lumbra data folder, the geomatics folder, an
    // empty value and a two-letter code.
    writeConfigFile(dir.filePath(QStringLiteral("KorvoAppPath.ini")),
                    {QStringLiteral("/srv/AVANTAGE/AVA01"), QStringLiteral("/srv/Lumbra/01"),
                     QStringLiteral("/srv/Geo"), QString(), QStringLiteral("GF")});
    QFile vk(dir.filePath(QStringLiteral("vk.ini")));
    ASSERT_TRUE(vk.open(QIODevice::WriteOnly));
    // The company number ends with CRLF. The check below expects only "05" to be used, so the path
    // ends in "AVA05" and not in a line break.
    vk.write("05\r\n");
    vk.close();
    TMenu_princ w;
    w.loadConfiguration(dir.path(), dir.path());
    EXPECT_TRUE(settings().avantagePath.endsWith(QStringLiteral("AVA05")));
    // The company folder changes from AVA01 to AVA05, but its parent /srv/AVANTAGE stays the same.
    EXPECT_EQ(paths::parentFolder(settings().avantagePath), paths::native(QStringLiteral("/srv/AVANTAGE")));
}

namespace {
// A bare widget for the geometry checks, where its content does not matter.
class DummyScreen : public QWidget {
public:
    using QWidget::QWidget;
};

/// A screen whose first box is a grid, after a label and a read-only box.
class BoxScreen : public QWidget {
public:
    // The grid comes after a label, which takes no focus, and a read-only box. It also comes
    // before another editable box, so the test shows that focus lands on the grid.
    explicit BoxScreen(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Titre"), this));
        auto *shown = new QLineEdit(this);
        shown->setReadOnly(true);
        layout->addWidget(shown);
        grid = new QTableView(this);
        layout->addWidget(grid);
        layout->addWidget(new QLineEdit(this));
    }
    QTableView *grid = nullptr;
};

// Removes the '&' markers, so captions compare as the user reads them.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}
}  // namespace

// Keyboard first: every menu and item has its own Alt letter, F10 reaches the menu
// bar, and a screen opened from the menu takes the focus from "Mot de passe".
TEST(MenuPrinc, KeyboardReachesMenusAndTheScreensFirstBox)
{
    TMenu_princ w;
    // Fills the menus with their items. The checks on Alt letters and on the Utilities menu need
    // them.
    ui::buildMainMenus(w);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // The menu bar's own titles form one list, and each menu's items form another. A letter must
    // be unique within its own list only, not across lists.
    std::vector<QList<QAction *>> lists{w.menuBar()->actions()};
    for (QAction *a : w.menuBar()->actions())
        lists.push_back(a->menu()->actions());
    for (const QList<QAction *> &list : lists) {
        QSet<QChar> letters;
        for (const QAction *a : list) {
            if (a->isSeparator())
                continue;
            const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << a->text().toStdString();
            // Takes the character after the first '&', case folded so that "P" and "p" count as
            // the same letter.
            const QChar letter = a->text().at(amp + 1).toCaseFolded();
            EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
            letters.insert(letter);
        }
    }
    EXPECT_EQ(withoutMnemonic(w.menuBar()->actions().at(0)->text()), QStringLiteral("Paie forestière"));
    // `actions()` includes separators, so index 4 counts them.
    EXPECT_EQ(withoutMnemonic(w.menuUtilities()->actions().at(4)->text()),
              QStringLiteral("Gestion des équipes"));

    w.accessCodeBox()->setFocus();
    // F10 from the code box must activate the menu bar.
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_NE(w.menuBar()->activeAction(), nullptr);
    // If F10 opened a popup, it is closed here so it does not hold the keyboard for the next step.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();

    w.accessCodeBox()->setFocus();
    // The screen opens while the code box has focus, and focus must pass to the grid, skipping the
    // label and the read-only box.
    BoxScreen *screen = ui::openDocked<BoxScreen>(w.workArea());
    EXPECT_EQ(QApplication::focusWidget(), screen->grid);
}

// Regression: after a screen closed, the focus fell into "Mot de passe" with its text
// selected, so typing replaced the code. It goes back where it was before the screen
// opened, and never into the code box.
TEST(MenuPrinc, ClosingAScreenGivesTheFocusBack)
{
    TMenu_princ w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Once the window is active, focus starts in the company box.
    EXPECT_TRUE(w.companyBox()->hasFocus());

    BoxScreen *screen = ui::openDocked<BoxScreen>(w.workArea());
    EXPECT_EQ(QApplication::focusWidget(), screen->grid);
    screen->close();
    EXPECT_TRUE(w.companyBox()->hasFocus());
    // No selection in the code box means that typing after a close cannot replace the code.
    EXPECT_FALSE(w.accessCodeBox()->hasSelectedText());

    // Even when the code box had focus before the screen opened, closing the screen sends focus to
    // the company box.
    w.accessCodeBox()->setFocus();
    screen = ui::openDocked<BoxScreen>(w.workArea());
    screen->close();
    EXPECT_FALSE(w.accessCodeBox()->hasFocus());
    EXPECT_TRUE(w.companyBox()->hasFocus());

    // Two screens open: closing the newer one goes back to the box of the older.
    BoxScreen *older = ui::openDocked<BoxScreen>(w.workArea());
    BoxScreen *newer = ui::openDocked<BoxScreen>(w.workArea());
    // The newer screen takes focus, and closing it hands focus back to the older screen's grid,
    // not to the company box.
    EXPECT_EQ(QApplication::focusWidget(), newer->grid);
    newer->close();
    EXPECT_EQ(QApplication::focusWidget(), older->grid);
}

TEST(MenuPrinc, DockedScreenTakesTheWorkAreaAndTheNewestWins)
{
    TMenu_princ w;
    w.show();
    QApplication::processEvents();
    DummyScreen *first = ui::openDocked<DummyScreen>(w.workArea());
    DummyScreen *second = ui::openDocked<DummyScreen>(w.workArea());
    // A docked screen fills the work area's whole rectangle.
    EXPECT_EQ(second->geometry(), w.workArea()->rect());
    // `currentScreen` gives the most recently opened screen of that type.
    EXPECT_EQ(ui::currentScreen<DummyScreen>().data(), second);
    EXPECT_NE(first, second);
    // Opening a second screen leaves the first one open and visible beneath it.
    EXPECT_TRUE(first->isVisible());
    // Resizing the main window keeps both covering the work area.
    w.resize(w.width() - 120, w.height() - 80);
    // Lets resize events reach the docked screens before their geometry is compared.
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), w.workArea()->rect());
    EXPECT_EQ(second->geometry(), w.workArea()->rect());
}

TEST(MenuPrinc, QtDialogsAreInFrench)
{
    // Fails early with the name of the translation package when the Qt French catalogue cannot be
    // installed.
    ASSERT_TRUE(installFrenchTranslation()) << "qtbase_fr (qt6-translations-l10n) is missing";
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Oui"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Non"));
    // Bug: the file dialog's type column read "Folder".
    QFileIconProvider icons;
    // The type shown for a directory comes from the same translation.
    EXPECT_EQ(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("Dossier"));
}

// The speed buttons, left to right, with their hints, before the access-code box.
TEST(MenuPrinc, ToolbarButtonsInTheirOrder)
{
    lumbra::ui::TMenu_princ w;
    // Builds the toolbar actions, which the loop below collects.
    lumbra::ui::buildMainMenus(w);
    w.show();
    QStringList hints;
    for (QAction *a : w.toolBar()->actions()) {
        auto *button = qobject_cast<QToolButton *>(w.toolBar()->widgetForAction(a));
        // Only visible tool buttons count, so separators, hidden buttons and the access-code box
        // are left out.
        if (button && button->isVisible())
            hints << a->toolTip();
    }
    // The same hint appears twice, once for each of two buttons, and both count in order.
    const QStringList expected = {QStringLiteral("Saisie de la paie forestière"),
                                  QStringLiteral("Transfert de la paie dans AVANTAGE"),
                                  QStringLiteral("Saisie des feuille de mesurage apparent"),
                                  QStringLiteral("Saisie des feuille de mesurage tiges"),
                                  QStringLiteral("Saisie des feuille de mesurage tiges"),
                                  QStringLiteral("Report du mesurage à l'inventaire"),
                                  QStringLiteral("Impression des relevés de paie"),
                                  QStringLiteral("Gestion de la participation du propriétaire")};
    EXPECT_EQ(hints, expected);
}

// "Listes et rapports" › "Paie courante" holds the statements' item.
TEST(MenuPrinc, PayStatementsUnderCurrentPay)
{
    lumbra::ui::TMenu_princ w;
    lumbra::ui::buildMainMenus(w);
    QStringList items;
    for (QAction *a : w.menuReports()->actions()) {
        // Finds the "Paie courante" submenu by its caption, without the '&', and collects the
        // items it holds.
        if (a->menu() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Paie courante")) {
            for (QAction *item : a->menu()->actions())
                items << item->text().remove(QLatin1Char('&'));
        }
    }
    // On failure, the message prints every item found, separated by '|'.
    EXPECT_TRUE(items.contains(
        QStringLiteral("Dépôt salaires homme et machine et relevé de paie forestière")))
        << items.join(QLatin1Char('|')).toStdString();
}
