#include "framework/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "framework/boxchar.h"
#include "framework/cells.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/term/colour.h"
#include "runtime/term/input.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/memo_text.h"

namespace framework {

using namespace rt::core::literals;
using rt::term::Screen;

namespace {

using rt::term::attr_of;
using rt::term::screen;

UiState g_default_state;
UiState* g_ui_state = &g_default_state;




//! (x) / 2 rounded half away from zero.
int half_rounded(int x) { return static_cast<int>(std::lround(x / 2.0)); }

int longest(const std::vector<std::string>& lines, int at_least = 0) {
  int w = at_least;
  for (const auto& l : lines) w = std::max(w, len(l));
  return w;
}

//! The bracketed title text at (0, col) painted in `colour`.
void draw_title(int row, int col, std::string_view text, std::string_view colour) {
  if (text.empty()) return;
  screen().say(row, col, "[" + std::string(text) + "]", attr_of(colour));
}

//! The window-size hint of a full-screen window.
void draw_size_hint() {
  const std::string hint = "[Ablakméret beállítás(Alt-B)]"_852;
  Screen& s = screen();
  s.say(0, 70, hint, attr_of("W/N*"));
  SZINTCSEREL(0, 70, 0, 98, {{"(Alt-B)", "N/GR*"}});
}

//! A scheme's colour, or none (the window's default) when the scheme lists none.
std::optional<std::string> scheme_colour(std::string_view scheme, std::string_view role) {
  std::string colour = SZINKOD(scheme, role);
  if (colour.empty()) return std::nullopt;
  return colour;
}

std::string double_frame() { return BOXCHAR("double") + " "; }
std::string single_frame() { return BOXCHAR("single") + " "; }

struct SchemeRow {
  std::string_view scheme;
  std::array<std::string_view, 7> colours;  // alap fokusz inakt key kiem window windowtitle
};

constexpr std::array<std::string_view, 7> kRoles = {"ALAP", "FOKUSZ", "INAKT", "KEY", "KIEM", "WINDOW", "WINDOWTITLE"};

constexpr std::array<SchemeRow, 7> kSchemes = {{
    {"DEFAULTZOLD", {"N/BG", "W+/R", "N+/BG", "N/GR*", "R*/GR", "", ""}},
    {"DEFAULTSZURKE", {"N/N*", "W+/R", "W/N*", "N/GR*", "R*/GR", "", ""}},
    {"SZURKE", {"N+/W", "N+/GB", "", "", "", "W/N*", "N+/W"}},
    {"FEHER", {"W/N*", "N+/GB", "", "", "", "", ""}},
    {"KEKFEHER", {"B/W", "W/B", "", "", "", "", ""}},
    {"PIROS", {"W/R", "N/GB", "", "N/W", "", "W/R", "R/W"}},
    {"ZOLD", {"G/W", "N/GB", "", "N/W", "", "W/G", "G/W"}},
}};

constexpr std::array<std::string_view, 20> kColourScheme = {
    "W/B  , B/W  ",
    "B/W",
    "R/W",
    "GR+/B,N/G,N,,GR+/B",
    "GR+/B,GR+/R,N,,GR+/B",
    "B/BG,B/W,N,,B/BG",
    "W+/R,W+/R,N",
    "W+/B,W+/R,N",
    "GR+/N,N",
    "N/G,N/G,N",
    "W+/G,N/G,N",
    "N/W,W+/R,,,GR+/R",
    "GR+/B,W+/GR,N,,GR+/B",
    "N/W,N/G,N",
    "W/B,W+/R,N,,W/B",
    "GR+/B , GR+/B , W/N* , N+/W , W/N* , , ",
    "W/N*,B/W",
    "GR+*/B,N/G,N,,W/B",
    "W+*/G ,N/G,N,,W/B",
    "GR+/B,GR+/G,N,,GR+/B",
};

std::string upper_ascii_letters(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

//! The row of a dialog counted from the bottom of the current window when it is 0 or less.
int dialog_row(int row, int rows_used) {
  if (row > 0) return row;
  return screen().max_row() - 1 - (rows_used + std::abs(row));
}

//! The bar rows (levels 0, -1, -2, -3) that some answer occupies.
int button_rows(const std::vector<Answer>& answers) {
  int rows = 0;
  for (int level = 0; level >= -3; --level)
    if (std::any_of(answers.begin(), answers.end(), [level](const Answer& a) { return a.level == level; })) ++rows;
  return rows;
}

Menu answer_bar(const std::vector<Answer>& answers) {
  Menu bar;
  for (const auto& a : answers) bar.push_back(MenuItem{a.label, a.key, true, false, a.level});
  return bar;
}

//! Draws `lines` centred across the current window from row `first`.
void centred_lines(const std::vector<std::string>& lines, int first) {
  const int width = screen().max_col() - 1;
  for (size_t i = 0; i < lines.size(); ++i) screen().say(first + static_cast<int>(i), 1, KOZEP(lines[i], width));
}

//! The question box of W_KERDES and HOSSZUKERDES: `left_lines` aligned at
//! column 3, an empty row, then `centred` lines; the bar of `answers`.
MenuKey question_box(int row, const std::vector<std::string>& left_lines, const std::vector<std::string>& centred,
                     const std::vector<Answer>& answers, std::string_view title, std::string_view scheme,
                     const std::vector<int>& pass_keys) {
  Menu bar = answer_bar(answers);
  const int buttons = button_rows(answers);
  const int lines = static_cast<int>(left_lines.size() + centred.size());
  row = dialog_row(row, lines + 2 + buttons + 1);
  int w = std::max(longest(left_lines), longest(centred));
  w = std::max({w, len(title), MENUSORHOSSZ(bar)});
  WindowSpec geometry;
  geometry.top = row;
  geometry.left = half_rounded(99 - w) - 3;
  geometry.height = lines + buttons + 1;
  geometry.width = w + 6;
  geometry.frame = single_frame();
  geometry.title = std::string(title);
  geometry.colour = scheme_colour(scheme, "window");
  geometry.title_colour = scheme_colour(scheme, "windowtitle");
  geometry.save_bottom_rows = false;
  ScopedWindow window(geometry);
  int r = 1;
  for (const auto& l : left_lines) screen().say(r++, 3, l);
  if (!left_lines.empty()) ++r;
  centred_lines(centred, r);
  MENUSOR(bar, scheme, false, false);
  return ESEMENYKEZEL(bar, nullptr, nullptr, false, pass_keys);
}

}  // namespace

// ---- State ---------------------------------------------------------------------------

UiState& ui_state() { return *g_ui_state; }

UiState*& ui_state_slot() { return g_ui_state; }

// ---- Windows ---------------------------------------------------------------------------

WindowHandle WINDOWOPEN(const WindowSpec& geometry) {
  Screen& s = screen();
  WindowHandle h;
  h.previous_window = s.window_current();
  h.previous_colour = s.colour();
  h.previous_move = s.window_move();
  h.cursor_row = s.row();
  h.cursor_col = s.col();

  const bool whole_screen = !geometry.top.has_value();
  if (whole_screen) {
    h.top = 0;
    h.left = 0;
    h.bottom = s.size().rows - 1;
    h.right = s.size().cols - 1;
  } else {
    const int width = geometry.width > 0 ? geometry.width : s.max_col() - 12;
    h.top = *geometry.top < 0 ? 1 : *geometry.top;
    h.left = geometry.left > 0 ? geometry.left : (99 - width) / 2;
    h.bottom = h.top + geometry.height + 1;
    h.right = h.left + width + 1;
  }

  if (geometry.save_bottom_rows) {
    const int last = s.max_row();
    h.bottom_rows = s.save_region(last - 3, 0, last, s.max_col());
    for (int offset = -3; offset <= 0; ++offset) MENUSORT(offset);
  }

  const std::string colour = geometry.colour.value_or(MSZIN(1));
  s.set_colour(colour);
  h.window = s.window_open(h.top, h.left, h.bottom, h.right, true);
  h.colour = s.colour();
  s.set_window_move(false);

  const std::string frame = geometry.frame.value_or(whole_screen ? BOXCHAR("single") : double_frame());
  if (frame != "NEM") s.box(0, 0, s.max_row(), s.max_col(), frame, attr_of(geometry.frame_colour.value_or(colour)));

  const std::string title_colour = geometry.title_colour.value_or(MSZIN(2));
  const bool company_first = h.top == 0 && geometry.company_in_title;
  draw_title(0, 1, company_first ? company_title(geometry.title) : geometry.title, title_colour);
  if (whole_screen) draw_size_hint();
  s.set_pos(0, 0);
  return h;
}

void WINDOWCLOSE(const WindowHandle& handle) {
  Screen& s = screen();
  s.window_close(handle.window);
  s.set_colour(handle.previous_colour);
  s.window_select(handle.previous_window);
  s.set_pos(handle.cursor_row, handle.cursor_col);
  s.set_window_move(handle.previous_move);
  if (handle.bottom_rows) s.restore_region_at(s.max_row() - 3, 0, *handle.bottom_rows);
}

// ---- Colours -------------------------------------------------------------------------------

void SZINEK() { ui_state().MSZIN.assign(kColourScheme.begin(), kColourScheme.end()); }

std::string MSZIN(int n) {
  const auto& scheme = ui_state().MSZIN;
  if (n < 1 || n > static_cast<int>(scheme.size())) return {};
  return scheme[static_cast<size_t>(n - 1)];
}

std::string SZIN(int n) {
  const auto& scheme = ui_state().MSZIN;
  if (scheme.empty()) return screen().colour();
  return SZIN(n >= 1 && n <= static_cast<int>(scheme.size()) ? MSZIN(n) : MSZIN(1));
}

std::string SZIN(std::string_view colour) { return screen().set_colour(colour); }

std::string SZINKOD(std::string_view scheme, std::string_view role) {
  const std::string s = upper_ascii_letters(scheme);
  const std::string r = upper_ascii_letters(role);
  for (const auto& row : kSchemes) {
    if (row.scheme != s) continue;
    for (size_t i = 0; i < kRoles.size(); ++i)
      if (kRoles[i] == r) return std::string(row.colours[i]);
  }
  return {};
}

void SZINTCSEREL(int top, int left, int bottom, int right, const std::vector<Recolouring>& list) {
  Screen& s = screen();
  rt::term::DispBatch batch(s);
  const int width = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    const std::string line = s.text(row, left, width);
    for (const auto& r : list) {
      if (r.text.empty()) continue;
      const auto attr = attr_of(r.colour);
      for (size_t at = line.find(r.text); at != std::string::npos; at = line.find(r.text, at + 1)) {
        const int col = left + static_cast<int>(at);
        s.recolour(row, col, row, col + len(r.text) - 1, attr);
      }
    }
  }
}

// ---- Texts -------------------------------------------------------------------------------

std::string KOZEP(std::string_view text, int width) {
  if (len(text) >= width) return rt::core::left(text, width);
  const int before = (width - len(text)) / 2;
  return rt::core::padr(rt::core::space(before) + std::string(text), width);
}

int KOZEPRE(std::string_view text) {
  const int max_col = screen().max_col();
  if (len(text) >= max_col) return max_col;
  return (max_col - len(text)) / 2;
}

std::vector<std::string> dialog_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(';', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string company_title(std::string_view title) {
  const UiState& st = ui_state();
  const std::string company = st.CEG ? rt::core::left(rt::core::alltrim(st.company_name), 30) : std::string();
  if (company.empty()) return std::string(title);
  if (title.empty()) return company;
  return company + "-" + std::string(title);
}

// ---- Frames and dialogs ---------------------------------------------------------------------

void KEPERNYO(int layout, std::string_view title, std::string_view title2, int part, int split_row) {
  Screen& s = screen();
  const std::string colour = MSZIN(1);
  const auto attr = attr_of(colour);
  const std::string heading = company_title(title);
  const std::string frame = BOXCHAR("single");
  const int last = s.max_row();
  const int right = s.max_col();
  const std::string title_colour = MSZIN(2);
  switch (layout) {
    case 2:
      if (part != 2) {
        s.box(0, 0, split_row, right, frame, attr);
        draw_title(0, 3, heading, title_colour);
      }
      if (part != 1) {
        s.box(split_row + 1, 0, last, right, frame, attr);
        draw_title(split_row + 1, 3, title2, title_colour);
      }
      break;
    case 3:
      s.box(0, 0, last, right, frame, attr);
      draw_title(0, 3, heading, title_colour);
      s.say(split_row, 1, rt::core::replicate("═"_852, right - 1), attr);
      draw_title(split_row + 1, 3, title2, title_colour);
      break;
    default:
      s.box(0, 0, last, right, frame, attr);
      draw_title(0, 3, heading, title_colour);
      break;
  }
  draw_size_hint();
}

void W_UZENET(int row, std::string_view text, std::string_view scheme, std::string_view title,
              std::optional<std::string_view> button, std::string_view sound) {
  const std::string button_text = button ? std::string(*button) : "[Üssön le egy billentyűt]"_852;
  const auto lines = dialog_lines(text);
  const int n = static_cast<int>(lines.size());
  row = dialog_row(row, n + 2);
  const int w = longest(lines, std::max(len(button_text), len(title)));
  WindowSpec geometry;
  geometry.top = row;
  geometry.left = half_rounded(99 - w) - 3;
  geometry.height = n == 0 ? 1 : n + 2;
  geometry.width = w + 6;
  geometry.title = std::string(title);
  geometry.colour = scheme_colour(scheme, "window");
  geometry.title_colour = scheme_colour(scheme, "windowtitle");
  geometry.save_bottom_rows = false;
  ScopedWindow window(geometry);
  centred_lines(lines, 1);
  Menu bar{MenuItem{button_text, 0, true, false, -1}};
  MENUSOR(bar, scheme, false, false);

  Screen& s = screen();
  if (sound == "hiba") {
    s.tone(120, 8);
  } else if (sound == "vidam") {
    for (int i = 0; i < 6; ++i) s.tone(i % 2 == 0 ? 1000 : 900, 2);
  }
  rt::term::input().clear();
  ESEMENYKEZEL(bar);
}

std::vector<Answer> igen_nem() { return {{"[ Igen(I) ]", "I", -1}, {"[ Nem(N) ]", "N", -1}}; }

MenuKey W_KERDES(int row, std::string_view text, const std::vector<Answer>& answers, std::string_view title,
                 const std::vector<int>& pass_keys) {
  return question_box(row, {}, dialog_lines(text), answers, title, "piros", pass_keys);
}

MenuKey W_KERDES(int row, std::string_view text, std::string_view answers, std::string_view title,
                 const std::vector<int>& pass_keys) {
  return W_KERDES(row, text, answers == "IN" ? igen_nem() : std::vector<Answer>{}, title, pass_keys);
}

MenuKey HOSSZUKERDES(int row, std::string_view left_text, std::string_view centred_text,
                     const std::vector<Answer>& answers, std::string_view title, std::string_view scheme) {
  return question_box(row, dialog_lines(left_text), dialog_lines(centred_text), answers, title,
                      scheme, {});
}

void SZOVEGABLAK(std::string_view text, int row, std::string_view colour, std::string_view align) {
  Screen& s = screen();
  const auto lines = dialog_lines(text);
  const int n = static_cast<int>(lines.size());
  if (row == 0) row = s.max_row() - n - 1;
  const int w = longest(lines);
  const int left = half_rounded(s.max_col() - w) - 4;
  const std::string previous = s.set_colour(colour);
  const auto attr = attr_of(colour);
  s.box(row, left, row + n + 1, left + w + 8, single_frame(), attr);
  const bool centred = align == "kozep";
  for (int i = 0; i < n; ++i) {
    const auto& l = lines[static_cast<size_t>(i)];
    s.say(row + 1 + i, left + 4, centred ? KOZEP(l, w) : l, attr);
  }
  s.set_colour(previous);
}

namespace {
//! Where the busy note with `text` stands in the current window.
struct NoteBox {
  std::string note;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};
NoteBox note_box(std::optional<std::string_view> text) {
  const Screen& s = screen();
  NoteBox b;
  b.note = text ? std::string(*text) : "Türelmét kérem"_852;
  b.top = s.max_row() / 2 - 3;
  b.left = half_rounded(s.max_col() - len(b.note) + 2) - 4;
  b.bottom = b.top + 2;
  b.right = b.left + len(b.note) + 10;
  return b;
}
}  // namespace

void TURELMET(std::optional<std::string_view> text) {
  Screen& s = screen();
  const NoteBox b = note_box(text);
  const auto attr = attr_of("W/N*");
  const std::string back = "\\\\";
  if (s.text(b.top + 1, b.left + 4, len(b.note)) == b.note) {
    const int spinner = b.left + 4 + len(b.note) + 1;
    s.say(b.top + 1, spinner, s.text(b.top + 1, spinner, 2) == "//" ? back : "//", attr);
    return;
  }
  s.box(b.top, b.left, b.bottom, b.right, single_frame(), attr);
  s.say(b.top + 1, b.left + 4, b.note + " //", attr);
}

BusyNote::BusyNote(std::optional<std::string_view> text) {
  const NoteBox b = note_box(text);
  under_ = screen().save_region(b.top, b.left, b.bottom, b.right);
  TURELMET(text);
}

BusyNote::~BusyNote() { screen().restore_region(under_); }

void TURELMET_TICK() {
  static std::chrono::steady_clock::time_point last;
  const auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(50)) return;
  last = now;
  TURELMET();
}

void MEMOABLAK(std::string_view text, const MemoBoxSpec& geometry) {
  Screen& s = screen();
  const int top = geometry.top.value_or(s.max_row() - 15);
  const int left = geometry.left;
  const int width = s.max_col() - 2 * left - 2;
  std::vector<std::string> lines = rt::widgets::wrapped_text(text, std::max(width, 1));
  int height = geometry.height.value_or(static_cast<int>(lines.size()));
  if (!geometry.height && static_cast<int>(lines.size()) > s.max_row() - top - 4) height = 10;
  const std::string colour = geometry.colour.value_or("W/N*");
  const std::string title_colour = geometry.title_colour.value_or(geometry.colour ? *geometry.colour : "N+/GB");
  const auto attr = attr_of(colour);
  const int right = s.max_col() - left;
  s.box(top, left, top + height + 1, right, double_frame(), attr);
  draw_title(top, left + 1, geometry.title, title_colour);
  for (int i = 0; i < height && i < static_cast<int>(lines.size()); ++i)
    s.say(top + 1 + i, left + 1, rt::core::padr(lines[static_cast<size_t>(i)], right - left - 1), attr);
}

}  // namespace framework
