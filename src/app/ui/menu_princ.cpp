/*
 * Builds and runs the main window. The constructor lays out, in order, the menu bar, the toolbar
 * ending in the access-code box, the company band with the period panel, and the work area that
 * docked screens cover. Company list, period and pay count are read from the data module singleton
 * on construction, on each activation and after a company choice; the pay count also refreshes on
 * each PayEvents signal. One event filter watches three kinds of object: the access-code box, the
 * work area and each screen added to it. loadConfiguration or loadConfigurationFile must run
 * before chooseCompany, which rewrites the file they record.
 */
#include "app/ui/menu_princ.h"

#include "app/config_file.h"
#include "app/errors.h"
#include "app/installation_switches.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/version.h"
#include "data/data_module.h"
#include "app/ui/start_up.h"
#include "pay/pay_entry.h"
#include "widgets/lookup_combo.h"
#include "widgets/messages.h"
#include "widgets/pay_events.h"

#include <QApplication>
#include <QChildEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumbra::ui {

TMenu_princ::TMenu_princ(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(mainWindowTitle());
    buildMenus();
    buildToolBar();
    // buildCentralArea ends by calling refreshCompanyAndPeriod, which fills the company box and
    // the labels it creates; the setFocus on companyBox_ below also needs it to have run.
    buildCentralArea();
    resize(1280, 860);
    // Every operation that changes the pay's employees tells the count again.
    connect(&PayEvents::instance(), &PayEvents::payEmployeesChanged, this,
            &TMenu_princ::refreshPayCount);
    // F10 reaches the menu bar, as on other desktops (Alt and the mnemonics too).
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // Focuses the menu bar and makes its first menu ("Paie forestière", the first created) the
    // active action; with no menus the key does nothing.
    connect(f10, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = menuBar()->actions();
        if (!menus.isEmpty()) {
            menuBar()->setFocus(Qt::ShortcutFocusReason);
            menuBar()->setActiveAction(menus.first());
        }
    });
    // Keeps lastFocus_ on the last widget of this window to take the focus, skipping the menu bar
    // and its children; a null widget or one in another window leaves it unchanged.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == this && now != menuBar() && !menuBar()->isAncestorOf(now))
            lastFocus_ = now;
    });
    // The window opens on the company box, never in the access-code box.
    companyBox_->setFocus(Qt::OtherFocusReason);
}

// Creates the four top-level menus with no items, left to right in this order.
void TMenu_princ::buildMenus()
{
    menuPay_ = menuBar()->addMenu(QStringLiteral("Paie forestière"));
    menuMarketing_ = menuBar()->addMenu(QStringLiteral("Mise en marché du bois"));
    menuReports_ = menuBar()->addMenu(QStringLiteral("Listes et rapports"));
    menuUtilities_ = menuBar()->addMenu(QStringLiteral("Utilitaires"));
}

void TMenu_princ::buildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Barre d'outils"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setMovable(false);
    // Screens add their buttons before the access-code box, which ends the bar.
    auto *spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // toolBarEnd_ is the spacer's action: addToolButton inserts before it, so buttons stay left of
    // the stretch and the label and access-code box stay at the right end.
    toolBarEnd_ = toolBar_->addWidget(spacer);
    auto *label = new QLabel(QStringLiteral("Mot de passe"), toolBar_);
    label->setContentsMargins(0, 0, 6, 0);
    toolBar_->addWidget(label);
    accessCodeBox_ = new QLineEdit(toolBar_);
    accessCodeBox_->setObjectName(QStringLiteral("accessCodeBox"));
    accessCodeBox_->setEchoMode(QLineEdit::Password);
    accessCodeBox_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    // The box starts filled, but in this file applyAccessCode runs only when the box loses the
    // focus, so this text counts only after the user has been in the box.
    accessCodeBox_->setText(QStringLiteral("1"));
    accessCodeBox_->setMaximumWidth(90);
    // Watched for FocusOut, which applies the access code.
    accessCodeBox_->installEventFilter(this);
    toolBar_->addWidget(accessCodeBox_);
}

QAction *TMenu_princ::addToolButton(int position, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, toolBar_);
    action->setToolTip(hint);
    action->setProperty("position", position);
    QAction *before = toolBarEnd_;
    for (QAction *a : toolBar_->actions()) {
        // Actions with no "position" property (spacer, label, code box) are skipped, so buttons
        // stay sorted. Example: with buttons at 0 and 5, position 3 goes before 5 and position 12
        // goes before the spacer; an equal position goes after the existing one.
        if (a->property("position").isValid() && a->property("position").toInt() > position) {
            before = a;
            break;
        }
    }
    toolBar_->insertAction(before, action);
    return action;
}

void TMenu_princ::buildCentralArea()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *band = new QFrame(central);
    band->setFrameShape(QFrame::StyledPanel);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 4, 8, 4);
    bandLayout->addWidget(new QLabel(QStringLiteral("Compagnie"), band));
    companyBox_ = new LookupCombo(band);
    companyBox_->setObjectName(QStringLiteral("companyBox"));
    companyBox_->setMinimumWidth(80);
    // Two columns, code then name; the lookup matches on column 0, the code.
    companies_ = new QStandardItemModel(0, 2, this);
    companies_->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Nom")});
    companyBox_->setLookupModel(companies_, 0);
    companyBox_->setPickOnly(true);
    // The chosen value is the code column's value, passed on as text.
    connect(companyBox_, &LookupCombo::valueChosen, this,
            [this](const QVariant &code) { chooseCompany(code.toString()); });
    bandLayout->addWidget(companyBox_);
    bandLayout->addStretch(1);

    periodPanel_ = new QFrame(band);
    periodPanel_->setObjectName(QStringLiteral("periodPanel"));
    periodPanel_->setFrameShape(QFrame::Panel);
    periodPanel_->setFrameShadow(QFrame::Raised);
    // Without it the Window colour set by applyAccessCode would not be painted.
    periodPanel_->setAutoFillBackground(true);
    auto *panelLayout = new QHBoxLayout(periodPanel_);
    panelLayout->setContentsMargins(10, 2, 10, 2);
    periodLabel_ = new QLabel(periodPanel_);
    periodLabel_->setObjectName(QStringLiteral("periodLabel"));
    // Rich text so the dates can be styled within one label.
    periodLabel_->setTextFormat(Qt::RichText);
    panelLayout->addWidget(periodLabel_);
    panelLayout->addSpacing(16);
    // Shown until a count is read; it stays if the database is never open.
    payCountLabel_ = new QLabel(QStringLiteral("----"), periodPanel_);
    payCountLabel_->setObjectName(QStringLiteral("payCountLabel"));
    payCountLabel_->setToolTip(QStringLiteral("Nombre de paie saisie à date"));
    panelLayout->addWidget(payCountLabel_);
    bandLayout->addWidget(periodPanel_);
    layout->addWidget(band);

    workArea_ = new QFrame(central);
    workArea_->setObjectName(QStringLiteral("workArea"));
    workArea_->setStyleSheet(QStringLiteral(
        "#workArea { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #dfe9df, stop:1 #a9c2a5); }"));
    // The docked screens follow the work area when the main window is resized
    // (restored from maximised, for one): they keep covering it exactly.
    workArea_->installEventFilter(this);
    // Stretch 1: the work area takes all the height the band leaves.
    layout->addWidget(workArea_, 1);
    setCentralWidget(central);
    refreshCompanyAndPeriod();
}

void TMenu_princ::loadConfiguration(const QString &currentDir, const QString &programDir)
{
    loadConfigurationFile(paths::join(currentDir, QString::fromLatin1(kConfigFileName)),
                          programDir);
}

// Both are kept for chooseCompany. The flag and version are set before the read, so they hold even
// when the file cannot be read.
void TMenu_princ::loadConfigurationFile(const QString &configFile, const QString &programDir)
{
    configFile_ = configFile;
    programDir_ = programDir;
    AppSettings &s = settings();
    s.reportDesignFlag = 0;
    s.runningVersion = runningVersion();
    try {
        // Settings are assigned only after a successful read: a failing read leaves them as they
        // were before the call.
        const ConfigValues values = readConfigFile(configFile);
        s.avantagePath = values.avantagePath;
        s.lumbraDataPath = values.lumbraDataPath;
        s.geomaticsPath = values.geomaticsPath;
        s.kizeoApiKey = values.kizeoApiKey;
        s.groupCode = values.groupCode;
        s.postgresConnection = values.postgresConnection.trimmed();
        // A fixed company from the installation switches overrides the file's AVANTAGE path, and
        // is applied after it.
        if (const auto vk = InstallationSwitches(s.lumbraDataPath, programDir).fixedCompany())
            s.avantagePath = paths::avantageCompanyFolder(s.avantageRoot(), *vk);
    } catch (const UserError &e) {
        showError(this, e);
    }
}

void TMenu_princ::chooseCompany(const QString &code)
{
    // An empty code or the current company does nothing, so reselecting it reloads nothing.
    if (code.isEmpty() || code == settings().companyCode)
        return;
    // The screens over the work area show the old company's rows: close them first.
    for (QWidget *screen : workArea_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        screen->close();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    guarded(this, [&] { changeCompanyInFile(code, configFile_, programDir_); });
    QApplication::restoreOverrideCursor();
    // Reads back the list, selection and period from the data module that changeCompanyInFile
    // created again as its last step.
    refreshCompanyAndPeriod();
}

void TMenu_princ::refreshCompanyAndPeriod()
{
    QString debut;
    QString fin;
    data::TDataModule1 &dm = data::TDataModule1::instance();
    {
        // Blocked so setValue and the refill do not emit valueChosen, which would call
        // chooseCompany again.
        const QSignalBlocker block(companyBox_);
        // Emptied first so companies from before are not kept.
        companies_->setRowCount(0);
        for (const data::AvantageCompany &c : dm.companies())
            companies_->appendRow({new QStandardItem(c.code), new QStandardItem(c.name)});
        companyBox_->setValue(dm.currentCompany().code);
    }
    // With the database closed the dates stay empty: "Période du  au " with two empty spans.
    if (dm.isOpen()) {
        try {
            const data::Record constante = dm.constante();
            debut = constante.text(QStringLiteral("DATE_DEBUT"));
            fin = constante.text(QStringLiteral("DATE_FIN"));
        } catch (const UserError &) {
            // Shown empty: the error was reported when the database was opened.
        }
    }
    // Only the dates are in red, bold italic: they are what the clerk checks.
    const auto date = [](const QString &text) {
        // Escaped so the date text cannot be read as markup.
        return QStringLiteral("<span style=\"color: red; font-weight: bold; font-style: italic;\">"
                              "%1</span>")
            .arg(text.toHtmlEscaped());
    };
    periodLabel_->setText(QStringLiteral("Période du %1 au %2").arg(date(debut), date(fin)));
    // The count is refreshed with the period.
    refreshPayCount();
}

void TMenu_princ::refreshPayCount()
{
    data::TDataModule1 &dm = data::TDataModule1::instance();
    // Closed database: the label keeps its previous text.
    if (!dm.isOpen())
        return;
    try {
        setPayCount(pay::payCount(dm.pay()));
    } catch (const UserError &) {
        // Left as it was: the database's error is reported where it is opened.
    }
}

void TMenu_princ::setPayCount(int count)
{
    payCountLabel_->setText(QStringLiteral("Nb.paie: %1").arg(count));
}

void TMenu_princ::applyAccessCode()
{
    // Exact, case-sensitive comparison with the settings' access code.
    const bool on = accessCodeBox_->text() == settings().accessCode;
    settings().reportDesignFlag = on ? 1 : 0;
    QPalette pal = periodPanel_->palette();
    // Off restores the window's Button colour, not the panel's earlier colour.
    pal.setColor(QPalette::Window, on ? QColor(Qt::yellow) : palette().color(QPalette::Button));
    periodPanel_->setPalette(pal);
    // Painted at once, without waiting for the event loop.
    periodPanel_->repaint();
}

bool TMenu_princ::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == accessCodeBox_ && event->type() == QEvent::FocusOut)
        applyAccessCode();
    // openDocked creates its screen with the work area as parent, so this runs before
    // focusFirstBox moves the focus: lastFocus_ is still the main window's box, the place to
    // return to. The screen is then watched for Hide.
    if (watched == workArea_ && event->type() == QEvent::ChildAdded) {
        auto *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            focusBefore_.insert(child, lastFocus_);
            child->installEventFilter(this);
        }
    }
    // Drops the entry so the hash holds no pointer to a screen that is gone.
    if (watched == workArea_ && event->type() == QEvent::ChildRemoved)
        focusBefore_.remove(static_cast<QChildEvent *>(event)->child());
    // Covers closing as well as hiding, since a closing widget is hidden first.
    if (event->type() == QEvent::Hide && watched->parent() == workArea_ && watched->isWidgetType())
        returnFocusFrom(static_cast<QWidget *>(watched));
    if (watched == workArea_ && event->type() == QEvent::Resize) {
        for (QWidget *screen :
             workArea_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Separate windows among the children are left alone; only docked screens follow the
            // work area.
            if (!screen->isWindow())
                screen->setGeometry(workArea_->rect());
        }
    }
    // Returns the base result: the filter never consumes an event itself.
    return QMainWindow::eventFilter(watched, event);
}

void TMenu_princ::returnFocusFrom(QWidget *screen)
{
    // The hide event comes before Qt moves the focus on: set it first.
    QWidget *focus = focusWidget();
    // The focus is already outside the closing screen: the user moved it, so it stays there.
    if (focus && focus != screen && !screen->isAncestorOf(focus))
        return;
    const auto usable = [this, screen](QWidget *w) {
        return w && w != accessCodeBox_ && w != screen && !screen->isAncestorOf(w)
            && w->window() == this && w->isVisible() && w->isEnabled();
    };
    QWidget *target = focusBefore_.value(screen);
    // Example: a screen opened while the access-code box had the focus records that box, which
    // usable rejects, so the focus goes to the company box; the same holds when the recorded
    // widget was deleted or is now hidden.
    if (!usable(target))
        target = companyBox_;
    target->setFocus(Qt::OtherFocusReason);
}

void TMenu_princ::changeEvent(QEvent *event)
{
    // Each time the window becomes active again, company and period are read again, so the band
    // shows changes made while it was inactive.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshCompanyAndPeriod();
    QMainWindow::changeEvent(event);
}

}  // namespace lumbra::ui
