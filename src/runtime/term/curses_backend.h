// The real terminal behind the screen, through ncursesw: UTF-8 output of the
// 852 cells in 16 colours, raw input decoded by key_decoder, xterm mouse.
#pragma once

#include <deque>
#include <string>

#include "runtime/term/backend.h"
#include "runtime/term/key_decoder.h"

namespace rt::term {

//! Takes over the terminal on construction and gives it back on destruction.
//! Only one may exist at a time.
//!
//! Output: each cell as the Unicode glyph of its 852 byte (cell_glyph). On a
//! terminal with 16 colours and 256 colour pairs every attribute is exact; with
//! 8 colours a bright foreground is drawn bold and a bright background falls
//! back to its dark colour.
//! Input: bytes from the terminal, decoded by decode_input (not by curses'
//! keypad); a lone ESC counts as the Esc key after 50 ms of silence. Mouse:
//! xterm "any motion" tracking with SGR reports. Resize (SIGWINCH) is an event.
//! Tone: the terminal bell (frequency and length cannot be told to a terminal).
class CursesBackend : public Backend {
 public:
  //! Throws RuntimeError ("TERM") when standard input or output is no terminal.
  CursesBackend();
  ~CursesBackend() override;
  CursesBackend(const CursesBackend&) = delete;
  CursesBackend& operator=(const CursesBackend&) = delete;

  Size size() const override;
  void flush(std::span<const CellChange> changes, const CursorState& cursor) override;
  std::optional<InputEvent> read_event(std::chrono::milliseconds timeout) override;
  void discard_input() override;
  void tone(int frequency, int ticks) override;
  void set_mouse(bool on) override;
  bool send_control(std::string_view sequence) override;
  void watch_hangup() override;

  //! Colours the terminal offers (8, 16, 256 ...), as curses found them.
  int colours() const { return colours_; }

 private:
  void init_colours();
  short pair_of(Attr a) const;
  bool read_bytes(std::chrono::milliseconds timeout);
  std::optional<InputEvent> take_event();

  int colours_ = 0;
  bool wide_pairs_ = false;  // 256 pairs of 16 colours
  bool mouse_on_ = false;
  int last_shape_ = -1;
  std::string pending_;  // undecoded input bytes
  std::deque<InputEvent> events_;
  ClickTracker clicks_;
};

}  // namespace rt::term
