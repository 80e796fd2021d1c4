// The console of the accounting program: the 45 x 100 set-up at start and on Alt-F1, the
// size and font dialog of Alt-B, and each workstation's font kept in the table `console`.
//
// On a terminal the font belongs to the terminal emulator: setting it, the window and
// desktop rectangles, moving by pixels and the system metrics are not available (see
// rt::term::Console). What stays: the stored rows per workstation, the dialog, and the
// shrink-until-it-fits loop, where "fits" means the terminal shows all 45 x 100 cells;
// the terminal is asked for that size on every set-up.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/dbf/index_area.h"

namespace framework {

// ---- Native console operations (over rt::term::Console of the current terminal) ------

//! Applies a font ("" = "Lucida Console"; a cell is size wide and 2 x size high) and makes
//! the window as large as the 45 x 100 screen buffer; 1 when the whole buffer fits on the
//! display with it, else 0. A terminal keeps its own font: 1 exactly when the terminal
//! shows at least 45 rows and 100 columns.
int SETCONSOLEFONT(std::string_view face, int size, bool bold);
//! Input code page (when not 0) and output code page (output, or else input); true when done.
bool SETCONSOLECP(int input_cp, int output_cp);
//! Input mode := (mode | set_bits) & ~clear_bits; true when it succeeded.
bool SETCONSOLEMODE(unsigned set_bits, unsigned clear_bits);
//! Takes Size and Maximize from the window's system menu; false where there is none.
bool DISABLERESIZE();

struct ConsoleSize {
  int rows = 0;
  int cols = 0;
};
//! The rows and columns of the visible console (the terminal's size).
ConsoleSize GETCONSOLESIZE();
//! {top, left, bottom, right} of the window and then of its client area, in pixels;
//! nullopt where they are not known (every terminal).
std::optional<std::array<int, 8>> GETCONSOLERECT();
std::optional<std::array<int, 8>> GETDESKTOPRECT();
//! Moves the window to a pixel position; true when done or asked of the terminal.
bool MOVECONSOLE(int top, int left);
//! A system metric; nullopt where none exist (every terminal).
std::optional<int> GETSYSTEMMETRICS(int index);

// ---- The console font ----------------------------------------------------------------

//! The table `console` open under the alias CONSOLE for one load or save, and what dbclose
//! puts back.
struct ConsoleDb {
  int previous_area = 0;        //!< the area selected before
  bool previous_auto_open = true;
  bool previous_auto_order = true;
  int area = 0;                 //!< the CONSOLE area
  rt::dbf::AreaIndex* index = nullptr;  //!< owned by the area
};

class tconsolefont {
 public:
  //! `new`: this workstation's identity (MACHINE_ID) and the defaults.
  tconsolefont();
  //! The same for a given identity.
  explicit tconsolefont(std::string machine);

  std::string facename = "Lucida Console";
  int fontsize = 18;
  bool bold = false;
  bool autocenter = false;

  const std::string& machine() const { return machine_; }

  //! Reads this workstation's row (else the "DEFAULT" row, else the defaults) and applies it,
  //! stepping the size down to 6 while the screen does not fit; the last apply result, or 1
  //! without applying anything when the table cannot be opened.
  int load();
  //! Stores the settings in this workstation's row (appended when missing); true, also when
  //! the table cannot be opened.
  bool save();
  //! One size larger and applied; with `check`, refused (nullopt, nothing changed) when 45
  //! rows of the larger size exceed the usable display height. A terminal knows no display
  //! height, so the check never refuses there.
  std::optional<int> zoom_in(bool check = true);
  //! One size smaller, not below 6, and applied.
  int zoom_out();
  //! Changes the values given and applies them.
  int set(std::optional<std::string> face, std::optional<int> size, std::optional<bool> bold);
  //! Moves the window to the middle of the desktop (nothing where the rectangles are unknown).
  tconsolefont& center();

  //! Opens `console` of the program folder shared in a new area under CONSOLE, creating the
  //! tag "CONSOLE" on MACHINE when it has no order; nullopt when it cannot be opened.
  static std::optional<ConsoleDb> dbopen();
  static void dbclose(ConsoleDb& db);

 private:
  int apply();
  std::string machine_;
};

//! false: sets the console up (start and Alt-F1); true: the size and font dialog (Alt-B).
//! The shell installs it as the input loop's hook: ui_state().CONSOLE_ABLAK = CONSOLE_ABLAK.
void CONSOLE_ABLAK(bool dialog);

}  // namespace framework
