// The state every browse of the program carries, the skippers that keep it in
// step over tables and arrays, the scroll bar beside the browse and memos shown as one line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/term/colour.h"

namespace rt::widgets {
class Browse;
}
namespace rt::dbf {
class WorkArea;
}

namespace framework {

// ---- The browse state ----------------------------------------------------------------------

//! What every browse of the program carries in its cargo: the input loop reads
//! it for mouse, wheel and scroll-bar handling, the incremental search for the key column.
//! Write it by member names (`BrowseCargo{.count = n, .mouse = true}`) or start from one of
//! the two usual states below; never as a row of eight positional values.
struct BrowseCargo {
  long long position = 1;          //!< ordinal of the current row in the order (from 1)
  long long count = 0;             //!< number of rows: key count, array length or record count
  //! Scroll bar: none; false shown only when the rows do not fit; true always.
  std::optional<bool> scroll_bar;
  bool mouse = false;              //!< clicks and wheel over the browse become key codes
  int key_column = 0;              //!< column of the incremental search (1-based), 0 none
  long long first = 1;             //!< position of the first row, always 1
  std::vector<int> column_cols;    //!< window column of every browse column (POZFELTOLT)
  bool cell_mode = false;          //!< a click selects the cell, not only its row

  //! A pick list over an array of `rows`: the scroll bar only when the rows do not fit, mouse on.
  static BrowseCargo for_array(long long rows) { return {.count = rows, .scroll_bar = false, .mouse = true}; }
  //! A table browse standing on `position` of `count` keys: scroll bar always, mouse on,
  //! incremental search in the first column.
  static BrowseCargo for_table(long long position, long long count) {
    return {.position = position, .count = count, .scroll_bar = true, .mouse = true, .key_column = 1};
  }
};
//! The cargo of a browse, nullptr when it carries none.
BrowseCargo* browse_cargo(rt::widgets::Browse& b);

// ---- Skippers ----------------------------------------------------------------------------------

//! Moves the array position of the browse's cargo by up to n rows, kept within
//! 1..count; returns the move made.
long long ARRAYSKIPPER(long long n, rt::widgets::Browse& b);
//! Makes the browse run over the array its cargo counts: ARRAYSKIPPER for skip,
//! position 1 and position count for top and bottom, empty when the count is 0.
void attach_array(rt::widgets::Browse& b);

//! Moves the work area by up to n visible records one at a time, counting the
//! cargo's position along; at either end it stays on the last (first) record
//! with the position at count (1). n = 0 re-reads the record. Related areas
//! follow (here and in the two below). Returns the steps made.
long long TABLASKIPPER(long long n, rt::widgets::Browse& b, rt::dbf::WorkArea& area);
//! First (last) visible record; position 1 (count).
void TABLAGOTOP(rt::widgets::Browse& b, rt::dbf::WorkArea& area);
void TABLAGOBOTTOM(rt::widgets::Browse& b, rt::dbf::WorkArea& area);
//! Makes the browse run over the work area with the three table callbacks;
//! empty when no record is visible. The area must outlive the browse's use.
void attach_table(rt::widgets::Browse& b, rt::dbf::WorkArea& area);

//! Where the current record stands: its ordinal in the active order (inside
//! the scope) and the order's key count; in natural order its record number
//! and the record count. At the end of file the position is count + 1.
struct TablePosition {
  long long position = 0;
  long long count = 0;
};
TablePosition table_position(rt::dbf::WorkArea& area);
//! The cargo's position and count follow the current record of `area` (position kept within
//! 1..count), as the scroll bar of a table browse needs after the browse moved by itself.
void follow_table_position(rt::widgets::Browse& b, rt::dbf::WorkArea& area);

//! A column of text cut or padded to `width`, under a heading given in UTF-8.
void add_text_column(rt::widgets::Browse& b, std::string_view utf8_heading, int width,
                     std::function<std::string()> value);
//! The colours and separators of the browses over entries (the journal browse and those like it).
void entry_browse_look(rt::widgets::Browse& b);

// ---- The scroll bar ------------------------------------------------------------------------

//! The colour of the scroll bar's track; a cell of another colour on it is the thumb.
inline constexpr std::string_view kScrollTrackColour = "N+/W";
//! The window column of the scroll bar: two to the right of the browse's last column.
int scroll_bar_column(const rt::widgets::Browse& b);

//! The row of the scroll-bar thumb.
int SHOWBARPOZ(rt::widgets::Browse& b);
//! Draws the scroll bar in column right + 2 (or the frame line in its place
//! when the rows fit and the bar is shown only when needed); `alternative`
//! draws the thumb in the other colour.
void SHOWBAR(rt::widgets::Browse& b, bool alternative = false);

// ---- Memos in lists ----------------------------------------------------------------------------

//! A memo as one line: hard line breaks become blanks, soft ones vanish; cut
//! to `width` when given; trailing blanks cut, or with `pad` padded to the width.
std::string SZMEMO(std::string_view memo, std::optional<int> width = std::nullopt, bool pad = false);

}  // namespace framework
