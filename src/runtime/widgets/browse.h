// The browse: rows of a table or an array shown in columns with headings,
// moved through by skip, go-top and go-bottom callbacks; frozen columns,
// sideways scrolling, colour pairs per cell and hit-testing of screen cells.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/term/colour.h"
#include "runtime/widgets/outcome.h"

namespace rt::term {
class Screen;
}

namespace rt::widgets {

//! Colour pairs of a cell: {standard, selected}, 1-based into the browse's colour string.
using ColourPairs = std::pair<int, int>;

struct BrowseColumn {
  //! Heading and footing; ";" starts another line.
  std::string heading;
  std::string footing;
  //! The cell of the current row (the data source stands on it when called).
  std::function<core::Value()> value;
  //! Columns on screen; 0 = the longer of the heading and the first value shown.
  int width = 0;
  std::string picture;
  //! Pairs for a value; empty = `pairs` for every value.
  std::function<ColourPairs(const core::Value&)> colour;
  ColourPairs pairs{1, 2};
  std::any cargo;
};

//! Where a screen cell lies in a browse.
struct BrowseHit {
  enum class Kind : std::uint8_t { none, heading, separator, cell, footing };
  Kind kind = Kind::none;
  int row = -1;     //!< data row on screen (0-based) for cells
  int column = -1;  //!< column index for headings, footings and cells
};

class Browse {
 public:
  //! skip(n) moves the data source by up to n rows (negative: back) and says
  //! how far it went; go_top and go_bottom put it on the first or last row.
  using Skipper = std::function<long long(long long)>;
  using Mover = std::function<void()>;
  using EmptyTest = std::function<bool()>;

  //! A browse over the rectangle (window-relative, edges included).
  Browse(int top, int left, int bottom, int right);

  // ---- Data source and columns ---------------------------------------------------
  void set_skipper(Skipper skip) { skip_ = std::move(skip), configure(); }
  void set_go_top(Mover top) { go_top_ = std::move(top); }
  void set_go_bottom(Mover bottom) { go_bottom_ = std::move(bottom); }
  //! Tells an empty source from a one-row one (skip cannot); without it the
  //! source is taken to hold a row.
  void set_empty_test(EmptyTest empty) { empty_ = std::move(empty); }
  void add_column(BrowseColumn c);
  void insert_column(int index, BrowseColumn c);
  void remove_column(int index);
  BrowseColumn& column(int index) { return columns_.at(index); }
  int column_count() const { return static_cast<int>(columns_.size()); }

  // ---- Look ----------------------------------------------------------------------
  //! Up to nine colour pairs; cells pick theirs by number.
  void set_colour_spec(std::string colour_set);
  const std::string& colour_spec() const { return colour_spec_; }
  //! Between columns (" │ "), under the headings ("─┬─"), above the footings. The
  //! last character of a heading or footing separator runs under the columns,
  //! the one before it stands where the column separator is not blank.
  void set_column_separator(std::string s) { col_sep_ = std::move(s), configure(); }
  void set_heading_separator(std::string s) { head_sep_ = std::move(s), configure(); }
  void set_footing_separator(std::string s) { foot_sep_ = std::move(s), configure(); }
  //! Columns kept on screen at the left while the others scroll sideways.
  void set_frozen(int count) { frozen_ = count, configure(); }
  int frozen() const { return frozen_; }
  //! The current cell is shown in its selected colour (on by default).
  void set_auto_lite(bool on) { auto_lite_ = on; }
  void set_bounds(int top, int left, int bottom, int right);
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }

  // ---- Moving (the data source moves at once; stabilize draws) ----------------------
  void up();
  void down();
  void page_up();
  void page_down();
  void go_top();
  void go_bottom();
  void left();
  void right();
  void home();       //!< leftmost column on screen
  void end();        //!< rightmost column on screen
  void pan_left();   //!< shows one more column at the left, the cursor kept on screen
  void pan_right();
  void pan_home();   //!< first column
  void pan_end();    //!< last column
  //! Makes the current column `index`, scrolling sideways as needed.
  void set_col_pos(int index);
  //! Moves the cursor to a data row on screen and a column (a click on a
  //! cell); -1 keeps the column. False when it stands there already or the
  //! row holds no data.
  bool move_to_cell(int row, int column = -1);
  //! The standard keys of a browse: arrows, PgUp/PgDn, Ctrl-PgUp/Ctrl-PgDn
  //! (first and last row), Home/End (first and last column on screen),
  //! Ctrl-Left/Ctrl-Right (pan), Ctrl-Home/Ctrl-End (first and last column)
  //! and the wheel. Other keys are ignored, for the caller's own loop.
  Outcome apply_key(int key);

  // ---- Drawing ------------------------------------------------------------------
  //! Draws what is out of date and returns true (the whole work is done in one call).
  bool stabilize();
  bool stable() const { return stable_; }
  //! Everything is drawn again (values read again) at the next stabilize; the
  //! data source's row keeps its screen row when it can.
  void refresh_all();
  //! The current row is read and drawn again at the next stabilize.
  void refresh_current();
  //! Recomputes widths and the layout (after columns or separators changed).
  void configure();
  //! Draws the current cell in its selected colour, or back in its standard one.
  void hilite();
  void dehilite();

  // ---- Where things are ----------------------------------------------------------
  bool hit_top() const { return hit_top_; }
  bool hit_bottom() const { return hit_bottom_; }
  //! Screen row of the cursor among the data rows (0-based).
  int row_pos() const { return row_pos_; }
  //! The current column (0-based).
  int col_pos() const { return col_pos_; }
  //! Data rows the browse has room for.
  int row_count() const { return row_count_; }
  //! Data rows that hold a row of the source now.
  int rows_shown() const { return rows_shown_; }
  //! First window row of the data rows.
  int data_top() const;
  //! Window column where column `index` starts on screen, -1 when it is off screen.
  int column_screen_col(int index) const;
  //! Screen width of column `index`.
  int column_width(int index) const;
  //! First scrolling column on screen.
  int left_visible() const { return left_visible_; }
  //! What lies at a window position.
  BrowseHit hit_test(int row, int col) const;

  //! The program's own state of this browse.
  std::any cargo;

 private:
  struct Slot {  // a column on screen
    int column;
    int col;
    int width;
  };

  void move_rows(long long n);
  void layout();
  void ensure_col_visible();
  int heading_lines() const;
  int footing_lines() const;
  int cell_width(int index);
  void draw_frame(term::Screen& screen);
  void draw_row(term::Screen& screen, int row, bool current);
  void draw_blank_row(term::Screen& screen, int row);
  void draw_separator(term::Screen& screen, int row, const std::string& sep);
  std::string cell_text(int index, const core::Value& v) const;
  std::string heading_line(int index, const std::string& text, int line, int lines) const;

  int top_, left_, bottom_, right_;
  std::vector<BrowseColumn> columns_;
  std::vector<int> widths_;  // resolved widths
  Skipper skip_;
  Mover go_top_, go_bottom_;
  EmptyTest empty_;
  std::string colour_spec_;
  term::ColourSpec colours_;
  std::vector<char> numeric_;  // columns whose values are numbers: headings to the right
  std::string col_sep_ = " ";
  std::string head_sep_, foot_sep_;
  int frozen_ = 0;
  bool auto_lite_ = true;

  bool configured_ = false;
  std::vector<Slot> slots_;  // visible columns, left to right
  int row_count_ = 0;
  int rows_shown_ = 0;
  int row_pos_ = 0;
  int col_pos_ = 0;
  int left_visible_ = 0;
  bool hit_top_ = false;
  bool hit_bottom_ = false;
  bool stable_ = false;
  bool frame_dirty_ = true;
  bool rows_dirty_ = true;
};

//! The position of an array (or any numbered list) under a browse: the
//! skip, top and bottom callbacks of a list of `count` rows.
struct ListCursor {
  long long index = 0;  //!< 0-based current row
  long long count = 0;

  long long skip(long long n);
  void go_top() { index = 0; }
  void go_bottom() { index = count > 0 ? count - 1 : 0; }
  //! Connects a browse to this cursor.
  void attach(Browse& b);
};

}  // namespace rt::widgets
