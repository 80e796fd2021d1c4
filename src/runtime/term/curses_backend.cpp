#include "runtime/term/curses_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>
#include <term.h>
// term.h names every capability as a macro; these clash with the program's own names.
#undef hangup
#undef tone

#include "runtime/core/error.h"
#include "runtime/term/keys.h"

namespace rt::term {
namespace {

using Clock = std::chrono::steady_clock;

// How long the rest of an escape sequence may take to arrive before a lone
// ESC counts as the Esc key.
constexpr std::chrono::milliseconds kEscWait{50};

// Signals reach the waiting poll through a pipe, so none is missed between
// the check and the wait.
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_hangup = 0;
bool g_active = false;
SCREEN* g_screen = nullptr;

void wake() {
  const char b = 0;
  [[maybe_unused]] const auto n = write(g_wake_pipe[1], &b, 1);
}
void on_winch(int) {
  g_resized = 1;
  wake();
}
void on_hup(int) {
  g_hangup = 1;
  wake();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

[[noreturn]] void fail(const std::string& why) {
  core::Error err;
  err.code = core::ErrorCode::open;
  err.subsystem = "TERM";
  err.description = why;
  err.os_code = errno;
  throw core::RuntimeError(err);
}

void write_out(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

// The screen's colour numbers (blue = 1, red = 4) against curses' (red = 1, blue = 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool utf8_locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

}  // namespace

CursesBackend::CursesBackend() {
  if (g_active) fail("a terminal is already open");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) fail("standard input and output must be a terminal");
  std::setlocale(LC_ALL, "");
  if (!utf8_locale()) std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!utf8_locale()) fail("no UTF-8 locale is available for the terminal output");
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) fail("cannot create the signal pipe");
  const char* term = std::getenv("TERM");
  const std::string term_name = term != nullptr && *term != '\0' ? term : "(none)";
  // The terminal's description is looked at before the screen starts: an unknown one, or
  // one that cannot move the cursor (TERM=dumb, which would show a broken screen), is
  // refused before anything is drawn.
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    errno = 0;
    fail("the terminal type \"" + term_name + "\" is not known (TERM)");
  }
  const char* cup = tigetstr("cup");
  const bool moves_cursor = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!moves_cursor) {
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    errno = 0;
    fail("the terminal \"" + term_name + "\" cannot move the cursor (TERM); start the program in a full-screen terminal");
  }
  g_screen = newterm(nullptr, stdout, stdin);
  if (!g_screen) {
    close(g_wake_pipe[0]);
    close(g_wake_pipe[1]);
    fail("the terminal type \"" + term_name + "\" is not known (TERM)");
  }
  g_active = true;
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Z are keys of the program, not signals
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // input is decoded by decode_input
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  init_colours();
  g_resized = 0;
  install(SIGWINCH, on_winch);
}

CursesBackend::~CursesBackend() {
  set_mouse(false);
  write_out("\x1b[0 q");  // the terminal's own cursor shape
  endwin();
  delscreen(g_screen);
  g_screen = nullptr;
  install(SIGWINCH, SIG_DFL);
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_active = false;
}

void CursesBackend::init_colours() {
  if (!has_colors()) return;
  start_color();
  colours_ = COLORS;
  // Pair 0 is W/N, the screen's starting colour; the pair of W/N's index takes 0's place.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  wide_pairs_ = COLORS >= 16 && COLOR_PAIRS >= 256;
  const int shades = wide_pairs_ ? 16 : 8;
  for (int fg = 0; fg < shades; ++fg)
    for (int bg = 0; bg < shades; ++bg) {
      const short pair = pair_of(make_attr(fg, bg));
      if (pair == 0) continue;
      const short f = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      const short b = static_cast<short>(kCursesColour[bg & 7] + (bg & 8));
      init_pair(pair, f, b);
    }
}

short CursesBackend::pair_of(Attr a) const {
  const int shades = wide_pairs_ ? 16 : 8;
  const int mask = shades - 1;
  const int index = (attr_fg(a) & mask) * shades + (attr_bg(a) & mask);
  const int white_on_black = 7 * shades;
  if (index == white_on_black) return 0;
  if (index == 0) return static_cast<short>(white_on_black);
  return static_cast<short>(index);
}

Size CursesBackend::size() const {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) return Size{ws.ws_row, ws.ws_col};
  return Size{LINES, COLS};
}

void CursesBackend::flush(std::span<const CellChange> changes, const CursorState& cursor) {
  for (const auto& c : changes) {
    if (c.row >= LINES || c.col >= COLS) continue;
    wchar_t wc[2] = {static_cast<wchar_t>(cell_glyph(c.cell.ch)), 0};
    attr_t attrs = A_NORMAL;
    if (!wide_pairs_ && (attr_fg(c.cell.attr) & kBright)) attrs |= A_BOLD;
    if (!has_colors() && attr_bg(c.cell.attr) > attr_fg(c.cell.attr)) attrs |= A_REVERSE;
    cchar_t cc;
    setcchar(&cc, wc, attrs, has_colors() ? pair_of(c.cell.attr) : 0, nullptr);
    mvadd_wch(c.row, c.col, &cc);
  }
  const bool visible = cursor.shape != CursorShape::none && cursor.row >= 0 && cursor.row < LINES && cursor.col >= 0 &&
                       cursor.col < COLS;
  curs_set(visible ? 1 : 0);
  if (visible) move(cursor.row, cursor.col);
  refresh();
  // The shape through the DECSCUSR request: normal is an underline, the
  // insert and special shapes a block, as on the text screens the program knows.
  const int shape = cursor.shape == CursorShape::normal ? 4 : 2;
  if (visible && shape != last_shape_) {
    write_out("\x1b[" + std::to_string(shape) + " q");
    last_shape_ = shape;
  }
}

bool CursesBackend::read_bytes(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  const int ms = timeout == kForever ? -1 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
  const int n = poll(fds, 2, ms);
  if (n <= 0) return n < 0 && errno == EINTR;  // a signal counts as activity
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(g_wake_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[4096];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0 && !(got < 0 && (errno == EINTR || errno == EAGAIN))) {
      g_hangup = 1;  // end of input: the terminal is gone
    } else if (got > 0) {
      pending_.append(buf, static_cast<size_t>(got));
    }
  }
  return true;
}

std::optional<InputEvent> CursesBackend::take_event() {
  if (events_.empty()) return std::nullopt;
  InputEvent e = events_.front();
  events_.pop_front();
  return e;
}

std::optional<InputEvent> CursesBackend::read_event(std::chrono::milliseconds timeout) {
  const Deadline deadline(timeout);
  auto decode = [&](bool at_end) {
    const DecodeResult r = decode_input(pending_, at_end);
    pending_.erase(0, r.consumed);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    for (const auto& e : r.events) events_.push_back(clicks_.track(e, now));
  };
  for (;;) {
    if (auto e = take_event()) return e;
    if (g_resized) {
      g_resized = 0;
      const Size s = size();
      resizeterm(s.rows, s.cols);
      clearok(curscr, TRUE);
      return InputEvent{InputEvent::Kind::resize};
    }
    if (g_hangup) return InputEvent{InputEvent::Kind::hangup};
    // Undecoded bytes are the start of a sequence or a lone ESC: give the rest a moment.
    const auto wait = pending_.empty() ? deadline.left() : kEscWait;
    if (read_bytes(wait)) {
      decode(false);
      continue;
    }
    if (!pending_.empty()) {
      decode(true);
      continue;
    }
    return std::nullopt;
  }
}

void CursesBackend::discard_input() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  pending_.clear();
  events_.clear();
}

void CursesBackend::tone(int, int) { beep(); }

void CursesBackend::set_mouse(bool on) {
  if (on == mouse_on_) return;
  mouse_on_ = on;
  // Clicks, drags and all motion, reported in the SGR form where the terminal can.
  write_out(on ? "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h" : "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
}

bool CursesBackend::send_control(std::string_view sequence) {
  write_out(sequence);
  return true;
}

void CursesBackend::watch_hangup() { install(SIGHUP, on_hup); }

}  // namespace rt::term
