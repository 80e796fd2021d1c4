#include "runtime/term/key_decoder.h"

#include <optional>

#include "runtime/core/codepage_tables.h"
#include "runtime/term/keys.h"

namespace rt::term {
namespace {

constexpr unsigned char kEsc = 0x1B;
// A sequence longer than this without its final byte is garbage, not a key.
constexpr std::size_t kMaxSequence = 32;

// Modifier bits of the xterm ";m" parameter, after subtracting 1.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

enum class Nav { up, down, left, right, home, end, pgup, pgdn, ins, del };

struct NavCodes {
  int plain, ctrl, alt;
};

constexpr NavCodes kNav[] = {
    {K_UP, K_CTRL_UP, K_ALT_UP},          {K_DOWN, K_CTRL_DOWN, K_ALT_DOWN}, {K_LEFT, K_CTRL_LEFT, K_ALT_LEFT},
    {K_RIGHT, K_CTRL_RIGHT, K_ALT_RIGHT}, {K_HOME, K_CTRL_HOME, K_ALT_HOME}, {K_END, K_CTRL_END, K_ALT_END},
    {K_PGUP, K_CTRL_PGUP, K_ALT_PGUP},    {K_PGDN, K_CTRL_PGDN, K_ALT_PGDN}, {K_INS, K_CTRL_INS, K_ALT_INS},
    {K_DEL, K_CTRL_DEL, K_ALT_DEL},
};

// When several modifiers are held, Alt wins over Ctrl, as for the function keys.
int nav_key(Nav n, int mods) {
  const NavCodes& c = kNav[static_cast<int>(n)];
  if (mods & (kAlt | kMeta)) return c.alt;
  if (mods & kCtrl) return c.ctrl;
  return c.plain;
}

int fkey(int n, int mods) {
  return function_key(n, (mods & kShift) != 0, (mods & kCtrl) != 0, (mods & (kAlt | kMeta)) != 0);
}

// The 852 byte of a Unicode character; nullopt when the code page has none.
std::optional<unsigned char> to_852(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int b = 0x80; b < 256; ++b)
    if (core::tables::k852_unicode[b] == cp) return static_cast<unsigned char>(b);
  return std::nullopt;
}

// A plain key (a control byte or a character) with modifiers, as the
// "modified key" sequences and ESC-prefixed keys report it; 0 when it has no code.
int modified_key(char32_t cp, int mods) {
  const bool alt = (mods & (kAlt | kMeta)) != 0;
  const bool ctrl = (mods & kCtrl) != 0;
  switch (cp) {
    case 13:
      return alt ? K_ALT_ENTER : K_ENTER;
    case 9:
      return ctrl ? K_CTRL_TAB : (mods & kShift) ? K_SH_TAB : K_TAB;
    case 8:
    case 127:
      return alt ? K_ALT_BS : ctrl ? K_CTRL_BS : K_BS;
    case 27:
      return alt ? K_ALT_ESC : K_ESC;
    default:
      break;
  }
  if (cp < 0x80 && ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9'))) {
    const char c = static_cast<char>(cp);
    if (alt && alt_key(c)) return alt_key(c);
    if (ctrl && ctrl_key(c)) return ctrl_key(c);
  }
  const auto b = to_852(cp);
  return b && *b >= 32 ? *b : 0;
}

// A lone control byte or DEL.
int control_key(unsigned char b) {
  switch (b) {
    case 0x08:
      return K_CTRL_BS;  // xterm: Backspace sends DEL, Ctrl-Backspace sends BS
    case 0x09:
      return K_TAB;
    case 0x0D:
      return K_ENTER;
    case 0x1B:
      return K_ESC;
    case 0x7F:
      return K_BS;
    default:
      break;
  }
  if (b >= 1 && b <= 26) return 512 + b;
  return 0;  // NUL and Ctrl-\ ] ^ _ have no code
}

enum class Status { complete, incomplete };

struct Piece {
  Status status = Status::complete;
  std::size_t length = 0;          // bytes used (complete)
  std::vector<InputEvent> events;  // 0 or 1 event
};

Piece done(std::size_t length) { return Piece{Status::complete, length, {}}; }
Piece done(std::size_t length, int code) {
  Piece p = done(length);
  if (code != 0) p.events.push_back(key_event(code));
  return p;
}
Piece incomplete() { return Piece{Status::incomplete, 0, {}}; }

// One UTF-8 character (or a stray byte) starting at s[0] >= 0x80.
Piece utf8_char(std::string_view s, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    cp = 0;
    return done(1);
  }  // not a lead byte: dropped
  for (std::size_t k = 1; k < len; ++k) {
    if (k >= s.size()) return incomplete();
    const auto c = static_cast<unsigned char>(s[k]);
    if ((c & 0xC0) != 0x80) {
      cp = 0;
      return done(k);
    }  // broken: drop what we had
    cp = (cp << 6) | (c & 0x3F);
  }
  return done(len);
}

// A key that is no escape sequence: a control byte, ASCII or UTF-8 character.
Piece plain_key(std::string_view s, int mods) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) {
    const bool control = b < 0x20 || b == 0x7F;
    if (mods == 0) return done(1, control ? control_key(b) : b);
    // Alt with a Ctrl+letter has no code of its own: the Ctrl key stands.
    const bool has_modified_form = b == 8 || b == 9 || b == 13 || b == 27 || b == 0x7F;
    return done(1, control && !has_modified_form ? control_key(b) : modified_key(b, mods));
  }
  char32_t cp = 0;
  Piece p = utf8_char(s, cp);
  if (p.status == Status::incomplete || cp == 0) return p;
  return done(p.length, modified_key(cp, mods));
}

std::vector<int> parse_params(std::string_view text) {
  std::vector<int> params{0};
  for (char c : text) {
    if (c == ';' || c == ':') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      params.back() = params.back() * 10 + (c - '0');
      if (params.back() > 100000) params.back() = 100000;
    }
  }
  return params;
}

// The modifier bits of an xterm modifier parameter (1 = none, 5 = Ctrl ...).
int mods_of(int param) { return param > 1 ? param - 1 : 0; }

Piece sgr_mouse(std::string_view params, char final, std::size_t length) {
  const auto p = parse_params(params);
  if (p.size() < 3) return done(length);
  const int b = p[0];
  const int row = p[2] - 1, col = p[1] - 1;
  const int button = b & 3;
  Piece out = done(length);
  auto emit = [&](int code, bool left) { out.events.push_back(mouse_event(code, row, col, left)); };
  if (b & 128) return out;  // buttons 8..11
  if (b & 64) {
    if (final == 'M' && button == 0) emit(K_MWFORWARD, false);
    if (final == 'M' && button == 1) emit(K_MWBACKWARD, false);
    return out;
  }
  if (b & 32) {
    emit(K_MOUSEMOVE, button == 0);
    return out;
  }
  constexpr int kPress[] = {K_LBUTTONDOWN, K_MBUTTONDOWN, K_RBUTTONDOWN};
  constexpr int kRelease[] = {K_LBUTTONUP, K_MBUTTONUP, K_RBUTTONUP};
  if (button == 3) return out;
  emit(final == 'M' ? kPress[button] : kRelease[button], final == 'M' && button == 0);
  return out;
}

// CSI M cb cx cy: each byte is 32 + the value; a release does not say which
// button, so it counts as the left one (the only one the program tracks).
Piece legacy_mouse(std::string_view s) {
  if (s.size() < 6) return incomplete();
  const int b = static_cast<unsigned char>(s[3]) - 32;
  const int col = static_cast<unsigned char>(s[4]) - 33, row = static_cast<unsigned char>(s[5]) - 33;
  if ((b & 3) == 3 && !(b & (32 | 64))) {
    Piece out = done(6);
    out.events.push_back(mouse_event(K_LBUTTONUP, row, col, false));
    return out;
  }
  const std::string params = std::to_string(b) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1);
  return sgr_mouse(params, 'M', 6);
}

// "CSI n ~" and rxvt's "CSI n ^" (Ctrl) / "CSI n $" (Shift).
int tilde_key(int n, int mods) {
  switch (n) {
    case 1:
    case 7:
      return nav_key(Nav::home, mods);
    case 2:
      return nav_key(Nav::ins, mods);
    case 3:
      return nav_key(Nav::del, mods);
    case 4:
    case 8:
      return nav_key(Nav::end, mods);
    case 5:
      return nav_key(Nav::pgup, mods);
    case 6:
      return nav_key(Nav::pgdn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return fkey(n - 10, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return fkey(n - 11, mods);
    case 23:
    case 24:
      return fkey(n - 12, mods);
    default:
      return 0;
  }
}

// The letter of "CSI [1;m] X" or "SS3 X".
int letter_key(char final, int mods) {
  switch (final) {
    case 'A':
      return nav_key(Nav::up, mods);
    case 'B':
      return nav_key(Nav::down, mods);
    case 'C':
      return nav_key(Nav::right, mods);
    case 'D':
      return nav_key(Nav::left, mods);
    case 'H':
      return nav_key(Nav::home, mods);
    case 'F':
      return nav_key(Nav::end, mods);
    case 'E':
      return 0;  // keypad 5
    case 'P':
      return fkey(1, mods);
    case 'Q':
      return fkey(2, mods);
    case 'R':
      return fkey(3, mods);
    case 'S':
      return fkey(4, mods);
    case 'Z':
      return K_SH_TAB;
    case 'M':
      return (mods & (kAlt | kMeta)) ? K_ALT_ENTER : K_ENTER;  // keypad Enter
    // rxvt: lower-case arrows are Shift (after CSI) or Ctrl (after SS3); the caller adds the modifier
    case 'a':
      return nav_key(Nav::up, mods);
    case 'b':
      return nav_key(Nav::down, mods);
    case 'c':
      return nav_key(Nav::right, mods);
    case 'd':
      return nav_key(Nav::left, mods);
    default:
      return 0;
  }
}

// s starts with ESC [; `alt` when an extra ESC came before it.
Piece csi(std::string_view s, int alt) {
  if (s.size() < 3) return incomplete();
  if (s[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (s.size() < 4) return incomplete();
    const char c = s[3];
    return done(4, c >= 'A' && c <= 'E' ? fkey(c - 'A' + 1, alt) : 0);
  }
  if (s[2] == 'M') return legacy_mouse(s);
  std::size_t i = 2;
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
  if (i >= s.size()) return s.size() > kMaxSequence ? done(s.size()) : incomplete();
  const char final = s[i];
  const std::size_t length = i + 1;
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E)
    return done(i);  // broken: drop up to here
  const std::string_view params = s.substr(2, i - 2);
  if (!params.empty() && params[0] == '<') {
    if (final != 'M' && final != 'm') return done(length);
    return sgr_mouse(params.substr(1), final, length);
  }
  if (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '='))
    return done(length);  // replies, not keys
  const auto p = parse_params(params);
  const int mods = (p.size() > 1 ? mods_of(p[1]) : 0) | alt;
  switch (final) {
    case '~':
      if (p[0] == 27 && p.size() >= 3)
        return done(length, modified_key(static_cast<char32_t>(p[2]), mods_of(p[1]) | alt));
      return done(length, tilde_key(p[0], mods));
    case '^':
      return done(length, tilde_key(p[0], mods | kCtrl));
    case '$':
      return done(length, tilde_key(p[0], mods | kShift));
    case 'u':
      return done(length, modified_key(static_cast<char32_t>(p[0]), mods));
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return done(length, letter_key(final, mods | kShift));
    case 'M':
      return done(length, 0);  // a CSI M with parameters is no mouse report
    default:
      return done(length, letter_key(final, mods));
  }
}

// s starts with ESC O.
Piece ss3(std::string_view s, int alt) {
  if (s.size() < 3) return incomplete();
  std::size_t i = 2;
  int mods = alt;
  // Some terminals put the modifier digit between O and the letter ("ESC O 5 P").
  if (s[i] >= '1' && s[i] <= '9') {
    mods |= mods_of(s[i] - '0');
    if (++i >= s.size()) return incomplete();
  }
  const char final = s[i];
  if (final >= 'a' && final <= 'd') mods |= kCtrl;
  return done(i + 1, letter_key(final, mods));
}

Piece escape(std::string_view s, bool at_end) {
  if (s.size() == 1) return at_end ? done(1, K_ESC) : incomplete();
  const char c = s[1];
  if (c == '[') return csi(s, 0);
  if (c == 'O') return ss3(s, 0);
  if (static_cast<unsigned char>(c) == kEsc) {
    // ESC ESC [ ... is Alt + a sequence; a second ESC alone is just another Esc.
    if (s.size() == 2) return at_end ? done(1, K_ESC) : incomplete();
    if (s[2] == '[' || s[2] == 'O') {
      Piece p = s[2] == '[' ? csi(s.substr(1), kAlt) : ss3(s.substr(1), kAlt);
      if (p.status == Status::complete) ++p.length;
      return p;
    }
    return done(1, K_ESC);
  }
  Piece p = plain_key(s.substr(1), kAlt);
  if (p.status == Status::complete) ++p.length;
  return p;
}

}  // namespace

DecodeResult decode_input(std::string_view bytes, bool at_end) {
  DecodeResult out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::string_view rest = bytes.substr(i);
    Piece p = static_cast<unsigned char>(rest[0]) == kEsc ? escape(rest, at_end) : plain_key(rest, 0);
    if (p.status == Status::incomplete) {
      if (!at_end) break;
      // The input stops inside a sequence: ESC and the byte after it were
      // Alt + that key (Alt-O, Alt-[), anything else a stray byte.
      p = done(1);
      if (static_cast<unsigned char>(rest[0]) == kEsc && rest.size() >= 2) {
        Piece alt = plain_key(rest.substr(1, 1), kAlt);
        if (alt.status == Status::complete) {
          p = std::move(alt);
          ++p.length;
        }
      }
    }
    for (auto& e : p.events) out.events.push_back(e);
    i += p.length;
  }
  out.consumed = i;
  return out;
}

InputEvent ClickTracker::track(InputEvent e, std::chrono::milliseconds now) {
  if (e.kind != InputEvent::Kind::mouse || (e.code != K_LBUTTONDOWN && e.code != K_RBUTTONDOWN)) return e;
  const bool doubled =
      e.code == last_code_ && e.row == last_row_ && e.col == last_col_ && now - last_time_ <= kDoubleClick;
  if (doubled) {
    e.code = e.code == K_LBUTTONDOWN ? K_LDBLCLK : K_RDBLCLK;
    last_code_ = 0;  // a third press starts over
    return e;
  }
  last_code_ = e.code;
  last_row_ = e.row;
  last_col_ = e.col;
  last_time_ = now;
  return e;
}

}  // namespace rt::term
