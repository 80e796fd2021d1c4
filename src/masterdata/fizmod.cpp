// The payment methods of a company (`fmkod` in the company folder): the screen and form that
// keep them, the check and picker of a payment-method field, and the name of a method.
#include "masterdata/fizmod.h"

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace masterdata {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

// Width of NEV in the form buffer, the list and the picker; the edit field is padded to it, so
// changing it changes all three together.
constexpr int kFizmodNameWidth = 30;

// True for the codes A and K, whose name is not editable and whose row cannot be deleted. The
// comparison is trimmed but case-sensitive: "K " matches, "k" does not.
bool built_in(std::string_view code) { return alltrim(code) == "A" || alltrim(code) == "K"; }

rt::dbf::WorkArea& fmkod_area() { return selected_area("FMKOD"); }

//! Whether a live row of `table` names the method in FIZMOD; neither table has a tag on it.
bool named_in(framework::OwnerScope& tables, std::string_view table, const std::string& code) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  rt::dbf::AreaIndex& index = framework::area_index(area);
  // Filter and order are dropped so that the walk below meets the rows in physical order and no
  // leftover setting hides one.
  index.clear_filter();
  index.set_order(std::string_view());
  // A full pass that ends at the first hit. Only the stored value is trimmed here, so `code` must
  // arrive trimmed and in its stored case.
  for (area.go_top(); !area.eof(); area.skip())
    if (!area.deleted() && alltrim(text(area, "FIZMOD")) == code) return true;
  return false;
}

//! A new method's code: not empty and not taken (refused without a message).
bool code_is_new(std::string_view typed) {
  // Upper case because FMMOD stores the code that way: a typed "k" is looked up as "K" and refused
  // when K exists.
  const std::string code = rt::core::upper(alltrim(typed));
  if (code.empty()) return false;
  framework::OwnerScope tables("FIZMOD.ELL1");
  // Opened under its own alias, so the seek does not move the row or change the order of the FMKOD
  // area the screen is browsing.
  rt::dbf::WorkArea& fmkod = tables.open("fmkod", company_folder(), "FMKOD_ELL1");
  rt::dbf::AreaIndex& index = framework::area_index(fmkod);
  index.clear_filter();
  index.set_order("kod");
  return !(index.seek(code, true) && !fmkod.eof());
}

// Edit buffer of the form. The blanks give each field its width, and nothing reaches the table
// until the form is left without Esc.
struct Method {
  std::string kod = " ";
  std::string nev = std::string(kFizmodNameWidth, ' ');
  std::string impkod = std::string(30, ' ');
};

}  // namespace

// Mode 1 adds a method, mode 2 changes the current row. The form edits a copy; the table is locked
// and written only afterwards, so no record lock is held while the user types. True means a row
// was written.
bool FMMOD(int mode) {
  framework::TraceFrame frame("FMMOD");
  auto& s = rt::term::screen();
  framework::KeepSelection selection;
  rt::dbf::WorkArea& fmkod = fmkod_area();
  if (mode == 2 && fmkod.eof()) return false;
  Method m;
  if (mode == 2) {
    m.kod = rt::core::padr(text(fmkod, "KOD"), 1);
    m.nev = rt::core::padr(text(fmkod, "NEV"), kFizmodNameWidth);
    m.impkod = rt::core::padr(text(fmkod, "IMPKOD"), 30);
  }
  // Remembered because the write after the form must return to this row, wherever the area stands
  // by then.
  const std::uint32_t row = fmkod.recno();
  bool stored = false;
  {
    const framework::WindowSpec place{.top = 10, .left = 20, .height = 6, .width = 50};
    framework::ScopedWindow window(place);
    s.say(1, 2, "Kód    :"_852);
    s.say(2, 2, "Név    :"_852);
    s.say(3, 2, "Kimenő számla importáláskor:"_852);
    framework::Menu bar{{.text = "[ (OK) ]", .key = keys::K_ENTER}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
    framework::MENUSOR(bar);
    // With a built-in code both code and name are shown as plain text, leaving IMPKOD as the only
    // field.
    const bool fixed = mode == 2 && built_in(m.kod);
    if (fixed) framework::W_UZENET("Ez a kód fix a rendszerben, nem módosítható tartalma."_852);
    framework::Form form;
    // The code can be typed only for a new method. A change keeps it, since rows of `tetel` and
    // `anal_fej` refer to the method by this value.
    if (mode == 1)
      form.field(1, 11, "", m, &Method::kod).picture("@!").valid([](rt::widgets::Get& g) {
        return code_is_new(g.buffer_value().as_text());
      });
    else
      s.say(1, 11, m.kod);
    if (fixed)
      s.say(2, 11, m.nev);
    else
      form.field(2, 11, "", m, &Method::nev).valid([](rt::widgets::Get& g) {
        return !alltrim(g.buffer_value().as_text()).empty();
      });
    form.field(4, 2, "", m, &Method::impkod);
    framework::GENERAL_READ(form.gets(), &bar);
    // Esc discards the copy; leaving the form in any other way stores it. The key is read right
    // after the form, before another input can replace it.
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  if (stored) {
    rt::dbf::WorkArea& area = fmkod_area();
    if (mode == 1) {
      framework::ADD_REC();
      framework::REC_LOCK();
      area.put("KOD", Value(rt::core::upper(m.kod)));
    } else {
      area.go_to(row);
      framework::REC_LOCK();
    }
    // Written for built-in methods too; there it is the name loaded earlier, padded but otherwise
    // unchanged.
    area.put("NEV", Value(m.nev));
    area.put("IMPKOD", Value(m.impkod));
    area.commit();
    area.unlock();
  }
  return stored;
}

// Deletes the current method after three checks: not built in, not used in the bookings, confirmed
// by the user. Returns 0 when nothing was deleted and 2 after a deletion.
int FMTORLES() {
  framework::TraceFrame frame("FMTORLES");
  rt::dbf::WorkArea& fmkod = fmkod_area();
  if (fmkod.eof()) return 0;
  const std::string code = alltrim(text(fmkod, "KOD"));
  const std::uint32_t row = fmkod.recno();
  if (built_in(code)) {
    framework::W_UZENET("Nem törölhető."_852);
    return 0;
  }
  bool used = false;
  {
    framework::OwnerScope tables("FIZMOD.FMTORLES");
    // `anal_fej` is opened only when `tetel` has no match. The scope ends before the message, so
    // neither table stays open while the user reads it.
    used = named_in(tables, "tetel", code) || named_in(tables, "anal_fej", code);
  }
  if (used) {
    framework::W_UZENET("A fizetési mód szerepel könyvelésben, nem törölhető."_852);
    return 0;
  }
  // Only "I" goes on; every other answer, Esc included, leaves the row alone.
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  rt::dbf::WorkArea& area = fmkod_area();
  // The row is selected again and locked before deletion, since the usage check and the question
  // came in between.
  area.go_to(row);
  framework::REC_LOCK();
  framework::RECTORL("fmkod");
  area.unlock();
  return 2;
}

void FIZMOD() {
  framework::TraceFrame frame("FIZMOD");
  ScreenFrame screen_frame({.owner = "FIZMOD",
                            .table = "fmkod",
                            .folder = company_folder(),
                            .inner = {.top = 10, .left = 10, .height = 20, .width = 60, .title = "Fizetési módok"_852},
                            .rule_up = 6});
  rt::dbf::WorkArea& fmkod = screen_frame.area();
  auto& s = rt::term::screen();
  // The rows below are counted from the bottom: with `last` at 17 the list ends at 10, the label
  // stands on 12 and the IMPKOD value on 13.
  const int last = s.max_row();
  s.say(last - 5, 2, "Kimenő számla importáláskor:"_852);

  MasterScreenSpec setup;
  setup.area = &fmkod;
  setup.top = 1;
  setup.left = 1;
  setup.bottom = last - 7;
  setup.right = -4;
  setup.columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 1},
                  {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kFizmodNameWidth}};
  setup.orders = {{"kod", 1}};
  setup.heading_separator.clear();
  setup.search = false;
  setup.actions = edit_actions({.add = [] { return FMMOD(1); },
                               .modify = [] { return FMMOD(2); },
                               .remove = FMTORLES,
                               .right = kEditRight,
                               .new_row_to_top = true});
  setup.actions.push_back(exit_action());
  // IMPKOD is not a list column, so it is redrawn for the current row here. Padding to 30 wipes a
  // longer previous value, and an empty table shows blanks.
  setup.before_wait = [&] {
    s.say(last - 4, 2, rt::core::padr(fmkod.eof() ? std::string() : text(fmkod, "IMPKOD"), 30));
  };
  run_master_screen(setup);
}

// ---- The field check, the picker and the name ---------------------------------------------

bool KODGET_FIZMOD(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code) {
  CodeCheckSpec setup{.owner = "FIZMOD.KODGET_FIZMOD",
                     .table = "fmkod",
                     .folder = company_folder(),
                     .tag = "kod",
                     .name_field = "NEV",
                     .code_width = 1,
                     .name_width = kFizmodNameWidth,
                     .picker = [](const std::string&) { return KODKIV_FIZMOD(1); },
                     .on_esc = CheckEsc::keep};
  return check_code(setup, mode, place, code);
}

framework::PickedCode KODKIV_FIZMOD(int window_mode, std::string_view preset) {
  framework::TraceFrame frame("KODKIV_FIZMOD");
  PickerWindow window{.top = 3, .left = 5, .height = 10, .width = 50, .title = "Fizetési módok"_852};
  // Mode 1 keeps the titled window near the top left; any other mode places it relative to the
  // bottom, without a title.
  if (window_mode != 1) {
    window.top = 25;
    window.from_bottom = true;
    window.left = 10;
    window.title.clear();
  }
  PickerSpec setup{.owner = "FIZMOD.KODKIV_FIZMOD",
                  .table = "fmkod",
                  .folder = company_folder(),
                  .orders = {{"kod", 1}},
                  .columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 1},
                              {"Megnevezés"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kFizmodNameWidth}},
                  .headings = true,
                  .place = window,
                  .preset = std::string(preset),
                  .actions = {exit_action()},
                  .window_colour = "W/N*",
                  .search_colour = "R/W"};
  return run_picker(setup);
}

// Looks the name up by trimmed, upper-cased code, so " k " finds K. An empty or unknown code gives
// an empty string, which a caller cannot tell from a method whose name is blank.
std::string FIZMODNEV(std::string_view code) {
  const std::string wanted = rt::core::upper(alltrim(code));
  if (wanted.empty()) return {};
  framework::OwnerScope tables("FIZMOD.FIZMODNEV");
  rt::dbf::WorkArea& fmkod = tables.open("fmkod", company_folder(), "FMKOD_NEV");
  rt::dbf::AreaIndex& index = framework::area_index(fmkod);
  index.clear_filter();
  index.set_order("kod");
  if (!index.seek(wanted, true) || fmkod.eof()) return {};
  return alltrim(text(fmkod, "NEV"));
}

}  // namespace masterdata
