// Turns the bytes a terminal sends (UTF-8 text, escape sequences, xterm mouse
// reports) into the program's key and mouse codes. Pure: no terminal, no clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "runtime/term/backend.h"

namespace rt::term {

struct DecodeResult {
  std::vector<InputEvent> events;
  //! Bytes used; the rest is the start of a sequence that needs more bytes.
  std::size_t consumed = 0;
};

//! Decodes as much of `bytes` as forms whole keys. With `at_end` the input is
//! known to stop here (the terminal sent nothing more for a moment): a lone
//! ESC is then the Esc key, and in an unfinished sequence ESC and the byte
//! after it are Alt + that key ("ESC O" is Alt-O), the rest plain keys; so
//! everything is consumed.
//!
//! What it understands:
//! - printable ASCII and UTF-8 characters, delivered as their 852 bytes
//!   (a character without an 852 form is dropped);
//! - control bytes: 0x0D Enter, 0x09 Tab, 0x1B Esc, 0x7F Backspace, 0x08
//!   Ctrl-Backspace (xterm's pair), other Ctrl+letter as 512 + letter;
//! - ESC + key = Alt + key (letters, digits, Enter, Backspace, Esc, and
//!   ESC before an escape sequence);
//! - CSI and SS3 sequences of the xterm, VT220, rxvt and Linux console kinds:
//!   arrows, Home/End, Ins/Del, PgUp/PgDn, F1..F12, Shift-Tab, with the
//!   ";<modifier>" parameter for Shift/Alt/Ctrl, and the "CSI 27;m;c~" and
//!   "CSI c;m u" forms of modified plain keys;
//! - mouse reports in the SGR form "CSI < b;x;y M/m" and the legacy form
//!   "CSI M cb cx cy", as 1001..1015 with 0-based screen positions.
//! Sequences it does not know are dropped whole.
DecodeResult decode_input(std::string_view bytes, bool at_end);

//! Turns a second left (or right) press soon after the first, on the same
//! cell, into a double click: terminals report only presses.
class ClickTracker {
 public:
  static constexpr std::chrono::milliseconds kDoubleClick{400};
  //! Returns `e` with K_LBUTTONDOWN/K_RBUTTONDOWN replaced by K_LDBLCLK/K_RDBLCLK
  //! when it completes a double click; `now` is the event's time.
  InputEvent track(InputEvent e, std::chrono::milliseconds now);

 private:
  int last_code_ = 0;
  int last_row_ = -1;
  int last_col_ = -1;
  std::chrono::milliseconds last_time_{0};
};

}  // namespace rt::term
