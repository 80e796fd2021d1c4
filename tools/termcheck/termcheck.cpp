// termcheck: shows the whole 852 character set, every colour pair and both
// frames, then echoes key codes and mouse events, so a terminal can be checked by eye.
#include <cstdio>
#include <exception>
#include <string>

#include "runtime/core/error.h"
#include "runtime/term/curses_backend.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

using namespace rt::term;

namespace {

constexpr Attr kText = make_attr(kWhite, kBlue);
constexpr Attr kHead = make_attr(kBrown | kBright, kBlue);
constexpr char kHex[] = "0123456789ABCDEF";

// Code y * 16 + x stands at row 3 + y, column 3 + 2 * x: 0x41 has y 4 and x 1, so row 7, column 5.
// The last column is 33, clear of the colour table at 38.
void draw_charset(Screen& s) {
  s.say(1, 0, "852 character set", kHead);
  for (int x = 0; x < 16; ++x) s.put_char(2, 3 + 2 * x, kHex[x], kHead);
  for (int y = 0; y < 16; ++y) {
    s.put_char(3 + y, 0, kHex[y], kHead);
    for (int x = 0; x < 16; ++x) s.put_char(3 + y, 3 + 2 * x, static_cast<unsigned char>(y * 16 + x), kText);
  }
}

// Each cell is 3 columns wide, so background 15 fills columns 87 to 89 and the table needs a
// screen 90 wide. Its heading digit stands over the cell's middle.
void draw_colours(Screen& s) {
  s.say(1, 38, "fg (rows) on bg (columns)", kHead);
  for (int bg = 0; bg < 16; ++bg) s.put_char(2, 42 + 3 * bg + 1, kHex[bg], kHead);
  for (int fg = 0; fg < 16; ++fg) {
    std::string label = colour_text(make_attr(fg, 0));
    // Only the part before the slash names the foreground; without a slash the whole text stays.
    label = label.substr(0, label.find('/'));
    s.say(3 + fg, 38, label, kHead);
    for (int bg = 0; bg < 16; ++bg) s.say(3 + fg, 42 + 3 * bg, "Ab ", make_attr(fg, bg));
  }
}

void draw_frames(Screen& s) {
  s.box(20, 0, 23, 20, kFrameSingleFilled, kText);
  s.say(21, 2, "single frame", kText);
  s.box(20, 22, 23, 42, kFrameDoubleFilled, kText);
  s.say(21, 24, "double frame", kText);
  s.say(20, 46, "Keys and mouse events are listed below.", kText);
  s.say(21, 46, "Press Esc twice to leave.", kHead);
}

// The mouse position is read from `in`, not from the code, so this must run before the next inkey.
std::string describe(Input& in, int code) {
  std::string line = std::to_string(code) + "  " + key_name(code);
  if (is_mouse_key(code)) {
    line += "  screen " + std::to_string(in.mouse().row) + "," + std::to_string(in.mouse().col) + "  window " +
            std::to_string(in.mouse_row()) + "," + std::to_string(in.mouse_col()) +
            (in.left_down() ? "  left down" : "  left up");
  }
  return line;
}

int run() {
  Terminal term(std::make_unique<CursesBackend>());
  Screen& s = term.screen();
  Input& in = term.input();
  // The cast holds only while the Terminal above is built with a CursesBackend; another backend
  // would make it undefined behaviour.
  const auto& backend = static_cast<const CursesBackend&>(term.backend());
  s.set_colour("W/B");
  {
    DispBatch batch(s);
    s.clear(kText);
    const Size t = backend.size();
    s.say(0, 0,
          "termcheck  terminal " + std::to_string(t.rows) + "x" + std::to_string(t.cols) + ", " +
              std::to_string(backend.colours()) + " colours",
          kHead);
    draw_charset(s);
    draw_colours(s);
    draw_frames(s);
  }
  // The event log is a window of its own: mouse rows are also shown relative to it.
  s.set_colour("W/N");
  const int log = s.window_open(25, 0, 44, 99);
  s.box(0, 0, s.max_row(), s.max_col(), kFrameSingle, make_attr(kWhite, kBlack));
  s.set_cursor(CursorShape::none);
  int previous = 0;
  for (;;) {
    const int code = in.inkey();
    // Scrolls only the inside of the frame, freeing the row above the bottom border for the new
    // line.
    s.scroll(1, 1, s.max_row() - 1, s.max_col() - 1, 1, 0, make_attr(kWhite, kBlack));
    s.say(s.max_row() - 1, 2, describe(in, code), make_attr(kBrown | kBright, kBlack));
    // Two Esc codes must follow each other directly: Esc, a mouse event, Esc does not leave. The
    // second one is still logged.
    if (code == K_ESC && previous == K_ESC) break;
    previous = code;
  }
  s.window_close(log);
  return 0;
}

}  // namespace

// An exception unwinds run() first, so the Terminal is destroyed before the message is printed.
// The exit code is then 1.
int main() {
  try {
    return run();
  } catch (const rt::core::RuntimeError& e) {
    std::fprintf(stderr, "termcheck: %s\n", rt::core::describe(e.error()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "termcheck: %s\n", e.what());
  }
  return 1;
}
