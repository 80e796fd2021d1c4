// The boxed menus of the program run from tables: a one-column list of numbered rows in a
// double frame, a greyed preview of the current row's sub-menu beside it, the sub-menu run.
//
// Rule 1: a blank row (hot key "") is never current: the highlight goes on the way it last moved.
// Rule 2: a hot key only moves the highlight; Enter (or a click on the current row) runs it.
// Rule 3: after a sub-menu row was chosen the same sub-menu opens again at its first row
//         when the box is run next, until that sub-menu or the box is left.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/entry_points.h"

namespace framework {

struct MenuTable;

//! The code of the exit rows, and what Esc chooses.
inline constexpr std::string_view kMenuExit = "kilep";

//! One menu row.
struct MenuRow {
  std::string text;                 //!< as shown, padded with blanks to the longest row of its menu
  std::string key;                  //!< hot key, one upper-case character; "" for a blank separator
  std::string code;                 //!< the code of its action; "" for a separator
  std::optional<int> right;         //!< the right that governs the row; none where it carries true
  EntryPoint<void()>* target = nullptr;  //!< the function the row reaches, none when only its code acts
  const MenuTable* submenu = nullptr;    //!< the sub-menu the row opens, none for a row that runs

  //! A blank separator row as wide as `width`.
  static MenuRow separator(std::size_t width) { return {.text = std::string(width, ' ')}; }
  bool blank() const { return key.empty(); }
};

//! A boxed menu: its title on the top edge and its rows.
struct MenuTable {
  std::string title;         //!< "[Főmenü]" ...; a sub-menu's own title is not shown
  std::string title_colour;  //!< the colour of the title
  std::vector<MenuRow> rows;

  //! The row of `code` in this menu or, failing that, in its sub-menus; nullptr when none.
  const MenuRow* find(std::string_view code) const;
};

//! Runs `menu` as a main box at row 8, column 8 of the current window until a row is chosen
//! and returns its code (kMenuExit on Esc). `reopen` carries rule 3 between runs: the code
//! of the row whose sub-menu opens again on entry; on return the parent of the chosen
//! sub-menu row, "" when the chosen row was no sub-menu row.
std::string run_menu(const MenuTable& menu, std::string& reopen);

}  // namespace framework
