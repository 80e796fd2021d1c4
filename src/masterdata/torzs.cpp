// The one shape of every master-data screen, code picker and code-field check: each screen,
// picker or check of master data is a table of settings, and the code here runs it.
#include "masterdata/torzs.h"

#include <algorithm>
#include <utility>

#include "framework/browse_helpers.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_nyelv.h"

namespace masterdata {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::operator""_852;
namespace keys = rt::term;

namespace {

// The picker's list ends at this row when the caller gives bottom 0.
constexpr int kDefaultPickerBottom = 34;
// "K" centres the list within this many columns.
constexpr int kCentreWidth = 98;

// Right 0 means no right is asked for, so MJOGKI is consulted just for a non-zero one.
bool holds_right(int right) { return right == 0 || services::MJOGKI(right); }
// Settles one test for both the look of the bar item and the run of its key: bar_of and picker_bar
// show the item inactive by the same answer with which run_action refuses the key.
bool holds_right(const ScreenAction& a) {
  // A level-one action takes its own path: right 0 is refused here instead of meaning free, and a
  // JOGKI answer other than 1 is refused too.
  if (a.level_one) return a.right != 0 && services::JOGKI(a.right) == 1;
  return holds_right(a.right);
}

// Keeps the order of the table, so the order of the rows is the order of the items. A row with an
// empty text gets no item, yet its key still works, because run_action searches the action table
// and not the bar.
framework::Menu bar_of(const std::vector<ScreenAction>& actions) {
  framework::Menu bar;
  for (const ScreenAction& a : actions)
    if (!a.text.empty())
      bar.push_back({.text = a.text, .key = a.key, .active = holds_right(a), .level = a.level});
  return bar;
}

// The column callbacks hold the area by reference and read whatever row it stands on when the
// browse draws, so the area must outlive the browse. The value and colour functions themselves are
// copied into the callbacks.
void add_columns(rt::widgets::Browse& b, rt::dbf::WorkArea& area, const std::vector<ScreenColumn>& columns,
                 bool headings) {
  for (const ScreenColumn& c : columns) {
    rt::widgets::BrowseColumn column{.heading = headings ? c.heading : std::string(),
                                     .value = [&area, value = c.value] { return value(area); },
                                     .width = c.width};
    // Without a colour function the callback stays unset and the column keeps the browse's own
    // colours; the cell value handed to the callback is not used, since the colour depends on the
    // row.
    if (c.colour) column.colour = [&area, colour = c.colour](const rt::core::Value&) { return colour(area); };
    b.add_column(std::move(column));
  }
}

// The rows a list offers, counted no further than `limit`: key counts do not see a filter,
// and every step of a shared table rereads its index header, so a long filtered list is
// never walked whole.
long long visible_rows(rt::dbf::WorkArea& area, bool filtered, long long limit) {
  // Without a filter the key count is the answer at once, and `limit` plays no part.
  if (!filtered) return static_cast<long long>(framework::area_index(area).key_count());
  const auto at = area.recno();
  long long n = 0;
  // Stopping at `limit` means a result equal to it says "at least that many". The walk moves the
  // record, hence the go_to afterwards that puts the caller back on its row.
  for (area.go_top(); !area.eof() && n < limit; area.skip()) ++n;
  area.go_to(at);
  return n;
}

// The action of `key`, none when the table has none for it.
const ScreenAction* action_of(const std::vector<ScreenAction>& actions, int key) {
  // The first row with the key wins, so a second row for the same key would show its item but
  // never run.
  for (const ScreenAction& a : actions)
    if (a.key == key) return &a;
  return nullptr;
}

// The part of a browse screen that the master-data screen and the picker share: the browse
// over an area, its orders with their search columns, the search text.
class ListState : public MasterScreen {
 public:
  // The search prefix is built as scope + seek_prefix: with scope "A" and prefix "01" a typed "7"
  // is sought under "A01". The scope is copied there before it is moved, which holds because
  // `seek_prefix_` is declared before `scope_` and members are initialised in declaration order.
  ListState(rt::dbf::WorkArea& area, rt::widgets::Browse& b, std::vector<ScreenOrder> orders, bool filtered,
            framework::KeySearchLook look, std::string seek_prefix, std::string scope = {})
      : area_(area),
        browse_(b),
        orders_(std::move(orders)),
        filtered_(filtered),
        look_(std::move(look)),
        seek_prefix_(scope + seek_prefix),
        scope_(std::move(scope)) {}

  rt::widgets::Browse& browse() override { return browse_; }
  rt::dbf::WorkArea& area() override { return area_; }
  bool has_row() override { return !area_.eof(); }
  int order_index() const override { return order_; }

  KeyOutcome refresh() override {
    recount();
    return KeyOutcome::redraw;
  }
  // The recount follows the move because the position it stores in the cargo is that of the
  // current record.
  KeyOutcome go_top() override {
    browse_.go_top();
    recount();
    return KeyOutcome::redraw;
  }
  KeyOutcome show_current() override {
    // The search text no longer describes the row the list is about to show, so it goes even when
    // the fallback to the top is taken.
    search_.clear();
    // End of file has no record to bring onto the screen, so the list starts again from its first
    // row.
    if (area_.eof()) return go_top();
    const auto to = area_.recno();
    // The browse is led from the record noted before the key to the record the action left
    // current, so note_record must have run before the action moved the table.
    framework::MAKESTABLE(browse_, before_, to, &area_);
    recount();
    return KeyOutcome::redraw;
  }

  // Makes the order active in the area's index and puts the scope on it again. It moves no record,
  // so callers follow it with go_top or a go_to. An index outside the list of orders throws from
  // at().
  void set_order(int index) {
    order_ = index;
    rt::dbf::AreaIndex& ix = framework::area_index(area_);
    ix.set_order(orders_.at(static_cast<std::size_t>(index)).tag);
    // A new order starts unscoped.
    if (!scope_.empty() && ix.order()) ix.order()->set_scope(scope_, scope_);
  }
  //! Tab, Left, Right: the other order, the search under its column, the top.
  KeyOutcome switch_order() override {
    // The remainder wraps round the list: with two orders 0 goes to 1 and 1 back to 0.
    set_order((order_ + 1) % static_cast<int>(orders_.size()));
    framework::move_key_search(browse_, orders_.at(static_cast<std::size_t>(order_)).key_column, search_, look_);
    return go_top();
  }
  // The text is changed in the bar that the running loop uses, so the item keeps it for later
  // drawings. A key without an item changes nothing, but the bar is still drawn again.
  void relabel(int key, const std::string& text) override {
    if (!bar_) return;
    for (framework::MenuItem& item : *bar_)
      if (item.key == framework::MenuKey(key)) item.text = text;
    framework::MENUSOR(*bar_, "defaultszurke", true);
  }
  //! The bar that relabel() changes; none: it changes nothing.
  void set_bar(framework::Menu* bar) { bar_ = bar; }
  bool can_switch() const { return orders_.size() > 1; }
  KeyOutcome search_key(int key) { return framework::key_search_key(browse_, area_, search_, key, seek_prefix_, look_); }
  void draw_search() { framework::KULCSKIIR(browse_, search_, look_); }
  //! The record before the key being handled: where show_current climbs from.
  void note_record() { before_ = area_.recno(); }
  //! The cargo's count and position: exact while a filtered list fits the browse, otherwise
  //! the order's (which counts filtered-out keys too, as the scroll bar can bear).
  void recount() {
    // The counts live in the browse's cargo, so the cargo must be attached before the first
    // recount; without one this does nothing.
    auto* cargo = framework::browse_cargo(browse_);
    if (!cargo) return;
    // Both ends count: a browse from row 1 to row 20 shows 20 rows.
    const long long rows = browse_.bottom() - browse_.top() + 1;
    // One more than the visible rows is enough to tell a fitting list from a longer one: for 20
    // rows the walk stops at 21, and 21 means it does not fit.
    const long long offered = visible_rows(area_, filtered_, rows + 1);
    if (filtered_ && offered <= rows) {
      long long pos = 0;
      const auto here = area_.recno();
      // Finds the position by walking from the top to the current record; at end of file there is
      // none, and the position falls to 1 below.
      if (!area_.eof()) {
        for (area_.go_top(); !area_.eof(); area_.skip()) {
          ++pos;
          if (area_.recno() == here) break;
        }
        // The walk may have ended elsewhere, so the list is put back on the record it was showing.
        area_.go_to(here);
      }
      cargo->count = offered;
      cargo->position = std::max(1LL, pos);
      return;
    }
    const framework::TablePosition at = framework::table_position(area_);
    cargo->count = at.count;
    // The position is held within the count and then at 1 or more, in that order, so an empty
    // table gives position 1 with count 0.
    cargo->position = std::max(1LL, std::min(at.position, at.count));
  }

 private:
  rt::dbf::WorkArea& area_;
  rt::widgets::Browse& browse_;
  std::vector<ScreenOrder> orders_;
  bool filtered_;
  framework::KeySearchLook look_;
  // Already includes the scope, unlike the prefix given in the settings.
  std::string seek_prefix_;
  std::string scope_;
  std::string search_;
  int order_ = 0;
  // The record noted by note_record; 0 until the first key or start record.
  std::uint32_t before_ = 0;
  // Not owned: it points at the bar of the running screen, which must live as long as relabel()
  // can be called.
  framework::Menu* bar_ = nullptr;
};

bool is_order_switch(int key) { return key == keys::K_TAB || key == keys::K_LEFT || key == keys::K_RIGHT; }

// Runs a key that the action table holds (rule 1); ignored when the table has none.
KeyOutcome run_action(const std::vector<ScreenAction>& actions, int key, ListState& state) {
  const ScreenAction* a = action_of(actions, key);
  if (!a) return KeyOutcome::ignored;
  // A key that is in the table but may not act now answers handled, not ignored. Otherwise it
  // would fall through to the order switch, Esc or the search of the caller, and a refused key
  // would do something else.
  if (!holds_right(*a) || (a->needs_row && !state.has_row()) || !a->run) return KeyOutcome::handled;
  return a->run(state);
}

// Opens the table for the owner and offers only the rows of the filter, in order `tag`.
rt::dbf::WorkArea& open_filtered(framework::OwnerScope& tables, const std::string& table,
                                 const rt::core::fs::Path& folder, const std::function<bool(rt::dbf::WorkArea&)>& filter,
                                 const std::string& filter_text, const std::string& tag) {
  // The area belongs to `tables`, so the reference holds as long as that owner scope does.
  rt::dbf::WorkArea& area = tables.open(table, folder);
  rt::dbf::AreaIndex& index = framework::area_index(area);
  // The area can arrive with a filter already on it, so a list without one must clear it rather
  // than leave it be.
  if (filter)
    index.set_filter(filter, filter_text);
  else
    index.clear_filter();
  // An empty tag leaves the order in force as it is.
  if (!tag.empty()) index.set_order(tag);
  return area;
}

// Turns a coordinate counted from the end into a real one: with last row 34, -1 gives 34 and -2
// gives 33; zero and above pass unchanged.
int resolve(int value, int last) { return value < 0 ? last + 1 + value : value; }

}  // namespace

// ---- The master-data screen -------------------------------------------------------------------

void run_master_screen(const MasterScreenSpec& setup) {
  // The area is dereferenced without a test, so the caller must have set it.
  rt::dbf::WorkArea& area = *setup.area;
  auto& s = rt::term::screen();
  rt::widgets::Browse browse(setup.top, setup.left, resolve(setup.bottom, s.max_row()), resolve(setup.right, s.max_col()));
  framework::attach_table(browse, area);
  if (!setup.colour_spec.empty()) browse.set_colour_spec(setup.colour_spec);
  browse.set_heading_separator(setup.heading_separator);
  browse.set_column_separator(setup.column_separator);
  add_columns(browse, area, setup.columns, true);

  // Filtering is passed as false, so counts come from the index and the list is never walked, even
  // if the caller put a filter on the area.
  ListState state(area, browse, setup.orders, false, setup.look, setup.seek_prefix, setup.scope);
  state.set_order(0);
  area.go_top();
  // The count of 0 is a placeholder until recount() fills in the real one below.
  browse.cargo = framework::BrowseCargo::for_table(1, 0);
  framework::browse_cargo(browse)->key_column = setup.orders.empty() ? 1 : setup.orders.front().key_column;
  if (setup.start_record) {
    // There is no earlier position to climb from, so the start record is given to MAKESTABLE as
    // both the old and the new one.
    area.go_to(*setup.start_record);
    state.note_record();
    framework::MAKESTABLE(browse, *setup.start_record, *setup.start_record, &area);
  }
  state.recount();

  framework::Menu bar = bar_of(setup.actions);
  framework::MENUSOR(bar);
  state.set_bar(&bar);
  framework::run_browse({.browse = &browse,
                         .bar = &bar,
                         .before_wait =
                             [&] {
                               if (setup.before_wait) setup.before_wait();
                               if (setup.search) state.draw_search();
                             },
                         .edge_tone = setup.edge_tone,
                         .on_key = [&](const MenuKey& got) {
                           if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
                           // The order of the tests below sets who gets a key: the action table
                           // first, then the order switch, then Esc, then the search. An action
                           // may therefore take over Tab, the arrows or Esc.
                           const int key = got.code();
                           state.note_record();
                           const KeyOutcome own = run_action(setup.actions, key, state);
                           if (own != KeyOutcome::ignored) return own;
                           if (is_order_switch(key) && state.can_switch()) return state.switch_order();
                           if (key == keys::K_ESC) return KeyOutcome::close;
                           // Without search the key is left to the browse (movement) or to nothing.
                           return setup.search ? state.search_key(key) : KeyOutcome::ignored;
                         }});
}

// Each item is pushed first and given its `run` only when the caller supplied the function;
// without one, run_action finds an empty `run` and the key is swallowed. The functions are copied
// into the actions, so `edit` need not outlive the call.
std::vector<ScreenAction> edit_actions(const EditKeys& edit) {
  std::vector<ScreenAction> out;
  out.push_back({.text = edit.add_text.empty() ? "[Új felvétel(Ins)]"_852 : edit.add_text,
                 .key = keys::K_INS,
                 .level = -1,
                 .right = edit.right});
  // A new row is shown where it stands, or the list starts again from its top, where the user began.
  if (edit.add)
    out.back().run = [add = edit.add, to_top = edit.new_row_to_top](MasterScreen& m) {
      if (!add()) return KeyOutcome::redraw;
      return to_top ? m.go_top() : m.show_current();
    };
  out.push_back({.text = "[Módosítás(Enter)]"_852, .key = keys::K_ENTER, .level = -1, .right = edit.right, .needs_row = true});
  // The answer of the form is not looked at: the list is recounted and redrawn whether or not it
  // stored anything.
  if (edit.modify) out.back().run = [modify = edit.modify](MasterScreen& m) {
    modify();
    return m.refresh();
  };
  out.push_back({.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .level = -1, .right = edit.right, .needs_row = true});
  if (edit.remove) out.back().run = [remove = edit.remove](MasterScreen& m) {
    // A changed row keeps its place, so a refresh is enough; after a deletion the list moves to
    // its first row. Any other answer leaves the screen untouched.
    switch (remove()) {
      case 1: return m.refresh();
      case 2: return m.go_top();
      default: return KeyOutcome::handled;
    }
  };
  return out;
}

// Binds Tab alone; Left and Right reach the same switch through the key handler of the screen or
// picker.
ScreenAction order_switch_action() {
  return {.text = "[Indexváltás(«»Tab)]"_852, .key = keys::K_TAB, .run = [](MasterScreen& m) { return m.switch_order(); }};
}

ScreenAction exit_action() {
  return {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC, .run = [](MasterScreen&) { return KeyOutcome::close; }};
}

ScreenAction manual_action(std::string chapter, std::string text, int level) {
  return {.text = std::move(text), .key = keys::K_F1, .level = level, .run = [chapter = std::move(chapter)](MasterScreen&) {
            services::KONYVBE(chapter);
            return KeyOutcome::handled;
          }};
}

// Compares after the check, so an unchanged code leaves the field alone. On a change the variable
// is written first and the edit buffer reloaded from it, then the field is drawn. The answer is
// the check's own, whether or not the code changed.
bool torzs_kod(rt::widgets::Get& g, const std::function<bool(std::string&)>& check) {
  std::string kod = g.buffer_value().as_text();
  const bool jo = check(kod);
  if (kod != g.buffer_value().as_text()) {
    g.var_put(rt::core::Value(kod));
    g.update_buffer();
    g.display(rt::term::screen());
  }
  return jo;
}

// ---- The frame of a screen ----------------------------------------------------------------------

void draw_rule(int row) {
  auto& s = rt::term::screen();
  // Leaves the first and last column to the frame: with last column 79 it writes 78 characters, in
  // columns 1 to 78.
  s.say(row, 1, std::string(static_cast<std::size_t>(s.max_col() - 1), '\xC4'));
}

namespace {
framework::WindowSpec titled(std::string title) {
  framework::WindowSpec whole;
  whole.title = std::move(title);
  return whole;
}
// The filter is cleared before the move to the top, so the first row is that of the whole table. A
// function of its own lets the area be ready inside the constructor's initialiser list.
rt::dbf::WorkArea& opened(framework::OwnerScope& tables, const ScreenFrameSpec& setup) {
  rt::dbf::WorkArea& area = tables.open(setup.table, setup.folder);
  framework::area_index(area).clear_filter();
  if (setup.to_top) area.go_top();
  return area;
}
}  // namespace

// The order of the members matters: the table is opened through `tables_`, and the inner window
// opens last, so the rule drawn in the body falls into it. With last row 30 and `rule_up` 5 the
// rule stands on row 25.
ScreenFrame::ScreenFrame(const ScreenFrameSpec& setup)
    : full_(titled(setup.title)), tables_(setup.owner), area_(opened(tables_, setup)), inner_(setup.inner) {
  draw_rule(rt::term::screen().max_row() - setup.rule_up);
}

// ---- The picker ---------------------------------------------------------------------------------

const PickerWindow& PickerModes::of(int mode) const {
  for (const auto& [m, w] : by_mode)
    if (m == mode) return w;
  return other;
}

namespace {

// Serves both the width calculation and the running picker, so the window is measured for the very
// bar it will show. The order switch is offered only when there are at least two orders.
framework::Menu picker_bar(const PickerSpec& setup) {
  framework::Menu bar;
  if (setup.order_item && setup.orders.size() > 1)
    bar.push_back({.text = setup.order_text.empty() ? "[Indexváltás(«»Tab)]"_852 : setup.order_text,
                   .key = keys::K_TAB,
                   .level = -1});
  if (setup.on_insert)
    bar.push_back({.text = setup.insert_text.empty() ? "[Bővítés(Ins)]"_852 : setup.insert_text,
                   .key = keys::K_INS,
                   .level = setup.insert_level});
  bar.push_back(
      {.text = setup.choose_text.empty() ? "[Kiválaszt(Enter)]"_852 : setup.choose_text, .key = keys::K_ENTER,
       .level = setup.choose_level});
  for (const ScreenAction& a : setup.actions)
    if (!a.text.empty()) bar.push_back({.text = a.text, .key = a.key, .active = holds_right(a), .level = a.level});
  return bar;
}

}  // namespace

int picker_list_width(const PickerSpec& setup) {
  int width = 0;
  for (const ScreenColumn& c : setup.columns) width += c.width;
  // There is one separator fewer than columns: widths 10 and 50 with a three-character separator
  // make 63. The test keeps an empty list from subtracting a separator.
  if (!setup.columns.empty()) width += static_cast<int>(setup.column_separator.size()) * (static_cast<int>(setup.columns.size()) - 1);
  framework::Menu bar = picker_bar(setup);
  return std::max(width, framework::MENUSORHOSSZ(bar));
}

framework::PickedCode run_picker(const PickerSpec& setup) {
  framework::OwnerScope tables(setup.owner);
  rt::dbf::WorkArea& area = open_filtered(tables, setup.table, setup.folder, setup.filter, setup.filter_text,
                                          setup.orders.empty() ? std::string() : setup.orders.front().tag);
  rt::dbf::AreaIndex& index = framework::area_index(area);
  // The scope goes on before anything is counted or sought, so the count and the start row concern
  // the scoped rows.
  if (!setup.scope.empty() && index.order()) index.order()->set_scope(setup.scope, setup.scope);
  area.go_top();
  const bool filtered = static_cast<bool>(setup.filter);
  // Enough to know whether the rows fit the tallest list a picker can have.
  const long long count = visible_rows(area, filtered, rt::term::screen().max_row() + 2);
  // Ends with no choice whatever `on_esc` says, before a window is opened.
  if (count == 0 && !setup.nothing_to_pick.empty()) {
    framework::W_UZENET(setup.nothing_to_pick);
    return std::nullopt;
  }

  // The preset's record, sought as a prefix of the first order's keys.
  std::optional<std::uint32_t> start;
  const std::string preset = rt::core::alltrim(setup.preset);
  // The preset is found before the window opens and only its record number is kept, because the
  // table is sent back to the top in between.
  if (!preset.empty() && index.order() && index.seek(setup.scope + preset) && !area.eof()) start = area.recno();
  // Tried only when the preset gave no start; it walks row by row until the first match, or to the
  // end when none matches.
  if (setup.start_row)
    for (area.go_top(); !area.eof() && !start; area.skip())
      if (setup.start_row(area)) start = area.recno();
  area.go_top();

  auto& s = rt::term::screen();
  const int width = picker_list_width(setup);
  framework::WindowSpec window;
  if (!setup.window_colour.empty()) window.colour = setup.window_colour;
  int b_top = 1, b_left = 2, b_bottom = 0, b_right = 0;
  bool search_under = false;
  if (const auto* aligned = std::get_if<PickerAligned>(&setup.place)) {
    int bottom = aligned->bottom == 0 ? kDefaultPickerBottom : aligned->bottom;
    // Headings take their row, and the separator under them one more, above the rows.
    const int heading_rows = setup.headings ? (setup.heading_separator.empty() ? 1 : 2) : 0;
    // An empty list is sized as one row. With top 3, 10 rows and no headings the last row is 3 +
    // 10 - 1 = 12, which is under the default 34, so the window shrinks to it.
    const int fitted = aligned->top + static_cast<int>(std::max(count, 1LL)) - 1 + heading_rows;
    if (fitted <= bottom) bottom = fitted;
    int left = 3;
    // A list of width 60 gets left column (98 - 60) / 2 = 19; one of 98 or more stays at column 3.
    if (rt::core::upper(aligned->alignment) == "K" && width < kCentreWidth) left = (kCentreWidth - width) / 2;
    window.top = aligned->top - 1;
    window.left = left - 2;
    // The list, a column of margin on the left, the scroll bar and its margin on the right;
    // below the list the search row and the bar's row above the bottom frame.
    window.width = width + 3;
    window.height = bottom - aligned->top + 3;
    // The same list in the window's own rows: top 3 and bottom 12 give rows 1 to 10, and a width
    // of 60 gives columns 2 to 61.
    b_bottom = bottom - aligned->top + 1;
    b_right = 1 + width;
  } else {
    const auto& w = std::get<PickerWindow>(setup.place);
    // The last row is read before the new window opens, so the distance is counted in the
    // surroundings it opens over.
    window.top = w.from_bottom ? s.max_row() - w.top : w.top;
    window.left = w.left;
    window.width = w.width;
    window.height = w.height;
    window.title = w.title;
    b_top = w.browse_top;
    b_left = w.browse_left;
    // Negative values are resolved later against the new window: three rows below give -4, which
    // is row 18 when the last row is 21.
    b_bottom = -(w.rows_below + 1);
    b_right = -(w.right_margin + 1);
    search_under = w.search_under_browse;
  }

  framework::PickedCode answer;
  // The answer of Esc is set in advance; only Enter on a row that may be chosen replaces it, so
  // every other way of closing gives this one.
  switch (setup.on_esc) {
    case PickerEsc::none: break;
    case PickerEsc::empty: answer = std::string(); break;
    case PickerEsc::preset: answer = setup.preset; break;
  }
  {
    // The inner block closes the window before the answer is returned and before the owner scope
    // gives the table back.
    framework::ScopedWindow opened(window);
    if (setup.decorate) setup.decorate();
    // Resolved only now, since the last row and column must be those of the window just opened.
    rt::widgets::Browse browse(b_top, b_left, resolve(b_bottom, s.max_row()), resolve(b_right, s.max_col()));
    framework::attach_table(browse, area);
    browse.set_colour_spec(setup.colour_spec);
    browse.set_column_separator(setup.column_separator);
    if (setup.headings) browse.set_heading_separator(setup.heading_separator);
    add_columns(browse, area, setup.columns, setup.headings);
    browse.cargo = framework::BrowseCargo::for_table(1, count);
    framework::browse_cargo(browse)->scroll_bar = false;  // only when the rows do not fit
    framework::browse_cargo(browse)->key_column = setup.orders.empty() ? 1 : setup.orders.front().key_column;

    framework::KeySearchLook look;
    if (setup.look) {
      look = *setup.look;
    } else {
      // With the search right under the browse the row is left unset in the look; otherwise it is
      // fixed at the third-last row.
      if (!search_under) look.row = s.max_row() - 2;
      look.text_colour = setup.search_colour;
      look.line_colour = setup.window_colour;
      look.line_char = ' ';
    }
    ListState state(area, browse, setup.orders, filtered, look, {}, setup.scope);
    if (!setup.orders.empty()) state.set_order(0);
    if (start) {
      area.go_to(*start);
      state.note_record();
      framework::MAKESTABLE(browse, *start, *start, &area);
    }
    state.recount();

    framework::Menu bar = picker_bar(setup);
    framework::MENUSOR(bar);
    rt::term::input().clear();
    framework::run_browse(
        {.browse = &browse,
         .bar = &bar,
         .before_wait =
             [&] {
               if (setup.search) state.draw_search();
             },
         .after_wait = [] { rt::term::input().clear(); },
         .edge_tone = setup.edge_tone,
         .on_key = [&](const MenuKey& got) {
           if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
           const int key = got.code();
           state.note_record();
           switch (key) {
             case keys::K_ENTER:
               // A row that may not be chosen leaves the picker open; the key is swallowed and
               // does not reach the search.
               if (area.eof() || (setup.can_choose && !setup.can_choose(area))) return KeyOutcome::handled;
               answer = area.get(setup.code_field).as_text();
               if (setup.on_chosen) setup.on_chosen(area);
               return KeyOutcome::close;
             case keys::K_ESC:
               return KeyOutcome::close;
             case keys::K_INS:
               if (setup.on_insert) {
                 // The form run by Ins may bind hot keys of its own, so the picker's are kept and
                 // put back, and the bar is drawn again after it.
                 const rt::term::KeyBindings hot = rt::term::input().bindings();
                 const bool stored = setup.on_insert();
                 rt::term::input().set_bindings(hot);
                 framework::MENUSOR(bar);
                 return stored ? state.show_current() : KeyOutcome::redraw;
               }
               // Without `on_insert` the key goes on to the action table, which may hold Ins
               // itself. Enter and Esc never get that far.
               break;
             default:
               break;
           }
           const KeyOutcome own = run_action(setup.actions, key, state);
           if (own != KeyOutcome::ignored) return own;
           if (is_order_switch(key) && state.can_switch()) {
             const KeyOutcome out = state.switch_order();
             // The cursor column follows the search column; `key_column` counts from 1 and the
             // position given here is one less.
             browse.set_col_pos(setup.orders.at(static_cast<std::size_t>(state.order_index())).key_column - 1);
             return out;
           }
           return setup.search ? state.search_key(key) : KeyOutcome::ignored;
         }});
  }
  return answer;
}

// ---- Writing ----------------------------------------------------------------------------------

std::string text(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_text(); }

// Trimming comes before padding, so leading blanks do not shift the key: " k12 " at width 6
// becomes "K12" and three blanks.
std::string code_key(std::string_view code, int width) {
  return rt::core::padr(rt::core::upper(rt::core::alltrim(code)), width);
}

rt::dbf::WorkArea& selected_area(std::string_view alias) {
  rt::dbf::workspace().select(alias);
  return framework::current_area();
}

// The area stays selected after the call. The values are committed before the lock is let go, so
// the next holder of the lock finds them written.
void write_locked(rt::dbf::WorkArea& area, const std::vector<std::pair<std::string_view, rt::core::Value>>& values) {
  rt::dbf::workspace().select(area.number());
  framework::REC_LOCK();
  for (const auto& [name, value] : values) area.put(name, value);
  area.commit();
  area.unlock();
}

// ---- The code-field check ------------------------------------------------------------------

bool check_code(const CodeCheckSpec& setup, std::string_view mode, const std::optional<framework::CodeNamePlace>& place,
                std::string& code, bool star_allowed) {
  const bool star = star_allowed && code.find('*') != std::string::npos;
  // Each star becomes a blank, so the length stays and the code can be sought without it: "AB*" is
  // sought as "AB".
  if (star) std::replace(code.begin(), code.end(), '*', ' ');
  const bool may_be_empty = rt::core::upper(rt::core::alltrim(mode)) == "N";

  framework::OwnerScope tables(setup.owner);
  rt::dbf::WorkArea& area = open_filtered(tables, setup.table, setup.folder, setup.filter, setup.filter_text, setup.tag);
  rt::dbf::AreaIndex& index = framework::area_index(area);

  // A blank value is never sought, so an empty code counts as not found. A hit leaves the area on
  // the row from which the name is read below.
  const auto seek = [&](const std::string& value) {
    return !rt::core::alltrim(value).empty() && index.seek(setup.scope + rt::core::padr(value, setup.code_width), true) &&
           !area.eof();
  };
  bool found = seek(code);
  // An empty code passes at once in mode "N"; in any other mode it opens the picker, as an unknown
  // code does.
  bool acceptable = found || (rt::core::alltrim(code).empty() && may_be_empty);
  bool show_name = acceptable;
  bool keep_star = star;
  if (!acceptable) {
    // A setup without a picker behaves as if Esc had been pressed. Esc is recognised by an answer
    // without a value.
    const framework::PickedCode picked = setup.picker ? setup.picker(code) : framework::PickedCode();
    if (picked) {
      code = rt::core::padr(*picked, setup.code_width);
      acceptable = true;
      // Sought again to put this area on the chosen row for its name. The choice is accepted even
      // when the seek misses; the name is then blank.
      found = seek(code);
      show_name = setup.name_after_pick;
    } else {
      acceptable = may_be_empty;
      show_name = acceptable;
      // With `keep`, mode "N" accepts the unknown value as typed, and the name place is cleared
      // because nothing was found.
      if (setup.on_esc == CheckEsc::blank) {
        code = std::string(static_cast<std::size_t>(setup.code_width), ' ');
        keep_star = false;
        found = false;
      }
    }
  }
  if (acceptable && show_name && place) {
    auto& s = rt::term::screen();
    const std::string name = found ? rt::core::rtrim(area.get(setup.name_field).as_text()) : std::string();
    if (place->width == 0) {
      // Blanks go first, so that a shorter name leaves no tail of a longer one behind.
      s.say(place->row, place->col, std::string(static_cast<std::size_t>(setup.name_width), ' '));
      if (!name.empty()) s.say(place->row, place->col, name);
    } else {
      s.say(place->row, place->col, rt::core::padr(name, place->width));
    }
  }
  // The star goes right after the trimmed code, not back to where it was typed: "AB" comes back as
  // "AB*" padded to the code's width.
  if (acceptable && keep_star) code = rt::core::padr(rt::core::alltrim(code) + "*", setup.code_width);
  return acceptable;
}

// The typed text is kept for comparison, so the field is written and drawn only when the check
// replaced it. The edit buffer is reloaded only while the field has the focus, which also lets the
// check run for a field not being edited.
bool check_field(rt::widgets::Get& field, const std::function<bool(std::string& code)>& check) {
  std::string code = field.buffer_value().as_text();
  const std::string typed = code;
  const bool ok = check(code);
  if (code != typed) {
    field.var_put(rt::core::Value(code));
    if (field.has_focus()) field.update_buffer();
    field.display(rt::term::screen());
  }
  return ok;
}

}  // namespace masterdata
