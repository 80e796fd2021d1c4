/*
 * Builds key codes from a key and its modifiers, and turns a finished code back into its
 * event-mask bit or a readable name. The forward functions return 0 when a key has no code, so a
 * caller can test the result directly. Naming keeps no reverse table for function keys or Alt
 * combinations: it feeds candidates to the forward functions until one gives the wanted code, so a
 * changed numbering there carries over to the names.
 */
#include "runtime/term/keys.h"

#include <cctype>
#include <string_view>

namespace rt::term {
namespace {

// Row by row as on the keyboard; the codes follow the physical keys.
constexpr std::string_view kAltRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Code of the first letter in the kAltRows entry with the same index. The two arrays must stay in
// step, and the codes within a row must be consecutive.
constexpr int kAltRowStart[] = {K_ALT_Q, K_ALT_A, K_ALT_Z};

struct Named {
  int code;
  const char* name;
};

constexpr Named kNames[] = {
    {K_UP, "Up"},
    {K_DOWN, "Down"},
    {K_LEFT, "Left"},
    {K_RIGHT, "Right"},
    {K_HOME, "Home"},
    {K_END, "End"},
    {K_PGUP, "PgUp"},
    {K_PGDN, "PgDn"},
    {K_CTRL_LEFT, "Ctrl-Left"},
    {K_CTRL_RIGHT, "Ctrl-Right"},
    {K_CTRL_HOME, "Ctrl-Home"},
    {K_CTRL_END, "Ctrl-End"},
    {K_CTRL_PGUP, "Ctrl-PgUp"},
    {K_CTRL_PGDN, "Ctrl-PgDn"},
    {K_CTRL_UP, "Ctrl-Up"},
    {K_CTRL_DOWN, "Ctrl-Down"},
    {K_ALT_HOME, "Alt-Home"},
    {K_ALT_UP, "Alt-Up"},
    {K_ALT_PGUP, "Alt-PgUp"},
    {K_ALT_LEFT, "Alt-Left"},
    {K_ALT_RIGHT, "Alt-Right"},
    {K_ALT_END, "Alt-End"},
    {K_ALT_DOWN, "Alt-Down"},
    {K_ALT_PGDN, "Alt-PgDn"},
    {K_ENTER, "Enter"},
    {K_ESC, "Esc"},
    {K_TAB, "Tab"},
    {K_SH_TAB, "Shift-Tab"},
    {K_CTRL_TAB, "Ctrl-Tab"},
    {K_BS, "Backspace"},
    {K_CTRL_BS, "Ctrl-Backspace"},
    {K_ALT_BS, "Alt-Backspace"},
    {K_INS, "Ins"},
    {K_DEL, "Del"},
    {K_CTRL_INS, "Ctrl-Ins"},
    {K_CTRL_DEL, "Ctrl-Del"},
    {K_ALT_INS, "Alt-Ins"},
    {K_ALT_DEL, "Alt-Del"},
    {K_ALT_ENTER, "Alt-Enter"},
    {K_ALT_ESC, "Alt-Esc"},
    {K_MOUSEMOVE, "MouseMove"},
    {K_LBUTTONDOWN, "LeftPress"},
    {K_LBUTTONUP, "LeftRelease"},
    {K_RBUTTONDOWN, "RightPress"},
    {K_RBUTTONUP, "RightRelease"},
    {K_LDBLCLK, "LeftDouble"},
    {K_RDBLCLK, "RightDouble"},
    {K_MBUTTONDOWN, "MiddlePress"},
    {K_MBUTTONUP, "MiddleRelease"},
    {K_MDBLCLK, "MiddleDouble"},
    {K_MWFORWARD, "WheelUp"},
    {K_MWBACKWARD, "WheelDown"},
};

}  // namespace

int function_key(int n, bool shift, bool ctrl, bool alt) {
  if (n < 1 || n > 12) return 0;
  // When several modifiers are held, Alt wins over Ctrl, Ctrl over Shift.
  const int group = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
  // F11 and F12 lie outside the blocks of ten, with two codes per modifier: Alt-F12 has group 3
  // and gives -42 - 4 - 1 = -47.
  if (n >= 11) return group == 0 ? -40 - (n - 11) : -42 - 2 * (group - 1) - (n - 11);
  if (group == 0) return n == 1 ? K_F1 : -(n - 1);
  // Ctrl-F5 has group 2 and gives -20 - 4 = -24.
  return -10 * group - (n - 1);
}

int ctrl_key(char letter) {
  // The cast matters because tolower is undefined for a negative char.
  const int c = std::tolower(static_cast<unsigned char>(letter));
  if (c < 'a' || c > 'z') return 0;
  return 512 + (c - 'a' + 1);
}

int alt_key(char c) {
  const int lc = std::tolower(static_cast<unsigned char>(c));
  if (lc >= '1' && lc <= '9') return K_ALT_1 + (lc - '1');
  if (lc == '0') return K_ALT_0;
  for (int row = 0; row < 3; ++row) {
    const auto pos = kAltRows[row].find(static_cast<char>(lc));
    // 'x' is at position 1 of the third row, so it gives 300 + 1 = 301.
    if (pos != std::string_view::npos) return kAltRowStart[row] + static_cast<int>(pos);
  }
  return 0;
}

// A double click shares the bit of its press, so a mask that admits one admits both. Codes not
// listed, 1011..1013 among them, count as keyboard.
int event_kind(int code) {
  switch (code) {
    case K_MOUSEMOVE:
      return kEventMove;
    case K_LBUTTONDOWN:
    case K_LDBLCLK:
      return kEventLeftDown;
    case K_LBUTTONUP:
      return kEventLeftUp;
    case K_RBUTTONDOWN:
    case K_RDBLCLK:
      return kEventRightDown;
    case K_RBUTTONUP:
      return kEventRightUp;
    case K_MBUTTONDOWN:
    case K_MBUTTONUP:
    case K_MDBLCLK:
      return kEventMiddle;
    case K_MWFORWARD:
    case K_MWBACKWARD:
      return kEventWheel;
    default:
      return kEventKeyboard;
  }
}

// The order of the lookups matters: 127 is Ctrl-Backspace and has to be found in kNames before the
// character range 32..255 would claim it.
std::string key_name(int code) {
  for (const auto& n : kNames)
    if (n.code == code) return n.name;
  constexpr const char* kPrefix[] = {"F", "Shift-F", "Ctrl-F", "Alt-F"};
  for (int f = 1; f <= 12; ++f)
    for (int g = 0; g < 4; ++g)
      if (function_key(f, g == 1, g == 2, g == 3) == code) return kPrefix[g] + std::to_string(f);
  // 515 gives 'A' + 2, so "Ctrl-C".
  if (code > 512 && code <= 512 + 26) return std::string("Ctrl-") + static_cast<char>('A' + code - 513);
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789"))
    if (alt_key(c) == code) return std::string("Alt-") + static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (code >= 32 && code <= 255) {
    std::string s = "'";
    s += static_cast<char>(code);
    return s + "' (" + std::to_string(code) + ")";
  }
  return "code " + std::to_string(code);
}

}  // namespace rt::term
