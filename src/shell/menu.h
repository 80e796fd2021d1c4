// The shell's menus as tables for the framework's boxed menu: the system menu with its
// service sub-menu; the chosen code is left in the program state for the main loop.
#pragma once

#include "framework/menu_box.h"

namespace shell {

//! The system menu ("[Főmenü]") with its sub-menu "szerviz". Rows whose action is more than
//! one call ("fok", "dolg") name the function they end in; the main loop runs their steps.
const framework::MenuTable& system_menu();

//! The system menu: runs until a row is chosen and leaves its code in
//! program_state().menu_code ("kilep" on Esc). When a sub-menu row was chosen last time,
//! that sub-menu opens again at its first row.
void FOMENU();

}  // namespace shell
