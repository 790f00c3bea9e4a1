#pragma once

class QMenuBar;
class QWidget;

namespace lumbra::ui {

/// Gives every menu of bar, and every item of those menus, an Alt mnemonic: the
/// first letter of its caption (accents aside) not yet taken in the same menu, else
/// none. Captions that already hold one keep it; the text shown does not change.
void assignMnemonics(QMenuBar *bar);

/// Puts the focus in the first box of screen a clerk types into or moves in (text
/// box, list, grid, drop-down), in tab order, so that a screen opened from the menu
/// is ready for the keyboard. Returns the widget focused, or nullptr.
QWidget *focusFirstBox(QWidget *screen);

}  // namespace lumbra::ui
