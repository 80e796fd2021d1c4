/*
 * Draws a text menu bar on the bottom screen rows and turns keyboard and mouse events into one
 * returned key. An item's level decides its place: 0 to -3 are bar rows counted up from the
 * bottom, 1 to 19 the right box, 100 to 129 the pop-up. MENUSOR and MENUABLAK store the screen
 * position in each item, and hit testing and recolouring read it back, so a bar has to be drawn
 * before ESEMENYKEZEL can find its items with the mouse. ESEMENYKEZEL waits for one event worth
 * returning; run_browse repeats that around a browse, and TBRTOMB builds a pick list on top of
 * run_browse.
 */
#include "framework/procedfok_menu.h"

#include <algorithm>
#include <cmath>

#include "framework/boxchar.h"
#include "framework/cells.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/term/colour.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace framework {

using namespace rt::core::literals;
using rt::term::Screen;
using rt::widgets::Browse;

namespace {

using rt::term::attr_of;
using rt::term::input;
using rt::term::screen;

// A bar item chosen with this key opens the pop-up inside ESEMENYKEZEL and the wait goes on,
// instead of the key being returned.
constexpr int kMenuPopUpKey = rt::term::K_ALT_T;




//! The label as shown: without its "&".
std::string shown(std::string_view text) { return rt::core::strtran(text, "&", "", 1, 1); }

std::string popup_label() { return "[&További menü]"_852; }
// Has no "&" and no brackets, so it is found in the raw text of popup_label(): the "&" stands
// before the "T", outside the match.
std::string popup_marker() { return "További menü"_852; }
std::string esc_label() { return "[Kilépés(Esc)]"_852; }

bool has_key(const Menu& bar, int code) {
  return std::any_of(bar.begin(), bar.end(), [code](const MenuItem& m) { return m.key == MenuKey(code); });
}

bool has_level(const Menu& bar, int level) {
  return std::any_of(bar.begin(), bar.end(), [level](const MenuItem& m) { return m.level == level; });
}

//! The pop-up item is due: some item lives in the pop-up and none opens it yet.
bool popup_item_due(const Menu& bar, bool count_hidden) {
  // Level 200 lies outside the pop-up's 100 to 129, so such an item is not drawn there. MENUSOR
  // leaves it out of the count, while MENUSORHOSSZ counts it and reserves width.
  const bool popup_items = std::any_of(bar.begin(), bar.end(), [count_hidden](const MenuItem& m) {
    return m.level >= 100 && (count_hidden || m.level != 200);
  });
  const std::string label = popup_label();
  const bool has_item = std::any_of(bar.begin(), bar.end(),
                                    [&label](const MenuItem& m) { return m.text.starts_with(label); });
  return popup_items && !has_item;
}

struct BoxRange {
  int low;
  int high;
};
// Both ends are inclusive. The ranges must not overlap, since opening or closing one box rewrites
// the positions of all items in its range.
BoxRange box_range(bool right_box) { return right_box ? BoxRange{1, 19} : BoxRange{100, 129}; }

//! The item that anchors the right box or the pop-up; nullptr when none.
MenuItem* box_anchor(Menu& bar, bool right_box) {
  // The pointer refers into the bar's own storage, so it must not be kept across an insertion. The
  // anchor also carries the saved background of its box. A right box needs an item at exactly
  // level 1, the pop-up an item whose text holds the marker.
  const std::string marker = popup_marker();
  for (auto& m : bar)
    if (right_box ? m.level == 1 : m.text.find(marker) != std::string::npos) return &m;
  return nullptr;
}

bool popup_open(Menu& bar) {
  const MenuItem* anchor = box_anchor(bar, false);
  return anchor && anchor->box_saved;
}

//! The item's key is the key itself, or its letter is the typed character upper-cased.
bool matches(const MenuItem& m, int key) {
  if (!m.key.is_letter()) return m.key.is_code() && m.key.code() == key;
  // The range test protects the cast: key 321 would otherwise wrap to 65 and choose "A". A typed
  // "a" (97) becomes 65 and matches an item whose code is 65; the item's own code is not
  // upper-cased, so it has to be stored as a capital.
  return key >= 1 && key <= 255 && m.key.code() == rt::core::upper_char(static_cast<unsigned char>(key));
}

//! The letter item that a typed character chooses, when there is one.
const MenuItem* letter_item(const Menu& bar, int key, bool only_active) {
  // With only_active an inactive match is passed over and the search goes on, unlike FUNKCIO_BILL,
  // which gives up at the first inactive match.
  for (const auto& m : bar)
    if (m.key.is_letter() && matches(m, key) && (!only_active || m.active)) return &m;
  return nullptr;
}

// Browse has moving left() and right() beside the const accessors of its edges.
int edge_left(const Browse& b) { return b.left(); }
int edge_right(const Browse& b) { return b.right(); }

// An item with key 0 accepts any keyboard key in FUNKCIO_BILL.
bool is_any_key(const MenuItem& m) { return m.key == MenuKey(0); }

//! Keys that a browse on the screen takes for itself.
bool browse_key(int key) {
  using namespace rt::term;
  switch (key) {
    case K_UP: case K_DOWN: case K_LEFT: case K_RIGHT: case K_PGUP: case K_PGDN: case K_TAB:
    case K_BS: case K_HOME: case K_END: case K_CTRL_PGUP: case K_CTRL_PGDN:
      return true;
    default:
      // Printable characters belong to the browse too, which is why ESEMENYKEZEL asks
      // letter_item() first. Enter and Esc are not in this set and go on to the bar.
      return key >= 32 && key <= 256;
  }
}

//! Hides the cursor for a scope.
class HiddenCursor {
 public:
  // set_cursor() hands back the shape it replaces, so nested scopes each restore what they found.
  // Copying is deleted because a copy would restore a second time.
  HiddenCursor() : previous_(screen().set_cursor(rt::term::CursorShape::none)) {}
  ~HiddenCursor() { screen().set_cursor(previous_); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  rt::term::CursorShape previous_;
};

}  // namespace

// ---- The bar -------------------------------------------------------------------------------

void MENUSOR(Menu& bar, std::string_view scheme, bool clear_rows, bool add_esc) {
  // The drawing below reads bar.front(), so an empty bar must leave here; it gets no automatic Esc
  // item either.
  if (bar.empty()) return;
  // A box left open by an earlier drawing goes first, so that it is drawn
  // again below with the positions of this drawing.
  MENUABLAKTOROL(bar, true);
  MENUABLAKTOROL(bar, false);
  // The item goes into the caller's bar and stays there, so a second drawing finds it and adds no
  // duplicate. The same holds for the Esc item below.
  if (popup_item_due(bar, false)) bar.push_back(MenuItem{popup_label(), kMenuPopUpKey, true, false, 0});
  if (add_esc && !has_key(bar, rt::term::K_ESC)) bar.push_back(MenuItem{esc_label(), rt::term::K_ESC, true, false, 0});

  const std::string alap = SZINKOD(scheme, "alap");
  const std::string fokusz = SZINKOD(scheme, "fokusz");
  const std::string key = SZINKOD(scheme, "key");
  const std::string inakt = SZINKOD(scheme, "inakt");
  const std::string kiem = SZINKOD(scheme, "kiem");
  for (auto& m : bar) {
    m.focused = false;
    // Row -1 means "not on the screen": MENUELEM does not hit such an item and MENUSZINEZ does not
    // paint it.
    m.row = -1;
    m.first_col = m.last_col = 0;
    m.colour_alap = alap;
    m.colour_fokusz = fokusz;
    m.colour_key = key;
    m.colour_inakt = inakt;
    m.colour_kiem = kiem;
  }
  if (clear_rows)
    for (int offset = 0; offset >= -2; --offset) MENUSORT(offset);

  Screen& s = screen();
  rt::term::DispBatch batch(s);
  const int width = s.max_col() - 1;
  // The counter is the negated item level: an item at level -2 is drawn two rows above the bottom
  // row.
  for (int level = 0; level <= 3; ++level) {
    std::vector<size_t> on_row;
    for (size_t i = 0; i < bar.size(); ++i)
      if (bar[i].level == -level) on_row.push_back(i);
    if (on_row.empty()) continue;

    int total = 0;
    for (size_t i : on_row) total += len(shown(bar[i].text));
    const int n = static_cast<int>(on_row.size());
    // The free columns are shared out, at most 4 per item. With width 98 and three labels of 60
    // characters together, 38 / 3 rounds to 13 and is cut to 4; with 92 characters, 6 / 3 gives 2.
    const int gap = std::min(4, static_cast<int>(std::lround(static_cast<double>(width - total) / n)));
    std::string text;
    for (size_t i : on_row) {
      text += shown(bar[i].text);
      // The last item of the whole bar ends its row without a gap.
      if (i + 1 != bar.size()) text += rt::core::space(gap);
    }
    text = KOZEP(text, width);

    const int row = s.max_row() - level;
    for (size_t i : on_row) {
      MenuItem& m = bar[i];
      // An item without a key is still part of the text but keeps row -1, so it works as a caption
      // that the mouse cannot choose.
      if (m.key.none()) continue;
      const std::string label = shown(m.text);
      // The position is counted from 1 and the text is written from column 1, so a position in the
      // text is also the screen column.
      const size_t at = rt::core::at(label, text);
      if (at == 0) continue;  // cut off at the right
      m.row = row;
      m.first_col = static_cast<int>(at);
      m.last_col = m.first_col + len(label) - 1;
    }
    s.say(row, 1, text, attr_of(bar.front().colour_alap));  // the text fills columns 1..MAXCOL() - 1
    // Has to follow say(), which writes the whole row in one colour and would wipe out the item
    // colours.
    for (size_t i : on_row) MENUSZINEZ(bar, static_cast<int>(i) + 1, MenuState::alap);
  }
  if (has_level(bar, 1)) MENUABLAK(bar, true);
}

bool GETMENUSOR(Menu& bar, std::string_view scheme, bool clear_rows, bool add_esc) {
  // The OK item is added unless the bar already answers to Enter. Bar order is drawing order, so
  // it goes directly before a standard Esc item and takes over its level to share the row. If the
  // Esc item has a label of its own, the bar is left as it is.
  if (!has_key(bar, rt::term::K_ENTER)) {
    const auto esc = std::find_if(bar.begin(), bar.end(),
                                  [](const MenuItem& m) { return m.key == MenuKey(rt::term::K_ESC); });
    MenuItem ok{"[ (OK) ]", rt::term::K_ENTER, true, false, 0};
    if (esc == bar.end()) {
      bar.push_back(ok);
    } else if (esc->text == esc_label()) {
      ok.level = esc->level;
      bar.insert(esc, ok);
    }
  }
  MENUSOR(bar, scheme, clear_rows, add_esc);
  return true;
}

void MENUSORT(int offset) {
  Screen& s = screen();
  const int row = s.max_row() + offset;
  const int right = s.max_col();
  const auto attr = s.cell(0, 0).attr;
  rt::term::DispBatch batch(s);
  // The literal is converted to code page 852, where the line character is a single byte, so
  // element 0 is the whole character. Offset 0 gets this line; the rows above get blanks.
  const unsigned char fill = offset == 0 ? static_cast<unsigned char>("─"_852[0]) : ' ';
  s.fill(row, 1, row, right - 1, fill, attr);
  // The two edge columns keep their characters, such as a window frame, and take over just the
  // attribute.
  s.put_char(row, 0, s.cell(row, 0).ch, attr);
  s.put_char(row, right, s.cell(row, right).ch, attr);
}

// Estimates the width before anything is drawn: each label counts with the largest gap of 4, and
// the widest of the four bar rows wins.
int MENUSORHOSSZ(const Menu& bar) {
  int rows[4] = {0, 0, 0, 0};
  for (const auto& m : bar)
    if (m.level <= 0 && m.level >= -3) rows[-m.level] += len(shown(m.text)) + 4;
  const int automatic = (popup_item_due(bar, true) ? 1 : 0) + (has_key(bar, rt::term::K_ESC) ? 0 : 1);
  // Both automatic labels are 14 characters long when shown and join level 0, so this row alone
  // grows. A single 20-character item at level 0 with no Esc gives 24 + 14 + 4 = 42.
  rows[0] += 14 * automatic + 4;
  return *std::max_element(std::begin(rows), std::end(rows));
}

// Packs the items into rows in bar order, opening a new row when the next label does not fit. It
// changes nothing but the levels, so call it before MENUSOR.
void fill_bar_rows(Menu& bar) {
  const int width = screen().max_col() - 1;
  const int popup = len(shown(popup_label())) + 1;
  std::vector<std::vector<std::size_t>> rows(1);
  int used = 0;
  for (std::size_t i = 0; i < bar.size(); ++i) {
    // Each label with at least one blank after it.
    const int n = len(shown(bar[i].text)) + 1;
    // The fourth row becomes level 0, where MENUSOR puts the pop-up item, so room for that label
    // is held back.
    const int room = rows.size() == 4 ? width - popup : width;
    // The check for an empty row lets a label wider than the screen have a row to itself instead
    // of leaving an empty row before it.
    if (used + n > room && !rows.back().empty()) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(i);
    used += n;
  }
  const int count = static_cast<int>(rows.size());
  // The first row filled becomes the topmost. Three rows get levels -2, -1 and 0; with four or
  // more, the fourth is level 0.
  for (int r = 0; r < count; ++r)
    for (std::size_t i : rows[static_cast<std::size_t>(r)])
      bar[i].level = r < 4 ? -(std::min(count, 4) - 1 - r) : 100 + (r - 4);
}

void MENUSZINEZ(Menu& bar, int i, MenuState state) {
  // Items are numbered from 1, and 0 is the "none" of MENUELEM and focused_index, so it is quietly
  // ignored.
  if (i < 1 || i > static_cast<int>(bar.size())) return;
  MenuItem& m = bar[static_cast<size_t>(i - 1)];
  if (m.key.none()) return;
  // Mouse moves within an item ask for the focus again and again; this avoids repainting each
  // time.
  if (state == MenuState::fokusz && m.focused) return;
  if (!m.active) state = MenuState::inakt;
  const std::string* colour = &m.colour_kiem;
  switch (state) {
    case MenuState::alap: colour = &m.colour_alap; break;
    case MenuState::fokusz: colour = &m.colour_fokusz; break;
    case MenuState::key: colour = &m.colour_key; break;
    case MenuState::inakt: colour = &m.colour_inakt; break;
    case MenuState::kiem: break;
  }
  // Taken from the state after the inactive check, so an inactive item does not become focused.
  // The flag is kept up to date even for an item that is not on the screen.
  m.focused = state == MenuState::fokusz;
  if (m.row < 0) return;
  Screen& s = screen();
  rt::term::DispBatch batch(s);
  if (!colour->empty()) s.recolour(m.row, m.first_col, m.row, m.last_col, attr_of(*colour));
  if (state != MenuState::alap || is_any_key(m)) return;

  const std::string& hot = m.highlighted ? m.colour_kiem : m.colour_key;
  if (hot.empty()) return;
  if (const size_t amp = m.text.find('&'); amp != std::string::npos) {
    // The "&" is missing on the screen, so its index is that of the letter after it: in "[&További
    // menü]" it is 1, and column first_col + 1 shows the "T".
    const int col = m.first_col + static_cast<int>(amp);
    s.recolour(m.row, col, m.row, col, attr_of(hot));
    return;
  }
  const size_t open = m.text.find('(');
  // When there is no "(", npos is passed on, so one test below covers both brackets. In
  // "[Kilépés(Esc)]" they are at 8 and 12, and the 5 characters "(Esc)" get the hot colour.
  const size_t close = open == std::string::npos ? open : m.text.find(')', open);
  if (close == std::string::npos) return;
  SZINTCSEREL(m.row, m.first_col, m.row, m.last_col, {{m.text.substr(open, close - open + 1), hot}});
}

void MENUABLAK(Menu& bar, bool right_box) {
  MenuItem* anchor = box_anchor(bar, right_box);
  // Opening an open box again would save the box itself as the background, and the real background
  // would be lost.
  if (!anchor || anchor->box_saved) return;
  const BoxRange range = box_range(right_box);
  std::vector<int> levels;
  int w = 0;
  for (const auto& m : bar) {
    if (m.level < range.low || m.level > range.high) continue;
    // Each distinct level makes one line. Gaps close up after sorting: levels 100 and 103 take two
    // neighbouring lines.
    if (std::find(levels.begin(), levels.end(), m.level) == levels.end()) levels.push_back(m.level);
    w = std::max(w, len(shown(m.text)));
  }
  if (levels.empty()) return;
  std::sort(levels.begin(), levels.end());

  Screen& s = screen();
  // Counts the bar rows in use upwards from level 0 and stops at the first level without items, so
  // that the box stands right above the bar.
  int k = 0;
  while (k <= 3 && has_level(bar, -k)) ++k;
  const int n = static_cast<int>(levels.size());
  const int bottom = s.max_row() - k;
  // The frame takes two rows more than the items. With max_row 44, two bar rows and three lines,
  // bottom is 42 and top is 38, and the items stand on rows 39 to 41.
  const int top = bottom - n - 1;
  // The box is w + 4 columns wide: a border and a blank on each side. With max_col 99 and w 10 it
  // covers columns 85 to 98, and the labels start at 87.
  const int left = right_box ? s.max_col() - (w + 4) : 1;
  const int right = right_box ? s.max_col() - 1 : w + 4;
  anchor->box = rt::term::Rect{top, left, bottom, right};
  // Must come before the drawing. A saved region also serves as the sign that the box is open.
  anchor->box_saved = s.save_region(top, left, bottom, right);

  rt::term::DispBatch batch(s);
  const auto attr = attr_of(bar.front().colour_alap);
  s.box(top, left, bottom, right, BOXCHAR("single") + " ", attr);
  for (int line = 1; line <= n; ++line) {
    const auto it = std::find_if(bar.begin(), bar.end(),
                                 [&](const MenuItem& m) { return m.level == levels[static_cast<size_t>(line - 1)]; });
    // The search cannot fail, because each entry of levels was taken from an item of this bar.
    const std::string label = shown(it->text);
    s.say(top + line, left + 2, label, attr);
    it->row = top + line;
    it->first_col = left + 2;
    it->last_col = left + 1 + len(label);
  }
  for (size_t i = 0; i < bar.size(); ++i)
    if (bar[i].level >= range.low && bar[i].level <= range.high)
      MENUSZINEZ(bar, static_cast<int>(i) + 1, MenuState::alap);
}

void MENUABLAKTOROL(Menu& bar, bool right_box) {
  MenuItem* anchor = box_anchor(bar, right_box);
  if (!anchor || !anchor->box_saved) return;
  // Puts back what was there when the box opened; anything painted on that area in the meantime is
  // lost.
  screen().restore_region(*anchor->box_saved);
  anchor->box_saved.reset();
  const BoxRange range = box_range(right_box);
  for (auto& m : bar) {
    if (m.level < range.low || m.level > range.high) continue;
    // Without this the mouse would still hit items that are no longer visible.
    m.row = -1;
    m.first_col = m.last_col = 0;
    m.focused = false;
  }
}

int MENUELEM(const Menu& items) {
  const int row = input().mouse_row();
  const int col = input().mouse_col();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& m = items[i];
    // Both edge columns count as inside, and the first hit in bar order wins. The result is
    // counted from 1.
    if (m.row >= 0 && m.row == row && col >= m.first_col && col <= m.last_col) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool MINSIDE(int top, int left, int bottom, int right) {
  return rt::term::Rect{top, left, bottom, right}.contains(input().mouse_row(), input().mouse_col());
}

std::optional<MenuKey> FUNKCIO_BILL(const Menu& bar, int key, bool only_active) {
  bool accepted = false;
  for (const auto& m : bar) {
    if (matches(m, key)) {
      // The first item with this key decides: if it is inactive, later items with the same key are
      // not tried.
      if (only_active && !m.active) return std::nullopt;
      accepted = true;
      break;
    }
    // Codes from K_MOUSEMOVE upwards are mouse events, and these do not count as "any key".
    if (is_any_key(m) && key < rt::term::K_MOUSEMOVE) {
      accepted = true;
      break;
    }
  }
  if (!accepted) return std::nullopt;
  // An any-key item may have accepted the key before its real owner was reached, so the owner is
  // looked up again. The result is the item's key, so a typed "a" comes back as the letter item's
  // "A".
  for (const auto& m : bar)
    if (matches(m, key)) return m.key;
  return MenuKey(0);
}

// ---- Browse mouse helpers ------------------------------------------------------------------

ScrollBarResult SCROLLBARKEZEL(Browse& b, int key, ThumbDrag& drag) {
  using Kind = ScrollBarResult::Kind;
  const BrowseCargo* c = browse_cargo(b);
  if (!c || !c->scroll_bar) return {};
  // An unset scroll_bar means no bar at all, true shows it at any length, and false shows it when
  // the data is longer than the window: 30 records in 20 rows do.
  const bool bar_shown = *c->scroll_bar || c->count > b.row_count();
  Screen& s = screen();
  const int col = scroll_bar_column(b);
  const int top = b.top();
  const int bottom = b.bottom();
  const int row = input().mouse_row();
  // Once the thumb is held, the drag takes each mouse event until the release, even when the mouse
  // has left the column.
  if (drag.active) {
    if (key == rt::term::K_LBUTTONUP) {
      drag.active = false;
      // The row travels inside the code, and SHOWBARLEPKED subtracts K_THUMB_DROPPED to get it
      // back.
      return {Kind::dropped, K_THUMB_DROPPED + drag.row};
    }
    if (key == rt::term::K_MOUSEMOVE && input().left_down()) {
      // The arrows occupy the top and bottom rows, so with top 5 and bottom 20 the thumb stays
      // within 6 to 19.
      const int target = std::clamp(row, top + 1, bottom - 1);
      if (target != drag.row) {
        // During the drag the thumb moves on the screen alone; the data follows after the drop.
        const rt::term::Cell thumb = s.cell(drag.row, col);
        rt::term::DispBatch batch(s);
        s.put_char(target, col, thumb.ch, thumb.attr);
        s.recolour(drag.row, col, drag.row, col, attr_of(kScrollTrackColour));
        drag.row = target;
      }
    }
    return {Kind::busy, 0};
  }
  if (!bar_shown || input().mouse_col() != col) return {};
  if (key == rt::term::K_LBUTTONUP && row == top) return {Kind::arrow, rt::term::K_UP};
  if (key == rt::term::K_LBUTTONUP && row == bottom) return {Kind::arrow, rt::term::K_DOWN};
  // The thumb is recognised by its colour: a cell between the arrows that does not have the track
  // colour. The arrows act on release, but the thumb is taken on the press.
  if (key == rt::term::K_LBUTTONDOWN && row > top && row < bottom && s.cell(row, col).attr != attr_of(kScrollTrackColour)) {
    drag.active = true;
    drag.row = row;
    return {Kind::busy, 0};
  }
  return {};
}

int XHITTEST(Browse* b, int key) {
  if (!b) return 0;
  const BrowseCargo* c = browse_cargo(*b);
  if (!c || !c->mouse) return 0;
  if (key != rt::term::K_LBUTTONUP && key != rt::term::K_LDBLCLK) return 0;
  const rt::widgets::BrowseHit hit = b->hit_test(input().mouse_row(), input().mouse_col());
  if (hit.kind != rt::widgets::BrowseHit::Kind::cell || hit.row >= b->rows_shown()) return 0;
  // A release on the row already selected gives a row or cell code, which run_browse turns into
  // Enter. On another row it gives K_BROWSE_CLICK, which just moves there, and a double click
  // there gives 0.
  if (hit.row == b->row_pos())
    return b->column_count() > 1 && hit.column == b->col_pos() ? K_BROWSE_CELL : K_BROWSE_ROW;
  return key == rt::term::K_LBUTTONUP ? K_BROWSE_CLICK : 0;
}

bool TBMOUSEMOVE(Browse& b, bool test_only) {
  BrowseCargo* c = browse_cargo(b);
  // With a single column there is no separate cell to choose. This is stored in the cargo even
  // when test_only is set.
  if (c && b.column_count() == 1) c->cell_mode = false;
  const bool cell_mode = c && c->cell_mode;
  const int target_row = input().mouse_row() - b.data_top();
  int target_col = b.col_pos();
  if (cell_mode) {
    const rt::widgets::BrowseHit hit = b.hit_test(input().mouse_row(), input().mouse_col());
    if (hit.kind == rt::widgets::BrowseHit::Kind::cell) target_col = hit.column;
  }
  if (target_row == b.row_pos() && target_col == b.col_pos()) return false;
  if (test_only) return true;

  HiddenCursor hidden;
  rt::term::DispBatch batch(screen());
  if (!cell_mode) b.dehilite();
  // A nonzero key_column keeps the column where it is, and then just the row follows the mouse.
  if (!c || c->key_column == 0) {
    while (b.col_pos() != target_col) {
      const int before = b.col_pos();
      if (b.col_pos() < target_col) b.right(); else b.left();
      b.stabilize();
      // The browse may refuse to move further; without this the loop would not end.
      if (b.col_pos() == before) break;
    }
  }
  while (b.row_pos() < target_row) {
    b.down();
    // Each step is stabilized before row_pos() and the edge flags are read. If the data ends
    // before the target row, hit_bottom() ends the loop.
    b.stabilize();
    if (b.hit_bottom()) break;
  }
  while (b.row_pos() > target_row) {
    b.up();
    b.stabilize();
    if (b.hit_top()) break;
  }
  return true;
}

int SHOWBARLEPKED(Browse& b, int code, bool recolour) {
  const int target = code - K_THUMB_DROPPED;
  int current = SHOWBARPOZ(b);
  // A thumb dropped on the row it already has moves nothing, and 0 tells the caller so.
  if (current == target) return 0;
  const bool down = current < target;
  if (recolour) b.dehilite();
  // The ends of the track mean the ends of the data, however far they are.
  if (target == b.top() + 1 || target == b.bottom() - 1) {
    if (target == b.top() + 1) b.go_top(); else b.go_bottom();
    b.stabilize();
    return target == b.top() + 1 ? rt::term::K_UP : rt::term::K_DOWN;
  }
  for (;;) {
    if (down) b.down(); else b.up();
    b.stabilize();
    if (!down && b.hit_top()) {
      b.go_top();
      b.stabilize();
      break;
    }
    if (down && b.hit_bottom()) {
      b.go_bottom();
      b.stabilize();
      break;
    }
    current = SHOWBARPOZ(b);
    // One record may move the thumb by several rows or by none, so the test is for reaching or
    // passing the target, not for equality.
    if (down ? current >= target : current <= target) break;
  }
  return down ? rt::term::K_DOWN : rt::term::K_UP;
}

void POZFELTOLT(Browse& b) {
  BrowseCargo* c = browse_cargo(b);
  if (!c) return;
  c->column_cols.clear();
  for (int i = 0; i < b.column_count(); ++i) {
    // Each column is made current and stabilized before its screen column is read. The browse ends
    // on column 0, so the caller's column is not kept.
    b.set_col_pos(i);
    b.stabilize();
    c->column_cols.push_back(b.column_screen_col(i));
  }
  b.set_col_pos(0);
  b.stabilize();
}

// ---- The input loop ---------------------------------------------------------------------------

namespace {

//! What one input event came to, after the bar, the scroll bar, the browse
//! and the click areas have looked at it.
enum class Happening : unsigned char {
  nothing,
  item_released,   // a left release on a bar item
  arrow,           // a release on a scroll arrow
  browse_hit,      // a click on a browse cell
  area_released,   // a left release on a click area
  item_focused,    // the mouse moved onto a bar item
  area_focused,    // the mouse moved onto a click area
  thumb_dropped,   // a thumb drag ended
};

//! Restores what the loop changed for its wait, and closes the pop-up.
class LoopScope {
 public:
  explicit LoopScope(Menu& bar)
      : bar_(bar), mask_(input().set_event_mask(rt::term::kEventAll)) {}
  // Runs on each way out of the loop, so a pop-up is closed whichever key was chosen. The cursor
  // member is destroyed after this body, so the cursor returns last.
  ~LoopScope() {
    MENUABLAKTOROL(bar_, false);
    input().set_event_mask(mask_);
  }
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  Menu& bar_;
  int mask_;
  HiddenCursor cursor_;
};

int focused_index(const Menu& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].focused) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

MenuKey ESEMENYKEZEL(Menu& bar, Browse* browse, Menu* click_areas, bool only_active,
                     const std::vector<int>& pass_keys) {
  using namespace rt::term;
  Menu no_areas;
  Menu& areas = click_areas ? *click_areas : no_areas;
  LoopScope scope(bar);
  // A return for a pass key or the wheel happens before the focus is cleared, so an item may still
  // be marked from the previous wait.
  int focused_item = focused_index(bar);
  int focused_area = focused_index(areas);
  ThumbDrag drag;
  BrowseCargo* cargo = browse ? browse_cargo(*browse) : nullptr;

  for (;;) {
    const int key = input().inkey();
    // Handled within the wait and not returned, even if the caller lists these keys in pass_keys.
    if (key == K_ALT_B || key == K_ALT_F1) {
      if (ui_state().CONSOLE_ABLAK) ui_state().CONSOLE_ABLAK(key == K_ALT_B);
      continue;
    }
    const bool keyboard = key < K_MOUSEMOVE;
    if (keyboard && std::find(pass_keys.begin(), pass_keys.end(), key) != pass_keys.end()) return key;
    // The wheel is returned when the mouse is over the browse or within two cells of it; elsewhere
    // it has no effect.
    if ((key == K_MWFORWARD || key == K_MWBACKWARD) && cargo && cargo->mouse &&
        MINSIDE(browse->top() - 2, edge_left(*browse) - 2, browse->bottom() + 2, edge_right(*browse) + 2))
      return key;

    int item = 0;
    int area = 0;
    int hit = 0;
    ScrollBarResult scroll;
    if (!keyboard) {
      item = MENUELEM(bar);
      // An inactive item counts as no item, so the event can still reach the browse or a click
      // area under it.
      if (only_active && item > 0 && !bar[static_cast<size_t>(item - 1)].active) item = 0;
      if (browse) {
        // Called even when the mouse is on a bar item, because a drag may end there. The bar item
        // comes first, then the scroll bar, the browse and the click areas.
        scroll = SCROLLBARKEZEL(*browse, key, drag);
        if (item == 0 && scroll.kind == ScrollBarResult::Kind::none) hit = XHITTEST(browse, key);
      }
      if (item == 0 && scroll.kind == ScrollBarResult::Kind::none && hit == 0) area = MENUELEM(areas);
    }

    Happening what = Happening::nothing;
    const bool scroll_busy = drag.active || scroll.kind == ScrollBarResult::Kind::busy;
    // Tested by itself because the drag is already over at this point. While a drag goes on,
    // nothing else reacts to the mouse.
    if (scroll.kind == ScrollBarResult::Kind::dropped) {
      what = Happening::thumb_dropped;
    } else if (!keyboard && !scroll_busy) {
      if (key == K_LBUTTONUP) {
        if (item > 0) what = Happening::item_released;
        else if (scroll.kind == ScrollBarResult::Kind::arrow) what = Happening::arrow;
        else if (hit > 0) what = Happening::browse_hit;
        else if (area > 0) what = Happening::area_released;
      } else if (key == K_LDBLCLK && hit > 0) {
        what = Happening::browse_hit;
      } else if ((key == K_MOUSEMOVE || key == K_LBUTTONDOWN) && !input().left_down()) {
        if (item > 0) what = Happening::item_focused;
        else if (area > 0) what = Happening::area_focused;
      }
    }

    // The focus follows the mouse: whatever had it before loses it.
    if (focused_item > 0 && !(what == Happening::item_focused && item == focused_item)) {
      MENUSZINEZ(bar, focused_item, MenuState::alap);
      focused_item = 0;
    }
    if (focused_area > 0 && !(what == Happening::area_focused && area == focused_area)) {
      MENUSZINEZ(areas, focused_area, MenuState::alap);
      focused_area = 0;
    }

    if (keyboard && browse && browse_key(key)) {
      // Letter items win over the browse. Items with a code key are not consulted here, so an item
      // on Home would lose to the browse.
      if (const MenuItem* m = letter_item(bar, key, only_active)) return m->key;
      return key;
    }

    switch (what) {
      case Happening::nothing:
        if (keyboard) {
          const std::optional<MenuKey> chosen = FUNKCIO_BILL(bar, key, only_active);
          if (!chosen) continue;
          if (*chosen == MenuKey(kMenuPopUpKey)) {
            MENUABLAK(bar, false);
            continue;
          }
          return *chosen;
        }
        // A release beside everything ends the wait while the pop-up is open, and LoopScope then
        // closes it.
        if (key == K_LBUTTONUP && popup_open(bar)) return key;
        continue;
      case Happening::item_released: {
        const MenuKey chosen = bar[static_cast<size_t>(item - 1)].key;
        if (chosen.none()) continue;
        if (chosen == MenuKey(kMenuPopUpKey)) {
          MENUABLAK(bar, false);
          continue;
        }
        return chosen;
      }
      case Happening::area_released: {
        const MenuKey chosen = areas[static_cast<size_t>(area - 1)].key;
        if (chosen.none()) continue;
        return chosen;
      }
      case Happening::arrow:
      case Happening::thumb_dropped:
        return scroll.code;
      case Happening::browse_hit:
        return hit;
      case Happening::item_focused: {
        MENUSZINEZ(bar, item, MenuState::fokusz);
        focused_item = item;
        // Moving the mouse onto the pop-up item is enough to open it; no click is needed.
        if (bar[static_cast<size_t>(item - 1)].text.find(popup_marker()) != std::string::npos) MENUABLAK(bar, false);
        continue;
      }
      case Happening::area_focused: {
        const MenuKey k = areas[static_cast<size_t>(area - 1)].key;
        // Areas in this range of 1000 codes answer as soon as the mouse is over them, without a
        // click or focus colour.
        if (k.is_code() && k.code() >= K_CLICK_AREA && k.code() <= K_CLICK_AREA + 999) return k;
        MENUSZINEZ(areas, area, MenuState::fokusz);
        focused_area = area;
        continue;
      }
    }
  }
}

void wait_any_key() {
  // The item has key 0, so any keyboard key that reaches FUNKCIO_BILL ends the wait. At level 200
  // it belongs to no row or box.
  Menu any{MenuItem{"", 0, true, false, 200}};
  ESEMENYKEZEL(any);
}

// ---- The browse-screen loop -------------------------------------------------------------------

bool browse_navigate(Browse& b, int code) {
  using namespace rt::term;
  // The dropped row lies below the top arrow and is at least 1, so the strict comparison does not
  // miss one.
  if (code > K_THUMB_DROPPED) {
    SHOWBARLEPKED(b, code);
    return true;
  }
  switch (code) {
    case K_MWFORWARD: case K_UP: b.up(); return true;
    case K_MWBACKWARD: case K_DOWN: b.down(); return true;
    case K_PGUP: b.page_up(); return true;
    case K_PGDN: b.page_down(); return true;
    case K_HOME: case K_CTRL_PGUP: b.go_top(); return true;
    case K_END: case K_CTRL_PGDN: b.go_bottom(); return true;
    // Counts as handled even when the cursor is already there; run_browse relies on this to turn a
    // click on the selected row into Enter.
    case K_BROWSE_CLICK: case K_BROWSE_ROW: case K_BROWSE_CELL: TBMOUSEMOVE(b); return true;
    default: return false;
  }
}

void run_browse(const BrowseScreen& screen) {
  Browse& b = *screen.browse;
  const auto offer = [&screen](const MenuKey& key) {
    // Without a handler each key counts as ignored. The loop ends when a handler answers close, so
    // the screen needs one.
    return screen.on_key ? screen.on_key(key) : KeyOutcome::ignored;
  };
  for (;;) {
    if (screen.before_wait) screen.before_wait();
    b.stabilize();
    SHOWBAR(b);
    const MenuKey got = ESEMENYKEZEL(*screen.bar, &b, screen.click_areas);
    // The parameter named screen hides the terminal function, hence the full name.
    if (screen.edge_tone && (b.hit_top() || b.hit_bottom())) rt::term::screen().tone(100, 2);
    if (screen.after_wait) screen.after_wait();
    KeyOutcome outcome = offer(got);
    // The handler sees the key first, and what it ignores moves the browse. A click on the
    // selected row or cell is then offered again as Enter, after the move, so the handler finds
    // the right position.
    if (outcome == KeyOutcome::ignored && got.is_code() && browse_navigate(b, got.code()) &&
        (got.code() == K_BROWSE_ROW || got.code() == K_BROWSE_CELL))
      outcome = offer(rt::term::K_ENTER);
    if (outcome == KeyOutcome::close) return;
    if (outcome == KeyOutcome::redraw) b.refresh_all();
  }
}

// ---- Pick list ---------------------------------------------------------------------------------

int TBRTOMB(const std::vector<std::string>& rows, Menu bar, const PickSpec& geometry) {
  using namespace rt::term;
  const long long count = static_cast<long long>(rows.size());
  if (count == 0) return 0;
  // A single row is chosen without asking unless show_single is set. The result is counted from 1,
  // and 0 means nothing was chosen.
  if (count == 1 && !geometry.show_single) return 1;
  if (bar.empty()) {
    bar = {MenuItem{"[Kiválaszt(Enter)]"_852, K_ENTER, true, false, -1},
           MenuItem{esc_label(), K_ESC, true, false, -1}};
  } else if (!has_key(bar, K_ESC)) {
    // The bar is a copy, so the caller's menu stays unchanged. The Esc item joins the first item's
    // level to stand in the same row.
    bar.push_back(MenuItem{esc_label(), K_ESC, true, false, bar.front().level});
  }

  const bool blue = geometry.scheme == "kek";
  const std::string window_colour = blue ? MSZIN(1) : "W/N*";
  const std::string title_colour = blue ? MSZIN(2) : "N+/W";
  const std::string browse_colours = blue ? "W/B  , B/W , W+/B , GR+/R , W/G , BG+/B , N+/W , N/G"
                                          : "W/N* , N+/W, W+/N*,       , R/N*, W/N*  , ,W/N*,W/N*";
  int w = MENUSORHOSSZ(bar);
  for (const auto& r : rows) w = std::max(w, len(r));

  // Stays empty for "ablak", where the list uses the current window. It is declared before the
  // browse, so the browse is destroyed first.
  std::optional<ScopedWindow> window;
  if (geometry.place != "ablak") {
    WindowSpec ws;
    const bool tall = count + 5 > 44;
    if (geometry.place == "lent") {
      // Top plus height is 43 either way: 10 rows give 30 + 13, and from 40 rows on it is 20 + 23
      // with the list scrolling.
      ws.top = tall ? 20 : static_cast<int>(43 - count - 3);
      ws.height = tall ? 23 : static_cast<int>(count + 3);
    } else {
      ws.top = tall ? 10 : static_cast<int>((44 - count - 3) / 2);
      ws.height = tall ? 33 : static_cast<int>(count + 3);
    }
    ws.left = (99 - (w + 4)) / 2;
    ws.width = w + 4;
    ws.title = geometry.title;
    ws.colour = window_colour;
    ws.title_colour = title_colour;
    ws.save_bottom_rows = geometry.save_bottom_rows;
    window.emplace(ws);
  }

  Screen& s = screen();
  Browse b(2, 2, s.max_row() - 2, s.max_col() - 3);
  b.cargo = BrowseCargo::for_array(count);
  BrowseCargo& cargo = *browse_cargo(b);
  attach_array(b);
  b.set_colour_spec(browse_colours);
  rt::widgets::BrowseColumn column;
  // The position is counted from 1, so position 1 reads rows[0]. Both references stay valid
  // because rows and the browse outlive run_browse.
  column.value = [&rows, &cargo] { return rt::core::Value(rows[static_cast<size_t>(cargo.position - 1)]); };
  column.width = s.max_col() - 5;
  b.add_column(std::move(column));
  // A start_row of 3 takes two steps down; 1 or less leaves the first row selected.
  for (int i = 1; i < geometry.start_row; ++i) b.down();

  MENUSOR(bar);
  int chosen = 0;
  const auto on_key = [&cargo, &chosen](const MenuKey& key) {
    if (key == MenuKey(K_ESC)) return KeyOutcome::close;
    if (key != MenuKey(K_ENTER)) return KeyOutcome::ignored;
    // Enter from the keyboard, from the bar item or from a click on the selected row all arrive
    // here as K_ENTER. Esc leaves chosen at 0.
    chosen = static_cast<int>(cargo.position);
    return KeyOutcome::close;
  };
  run_browse({.browse = &b, .bar = &bar, .on_key = on_key});
  return chosen;
}

}  // namespace framework
