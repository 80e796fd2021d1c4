// The cell screen of code-page-852 characters: positioned output, boxes, save
// and restore, read-back, windows of the screen layer, cursor, buffered repaint.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/term/backend.h"
#include "runtime/term/colour.h"

namespace rt::term {

// Frame strings: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left; a ninth character fills the inside.
inline constexpr std::string_view kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
inline constexpr std::string_view kFrameSingleFilled = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
inline constexpr std::string_view kFrameDoubleFilled = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ";

//! A saved rectangle of cells (save_region); restored where it came from or elsewhere.
class SavedRegion {
 public:
  SavedRegion() = default;
  //! The screen rectangle it was taken from (clipped to the screen).
  const Rect& rect() const { return rect_; }
  bool empty() const { return cells_.empty(); }

 private:
  friend class Screen;
  Rect rect_;
  std::vector<Cell> cells_;  // row by row
};

//! The cell screen. Every position taken or returned by the drawing, cursor and
//! read-back functions is relative to the current window (window 0 is the whole
//! screen), and output is clipped to that window; window_open takes screen
//! coordinates. Every change reaches the backend at once, unless a disp_begin
//! is open: then the backend gets one flush at the outermost disp_end.
class Screen {
 public:
  //! A screen of the given size over `backend`; the backend may be larger or
  //! smaller (a terminal shows what fits). Starts cleared in W/N.
  explicit Screen(Backend& backend, Size size = {45, 100});
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Size size() const { return size_; }
  //! The last row and column of the current window.
  int max_row() const;
  int max_col() const;

  // ---- Colour setting ------------------------------------------------------
  //! Makes the colour string `colours` current; empty or missing pairs keep their value.
  //! Returns the previous setting as a full colour string, so that giving it
  //! back restores the setting exactly.
  std::string set_colour(std::string_view colours);
  //! The current setting as a full colour string ("W/N,N/W,N/N,N/N,N/W").
  std::string colour() const;
  //! Pair n (1-based) of the current setting: 1 standard, 2 selected ...
  Attr colour_pair(int n = 1) const;

  // ---- Output (window-relative, clipped to the window) ---------------------
  //! Writes 852 text at (row, col) and leaves the cursor after it.
  void say(int row, int col, std::string_view text, Attr attr);
  //! The same in the standard colour (pair 1 of the setting).
  void say(int row, int col, std::string_view text);
  //! Writes one character without moving the cursor.
  void put_char(int row, int col, unsigned char ch, Attr attr);
  //! Draws a frame of 8 characters (shorter strings are padded with blanks) on
  //! the rectangle's edges; a 9th character fills the inside.
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr attr);
  //! Fills the rectangle with one character.
  void fill(int top, int left, int bottom, int right, unsigned char ch, Attr attr);
  //! Gives every cell of the rectangle `attr`, keeping the characters.
  void recolour(int top, int left, int bottom, int right, Attr attr);
  //! Scrolls the rectangle `rows` up (negative: down) and `cols` left
  //! (negative: right); the uncovered cells become blanks in `attr`. Both 0 clear it.
  void scroll(int top, int left, int bottom, int right, int rows, int cols, Attr attr);
  //! Clears the current window in `attr` and puts the cursor at (0, 0).
  void clear(Attr attr = kDefaultAttr);

  // ---- Read-back ----------------------------------------------------------
  //! The cell at (row, col); a blank W/N cell outside the window.
  Cell cell(int row, int col) const;
  //! `count` characters from (row, col) on, clipped to the window.
  std::string text(int row, int col, int count) const;

  // ---- Save and restore ---------------------------------------------------
  SavedRegion save_region(int top, int left, int bottom, int right) const;
  SavedRegion save_screen() const;  //!< the whole screen, whatever the window
  //! Puts the cells back where they were taken from (screen position, not clipped by windows).
  void restore_region(const SavedRegion& region);
  //! Puts the cells at (top, left) of the current window, clipped to it.
  void restore_region_at(int top, int left, const SavedRegion& region);

  // ---- Cursor -------------------------------------------------------------
  void set_pos(int row, int col);  //!< window-relative; may lie outside the window
  int row() const;
  int col() const;
  //! Sets the shape (none hides it); returns the previous one.
  CursorShape set_cursor(CursorShape shape);
  CursorShape cursor() const { return cursor_.shape; }

  // ---- Buffered repaint ---------------------------------------------------
  void disp_begin();
  void disp_end();  //!< the outermost end sends one flush of the changed cells
  int disp_count() const { return disp_depth_; }
  //! Sends the changed cells now (unless a disp_begin is open).
  void refresh();
  //! Forgets what the backend shows, so the next refresh sends every cell
  //! (after the terminal was resized or cleared behind our back).
  void invalidate();

  // ---- Windows of the screen layer ----------------------------------------
  //! Opens window over the screen rectangle and makes it current; what lies
  //! beneath is saved. With `clear` the window is cleared in the standard
  //! colour. Returns its number (1, 2, ...: the lowest free one). The cursor
  //! goes to the window's (0, 0).
  int window_open(int top, int left, int bottom, int right, bool clear = true);
  //! Makes window n current (0 = the whole screen); false when n is not open.
  bool window_select(int n);
  //! Closes window n and restores what was beneath it; when it was the current
  //! window, the most recently opened remaining one becomes current (0 when
  //! none). Windows are meant to close in reverse order of opening: closing a
  //! lower one first puts back its old background over the later windows.
  //! False when n is not open (0 cannot be closed).
  bool window_close(int n);
  int window_current() const { return current_; }
  //! The screen rectangle of window n (the whole screen for 0); empty when not open.
  Rect window_rect(int n) const;
  //! The move mode: present for the program, which always turns it off; it
  //! changes nothing else. Returns the previous value.
  bool set_window_move(bool on);
  bool window_move() const { return move_mode_; }

  // ---- Sound -------------------------------------------------------------
  //! A tone of `frequency` Hz for `ticks` eighteenths of a second.
  void tone(int frequency, int ticks);

  // ---- Screen as text ----------------------------------------------------
  //! Every row of the whole screen as 852 text (the screen dump of the error
  //! log); trailing blanks removed when asked.
  std::vector<std::string> text_lines(bool trim_right = false) const;
  //! The same converted to UTF-8, control bytes shown as their glyphs.
  std::vector<std::string> utf8_lines(bool trim_right = false) const;

  Backend& backend() { return backend_; }

 private:
  struct Window {
    int number = 0;
    Rect rect;
    SavedRegion beneath;
  };

  Rect current_rect() const;
  //! A window-relative rectangle in screen coordinates, clipped to the screen.
  Rect on_screen(int top, int left, int bottom, int right) const;
  SavedRegion save_rect(const Rect& rect) const;
  Cell& at(int row, int col) { return cells_[static_cast<size_t>(row) * size_.cols + col]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row) * size_.cols + col]; }
  //! Writes a screen cell when it lies inside `clip`.
  void set_cell(const Rect& clip, int row, int col, Cell c);
  void changed();
  const Window* find_window(int n) const;

  Backend& backend_;
  Size size_;
  std::vector<Cell> cells_;
  std::vector<Cell> shown_;  // what the backend shows
  std::vector<unsigned char> dirty_rows_;
  ColourSpec colours_;
  CursorState cursor_;
  CursorState shown_cursor_;
  bool full_repaint_ = false;  // the next refresh sends every cell
  int disp_depth_ = 0;
  std::vector<Window> windows_;  // in order of opening
  int current_ = 0;
  bool move_mode_ = false;
};

//! disp_begin for a scope.
class DispBatch {
 public:
  explicit DispBatch(Screen& s) : screen_(s) { screen_.disp_begin(); }
  ~DispBatch() { screen_.disp_end(); }
  DispBatch(const DispBatch&) = delete;
  DispBatch& operator=(const DispBatch&) = delete;

 private:
  Screen& screen_;
};

}  // namespace rt::term
