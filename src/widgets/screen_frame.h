#pragma once

#include "widgets/record_navigator.h"

#include <QList>
#include <QString>

class QAbstractButton;
class QBoxLayout;
class QPushButton;
class QWidget;

namespace lumbra::ui {

class RecordTableModel;

/// The buttons every screen's navigator shows, whatever it navigates: moves, add,
/// delete, edit, save, cancel and refresh (each enabled only when it can run).
inline constexpr RecordNavigator::Buttons kScreenNavigatorButtons = RecordNavigator::kStandard;

/// Adds model's navigator to layout, under the grid or form already placed there,
/// with the screen buttons: every screen puts it in the same place, so a clerk
/// finds it without looking.
RecordNavigator *addNavigator(QBoxLayout *layout, RecordTableModel *model,
                              const QString &objectName, QWidget *parent);

/// Adds the bottom row of a screen to root: the screen's own buttons on the left,
/// then the close button at the right ("Fermer" unless the screen is known by
/// another caption). The close button answers to its Alt mnemonic and Esc closes
/// the screen when no box uses the key (a cell being edited cancels first).
QPushButton *addButtonRow(QBoxLayout *root, QWidget *screen,
                          const QList<QAbstractButton *> &own = {},
                          const QString &closeCaption = QStringLiteral("&Fermer"));

}  // namespace lumbra::ui
