// The boxed menus of the program: the system menu with its greyed sub-menu preview and its
// service sub-menu; the chosen code is left in the program state for the main loop.
#include "shell/menu.h"

#include <algorithm>
#include <cmath>

#include "framework/browse_helpers.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "shell/rodaro.h"

namespace shell {

namespace {

using rt::term::attr_of;
using rt::term::screen;

using framework::K_BROWSE_CELL;
using framework::K_BROWSE_CLICK;
using framework::K_BROWSE_ROW;
using framework::K_CLICK_AREA;
using framework::Menu;
using framework::MenuItem;
using rt::core::operator""_852;
using namespace rt::term;

MenuRow row(const char* utf8, const char* key, const char* code) { return {rt::core::utf8_to_cp852(utf8), key, code}; }

//! A blank separator row as wide as `width`.
MenuRow blank(std::size_t width) { return {std::string(width, ' '), "", ""}; }

const std::vector<MenuRow> kFomenu = {
    row("1 - Könyvelési rendszer       ", "1", "fok"),
    row("2 - Cégek állománya           ", "2", "cegek"),
    row("3 - Szerviz feladatok         ", "3", "szerviz"),
    row("4 - Felhasználói kézikönyv    ", "4", "fkonyv"),
    row("5 - Felhasználók/jogosultságok", "5", "dolg"),
    blank(30),
    row("6 - Kilépés-<Esc>             ", "6", "kilep"),
};

const std::vector<MenuRow> kSzerviz = {
    row("2 - Nyelvezet           ", "2", "nyelvezet"),
    row("3 - Névjegy             ", "3", "nevjegy"),
    blank(24),
    row("4 - Kilépés-<Esc>       ", "4", "kilep"),
};

const std::vector<MenuRow> kNone;


//! The bar of both boxes.
Menu choose_bar() { return {MenuItem{"[Kiválaszt(Enter)]"_852, K_ENTER, true, false, 0}}; }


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

//! One boxed one-column list of menu rows, drawn into the current window: the rows from the
//! box's third row and fourth column on, blank rows never current.
class MenuBox {
 public:
  MenuBox(const std::vector<MenuRow>& rows, int top, int left, std::string_view title,
          std::string_view title_colour, std::string_view list_colours)
      : rows_(rows), top_(top), left_(left), text_width_(text_width(rows)),
        browse_(top + 2, left + 3, top + 1 + static_cast<int>(rows.size()), left + 2 + text_width_) {
    saved_ = draw_box(top_, left_, bottom(), right(), title, title_colour);
    browse_.cargo = framework::BrowseCargo{1, static_cast<long long>(rows.size()), std::nullopt, true, 0, 1, {}, false};
    framework::attach_array(browse_);
    browse_.set_colour_spec(std::string(list_colours));
    rt::widgets::BrowseColumn column;
    column.value = [this] { return rt::core::Value(rows_[static_cast<std::size_t>(current())].text); };
    column.width = text_width_;
    browse_.add_column(std::move(column));
  }
  ~MenuBox() { screen().restore_region(saved_); }
  MenuBox(const MenuBox&) = delete;
  MenuBox& operator=(const MenuBox&) = delete;

  rt::widgets::Browse& browse() { return browse_; }
  //! The current row, from 0.
  int current() const { return static_cast<int>(framework::browse_cargo(const_cast<rt::widgets::Browse&>(browse_))->position) - 1; }
  const MenuRow& current_row() const { return rows_[static_cast<std::size_t>(current())]; }
  bool on_exit_row() const { return current_row().code == "kilep"; }
  //! Screen row of row i, and the last screen column of the box.
  int screen_row(int i) const { return top_ + 2 + i; }
  int right() const { return left_ + text_width_ + 4; }
  int bottom() const { return top_ + static_cast<int>(rows_.size()) + 3; }

  void go(int index) {
    browse_.go_top();
    for (int i = 0; i < index; ++i) browse_.down();
  }
  void move(int key) {
    last_move_ = key;
    key == K_UP ? browse_.up() : browse_.down();
  }
  //! Moves for the keys both boxes share (arrows, wheel, a click off the current row); false
  //! for any other key.
  bool navigate(int key) {
    switch (key) {
      case K_UP:
      case K_MWFORWARD:
        move(K_UP);
        return true;
      case K_DOWN:
      case K_MWBACKWARD:
        move(K_DOWN);
        return true;
      case K_BROWSE_CLICK:
        framework::TBMOUSEMOVE(browse_);
        return true;
      default:
        return false;
    }
  }
  //! Blank rows are never current: the highlight goes on the way it last moved.
  void skip_blank() {
    for (std::size_t guard = 0; guard < rows_.size() && current_row().key.empty(); ++guard)
      last_move_ == K_UP ? browse_.up() : browse_.down();
  }
  //! Moves to the row whose hot key is the key's upper-cased character; false when none has it.
  bool follow_hot_key(int key) {
    if (key <= 0 || key > 255) return false;
    const std::string wanted(1, static_cast<char>(rt::core::upper_char(static_cast<unsigned char>(key))));
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i].key == wanted) {
        go(static_cast<int>(i));
        last_move_ = K_DOWN;
        return true;
      }
    return false;
  }
  //! Every non-blank row as a click area at its screen position, keys `first_key` + row from 1.
  Menu row_areas(int first_key, const std::string& normal, const std::string& focused) const {
    Menu areas;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].key.empty()) continue;
      MenuItem a{"[" + rows_[i].text + "]", first_key + static_cast<int>(i), true, false, 0};
      a.row = screen_row(static_cast<int>(i));
      a.first_col = left_ + 2;
      a.last_col = left_ + 2 + static_cast<int>(a.text.size()) - 1;
      a.colour_alap = normal;
      a.colour_fokusz = focused;
      areas.push_back(std::move(a));
    }
    return areas;
  }

 private:
  static int text_width(const std::vector<MenuRow>& rows) {
    std::size_t w = 0;
    for (const auto& r : rows) w = std::max(w, r.text.size());
    return static_cast<int>(w);
  }
  const std::vector<MenuRow>& rows_;
  int top_;
  int left_;
  int text_width_;
  SavedRegion saved_;
  rt::widgets::Browse browse_;
  int last_move_ = K_DOWN;
};

}  // namespace

const std::vector<MenuRow>& menu_rows(const std::string& name) {
  if (name == "fomenu") return kFomenu;
  if (name == "szerviz") return kSzerviz;
  return kNone;
}

bool has_submenu(const std::string& parent) { return !menu_rows(parent).empty() && parent != "fomenu"; }

std::optional<SavedRegion> ALMENU_MEGNEZ(int top, int left, const std::string& parent, Menu& click_areas) {
  if (!has_submenu(parent)) return std::nullopt;
  const auto& rows = menu_rows(parent);
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.text.size());
  const int right = left + static_cast<int>(width) + 4;
  SavedRegion beneath = draw_box(top, left, top + static_cast<int>(rows.size()) + 3, right, {}, {});
  const Attr grey = parse_colour_string("N+/W , N+/W ").pair(1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = top + 2 + static_cast<int>(i);
    screen().say(row, left + 3, rows[i].text, grey);
    if (rows[i].key.empty()) continue;
    MenuItem a{"[" + rows[i].text + "]", K_CLICK_AREA + 1 + static_cast<int>(i), true, false, 0};
    a.row = row;
    a.first_col = left + 2;
    a.last_col = left + 2 + static_cast<int>(a.text.size()) - 1;
    a.colour_alap = "N+/W";
    a.colour_fokusz = "N+/W";
    click_areas.push_back(std::move(a));
  }
  return beneath;
}

int ALMENU_VALASZT(int top, int left, const std::string& parent, const Menu& main_rows) {
  if (!has_submenu(parent)) return 0;
  auto& st = program_state();
  MenuBox box(menu_rows(parent), top, left, "[Almenü]"_852, "W/N*", "N/W  , W/R ");
  Menu bar = choose_bar();
  Menu areas = main_rows;
  framework::MENUSOR(bar);
  for (;;) {
    box.skip_blank();
    box.browse().stabilize();
    const framework::MenuKey got = framework::ESEMENYKEZEL(bar, &box.browse(), &areas);
    if (!got.is_code()) continue;
    const int key = got.code();
    if (key > K_CLICK_AREA && key < K_CLICK_AREA + 1000) return key;
    if (box.navigate(key)) continue;
    switch (key) {
      case K_ENTER:
        st.menu_code = box.current_row().code;
        return 0;
      case K_ESC:
      case K_LEFT:
        st.menu_code = "kilep";
        return 0;
      case K_BROWSE_ROW:
      case K_BROWSE_CELL:
        if (box.on_exit_row()) return K_CLICK_AREA + 1;
        st.menu_code = box.current_row().code;
        return 0;
      default:
        box.follow_hot_key(key);
        break;
    }
  }
}

void FOMENU() {
  auto& st = program_state();
  st.menu_code.clear();
  MenuBox box(menu_rows("fomenu"), 8, 8, "[Főmenü]"_852, "W/N*", "N/W , W/R , B+/W , W/R");
  Screen& s = screen();
  const Menu main_rows = box.row_areas(K_CLICK_AREA + 1, "N/W", "W/R");
  Menu bar = choose_bar();

  // Back from a function of a sub-menu: the same sub-menu opens again at its first row.
  if (!st.reopen_parent.empty()) {
    const auto& rows = menu_rows("fomenu");
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].code == st.reopen_parent) box.go(static_cast<int>(i));
    terminal().input().push_front(K_ENTER);
  }

  for (;;) {
    framework::MENUSOR(bar);
    box.browse().refresh_all();
    s.fill(10, box.right() + 1, 37, 98, ' ', parse_colour_string(framework::MSZIN(1)).pair(1));
    box.skip_blank();
    box.browse().stabilize();

    const std::string parent = box.current_row().code;
    const int row_on_screen = box.screen_row(box.current());
    Menu preview_areas;
    std::optional<SavedRegion> preview;
    if (terminal().input().pending() == 0)
      preview = ALMENU_MEGNEZ(row_on_screen, box.right() + 2, parent, preview_areas);
    const framework::MenuKey got = framework::ESEMENYKEZEL(bar, &box.browse(), &preview_areas);
    if (preview) s.restore_region(*preview);
    if (!got.is_code()) continue;
    int key = got.code();
    if (key > K_CLICK_AREA && key < K_CLICK_AREA + 1000) key = K_RIGHT;
    if (box.navigate(key)) continue;
    switch (key) {
      case K_BROWSE_ROW:
      case K_BROWSE_CELL:
        terminal().input().push_front(box.on_exit_row() ? K_ESC : K_ENTER);
        break;
      case K_ENTER:
      case K_RIGHT: {
        if (!has_submenu(parent)) {
          if (key == K_RIGHT) break;
          st.menu_code = parent;
          if (parent == "kilep") st.reopen_parent.clear();
          return;
        }
        const int clicked = ALMENU_VALASZT(row_on_screen, box.right() + 2, parent, main_rows);
        if (clicked > K_CLICK_AREA) {
          box.go(0);
          for (int i = 1; i < clicked - K_CLICK_AREA; ++i) box.move(K_DOWN);
          break;
        }
        if (st.menu_code == "kilep") {
          st.menu_code.clear();
          st.reopen_parent.clear();
          break;
        }
        st.reopen_parent = parent;
        return;
      }
      case K_ESC:
        st.menu_code = "kilep";
        st.reopen_parent.clear();
        return;
      default:
        box.follow_hot_key(key);
        break;
    }
  }
}

}  // namespace shell
