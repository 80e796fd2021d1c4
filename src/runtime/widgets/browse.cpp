// The browse: rows of a table or an array shown in columns with headings,
// moved through by skip, go-top and go-bottom callbacks; frozen columns,
// sideways scrolling, colour pairs per cell and hit-testing of screen cells.
#include "runtime/widgets/browse.h"

#include <algorithm>

#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"

namespace rt::widgets {

namespace {

// Semicolons separate the lines, so "a;b" counts 2, "a;" also counts 2 with an empty last line,
// and empty text counts 0.
int line_count(const std::string& text) {
  if (text.empty()) return 0;
  return static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1;
}

// Gives an empty string for a negative n or one past the last line. On the last line find returns
// npos, and substr cuts the oversized count at the end of the text.
std::string nth_line(const std::string& text, int n) {
  if (n < 0) return {};
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    const auto semi = text.find(';', start);
    if (semi == std::string::npos) return {};
    start = semi + 1;
  }
  return text.substr(start, text.find(';', start) - start);
}

int longest_line(const std::string& text) {
  int longest = 0;
  for (int i = 0; i < line_count(text); ++i) longest = std::max(longest, static_cast<int>(nth_line(text, i).size()));
  return longest;
}

}  // namespace

Browse::Browse(int top, int left, int bottom, int right) : top_(top), left_(left), bottom_(bottom), right_(right) {}

// Like every change of the column set, this only invalidates the layout through configure();
// widths are measured again when layout() next runs.
void Browse::add_column(BrowseColumn c) {
  columns_.push_back(std::move(c));
  configure();
}

void Browse::insert_column(int index, BrowseColumn c) {
  columns_.insert(columns_.begin() + std::clamp(index, 0, column_count()), std::move(c));
  configure();
}

void Browse::remove_column(int index) {
  if (index < 0 || index >= column_count()) return;
  columns_.erase(columns_.begin() + index);
  // Keeps the column cursor on an existing column, or at 0 when the last one has gone.
  col_pos_ = std::clamp(col_pos_, 0, std::max(0, column_count() - 1));
  configure();
}

void Browse::set_colour_spec(std::string colour_set) {
  colour_spec_ = std::move(colour_set);
  // Parses the member, because the argument has already been moved from.
  colours_ = term::parse_colour_string(colour_spec_);
  configure();
}

void Browse::set_bounds(int top, int left, int bottom, int right) {
  top_ = top, left_ = left, bottom_ = bottom, right_ = right;
  configure();
}

// Draws and measures nothing itself; it makes the next layout() measure widths and row count again
// and the next stabilize() repaint frame and rows.
void Browse::configure() {
  configured_ = false;
  frame_dirty_ = rows_dirty_ = true;
  stable_ = false;
}

// ---- Layout ----------------------------------------------------------------------

int Browse::heading_lines() const {
  int n = 0;
  for (const auto& c : columns_) n = std::max(n, line_count(c.heading));
  return n;
}

int Browse::footing_lines() const {
  int n = 0;
  for (const auto& c : columns_) n = std::max(n, line_count(c.footing));
  return n;
}

int Browse::data_top() const { return top_ + heading_lines() + (head_sep_.empty() ? 0 : 1); }

// Needs widths_ filled by layout(). The result is padded to the full column width, and draw_row
// cuts it when the slot is narrower.
std::string Browse::cell_text(int index, const core::Value& v) const {
  const std::string text = core::transform(v, columns_[index].picture);
  const int w = widths_[index];
  // A number wider than its column loses the blanks in front of it, not its digits.
  if (v.is_number() && static_cast<int>(text.size()) > w) return core::padl(core::ltrim(text), w);
  return core::padr(text, w);
}

// The first part measures and runs once after each configure(); the second assigns screen columns
// on every call, because left_visible_ changes with sideways scrolling.
void Browse::layout() {
  if (!configured_) {
    const bool has_rows = !(empty_ && empty_());
    widths_.assign(columns_.size(), 0);
    numeric_.assign(columns_.size(), 0);
    for (int i = 0; i < column_count(); ++i) {
      const auto& c = columns_[i];
      // A column without a fixed width is sized from its heading, its footing and the value in the
      // row the source stands on now. Longer values in later rows do not widen it until the next
      // configure().
      core::Value sample;
      if (has_rows && c.value) sample = c.value();
      numeric_[i] = sample.is_number();
      widths_[i] = c.width > 0 ? c.width
                               : std::max({longest_line(c.heading), longest_line(c.footing),
                                           static_cast<int>(core::transform(sample, c.picture).size()), 1});
    }
    const int data_bottom = bottom_ - footing_lines() - (foot_sep_.empty() ? 0 : 1);
    // With top 2, bottom 20, one heading line, both separators and no footing, data runs from row
    // 4 to row 19, which gives 16 rows.
    row_count_ = std::max(0, data_bottom - data_top() + 1);
    row_pos_ = std::clamp(row_pos_, 0, std::max(0, row_count_ - 1));
    frozen_ = std::clamp(frozen_, 0, column_count());
    configured_ = true;
  }
  const int total = right_ - left_ + 1;
  const int sep = static_cast<int>(col_sep_.size());
  slots_.clear();
  int used = 0;
  // Appends a slot for column c, or returns false when it does not fit. With 20 cells, a
  // one-character separator and widths of 8, two columns use 17 cells and the third would need 26,
  // so it is refused.
  auto place = [&](int c) {
    const int gap = slots_.empty() ? 0 : sep;
    int w = widths_[c];
    if (used + gap + w > total) {
      // A column wider than the whole browse still shows, cut, when it stands alone.
      const bool alone = slots_.size() == static_cast<std::size_t>(std::min(frozen_, c));
      // The size test holds for the first scrolling column, and for a frozen one while all before
      // it were placed. Such a column is cut to the cells left, and refused when none remain after
      // the gap.
      if (!alone || used + gap >= total) return false;
      w = total - used - gap;
    }
    slots_.push_back({c, left_ + used + gap, w});
    used += gap + w;
    return true;
  };
  for (int c = 0; c < frozen_; ++c)
    if (!place(c)) break;
  // Scrolling columns start after the frozen ones. When all columns are frozen this equals
  // column_count() and the loop below places nothing.
  left_visible_ = std::clamp(left_visible_, frozen_, std::max(frozen_, column_count() - 1));
  for (int c = left_visible_; c < column_count(); ++c)
    if (!place(c)) break;
}

// Scrolls sideways until the cursor column has a slot. Leftwards it can jump straight to the
// column; rightwards it goes one column at a time, since differing widths decide how many fit.
void Browse::ensure_col_visible() {
  if (columns_.empty()) return;
  col_pos_ = std::clamp(col_pos_, 0, column_count() - 1);
  if (col_pos_ >= frozen_ && col_pos_ < left_visible_) left_visible_ = col_pos_;
  layout();
  auto shown = [&] {
    return std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.column == col_pos_; });
  };
  // Ends at the latest when the cursor column is the first scrolling one. A frozen cursor column
  // never enters the loop, as left_visible_ is not below frozen_.
  while (!shown() && left_visible_ < col_pos_) {
    ++left_visible_;
    layout();
  }
}

int Browse::column_screen_col(int index) const {
  for (const auto& s : slots_)
    if (s.column == index) return s.col;
  // The pan methods read -1 as a sign that the column has no slot at present.
  return -1;
}

int Browse::column_width(int index) const {
  if (index < 0 || index >= static_cast<int>(widths_.size())) return 0;
  return widths_[index];
}

// ---- Moving ------------------------------------------------------------------------

void Browse::move_rows(long long n) {
  // The skip callback returns the signed number of rows it really moved. A hit flag is set only
  // when nothing moved: asking for 10 and getting 3 sets none.
  hit_top_ = hit_bottom_ = false;
  const long long got = n != 0 && skip_ ? skip_(n) : 0;
  if (n < 0 && got == 0) hit_top_ = true;
  if (n > 0 && got == 0) hit_bottom_ = true;
  // Single steps carry the cursor along the screen; pages keep its screen row.
  if (n == 1 || n == -1)
    row_pos_ = static_cast<int>(std::clamp<long long>(row_pos_ + got, 0, std::max(0, row_count_ - 1)));
  // At the last screen row a step down leaves row_pos_ clamped while the source has advanced, so
  // all rows must be repainted one line higher.
  rows_dirty_ = true;
  stable_ = false;
}

void Browse::up() { move_rows(-1); }
void Browse::down() { move_rows(1); }
// The minimum of 1 keeps paging useful before the layout is known or when no data row fits; it
// then acts as a single step.
void Browse::page_up() { move_rows(-std::max(1, row_count_)); }
void Browse::page_down() { move_rows(std::max(1, row_count_)); }

void Browse::go_top() {
  hit_top_ = hit_bottom_ = false;
  if (go_top_) go_top_();
  row_pos_ = 0;
  rows_dirty_ = true;
  stable_ = false;
}

void Browse::go_bottom() {
  hit_top_ = hit_bottom_ = false;
  if (go_bottom_) go_bottom_();
  // Aims at the last screen row; stabilize() moves the cursor up when the source has too few rows
  // to fill the browse.
  row_pos_ = std::max(0, row_count_ - 1);
  rows_dirty_ = true;
  stable_ = false;
}

void Browse::set_col_pos(int index) {
  if (columns_.empty()) return;
  col_pos_ = std::clamp(index, 0, column_count() - 1);
  const int before = left_visible_;
  ensure_col_visible();
  // Headings and footings need repainting only when the columns really scrolled; a move among
  // shown columns touches just the rows.
  if (before != left_visible_) frame_dirty_ = true;
  rows_dirty_ = true;
  stable_ = false;
}

void Browse::left() {
  if (col_pos_ > 0) set_col_pos(col_pos_ - 1);
}

void Browse::right() {
  if (col_pos_ + 1 < column_count()) set_col_pos(col_pos_ + 1);
}

// Goes to the first column on screen, a frozen one if there is any, whereas pan_home() goes to
// column 0 and scrolls back.
void Browse::home() {
  layout();
  if (!slots_.empty()) set_col_pos(slots_.front().column);
}

void Browse::end() {
  layout();
  if (!slots_.empty()) set_col_pos(slots_.back().column);
}

void Browse::pan_left() {
  if (left_visible_ <= frozen_) return;
  --left_visible_;
  layout();
  // Moving the columns right may push the cursor column off the right edge; the cursor then takes
  // the last one still shown.
  if (column_screen_col(col_pos_) < 0) col_pos_ = slots_.back().column;
  frame_dirty_ = rows_dirty_ = true;
  stable_ = false;
}

void Browse::pan_right() {
  layout();
  // Stops once the last column has a slot, even a cut one.
  if (slots_.empty() || slots_.back().column + 1 >= column_count()) return;
  ++left_visible_;
  layout();
  // The cursor column went out on the left, so the cursor takes the first scrolling column. A
  // cursor on a shown frozen column stays put.
  if (column_screen_col(col_pos_) < 0) col_pos_ = left_visible_;
  frame_dirty_ = rows_dirty_ = true;
  stable_ = false;
}

void Browse::pan_home() {
  // Set directly because column 0 may be frozen, and set_col_pos(0) would then scroll nothing. The
  // frame is marked by hand since set_col_pos() compares only with the value already changed here.
  left_visible_ = frozen_;
  frame_dirty_ = true;
  set_col_pos(0);
}
void Browse::pan_end() { set_col_pos(column_count() - 1); }

// Takes the data row and column that hit_test() reports. A negative column keeps the current one;
// false means the row shows no data or the cursor is already there.
bool Browse::move_to_cell(int row, int column) {
  if (row < 0 || row >= rows_shown_) return false;
  if (column < 0) column = col_pos_;
  if (row == row_pos_ && column == col_pos_) return false;
  hit_top_ = hit_bottom_ = false;
  // Adds the rows really moved, not those asked for, so that row_pos_ stays in step with the
  // source if it has shrunk.
  if (row != row_pos_ && skip_) row_pos_ += static_cast<int>(skip_(row - row_pos_));
  if (column != col_pos_) set_col_pos(column);
  rows_dirty_ = true;
  stable_ = false;
  return true;
}

Outcome Browse::apply_key(int key) {
  using namespace term;
  switch (key) {
    case K_UP: case K_MWFORWARD: up(); break;
    case K_DOWN: case K_MWBACKWARD: down(); break;
    case K_PGUP: page_up(); break;
    case K_PGDN: page_down(); break;
    case K_CTRL_PGUP: go_top(); break;
    case K_CTRL_PGDN: go_bottom(); break;
    case K_LEFT: left(); break;
    case K_RIGHT: right(); break;
    case K_HOME: home(); break;
    case K_END: end(); break;
    case K_CTRL_LEFT: pan_left(); break;
    case K_CTRL_RIGHT: pan_right(); break;
    case K_CTRL_HOME: pan_home(); break;
    case K_CTRL_END: pan_end(); break;
    default: return Outcome::ignored;
  }
  // Nothing has been painted yet: the moves only mark what is out of date, and the next
  // stabilize() draws it.
  return Outcome::handled | Outcome::redraw;
}

void Browse::refresh_all() {
  frame_dirty_ = rows_dirty_ = true;
  stable_ = false;
}

// Marks all data rows, not just the current one; headings and footings stay as drawn.
void Browse::refresh_current() {
  rows_dirty_ = true;
  stable_ = false;
}

// ---- Drawing -----------------------------------------------------------------------

std::string Browse::heading_line(int index, const std::string& text, int line, int lines) const {
  // Headings stand on the bottom lines, next to the data; number headings to the right.
  const std::string part = nth_line(text, line - (lines - line_count(text)));
  const int w = widths_[index];
  return numeric_[index] ? core::padl(part, w) : core::padr(part, w);
}

// The last character of sep draws the line and the one before it, if present, the crossings.
// Callers must pass a non-empty sep.
void Browse::draw_separator(term::Screen& screen, int row, const std::string& sep) {
  const char fill = sep.back();
  const char junction = sep.size() >= 2 ? sep[sep.size() - 2] : fill;
  const term::Attr attr = colours_.pair(1);
  screen.fill(row, left_, row, right_, ' ', attr);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const auto& s = slots_[i];
    if (i > 0) {
      // Blanks in the column separator continue the line and other characters become crossings.
      // With a three-character separator and a slot at column 12, these are columns 9 to 11.
      for (std::size_t k = 0; k < col_sep_.size(); ++k)
        screen.put_char(row, s.col - static_cast<int>(col_sep_.size() - k),
                        static_cast<unsigned char>(col_sep_[k] == ' ' ? fill : junction), attr);
    }
    screen.fill(row, s.col, row, s.col + s.width - 1, static_cast<unsigned char>(fill), attr);
  }
}

void Browse::draw_frame(term::Screen& screen) {
  const int heads = heading_lines(), foots = footing_lines();
  const term::Attr standard = colours_.pair(1);
  for (int line = 0; line < heads; ++line) {
    const int row = top_ + line;
    screen.fill(row, left_, row, right_, ' ', standard);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const auto& s = slots_[i];
      const int sep_width = static_cast<int>(col_sep_.size());
      if (i > 0) screen.fill(row, s.col - sep_width, row, s.col - 1, ' ', standard);
      // The text is padded to the full column width, so a cut column shows only the left part of
      // it.
      const std::string text = heading_line(s.column, columns_[s.column].heading, line, heads).substr(0, s.width);
      screen.say(row, s.col, text, colours_.pair(columns_[s.column].pairs.first));
    }
  }
  if (!head_sep_.empty()) draw_separator(screen, top_ + heads, head_sep_);
  // Without footings this is bottom_ + 1, which puts the separator on the bottom row itself.
  const int foot_top = bottom_ - foots + 1;
  if (!foot_sep_.empty()) draw_separator(screen, foot_top - 1, foot_sep_);
  for (int line = 0; line < foots; ++line) {
    const int row = foot_top + line;
    screen.fill(row, left_, row, right_, ' ', standard);
    for (const auto& s : slots_) {
      const std::string text = heading_line(s.column, columns_[s.column].footing, line, foots).substr(0, s.width);
      screen.say(row, s.col, text, colours_.pair(columns_[s.column].pairs.first));
    }
  }
}

// Values come from the column callbacks, which take no row number, so the source must already
// stand on the row being drawn.
void Browse::draw_row(term::Screen& screen, int row, bool current) {
  const int screen_row = data_top() + row;
  const term::Attr standard = colours_.pair(1);
  screen.fill(screen_row, left_, screen_row, right_, ' ', standard);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const auto& s = slots_[i];
    const auto& c = columns_[s.column];
    if (i > 0) screen.say(screen_row, s.col - static_cast<int>(col_sep_.size()), col_sep_, standard);
    const core::Value v = c.value ? c.value() : core::Value();
    // A colour callback replaces the fixed pairs of the column and chooses by the value of the
    // cell.
    const ColourPairs pairs = c.colour ? c.colour(v) : c.pairs;
    const bool lit = current && auto_lite_ && s.column == col_pos_;
    const term::Attr attr = colours_.pair(lit ? pairs.second : pairs.first);
    screen.say(screen_row, s.col, cell_text(s.column, v).substr(0, s.width), attr);
  }
}

void Browse::draw_blank_row(term::Screen& screen, int row) {
  const int screen_row = data_top() + row;
  const term::Attr standard = colours_.pair(1);
  screen.fill(screen_row, left_, screen_row, right_, ' ', standard);
  // The column separators run on down to the bottom of the browse.
  for (std::size_t i = 1; i < slots_.size(); ++i)
    screen.say(screen_row, slots_[i].col - static_cast<int>(col_sep_.size()), col_sep_, standard);
}

// Paints in dependency order: layout, then frame, then rows. It finishes all work in one call,
// under one batch, and leaves the source on the cursor row.
bool Browse::stabilize() {
  if (stable_) return true;
  auto& screen = term::terminal().screen();
  term::DispBatch batch(screen);
  if (!configured_) {
    layout();
    ensure_col_visible();
  }
  if (frame_dirty_) {
    ensure_col_visible();
    draw_frame(screen);
    frame_dirty_ = false;
    // New or scrolled columns put the cells at other places, so a repainted frame always brings
    // the rows with it.
    rows_dirty_ = true;
  }
  if (rows_dirty_ && row_count_ > 0) {
    if (!skip_ || (empty_ && empty_())) {
      rows_shown_ = 0;
      row_pos_ = 0;
    } else {
      // Keep the cursor on its screen row, unless the rows below it cannot
      // fill the browse: then rows above it fill the rest.
      const int last = row_count_ - 1;
      // With 10 rows, the cursor on row 4 and only 3 records below, below is 3 and want_above
      // becomes 6. If 6 records lie above, the cursor moves to row 6 and all 10 rows fill; if only
      // 2 do, it moves to row 2 and 6 rows show.
      int want_above = std::clamp(row_pos_, 0, last);
      const long long below = skip_(last - want_above);
      // Returns to the cursor record, so that the count of rows above starts from there.
      skip_(-below);
      if (below < last - want_above) want_above = last - static_cast<int>(below);
      // This leaves the source on the first row to show, where the drawing loop starts.
      const int above = static_cast<int>(-skip_(-want_above));
      row_pos_ = above;
      rows_shown_ = above + 1 + static_cast<int>(below);
      for (int r = 0; r < rows_shown_; ++r) {
        if (r > 0) skip_(1);
        draw_row(screen, r, r == row_pos_);
      }
      // The loop ends on the last drawn row. With 10 rows shown and the cursor on row 6 this skips
      // -3, back to the cursor record.
      skip_(row_pos_ - (rows_shown_ - 1));
    }
    for (int r = rows_shown_; r < row_count_; ++r) draw_blank_row(screen, r);
    rows_dirty_ = false;
  }
  stable_ = true;
  return true;
}

// Redraws the cursor row with its current cell lit, even when automatic highlighting is off. It
// relies on the source standing where stabilize() left it.
void Browse::hilite() {
  if (rows_shown_ == 0) return;
  auto& screen = term::terminal().screen();
  const bool saved = auto_lite_;
  auto_lite_ = true;
  draw_row(screen, row_pos_, true);
  auto_lite_ = saved;
}

void Browse::dehilite() {
  if (rows_shown_ == 0) return;
  draw_row(term::terminal().screen(), row_pos_, false);
}

// ---- Hit-testing ---------------------------------------------------------------------

BrowseHit Browse::hit_test(int row, int col) const {
  // Returned unchanged for positions outside the browse, in the gaps of headings and footings, and
  // below the data.
  BrowseHit hit;
  if (row < top_ || row > bottom_ || col < left_ || col > right_) return hit;
  // Stays -1 when the position lies between slots or to the right of the last one.
  int column = -1;
  for (const auto& s : slots_)
    if (col >= s.col && col < s.col + s.width) column = s.column;
  const int heads = heading_lines(), foots = footing_lines();
  const int head_sep_row = head_sep_.empty() ? -1 : top_ + heads;
  const int foot_top = bottom_ - foots + 1;
  const int foot_sep_row = foot_sep_.empty() ? -1 : foot_top - 1;
  if (row < top_ + heads) {
    if (column >= 0) hit = {BrowseHit::Kind::heading, -1, column};
    return hit;
  }
  // A horizontal separator reports data row -1 with the column, if any; a gap between cells
  // further down reports the data row with column -1.
  if (row == head_sep_row || row == foot_sep_row) return {BrowseHit::Kind::separator, -1, column};
  if (row >= foot_top) {
    if (column >= 0) hit = {BrowseHit::Kind::footing, -1, column};
    return hit;
  }
  const int data_row = row - data_top();
  // Uses the row count of the last stabilize(), so the answer matches what was last drawn.
  if (data_row >= rows_shown_) return hit;  // below the last row of data
  if (column < 0) return {BrowseHit::Kind::separator, data_row, -1};
  return {BrowseHit::Kind::cell, data_row, column};
}

// ---- List cursor -------------------------------------------------------------------------

long long ListCursor::skip(long long n) {
  // Besides having nowhere to go, an empty list would give clamp an upper bound below its lower
  // one, which is undefined.
  if (count <= 0) return 0;
  // With 10 items and index 8, a skip of 5 stops at 9 and returns 1, the signed count that
  // move_rows() and stabilize() depend on.
  const long long target = std::clamp(index + n, 0LL, count - 1);
  const long long moved = target - index;
  index = target;
  return moved;
}

// The callbacks hold this cursor's address, so it must outlive their use by the browse and stay in
// place. They read count at each call, so a changed list length is seen without attaching again.
void ListCursor::attach(Browse& b) {
  b.set_skipper([this](long long n) { return skip(n); });
  b.set_go_top([this] { go_top(); });
  b.set_go_bottom([this] { go_bottom(); });
  b.set_empty_test([this] { return count <= 0; });
}

}  // namespace rt::widgets
