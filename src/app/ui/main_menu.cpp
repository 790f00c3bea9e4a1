/*
 * Fills the main window's menus and toolbar once at start-up, connecting each action to a screen
 * opened docked in the work area, a modal dialog, or an operation that takes the window as its
 * parent. Each toolbar button either forwards to its menu item through sameAs or shares that
 * item's lambda, at a position number given to addToolButton. The lambdas hold a reference to the
 * window, and every connection uses the window as its context object. Menus are built in a fixed
 * order because some steps act on the action added just before, and mnemonics are assigned only
 * once every menu exists.
 */
#include "app/ui/main_menu.h"
#include "data/operation_lock.h"

#include "accounting/master_data_sync.h"
#include "accounting/ui/accesd.h"
#include "accounting/ui/avantage.h"
#include "app/settings.h"
#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "data/data_module.h"
#include "pay/ui/paie_for.h"
#include "pay/ui/report_inv.h"
#include "pay/ui/cumulative_actions.h"
#include "pay/ui/employe.h"
#include "pay/ui/fiche_ferm.h"
#include "pay/ui/gest_hist.h"
#include "pay/ui/periode.h"
#include "pay/ui/gest_debarsc.h"
#include "pay/ui/mesurage.h"
#include "reference/ui/constante.h"
#include "reference/ui/gest_act_taux.h"
#include "reference/ui/gest_cam_usin.h"
#include "reference/ui/gest_equipe.h"
#include "reference/ui/gest_essence.h"
#include "reference/ui/gest_projet.h"
#include "reports/ui/rap_releve.h"
#include "widgets/keyboard.h"
#include "widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include <functional>
#include <utility>

namespace lumbra::ui {

namespace {

// Each trigger opens a new T in the work area inside guarded; because the window is the
// connection's context, the connection ends with the window and the captured reference is never
// used after it.
template <class T>
QAction *docked(QMenu *menu, const QString &caption, TMenu_princ &w)
{
    QAction *a = menu->addAction(caption);
    QObject::connect(a, &QAction::triggered, &w,
                     [&w] { guarded(&w, [&w] { openDocked<T>(w.workArea()); }); });
    return a;
}

// Same as docked, but T is opened as a modal dialog parented to the window.
template <class T>
QAction *modal(QMenu *menu, const QString &caption, TMenu_princ &w)
{
    QAction *a = menu->addAction(caption);
    QObject::connect(a, &QAction::triggered, &w,
                     [&w] { guarded(&w, [&w] { openModal<T>(&w); }); });
    return a;
}

/// A toolbar button that does what a menu item does (position: see addToolButton).
void sameAs(QAction *item, TMenu_princ &w, int position, const QString &caption, const QString &hint)
{
    // The button only calls trigger() on the menu item, so it runs exactly what is connected to
    // that item; the connection ends when either the button or the item is destroyed.
    QObject::connect(w.addToolButton(position, caption, hint), &QAction::triggered, item,
                     &QAction::trigger);
}

/// An item that runs an operation of the main window.
QAction *direct(QMenu *menu, const QString &caption, TMenu_princ &w, void (*operation)(QWidget *))
{
    QAction *a = menu->addAction(caption);
    // The operation receives the window as its parent widget; unlike docked and modal, this helper
    // does not wrap the call in guarded.
    QObject::connect(a, &QAction::triggered, &w, [&w, operation] { operation(&w); });
    return a;
}

/// The three kinds of measurement sheet (menu items and toolbar buttons "A", "T",
/// "P") and the hidden skidding-without-cutting item.
void addSheetEntries(QMenu *sheets, QMenu *sheetEntry, TMenu_princ &w)
{
    // Each row gives the menu caption, the kind passed to InitMesurage, the button letter, the
    // tooltip and the toolbar position, so one loop builds both the item and the button of a kind.
    const struct {
        const char *caption, *kind, *letter, *hint;
        int position;
    } kinds[] = {
        {"Solide\\Apparent", "A", "A", "Saisie des feuille de mesurage apparent", 2},
        {"Tige", "T", "T", "Saisie des feuille de mesurage tiges", 3},
        {"P.M.P", "P", "P", "Saisie des feuille de mesurage tiges", 4},
    };
    for (const auto &k : kinds) {
        const QString kind = QString::fromLatin1(k.kind);
        // The kind is captured by value because k belongs to the loop; the same lambda serves the
        // item and the button, and InitMesurage is given to openDocked as the setup of the new
        // TMesurage.
        const auto open = [&w, kind] {
            guarded(&w, [&w, kind] {
                openDocked<TMesurage>(w.workArea(),
                                      [kind](TMesurage *screen) { screen->InitMesurage(kind); });
            });
        };
        QAction *item = sheetEntry->addAction(QString::fromUtf8(k.caption));
        QObject::connect(item, &QAction::triggered, &w, open);
        QAction *button = w.addToolButton(k.position, QString::fromLatin1(k.letter),
                                          QString::fromUtf8(k.hint));
        QObject::connect(button, &QAction::triggered, &w, open);
    }
    modal<TGest_debarsc>(sheets, QStringLiteral("Saisie du débardage sans coupe"), w);
    // Hidden: the window is a frame that stores nothing yet.
    sheets->actions().constLast()->setVisible(false);
}

/// The five confirmed operations copying owners and employees into AVANTAGE.
void addSynchronisations(QMenu *menu, TMenu_princ &w)
{
    using Sync = std::function<accounting::SyncCounts(const QString &, QSqlDatabase)>;
    // The two adapters give both kinds of synchronisation one Sync signature; the AVANTAGE-only
    // ones ignore the database argument.
    const auto geomatics = [](accounting::SyncCounts (*op)(const QString &, QSqlDatabase)) {
        return Sync(op);
    };
    const auto avantageOnly = [](accounting::SyncCounts (*op)(const QString &)) {
        return Sync([op](const QString &folder, QSqlDatabase) { return op(folder); });
    };
    const std::pair<const char *, Sync> items[] = {
        {"Mise à jour - Propriétaire vers Clients", geomatics(accounting::MaJProd_client)},
        {"Mise à jour - Propriétaire vers Fournisseurs", geomatics(accounting::MaJProd_fourni)},
        {"Mise à jour - Employés vers Clients", avantageOnly(accounting::MaJEmp_client)},
        {"Mise à jour - Employés vers Fournisseurs", avantageOnly(accounting::MaJEmp_fourni)},
        {"Mise a jour - Actions des propriétaires", geomatics(accounting::MaJAction_prod)},
    };
    for (const auto &item : items) {
        // A named copy: a lambda cannot capture a structured binding with every compiler.
        const Sync operation = item.second;
        QObject::connect(menu->addAction(QString::fromUtf8(item.first)), &QAction::triggered, &w,
                         [&w, operation] {
                             // A "no" answer leaves without touching the cursor or the data.
                             if (!askYesNo(&w, QStringLiteral(
                                                   "Désirez-vous réellement effectuer cette mise à jour ")))
                                 return;
                             // The wait cursor is restored on both outcomes of guarded; its result
                             // decides only whether the completion message is shown.
                             QApplication::setOverrideCursor(Qt::WaitCursor);
                             const bool done = guarded(&w, [&] {
                                 // The lock on the pay database is created before the operation
                                 // and lives until the end of this lambda, so it covers the whole
                                 // synchronisation.
                                 const data::OperationLock lock(
                                     data::TDataModule1::instance().pay(),
                                     data::operation::masterDataSync());
                                 // The AVANTAGE folder is read at click time, so a company change
                                 // made after start-up is taken into account.
                                 operation(settings().avantagePath,
                                           data::TDataModule1::instance().geomatics());
                             });
                             QApplication::restoreOverrideCursor();
                             if (done)
                                 showMessage(&w, QStringLiteral("Mise à jour terminée"));
                         });
    }
}

}  // namespace

void buildMainMenus(TMenu_princ &w)
{
    QMenu *p = w.menuPay();
    // Pay periods.
    QObject::connect(p->addAction(QStringLiteral("Partir une nouvelle période de paie forestière")),
                     &QAction::triggered, &w, [&w] {
                         // The refresh runs after the modal dialog closes, whether or not guarded
                         // reported an error.
                         guarded(&w, [&w] { openModal<TPeriode>(&w); });
                         // The period panel shows the new dates.
                         w.refreshCompanyAndPeriod();
                     });

    QMenu *sheets = p->addMenu(QStringLiteral("Gestion des feuilles de mesurage"));
    QMenu *sheetEntry = sheets->addMenu(QStringLiteral("Saisie des feuilles de mesurage"));
    // Measurement sheets and skidding without cutting.
    addSheetEntries(sheets, sheetEntry, w);

    // Report of measurement to inventory and pay.
    sameAs(modal<TReport_inv>(sheets, QStringLiteral("Report du mesurage et débardage"), w), w, 5,
           QStringLiteral("M"), QStringLiteral("Report du mesurage à l'inventaire"));

    // Pay entry.
    {
        // One lambda serves the menu item and the icon-only toolbar button.
        const auto openPay = [&w] {
            guarded(&w, [&w] {
                openDocked<TPaie_for>(w.workArea(), [&w](TPaie_for *screen) {
                    // The signal is connected before InitPaie_for runs, so a count emitted during
                    // initialisation already reaches the window.
                    QObject::connect(screen, &TPaie_for::payCountChanged, &w,
                                     &TMenu_princ::setPayCount);
                    screen->InitPaie_for();
                    // The deduction double-click repays receivables in a hidden
                    // TAvantage, freed once its window has closed.
                    screen->setRepaymentHook([screen](const QString &employee, int deduction,
                                                      const QString &amountText) {
                        // The TAvantage lives on the stack of the hook, with the pay screen as its
                        // parent, and is destroyed as soon as MaJCaR returns.
                        TAvantage window(screen);
                        window.hide();
                        return window.MaJCaR(employee, deduction, amountText);
                    });
                });
            });
        };
        QObject::connect(p->addAction(QStringLiteral("Saisie et traitement de la paye")),
                         &QAction::triggered, &w, openPay);
        // A picture only, no caption letter.
        QAction *button =
            w.addToolButton(0, QString(), QStringLiteral("Saisie de la paie forestière"));
        // With no caption letter, the button is identified only by the style's standard icon.
        button->setIcon(w.style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        QObject::connect(button, &QAction::triggered, &w, openPay);
    }

    // Transfer of the pay.
    sameAs(modal<TAvantage>(p, QStringLiteral("Transfert de la paie"), w), w, 1, QStringLiteral("P"),
           QStringLiteral("Transfert de la paie dans AVANTAGE"));

    // Listes et rapports: deposit and cheque lists, pay statements.
    {
        QMenu *current = w.menuReports()->addMenu(QStringLiteral("Paie courante"));
        QAction *statements = modal<TRap_releve>(
            current, QStringLiteral("Dépôt salaires homme et machine et relevé de paie forestière"),
            w);
        // Toolbar positions 11 and 12 both forward to this same statements item, under different
        // letters and tooltips.
        sameAs(statements, w, 11, QStringLiteral("R"),
               QStringLiteral("Impression des relevés de paie"));
        sameAs(statements, w, 12, QStringLiteral("P"),
               QStringLiteral("Gestion de la participation du propriétaire"));
    }


    QMenu *u = w.menuUtilities();
    // Utilities are added in display order; the separators below mark the groups.
    modal<TConstante>(u, QStringLiteral("Gestion des constantes et numéro de grand livre"), w);
    docked<TEmploye>(u, QStringLiteral("Gestion des cumulatifs de paie par contrat"), w);
    docked<TGest_act_taux>(u, QStringLiteral("Gestion des activités forestières"), w);
    docked<TGest_essence>(u, QStringLiteral("Gestion des essences"), w);
    docked<TGest_equipe>(u, QStringLiteral("Gestion des équipes"), w);
    docked<TGest_projet>(u, QStringLiteral("Gestion des projets"), w);
    docked<TGest_cam_usin>(u, QStringLiteral("Gestion des usines et des camions"), w);
    // Master-data synchronisation to AVANTAGE (confirmed operations).
    u->addSeparator();
    addSynchronisations(u, w);

    // Year closing, pay history and the operations on the cumulatives per contract,
    // with the separators of their places (empty neighbours collapse).
    u->addSeparator();
    modal<TFiche_ferm>(u, QStringLiteral("Fermeture d'année"), w);
    u->addSeparator();
    docked<TGest_hist>(u, QStringLiteral("Mise à jour de l'historique"), w);
    u->addSeparator();
    direct(u, QStringLiteral("Renverser les cumulatifs d'une période "), w,
           reverseCumulativesOfAPeriod);
    direct(u, QStringLiteral("Reconstruction des cumulatifs par contrat"), w, rebuildCumulatives)
        ->setEnabled(false);
    u->addSeparator();
    // Bank deposit files.
    docked<TAccesD>(u, QStringLiteral("Accès D Depot salaire homme et machine"), w);
    u->addSeparator();

    direct(u, QStringLiteral("Fusion des cumulatifs par contrat (si erreur)"), w, mergeCumulatives);
    u->addSeparator();
    // Mnemonics are assigned over the whole menu bar last, so every caption added above is taken
    // into account.
    assignMnemonics(w.menuBar());
}

}  // namespace lumbra::ui
