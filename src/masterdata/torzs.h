// The one shape of every master-data screen, code picker and code-field check: each screen,
// picker or check of master data is a table of settings, and the code here runs it.
//
//   Rule 1: a bar item and the key that runs it are one row (ScreenAction): the key acts
//           only while its right is held and, when it needs one, a row is current.
//   Rule 2: a picker and a check leave the table's order, filter and record as they found
//           them and select the work area selected before, on every way out (OwnerScope).
//   Rule 3: a picker empties the key buffer before it waits the first time and after every
//           event it answers, so keys typed ahead of a slow list never choose a row unseen.
//   Rule 4: the search text belongs to the key column of the active order; switching the
//           order moves it under the other column and empties it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/files.h"
#include "runtime/core/value.h"

namespace rt::dbf {
class WorkArea;
}
namespace rt::widgets {
class Browse;
class Get;
}  // namespace rt::widgets

namespace masterdata {

class MasterScreen;

//! The right that editing master data needs (services::MJOGKI).
inline constexpr int kEditRight = 4;

// ---- Pieces every screen and picker is made of ---------------------------------------------

//! One order a screen or picker can switch to, and the column its search runs in.
struct ScreenOrder {
  std::string tag;
  int key_column = 1;  //!< 1-based
};

//! One browse column: its value on the row the table stands on.
struct ScreenColumn {
  std::string heading;
  std::function<rt::core::Value(rt::dbf::WorkArea&)> value;
  int width = 0;
  //! The cell's colour pairs {standard, selected}, 1-based into the screen's colour string, on
  //! the row the table stands on (a balance coloured by its row's class); none: {1, 2}.
  std::function<std::pair<int, int>(rt::dbf::WorkArea&)> colour;
};

//! One bar item and what its key does (rule 1).
struct ScreenAction {
  std::string text;  //!< the bar text; "" for a key without an item
  int key = 0;
  int level = 0;  //!< the bar row, as framework::MenuItem::level
  //! The right the key needs (services::MJOGKI); 0 none. Without it the item shows inactive.
  int right = 0;
  //! Only level 1 of `right` (services::JOGKI) holds it, as the writing keys of the year-end
  //! screens need; a viewing level 2 does not.
  bool level_one = false;
  //! The key does nothing while no row is current.
  bool needs_row = false;
  //! What the key does; empty: the item shows and the key does nothing (yet).
  std::function<framework::KeyOutcome(MasterScreen&)> run;
};

// ---- The master-data screen ---------------------------------------------------------------

//! A browse over an open table in the current window (the caller opens both), with the
//! incremental search on the active order's key column.
struct MasterScreenSpec {
  rt::dbf::WorkArea* area = nullptr;
  //! The browse's rectangle in the current window; bottom and right < 0 count from the last
  //! row and column (-1 the last).
  int top = 1;
  int left = 1;
  int bottom = -2;
  int right = -2;
  std::vector<ScreenColumn> columns;
  //! One order, or two that Tab, Left and Right switch between (each going to the top).
  std::vector<ScreenOrder> orders;
  //! The bar in drawing order; an item with an empty text is a key only.
  std::vector<ScreenAction> actions;
  framework::KeySearchLook look;
  std::string colour_spec;  //!< "" the browse's default
  std::string heading_separator = "\xC4";
  std::string column_separator = "\xB3";
  //! Runs at the start of every pass (a panel of the current row, say).
  std::function<void()> before_wait;
  bool edge_tone = true;
  //! Added to every key of the active order when searching (a scope's prefix).
  std::string seek_prefix;
  //! Only the rows whose key begins with this, in every order (a scope); "" every row.
  std::string scope;
  //! Typed characters search the active order; false: they do nothing.
  bool search = true;
  //! The record to start on; none: the first row.
  std::optional<std::uint32_t> start_record;
};

//! What an action sees of the running screen.
class MasterScreen {
 public:
  virtual ~MasterScreen() = default;
  virtual rt::widgets::Browse& browse() = 0;
  virtual rt::dbf::WorkArea& area() = 0;
  //! A row is current.
  virtual bool has_row() = 0;
  //! Recounts the rows and redraws them all, staying on the current record.
  virtual framework::KeyOutcome refresh() = 0;
  //! To the first row, recounted and redrawn.
  virtual framework::KeyOutcome go_top() = 0;
  //! Brings the area's current record onto the screen (as after a new row) and empties the
  //! search text; a record that is not in the list (filtered out, end of file) goes to the top.
  virtual framework::KeyOutcome show_current() = 0;
  //! 0-based index of the active order.
  virtual int order_index() const = 0;
  //! The other order (as Tab, Left and Right do when no action takes them): the search under
  //! its key column, emptied, and the top.
  virtual framework::KeyOutcome switch_order() = 0;
  //! Gives the bar item of `key` the text `text` and draws the bar again (an item that says
  //! what its key will do next, as a narrowing that the same key lifts).
  virtual void relabel(int key, const std::string& text) = 0;
};

//! Runs the screen until an action answers close (Esc closes when no action takes it).
void run_master_screen(const MasterScreenSpec& setup);

//! The three edit keys of a master-data screen, on the second-last row.
struct EditKeys {
  //! Ins: true when a row was stored, which is then the current one (the search is emptied).
  std::function<bool()> add;
  //! Enter on a row: true when stored.
  std::function<bool()> modify;
  //! Del on a row: 0 nothing changed, 1 the row changed, 2 it was deleted (to the top).
  std::function<int()> remove;
  int right = kEditRight;
  std::string add_text;  //!< "" "[Új felvétel(Ins)]"
  //! After a stored Ins the list starts again from its first row instead of the new one.
  bool new_row_to_top = false;
};
//! Ins, Enter and Del as the table of a screen's bar (an empty function: the item shows only).
std::vector<ScreenAction> edit_actions(const EditKeys& keys);
//! "[Indexváltás(«»Tab)]" (the other order) and "[Kilépés(Esc)]" (close), on the last row.
ScreenAction order_switch_action();
ScreenAction exit_action();
//! F1: the user manual's chapter `chapter` over the screen. `text` is the item as the screen's
//! bar writes it; level 200 keeps it off the bar (a hidden hot key).
ScreenAction manual_action(std::string chapter, std::string text, int level = 0);

//! Runs `check` over the code typed in `g`; a code the check changed (a picker's choice) is
//! put back into the field and shown.
bool torzs_kod(rt::widgets::Get& g, const std::function<bool(std::string&)>& check);

// ---- The frame of a screen -------------------------------------------------------------------

//! A rule of box-drawing lines across the current window's row `row`, inside its frame.
void draw_rule(int row);

struct ScreenFrameSpec {
  std::string title;  //!< the full window's title
  std::string owner;  //!< the owner the screen's table is opened for
  std::string table;
  rt::core::fs::Path folder;
  framework::WindowSpec inner;  //!< the window the list stands in
  int rule_up = 5;              //!< the rule stands this many rows above the inner window's last row
  bool to_top = true;           //!< the table goes to its first row once its filter is cleared
};

//! What a master-data screen opens before its list: the full window with its title, its table
//! for its owner with the filter cleared, the inner window and the rule above the bar. Members
//! are destroyed in reverse, so the inner window closes before the table and the full window
//! after it, on every way out.
class ScreenFrame {
 public:
  explicit ScreenFrame(const ScreenFrameSpec& setup);
  rt::dbf::WorkArea& area() { return area_; }
  framework::OwnerScope& tables() { return tables_; }

 private:
  framework::ScopedWindow full_;
  framework::OwnerScope tables_;
  rt::dbf::WorkArea& area_;
  framework::ScopedWindow inner_;
};

// ---- The picker ------------------------------------------------------------------------------

//! Placed by alignment: the browse from row `top` to `bottom` (0: row 34, shrunk to the rows
//! and the heading rows above them when they fit), "B" at column 3, "K" centred within 98
//! columns; a double frame one row above and two columns left of the list.
struct PickerAligned {
  int top = 3;
  int bottom = 0;
  std::string alignment = "B";
};

//! Placed as a window: `top` (counted up from the bottom row when `from_bottom`), `left`, the
//! rows and columns inside the frame, a title; the browse from `browse_top` down to `rows_below`
//! rows above the window's last row (the fourth-last by default).
struct PickerWindow {
  int top = 3;
  bool from_bottom = false;
  int left = 5;
  int height = 20;
  int width = 50;
  std::string title;
  int browse_top = 1;
  int browse_left = 1;
  //! Rows between the browse and the last row. The search text stands on the third-last row,
  //! or with `search_under_browse` on the row right under the browse.
  int rows_below = 3;
  int right_margin = 3;
  bool search_under_browse = false;
};

//! The window of a window mode: the first entry whose mode matches, else `other`.
struct PickerModes {
  std::vector<std::pair<int, PickerWindow>> by_mode;
  PickerWindow other;
  const PickerWindow& of(int mode) const;
};

//! What Esc answers.
enum class PickerEsc : unsigned char {
  none,    //!< no choice
  empty,   //!< an empty text
  preset,  //!< the preset as given
};

struct PickerSpec {
  //! The owner the table is opened for, and the table (folder empty: the search path).
  std::string owner;
  std::string table;
  rt::core::fs::Path folder;
  //! Rows offered; none: every row. `filter_text` is how the filter reads back.
  std::function<bool(rt::dbf::WorkArea&)> filter;
  std::string filter_text;
  //! Only the rows whose key begins with this, in every order (a scope, cheaper than a
  //! filter on a long shared table); the preset and the search are sought under it.
  std::string scope;
  std::vector<ScreenOrder> orders;
  std::vector<ScreenColumn> columns;
  bool headings = false;
  //! The field whose value the picker answers.
  std::string code_field = "KOD";
  std::variant<PickerAligned, PickerWindow> place;
  //! A code to start on (its trimmed value sought as a prefix in the first order); "" none.
  std::string preset;
  PickerEsc on_esc = PickerEsc::none;
  //! Ins: makes a new row and answers whether one was stored (it is then the current one).
  //! The hot keys are put aside while it runs. None: no Ins item.
  std::function<bool()> on_insert;
  std::string insert_text;  //!< "" "[Bővítés(Ins)]"
  int insert_level = 0;     //!< the bar row of the Ins item, as framework::MenuItem::level
  std::string choose_text;  //!< "" "[Kiválaszt(Enter)]"
  int choose_level = 0;     //!< the bar row of the Enter item, as framework::MenuItem::level
  //! Whether Enter may choose the current row; none: every row.
  std::function<bool(rt::dbf::WorkArea&)> can_choose;
  //! Further bar items (their keys are handled like the screen's).
  std::vector<ScreenAction> actions;
  std::string window_colour = "W/N*";  //!< "" the colour in force
  std::string colour_spec = "W/N* , N+/W";
  std::string column_separator = " \xB3 ";
  std::string heading_separator = "\xC4";
  std::string search_colour = "R/W";
  //! Runs once the window is open, before the first wait (a rule, labels).
  std::function<void()> decorate;
  //! A message shown instead of an empty list; "" shows the empty list.
  std::string nothing_to_pick;
  //! The bar offers "[Indexváltás(«»Tab)]" (or `order_text`) when there are two orders.
  bool order_item = true;
  std::string order_text;
  //! The search field's look; none: the search text on the third-last row in `search_colour`.
  std::optional<framework::KeySearchLook> look;
  //! The tone at the top and bottom edges of the list.
  bool edge_tone = false;
  //! Typed characters search the active order; false: they do nothing.
  bool search = true;
  //! Runs on Enter while the table stands on the chosen row (before its state is restored).
  std::function<void(rt::dbf::WorkArea&)> on_chosen;
  //! The row to start on in a table without an order, which cannot be sought: the first row
  //! it holds true for. None: the preset is sought in the first order.
  std::function<bool(rt::dbf::WorkArea&)> start_row;
};

//! What a picker answers: the code, an empty text or the preset on Esc as the caller sets,
//! none on Esc with PickerEsc::none (and when `nothing_to_pick` was shown).
framework::PickedCode run_picker(const PickerSpec& setup);

//! The width of the list: the columns and their separators, or the bar when that is wider.
int picker_list_width(const PickerSpec& setup);

// ---- Reading and writing a record ------------------------------------------------------------

//! A field of the area's current record as text.
std::string text(rt::dbf::WorkArea& area, std::string_view field);

//! A code as its tables file it: trimmed, upper-cased and padded to the code's width.
std::string code_key(std::string_view code, int width);

//! Selects the work area open under `alias` and answers it (the screen's, form's or picker's).
rt::dbf::WorkArea& selected_area(std::string_view alias);

//! Writes fields of the area's current record under one record lock, taken and let go here.
//! The area is selected first, so the lock falls on its record whichever area was current.
void write_locked(rt::dbf::WorkArea& area, const std::vector<std::pair<std::string_view, rt::core::Value>>& values);

// ---- The code-field check --------------------------------------------------------------------

//! What the check does with Esc in the picker.
enum class CheckEsc : unsigned char {
  blank,  //!< the value becomes blanks of the code's width (acceptable only in mode "N")
  keep,   //!< the typed value stays (acceptable only in mode "N")
};

struct CodeCheckSpec {
  std::string owner;
  std::string table;
  rt::core::fs::Path folder;
  std::string tag;
  //! The code is sought under this prefix of the tag's key (a journal for the codes of one
  //! journal); "" the code alone.
  std::string scope;
  std::function<bool(rt::dbf::WorkArea&)> filter;
  std::string filter_text;
  std::string name_field = "NEV";
  int code_width = 10;
  int name_width = 50;
  //! The picker an unknown value opens, given the typed value.
  std::function<framework::PickedCode(const std::string& typed)> picker;
  CheckEsc on_esc = CheckEsc::blank;
  //! The name goes to the place also for a value taken from the picker.
  bool name_after_pick = true;
};

//! The check of a code field. mode "I" requires a code, "N" lets an empty one pass; `place`
//! is where the name goes (width 0: the name field's width is cleared and the trimmed name
//! written; a width: the name cut and padded to it). With `star_allowed` a "*" in the value
//! is noted and blanked, and an accepted value comes back as the trimmed code + "*".
//! True when the value is acceptable.
bool check_code(const CodeCheckSpec& setup, std::string_view mode, const std::optional<framework::CodeNamePlace>& place,
                std::string& code, bool star_allowed = false);

//! A code check as the VALID of a form field: `check` gets the field's text and may replace
//! it (a code chosen in a picker), which then goes back into the field and onto the screen.
bool check_field(rt::widgets::Get& field, const std::function<bool(std::string& code)>& check);

}  // namespace masterdata
