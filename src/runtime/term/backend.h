// The interface between the cell screen and what shows it: a real terminal
// (curses_backend.h) or the headless screen of the tests (headless.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/term/colour.h"

namespace rt::term {

//! One character cell: a code-page-852 byte and its colour.
struct Cell {
  unsigned char ch = ' ';
  Attr attr = kDefaultAttr;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Size {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

//! A rectangle in screen coordinates, edges included.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = -1;
  int right = -1;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  bool empty() const { return bottom < top || right < left; }
  bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

//! The cursor's look, numbered as the program's cursor setting numbers it.
enum class CursorShape : std::uint8_t {
  none = 0,      //!< hidden
  normal = 1,    //!< underline
  insert = 2,    //!< lower half block
  special1 = 3,  //!< full block
  special2 = 4,  //!< upper half block
};

struct CursorState {
  int row = 0;  //!< screen coordinates
  int col = 0;
  CursorShape shape = CursorShape::normal;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

//! A cell that differs from what the backend showed last.
struct CellChange {
  int row = 0;
  int col = 0;
  Cell cell;
};

//! One input event as a backend delivers it.
struct InputEvent {
  enum class Kind : std::uint8_t {
    key,     //!< a key code of keys.h (below 1001)
    mouse,   //!< a mouse code 1001..1015 with its position
    resize,  //!< the terminal changed size (code unused)
    hangup,  //!< the terminal went away or asked the program to close
  };
  Kind kind = Kind::key;
  int code = 0;
  int row = -1;            //!< mouse: screen row
  int col = -1;            //!< mouse: screen column
  bool left_down = false;  //!< mouse: the left button is held after this event
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

inline InputEvent key_event(int code) { return InputEvent{InputEvent::Kind::key, code}; }
inline InputEvent mouse_event(int code, int row, int col, bool left_down) {
  return InputEvent{InputEvent::Kind::mouse, code, row, col, left_down};
}

//! The end of a wait of `timeout` (Backend::kForever: no end).
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout);
  //! What is left of the wait: 0 once it has passed, kForever for no end.
  std::chrono::milliseconds left() const;

 private:
  bool forever_;
  std::chrono::steady_clock::time_point end_;
};

class Backend {
 public:
  //! Wait without a limit (read_event).
  static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

  virtual ~Backend() = default;

  //! The size of what shows the screen (the terminal's rows and columns).
  virtual Size size() const = 0;

  //! Shows the changed cells and puts the cursor; called once per repaint.
  virtual void flush(std::span<const CellChange> changes, const CursorState& cursor) = 0;

  //! The next input event, waiting at most `timeout` (0: do not wait,
  //! kForever: wait as long as it takes); nullopt when the time ran out.
  virtual std::optional<InputEvent> read_event(std::chrono::milliseconds timeout) = 0;

  //! Drops what the user typed ahead and the backend has not delivered yet.
  //! (The headless backend keeps its script: that is input still to come.)
  virtual void discard_input() = 0;

  //! A tone of `frequency` Hz for `ticks` eighteenths of a second.
  virtual void tone(int frequency, int ticks) = 0;

  //! Switches mouse reporting on or off.
  virtual void set_mouse(bool on) = 0;

  //! Sends a request to the terminal (an xterm window operation); false when
  //! there is no terminal that could receive it.
  virtual bool send_control(std::string_view sequence) = 0;

  //! From now on, report a hangup (SIGHUP, end of input) as an event instead
  //! of ending the program.
  virtual void watch_hangup() = 0;
};

//! The Unicode character shown for a code-page-852 byte. The control bytes
//! 0..31 and 127 show their traditional PC glyphs (1 = ☺, 16 = ►, 30 = ▲ ...),
//! 0 shows a blank.
char32_t cell_glyph(unsigned char ch);

//! 852 bytes as the UTF-8 text of their screen glyphs.
std::string glyphs_utf8(std::string_view bytes);

}  // namespace rt::term
