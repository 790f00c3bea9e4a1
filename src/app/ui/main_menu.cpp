#include "app/ui/main_menu.h"

#include "app/ui/menu_princ.h"
#include "app/ui/screen_opening.h"
#include "pay/ui/gest_debarsc.h"
#include "pay/ui/mesurage.h"
#include "reference/ui/constante.h"
#include "reference/ui/gest_act_taux.h"
#include "reference/ui/gest_cam_usin.h"
#include "reference/ui/gest_equipe.h"
#include "reference/ui/gest_essence.h"
#include "reference/ui/gest_projet.h"
#include "widgets/keyboard.h"
#include "widgets/messages.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace lumbra::ui {

namespace {

template <class T>
void docked(QMenu *menu, const QString &caption, TMenu_princ &w)
{
    QAction *a = menu->addAction(caption);
    QObject::connect(a, &QAction::triggered, &w,
                     [&w] { guarded(&w, [&w] { openDocked<T>(w.workArea()); }); });
}

template <class T>
void modal(QMenu *menu, const QString &caption, TMenu_princ &w)
{
    QAction *a = menu->addAction(caption);
    QObject::connect(a, &QAction::triggered, &w,
                     [&w] { guarded(&w, [&w] { openModal<T>(&w); }); });
}

/// The three kinds of measurement sheet (menu items and toolbar buttons "A", "T",
/// "P") and the hidden skidding-without-cutting item.
void addSheetEntries(QMenu *sheets, QMenu *sheetEntry, TMenu_princ &w)
{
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

}  // namespace

void buildMainMenus(TMenu_princ &w)
{
    QMenu *p = w.menuPay();
    // Pay periods.

    QMenu *sheets = p->addMenu(QStringLiteral("Gestion des feuilles de mesurage"));
    QMenu *sheetEntry = sheets->addMenu(QStringLiteral("Saisie des feuilles de mesurage"));
    // Measurement sheets and skidding without cutting.
    addSheetEntries(sheets, sheetEntry, w);

    // Report of measurement to inventory and pay.

    // Pay entry.

    // Transfer of the pay.

    QMenu *u = w.menuUtilities();
    modal<TConstante>(u, QStringLiteral("Gestion des constantes et numéro de grand livre"), w);
    docked<TGest_act_taux>(u, QStringLiteral("Gestion des activités forestières"), w);
    docked<TGest_essence>(u, QStringLiteral("Gestion des essences"), w);
    docked<TGest_equipe>(u, QStringLiteral("Gestion des équipes"), w);
    docked<TGest_projet>(u, QStringLiteral("Gestion des projets"), w);
    docked<TGest_cam_usin>(u, QStringLiteral("Gestion des usines et des camions"), w);
    u->addSeparator();
    assignMnemonics(w.menuBar());
}

}  // namespace lumbra::ui
