// The console wrapper: starts the accounting program in a terminal of exactly 100 × 45 cells,
// either the terminal the user already sits at or an xterm on the desktop, and logs its steps.
//
//   Rule 1: the own file name must hold "-wrp"; the part before it names the settings file
//           beside the wrapper ([global] executable, workingdir (unused), log, font, fontsize).
//           The target is the wrapper's folder + `executable`.
//   Rule 2: starts, in this order: the target must be a regular file this user may execute; a
//           terminal on standard input and output with a TERM that is not "dumb" runs it in
//           place (the wrapper becomes the target); a display that opens runs it in an xterm of
//           100 × 45 cells (own session, not waited for); otherwise the start fails with ENXIO.
//           So a missing target or display is reported before any terminal opens.
//   Rule 3: a start that fails is a message ("ZEQ Indító") and exit code 0; only the two fatal
//           messages of rule 1 ("VORN Program Indító") end with 1.
//   Rule 4: the log: "<log>-<yyyymmdd>.log" in the current folder, one write per line on a file
//           opened for appending, so two wrappers' lines never mix; a new file when the date
//           changes between two lines; a line that cannot be written is dropped.
//   Rule 5: the font fit: with `fontsize` 0 the largest size from 14 down to 6 points whose
//           100 cells + 4 pixels fit the work area's width and 45 cells + 44 pixels its height
//           (a cell is the font's maximum advance by ascent + descent, as xterm measures it);
//           6 when none fits. A positive `fontsize` is used as it is.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wrapper {

// ---- The log -----------------------------------------------------------------------------------

//! The clock of the log's dates and times; tests replace it (nullptr: the system's).
void set_log_clock(std::function<std::time_t()> clock);
//! Logging with `prefix` from here on (nothing when it is empty), and the line "Start".
void log_start(std::string_view prefix);
//! Opens today's file when the open one is of another date; false when none is open.
bool log_open_for_today();
//! One line (rule 4), formatted as printf does.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
//! "Stop" and the line of 29 hyphens; logging ends.
void log_stop();

// ---- The font fit ------------------------------------------------------------------------------

struct CellSize {
  int width = 0;
  int height = 0;
};

//! Rule 5 over a work area of `width` × `height` pixels; `cell_of` measures one point size.
int fitted_font_size(int width, int height, const std::function<CellSize(int points)>& cell_of);

//! The xterm arguments of a start (one element each), the target last.
std::vector<std::string> xterm_arguments(const std::string& xterm, const std::string& face, int size,
                                         const std::string& target);

//! The wrapper's steps; its exit code.
int wrapper_main();

}  // namespace wrapper
