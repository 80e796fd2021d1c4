// The boxed menus of the program: the system menu with its greyed sub-menu preview and its
// service sub-menu; the chosen code is left in the program state for the main loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/procedfok_menu.h"
#include "runtime/term/screen.h"

namespace shell {

//! One menu row: its text as shown, its hot key (one upper-case character; "" for the
//! blank separator row) and the code of its action ("" for the separator).
struct MenuRow {
  std::string text;
  std::string key;
  std::string code;
};

//! The rows of a menu by name: "fomenu" the system menu, "szerviz" its service sub-menu;
//! empty for a code without rows.
const std::vector<MenuRow>& menu_rows(const std::string& name);

//! The system menu: runs until a row is chosen and leaves its code in
//! program_state().menu_code ("kilep" on Esc). When a sub-menu row was chosen last time,
//! that sub-menu opens again at its first row.
void FOMENU();

//! The sub-menu of a system-menu row exists ("kerdes").
bool has_submenu(const std::string& parent);

//! Draws the sub-menu of `parent` greyed with its top-left corner at row `top`, column `left`
//! of the current window ("megnez") and appends its rows to `click_areas` (keys 2001 on);
//! what it covered, to restore when the preview goes; none for a parent without sub-menu.
std::optional<rt::term::SavedRegion> ALMENU_MEGNEZ(int top, int left, const std::string& parent,
                                                   framework::Menu& click_areas);

//! Runs the sub-menu of `parent` at row `top`, column `left` of the current window
//! ("valaszt"). The rows of the main box are `main_rows` (click areas, keys 2000 + row). Returns 2000 + n when
//! main row n was clicked, else 0 with the chosen code in program_state().menu_code ("kilep"
//! when the sub-menu was left). A parent without sub-menu returns 0 at once.
int ALMENU_VALASZT(int top, int left, const std::string& parent, const framework::Menu& main_rows);

}  // namespace shell
