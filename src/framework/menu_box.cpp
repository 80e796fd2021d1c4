// The boxed menus of the program run from tables: a one-column list of numbered rows in a
// double frame, a greyed preview of the current row's sub-menu beside it, the sub-menu run.
#include "framework/menu_box.h"

#include <algorithm>
#include <cmath>

#include "framework/browse_helpers.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace framework {

namespace {

using rt::core::operator""_852;
using namespace rt::term;

constexpr int kMainTop = 8;
constexpr int kMainLeft = 8;

//! The bar of every box.
Menu choose_bar() { return {MenuItem{"[Kiválaszt(Enter)]"_852, K_ENTER, true, false, 0}}; }

bool is_click_area(int key) { return key > K_CLICK_AREA && key < K_CLICK_AREA + 1000; }

int text_width(const std::vector<MenuRow>& rows) {
  std::size_t w = 0;
  for (const auto& r : rows) w = std::max(w, r.text.size());
  return static_cast<int>(w);
}

//! The sub-menu a row opens; a sub-menu without rows counts as none.
const MenuTable* submenu_of(const MenuRow& row) {
  return row.submenu && !row.submenu->rows.empty() ? row.submenu : nullptr;
}

//! Screen row of row i of a box whose top edge is on row `top`.
int row_of(int top, std::size_t i) { return top + 2 + static_cast<int>(i); }

//! Draws a double-framed box filled with blanks in "N+/W" in the current window, its title
//! centred on the top edge; returns what it covered.
SavedRegion draw_box(int top, int left, int bottom, int right, std::string_view title, std::string_view title_colour) {
  Screen& s = screen();
  SavedRegion beneath = s.save_region(top, left, bottom, right);
  s.box(top, left, bottom, right, kFrameDoubleFilled, attr_of("N+/W"));
  if (!title.empty()) {
    const int width = right - left + 1;
    const int offset = static_cast<int>(std::lround((width - static_cast<int>(title.size())) / 2.0));
    s.say(top, left + offset, title, attr_of(title_colour));
  }
  return beneath;
}

//! Every non-blank row of a box as a click area "[" + text + "]" at its screen position,
//! key `first_key` + its index.
void append_row_areas(Menu& areas, const std::vector<MenuRow>& rows, int top, int left, int first_key,
                      const std::string& normal, const std::string& focused) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].blank()) continue;
    MenuItem a{"[" + rows[i].text + "]", first_key + static_cast<int>(i), true, false, 0};
    a.row = row_of(top, i);
    a.first_col = left + 2;
    a.last_col = left + 2 + static_cast<int>(a.text.size()) - 1;
    a.colour_alap = normal;
    a.colour_fokusz = focused;
    areas.push_back(std::move(a));
  }
}

//! One boxed one-column list of menu rows, drawn into the current window: the rows from the
//! box's third row and fourth column on; the screen beneath comes back when it goes.
class MenuBox {
 public:
  MenuBox(const std::vector<MenuRow>& rows, int top, int left, std::string_view title,
          std::string_view title_colour, std::string_view list_colours)
      : rows_(rows), top_(top), left_(left), text_width_(text_width(rows)),
        browse_(top + 2, left + 3, top + 1 + static_cast<int>(rows.size()), left + 2 + text_width_) {
    saved_ = draw_box(top_, left_, bottom(), right(), title, title_colour);
    browse_.cargo = BrowseCargo{.count = static_cast<long long>(rows.size()), .mouse = true};
    attach_array(browse_);
    browse_.set_colour_spec(std::string(list_colours));
    rt::widgets::BrowseColumn column;
    column.value = [this] { return rt::core::Value(current_row().text); };
    column.width = text_width_;
    browse_.add_column(std::move(column));
  }
  ~MenuBox() { screen().restore_region(saved_); }
  MenuBox(const MenuBox&) = delete;
  MenuBox& operator=(const MenuBox&) = delete;

  rt::widgets::Browse& browse() { return browse_; }
  //! The current row, from 0.
  int current() { return static_cast<int>(browse_cargo(browse_)->position) - 1; }
  const MenuRow& current_row() { return rows_[static_cast<std::size_t>(current())]; }
  bool on_exit_row() { return current_row().code == kMenuExit; }
  int current_screen_row() { return row_of(top_, static_cast<std::size_t>(current())); }
  //! The last screen column and row of the box.
  int right() const { return left_ + text_width_ + 4; }
  int bottom() const { return top_ + static_cast<int>(rows_.size()) + 3; }

  void go(int index) {
    browse_.go_top();
    for (int i = 0; i < index; ++i) browse_.down();
  }
  //! Notes an Up or Down move (the browse loop makes it) for rule 1.
  void note_move(int key) { last_move_ = key; }
  void move_down() {
    last_move_ = K_DOWN;
    browse_.down();
  }
  //! Rule 1.
  void skip_blank() {
    for (std::size_t guard = 0; guard < rows_.size() && current_row().blank(); ++guard)
      last_move_ == K_UP ? browse_.up() : browse_.down();
  }
  //! Moves to the row whose hot key is the key's upper-cased character (rule 2).
  void follow_hot_key(int key) {
    if (key <= 0 || key > 255) return;
    const std::string wanted(1, static_cast<char>(rt::core::upper_char(static_cast<unsigned char>(key))));
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].key == wanted) {
        go(static_cast<int>(i));
        last_move_ = K_DOWN;
        return;
      }
  }
  //! What both boxes do with a key that is not their own: the moves are noted and left to
  //! the browse loop, any other key is taken as a hot key.
  KeyOutcome common_key(int key) {
    switch (key) {
      case K_UP:
      case K_MWFORWARD:
        note_move(K_UP);
        return KeyOutcome::ignored;
      case K_DOWN:
      case K_MWBACKWARD:
        note_move(K_DOWN);
        return KeyOutcome::ignored;
      case K_BROWSE_CLICK:
        return KeyOutcome::ignored;
      default:
        follow_hot_key(key);
        return KeyOutcome::handled;
    }
  }
  //! Every non-blank row as a click area, key `first_key` + its index.
  Menu row_areas(int first_key, const std::string& normal, const std::string& focused) const {
    Menu areas;
    append_row_areas(areas, rows_, top_, left_, first_key, normal, focused);
    return areas;
  }

 private:
  const std::vector<MenuRow>& rows_;
  int top_;
  int left_;
  int text_width_;
  SavedRegion saved_;
  rt::widgets::Browse browse_;
  int last_move_ = K_DOWN;
};

//! Draws `sub` greyed with its top-left corner at (top, left) and appends its rows to
//! `click_areas` (keys 2001 on); what it covered, to restore when the preview goes.
SavedRegion preview_submenu(int top, int left, const MenuTable& sub, Menu& click_areas) {
  const int right = left + text_width(sub.rows) + 4;
  SavedRegion beneath = draw_box(top, left, top + static_cast<int>(sub.rows.size()) + 3, right, {}, {});
  const Attr grey = parse_colour_string("N+/W , N+/W ").pair(1);
  for (std::size_t i = 0; i < sub.rows.size(); ++i) screen().say(row_of(top, i), left + 3, sub.rows[i].text, grey);
  append_row_areas(click_areas, sub.rows, top, left, K_CLICK_AREA + 1, "N+/W", "N+/W");
  return beneath;
}

//! The outcome of a sub-menu run.
struct SubmenuResult {
  int clicked_main_row = 0;  //!< 2000 + n when row n of the main box was clicked, else 0
  std::string code;          //!< otherwise the chosen code, kMenuExit when the sub-menu was left
};

//! Runs `sub` at (top, left); `main_rows` are the click areas of the main box's rows.
SubmenuResult run_submenu(int top, int left, const MenuTable& sub, const Menu& main_rows) {
  MenuBox box(sub.rows, top, left, "[Almenü]"_852, "W/N*", "N/W  , W/R ");
  Menu bar = choose_bar();
  Menu areas = main_rows;
  MENUSOR(bar);
  SubmenuResult result;
  const auto on_key = [&box, &result](const MenuKey& got) {
    if (!got.is_code()) return KeyOutcome::handled;
    const int key = got.code();
    if (is_click_area(key)) {
      result.clicked_main_row = key;
      return KeyOutcome::close;
    }
    switch (key) {
      case K_ENTER:
        result.code = box.current_row().code;
        return KeyOutcome::close;
      case K_ESC:
      case K_LEFT:
        result.code = kMenuExit;
        return KeyOutcome::close;
      case K_BROWSE_ROW:
      case K_BROWSE_CELL:
        // A click on the current exit row counts as a click on the first main row.
        if (!box.on_exit_row()) return KeyOutcome::ignored;
        result.clicked_main_row = K_CLICK_AREA + 1;
        return KeyOutcome::close;
      default:
        return box.common_key(key);
    }
  };
  run_browse({.browse = &box.browse(),
              .bar = &bar,
              .click_areas = &areas,
              .before_wait = [&box] { box.skip_blank(); },
              .on_key = on_key});
  return result;
}

}  // namespace

const MenuRow* MenuTable::find(std::string_view code) const {
  for (const auto& row : rows)
    if (row.code == code) return &row;
  for (const auto& row : rows)
    if (row.submenu)
      if (const MenuRow* found = row.submenu->find(code)) return found;
  return nullptr;
}

std::string run_menu(const MenuTable& menu, std::string& reopen) {
  // A menu without rows has nothing to stand on: it is left at once.
  if (menu.rows.empty()) {
    reopen.clear();
    return std::string(kMenuExit);
  }
  MenuBox box(menu.rows, kMainTop, kMainLeft, menu.title, menu.title_colour, "N/W , W/R , B+/W , W/R");
  Screen& s = screen();
  const Menu main_rows = box.row_areas(K_CLICK_AREA + 1, "N/W", "W/R");
  Menu bar = choose_bar();

  // Rule 3: the parent row again, and Enter opens its sub-menu.
  if (!reopen.empty()) {
    for (std::size_t i = 0; i < menu.rows.size(); ++i)
      if (menu.rows[i].code == reopen) box.go(static_cast<int>(i));
    input().push_front(K_ENTER);
  }

  std::string chosen;
  Menu preview_areas;
  std::optional<SavedRegion> preview;
  const auto before_wait = [&] {
    MENUSOR(bar);
    box.browse().refresh_all();
    s.fill(10, box.right() + 1, 37, 98, ' ', parse_colour_string(MSZIN(1)).pair(1));
    box.skip_blank();
    box.browse().stabilize();
    preview_areas.clear();
    // Keys already waiting move on at once: no preview for a row that is only passed over.
    const MenuTable* sub = submenu_of(box.current_row());
    if (sub && input().pending() == 0)
      preview = preview_submenu(box.current_screen_row(), box.right() + 2, *sub, preview_areas);
  };
  const auto after_wait = [&] {
    if (preview) s.restore_region(*preview);
    preview.reset();
  };
  //! Enter or Right on the current row: its sub-menu runs, or (Enter only) the row is chosen.
  const auto open_row = [&](bool enter) {
    const MenuRow& row = box.current_row();
    const MenuTable* sub_menu = submenu_of(row);
    if (!sub_menu) {
      if (!enter) return KeyOutcome::handled;
      // The remembered parent belongs to the last choice only: a row chosen in the main box
      // (after a click there took the highlight out of the reopened sub-menu) forgets it.
      chosen = row.code;
      reopen.clear();
      return KeyOutcome::close;
    }
    const SubmenuResult sub = run_submenu(box.current_screen_row(), box.right() + 2, *sub_menu, main_rows);
    if (sub.clicked_main_row) {
      box.go(0);
      for (int i = 1; i < sub.clicked_main_row - K_CLICK_AREA; ++i) box.move_down();
      return KeyOutcome::handled;
    }
    if (sub.code == kMenuExit) {
      reopen.clear();
      return KeyOutcome::handled;
    }
    chosen = sub.code;
    reopen = row.code;
    return KeyOutcome::close;
  };
  const auto leave = [&] {
    chosen = kMenuExit;
    reopen.clear();
    return KeyOutcome::close;
  };
  const auto on_key = [&](const MenuKey& got) {
    if (!got.is_code()) return KeyOutcome::handled;
    // A greyed sub-menu row under the mouse opens the sub-menu, as Right does.
    const int key = is_click_area(got.code()) ? K_RIGHT : got.code();
    switch (key) {
      case K_BROWSE_ROW:
      case K_BROWSE_CELL:
        // A click on the current row is Enter, on the exit row Esc.
        return box.on_exit_row() ? leave() : KeyOutcome::ignored;
      case K_ENTER:
      case K_RIGHT:
        return open_row(key == K_ENTER);
      case K_ESC:
        return leave();
      default:
        return box.common_key(key);
    }
  };
  run_browse({.browse = &box.browse(),
              .bar = &bar,
              .click_areas = &preview_areas,
              .before_wait = before_wait,
              .after_wait = after_wait,
              .on_key = on_key});
  return chosen;
}

}  // namespace framework
