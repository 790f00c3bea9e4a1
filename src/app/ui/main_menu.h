#pragma once

namespace lumbra::ui {

class TMenu_princ;

/// The dispatch table of the menus: each item opens its screen, docked over the
/// work area or modally, as the main window's menus give it.
void buildMainMenus(TMenu_princ &window);

}  // namespace lumbra::ui
