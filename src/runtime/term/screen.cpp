/*
 * Keeps a character-cell image of the screen and sends the backend only the cells that differ from
 * what it was last given. Drawing calls take coordinates relative to the current window, convert
 * them to screen positions and write through set_cell, which clips and marks the row dirty. Each
 * then calls changed(), which repaints at once unless a disp_begin/disp_end batch is open. Windows
 * are rectangles over this single image, not separate buffers: opening one saves the cells beneath
 * it and closing it puts them back. The cursor is held in screen coordinates and travels to the
 * backend with the cells.
 */
#include "runtime/term/screen.h"

#include <algorithm>
#include <cstdlib>

namespace rt::term {
namespace {

Rect intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

std::string trimmed(std::string s, bool trim_right) {
  if (trim_right) s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

Screen::Screen(Backend& backend, Size size)
    : backend_(backend),
      size_(size),
      cells_(static_cast<size_t>(size.rows) * size.cols),
      shown_(cells_.size()),
      dirty_rows_(static_cast<size_t>(size.rows), 1),
      colours_(parse_colour_string("W/N,N/W,N/N,N/N,N/W")) {
  // The backend gets its first flush from inside the constructor: every cell is sent, because
  // shown_ does not yet describe what the terminal displays.
  invalidate();
  refresh();
}

Rect Screen::current_rect() const { return window_rect(current_); }

// Converts window coordinates to screen ones and clips to the physical screen but not to the
// window; callers that must stay inside the window intersect again.
Rect Screen::on_screen(int top, int left, int bottom, int right) const {
  const Rect r = current_rect();
  return intersect(Rect{r.top + top, r.left + left, r.top + bottom, r.left + right},
                   Rect{0, 0, size_.rows - 1, size_.cols - 1});
}

int Screen::max_row() const { return current_rect().height() - 1; }
int Screen::max_col() const { return current_rect().width() - 1; }

// ---- Colour setting -------------------------------------------------------------

std::string Screen::set_colour(std::string_view colours) {
  std::string previous = colour();
  colours_ = parse_colour_string(colours).over(colours_);
  return previous;
}

std::string Screen::colour() const {
  // Every slot written, so that setting this text again restores exactly.
  ColourSpec full = colours_;
  // Slots are numbered from 1 but stored from index 0.
  for (int n = 1; n <= full.count; ++n) full.pairs[static_cast<size_t>(n - 1)] = full.pair(n);
  return colour_text(full);
}

Attr Screen::colour_pair(int n) const { return colours_.pair(n); }

// ---- Output ---------------------------------------------------------------------

void Screen::set_cell(const Rect& clip, int row, int col, Cell c) {
  // Both tests are needed, since a window may reach past the screen edge and its rectangle alone
  // would let an index outside cells_ through.
  if (!clip.contains(row, col) || row < 0 || col < 0 || row >= size_.rows || col >= size_.cols) return;
  Cell& cell = at(row, col);
  // An unchanged cell leaves its row clean, so refresh can skip rows that were merely redrawn with
  // the same content.
  if (cell == c) return;
  cell = c;
  dirty_rows_[static_cast<size_t>(row)] = 1;
}

void Screen::changed() {
  if (disp_depth_ == 0) refresh();
}

void Screen::say(int row, int col, std::string_view text, Attr attr) {
  const Rect r = current_rect();
  for (size_t i = 0; i < text.size(); ++i)
    set_cell(r, r.top + row, r.left + col + static_cast<int>(i), Cell{static_cast<unsigned char>(text[i]), attr});
  // The cursor moves by the full text length even when part was clipped: 20 bytes at column 70
  // leave it at column 90.
  cursor_.row = r.top + row;
  cursor_.col = r.left + col + static_cast<int>(text.size());
  changed();
}

void Screen::say(int row, int col, std::string_view text) { say(row, col, text, colour_pair(1)); }

void Screen::put_char(int row, int col, unsigned char ch, Attr attr) {
  const Rect r = current_rect();
  set_cell(r, r.top + row, r.left + col, Cell{ch, attr});
  changed();
}

// The frame string runs clockwise from the top left corner: corner, top, corner, right, corner,
// bottom, corner, left. A ninth character fills the inside; without it the inside keeps its
// content. Missing border characters become spaces.
void Screen::box(int top, int left, int bottom, int right, std::string_view frame, Attr attr) {
  std::string f(frame.substr(0, 9));
  if (f.size() < 8) f.resize(8, ' ');
  const Rect r = current_rect();
  auto put = [&](int row, int col, char ch) {
    set_cell(r, r.top + row, r.left + col, Cell{static_cast<unsigned char>(ch), attr});
  };
  if (f.size() == 9)
    for (int row = top + 1; row < bottom; ++row)
      for (int col = left + 1; col < right; ++col) put(row, col, f[8]);
  for (int col = left + 1; col < right; ++col) {
    put(top, col, f[1]);
    // In a box one row high the top edge stands; without this test the bottom edge would overwrite
    // it. The tests on right do the same for one column.
    if (bottom > top) put(bottom, col, f[5]);
  }
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, f[7]);
    if (right > left) put(row, right, f[3]);
  }
  put(top, left, f[0]);
  if (right > left) put(top, right, f[2]);
  if (bottom > top) {
    put(bottom, left, f[6]);
    if (right > left) put(bottom, right, f[4]);
  }
  changed();
}

void Screen::fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr) {
  const Rect r = current_rect();
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) set_cell(r, r.top + row, r.left + col, Cell{ch, attr});
  changed();
}

void Screen::recolour(int top, int left, int bottom, int right, Attr attr) {
  const Rect r = current_rect();
  // Clipped to window and screen before the loop because at() is read here directly, ahead of the
  // checks in set_cell.
  const Rect area = intersect(r, on_screen(top, left, bottom, right));
  for (int row = area.top; row <= area.bottom; ++row)
    for (int col = area.left; col <= area.right; ++col) set_cell(r, row, col, Cell{at(row, col).ch, attr});
  changed();
}

void Screen::scroll(int top, int left, int bottom, int right, int rows, int cols, Attr attr) {
  const Rect r = current_rect();
  const Rect area = intersect(r, on_screen(top, left, bottom, right));
  if (area.empty()) return;
  const Cell blank{' ', attr};
  // Two zero distances mean clear the area, not leave it alone; a shift as large as the area
  // leaves nothing to keep either.
  const bool clear_all = (rows == 0 && cols == 0) || std::abs(rows) >= area.height() || std::abs(cols) >= area.width();
  // Copy from the source cell in the order that never reads an overwritten one.
  const int h = area.height(), w = area.width();
  // The area is copied first, so source and target may overlap whatever the direction.
  std::vector<Cell> copy;
  copy.reserve(static_cast<size_t>(h) * w);
  for (int row = area.top; row <= area.bottom; ++row)
    for (int col = area.left; col <= area.right; ++col) copy.push_back(at(row, col));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sy = y + rows, sx = x + cols;
      const bool inside = !clear_all && sy >= 0 && sy < h && sx >= 0 && sx < w;
      set_cell(r, area.top + y, area.left + x, inside ? copy[static_cast<size_t>(sy) * w + sx] : blank);
    }
  changed();
}

void Screen::clear(Attr attr) {
  const Rect r = current_rect();
  fill(0, 0, r.height() - 1, r.width() - 1, ' ', attr);
  set_pos(0, 0);
}

// ---- Read-back ------------------------------------------------------------------

Cell Screen::cell(int row, int col) const {
  const Rect r = current_rect();
  const int y = r.top + row, x = r.left + col;
  if (!r.contains(y, x) || y < 0 || x < 0 || y >= size_.rows || x >= size_.cols) return Cell{};
  return at(y, x);
}

// Positions outside the window or screen are skipped, not padded, so the result can be shorter
// than count.
std::string Screen::text(int row, int col, int count) const {
  const Rect r = current_rect();
  std::string out;
  for (int i = 0; i < count; ++i) {
    const int y = r.top + row, x = r.left + col + i;
    if (!r.contains(y, x) || y < 0 || x < 0 || y >= size_.rows || x >= size_.cols) continue;
    out += static_cast<char>(at(y, x).ch);
  }
  return out;
}

// ---- Save and restore -------------------------------------------------------------

SavedRegion Screen::save_rect(const Rect& rect) const {
  SavedRegion s;
  if (rect.empty()) return s;
  s.rect_ = rect;
  for (int row = rect.top; row <= rect.bottom; ++row)
    for (int col = rect.left; col <= rect.right; ++col) s.cells_.push_back(at(row, col));
  return s;
}

SavedRegion Screen::save_region(int top, int left, int bottom, int right) const {
  return save_rect(on_screen(top, left, bottom, right));
}

SavedRegion Screen::save_screen() const { return save_rect(Rect{0, 0, size_.rows - 1, size_.cols - 1}); }

void Screen::restore_region(const SavedRegion& region) {
  const Rect whole{0, 0, size_.rows - 1, size_.cols - 1};
  const Rect& s = region.rect_;
  size_t i = 0;
  // The saved position is absolute, so the current window neither shifts nor clips it.
  for (int row = s.top; row <= s.bottom; ++row)
    for (int col = s.left; col <= s.right; ++col) set_cell(whole, row, col, region.cells_[i++]);
  changed();
}

void Screen::restore_region_at(int top, int left, const SavedRegion& region) {
  const Rect r = current_rect();
  const Rect& s = region.rect_;
  size_t i = 0;
  // The index advances for clipped cells too, which keeps the remaining ones aligned.
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) set_cell(r, r.top + top + y, r.left + left + x, region.cells_[i++]);
  changed();
}

// ---- Cursor ---------------------------------------------------------------------

void Screen::set_pos(int row, int col) {
  const Rect r = current_rect();
  cursor_.row = r.top + row;
  cursor_.col = r.left + col;
  changed();
}

// Relative to whichever window is current now: a cursor on screen row 7 reads as 2 in a window
// whose top is 5, and as 7 once window 0 is selected.
int Screen::row() const { return cursor_.row - current_rect().top; }
int Screen::col() const { return cursor_.col - current_rect().left; }

CursorShape Screen::set_cursor(CursorShape shape) {
  const CursorShape previous = cursor_.shape;
  cursor_.shape = shape;
  changed();
  return previous;
}

// ---- Buffered repaint -------------------------------------------------------------

void Screen::disp_begin() { ++disp_depth_; }

void Screen::disp_end() {
  // A surplus call is ignored, so the depth cannot drop below zero.
  if (disp_depth_ == 0) return;
  // Batches nest and only the outermost end repaints. The count drops first because refresh does
  // nothing while it is above zero.
  if (--disp_depth_ == 0) refresh();
}

void Screen::invalidate() {
  full_repaint_ = true;
  // Both marks are needed: dirty rows make refresh visit every line, and full_repaint_ makes it
  // ignore shown_. Nothing is sent until the next refresh.
  std::fill(dirty_rows_.begin(), dirty_rows_.end(), 1);
}

void Screen::refresh() {
  if (disp_depth_ > 0) return;
  std::vector<CellChange> changes;
  for (int row = 0; row < size_.rows; ++row) {
    if (!dirty_rows_[static_cast<size_t>(row)]) continue;
    dirty_rows_[static_cast<size_t>(row)] = 0;
    for (int col = 0; col < size_.cols; ++col) {
      const size_t i = static_cast<size_t>(row) * size_.cols + col;
      // A cell changed and changed back within a batch matches shown_ again and is not sent.
      if (!full_repaint_ && shown_[i] == cells_[i]) continue;
      shown_[i] = cells_[i];
      changes.push_back(CellChange{row, col, cells_[i]});
    }
  }
  // A cursor change alone still flushes, with an empty list of cells.
  if (changes.empty() && !full_repaint_ && cursor_ == shown_cursor_) return;
  full_repaint_ = false;
  shown_cursor_ = cursor_;
  backend_.flush(changes, cursor_);
}

// ---- Windows ----------------------------------------------------------------------

const Screen::Window* Screen::find_window(int n) const {
  for (const auto& w : windows_)
    if (w.number == n) return &w;
  return nullptr;
}

Rect Screen::window_rect(int n) const {
  if (n == 0) return Rect{0, 0, size_.rows - 1, size_.cols - 1};
  const Window* w = find_window(n);
  return w ? w->rect : Rect{};
}

int Screen::window_open(int top, int left, int bottom, int right, bool clear_it) {
  // The lowest free number is reused: with 1 and 3 open, the new window is 2.
  int number = 1;
  while (find_window(number)) ++number;
  Window w;
  w.number = number;
  w.rect = Rect{top, left, bottom, right};
  // Saved before clearing, and clipped because save_rect needs cells on the screen; w.rect itself
  // stays unclipped so that window coordinates keep their origin.
  w.beneath = save_rect(intersect(w.rect, Rect{0, 0, size_.rows - 1, size_.cols - 1}));
  windows_.push_back(std::move(w));
  // Must be set before clear() and set_pos(), which act on the current window.
  current_ = number;
  if (clear_it) {
    DispBatch batch(*this);
    clear(colour_pair(1));
  }
  set_pos(0, 0);
  return number;
}

bool Screen::window_select(int n) {
  if (n != 0 && !find_window(n)) return false;
  current_ = n;
  return true;
}

bool Screen::window_close(int n) {
  const auto it = std::find_if(windows_.begin(), windows_.end(), [n](const Window& w) { return w.number == n; });
  if (n == 0 || it == windows_.end()) return false;
  // Taken out before the erase, which destroys the window that owns it.
  const SavedRegion beneath = std::move(it->beneath);
  windows_.erase(it);
  restore_region(beneath);
  // Windows stay in opening order and selecting does not reorder them, so the most recently opened
  // one left becomes current, not the one selected before.
  if (current_ == n) current_ = windows_.empty() ? 0 : windows_.back().number;
  return true;
}

bool Screen::set_window_move(bool on) {
  const bool previous = move_mode_;
  move_mode_ = on;
  return previous;
}

// ---- Sound and text ----------------------------------------------------------------

void Screen::tone(int frequency, int ticks) { backend_.tone(frequency, ticks); }

std::vector<std::string> Screen::text_lines(bool trim_right) const {
  std::vector<std::string> lines;
  for (int row = 0; row < size_.rows; ++row) {
    std::string s;
    for (int col = 0; col < size_.cols; ++col) s += static_cast<char>(at(row, col).ch);
    lines.push_back(trimmed(std::move(s), trim_right));
  }
  return lines;
}

std::vector<std::string> Screen::utf8_lines(bool trim_right) const {
  std::vector<std::string> lines;
  // Trimming comes before conversion, while each cell is still one byte.
  for (const auto& raw : text_lines(trim_right)) lines.push_back(glyphs_utf8(raw));
  return lines;
}

}  // namespace rt::term
