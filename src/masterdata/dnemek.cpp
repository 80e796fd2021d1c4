// The company's currencies (`devtabla`) and their daily exchange rates (`arfolyam` rows of
// type "0"), the company's rate mode, and the currency check and picker of currency fields.
#include "masterdata/dnemek.h"

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/date.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_arf.h"

namespace masterdata {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

// code_key brings codes to this width before they are compared, sought or written, so the
// three-letter part of a search key or list scope has a fixed length.
constexpr int kDnemekCodeWidth = 3;
constexpr int kDnemekNameWidth = 20;
// Compared with trimmed codes, so padding in KOD plays no part.
constexpr const char* kForint = "HUF";
constexpr const char* kDatePicture = "@R 9999.99.99";
constexpr const char* kRatePicture = "@R 99,999.9999";


//! Asks "Kéri a törlést?" and on yes deletes the current record of the area: 2 deleted, 0 not.
int delete_when_asked(std::string_view alias) {
  // An answer other than "I" leaves the row untouched. The 0 and 2 returned here are the result
  // codes the screens' remove actions hand on.
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  // REC_LOCK names no area and works on the selected one, so the area is selected by its alias
  // after the question has run.
  selected_area(alias);
  framework::REC_LOCK();
  framework::RECTORL(alias);
  selected_area(alias).unlock();
  return 2;
}

//! Some row of `table` (company folder) names the currency in DNEM. Neither table keeps a
//! tag on it, and deleting a currency is rare enough to read them through.
bool named_by(framework::OwnerScope& tables, std::string_view table, const std::string& code) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  // No filter and no order, so the walk meets the rows in record order and none is hidden from it.
  index.set_order("");
  // Both sides of the comparison are in code_key form, so a DNEM stored with other padding still
  // matches. Rows marked deleted do not count as use, and the first live match ends the walk.
  for (area.go_top(); !area.eof(); area.skip())
    if (!area.deleted() && code_key(text(area, "DNEM"), kDnemekCodeWidth) == code) return true;
  return false;
}

// The accepted units are these four powers of ten; 0, 50 or 10000 is refused. The form's field
// check and the check before writing in DNEMMOD share this rule.
bool valid_unit(double unit) { return unit == 1 || unit == 10 || unit == 100 || unit == 1000; }

}  // namespace

// ---- Currencies ---------------------------------------------------------------------------------

bool DEV4(std::string_view code) {
  // A blank code is refused before a table is opened.
  if (alltrim(code).empty()) return false;
  framework::OwnerScope tables("DNEMEK.DEV4");
  rt::dbf::WorkArea& devtabla = tables.open("devtabla", company_folder());
  rt::dbf::AreaIndex& index = framework::area_index(devtabla);
  // A filter left on the area could hide an existing currency and let its code be given twice.
  index.clear_filter();
  index.set_order("dev1");
  // The seek is for the full three-character key, so an existing "EUR" does not make "EU" count as
  // taken.
  return !(index.seek(code_key(code, kDnemekCodeWidth), true) && !devtabla.eof());
}

// Runs the form on a local copy and writes only after it has closed, so Esc leaves the table as it
// was. In mode 2 the caller must have the row to change under the cursor of DEVTABLA.
bool DNEMMOD(int mode) {
  framework::TraceFrame frame("DNEMMOD");
  rt::dbf::WorkArea& devtabla = selected_area("DEVTABLA");
  // At end of file there is no row to load the form from or to write back to.
  if (mode == 2 && devtabla.eof()) return false;
  struct Currency {
    std::string kod = std::string(kDnemekCodeWidth, ' ');
    std::string nev = std::string(kDnemekNameWidth, ' ');
    int egyseg = 1;
  } c;
  if (mode == 2) {
    c.kod = text(devtabla, "KOD");
    c.nev = text(devtabla, "NEV");
    c.egyseg = static_cast<int>(devtabla.get("EGYSEG").as_number());
  }
  bool stored = false;
  {
    // The window lives in its own block, so it is closed again before anything is written.
    framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 20, .height = 5, .width = 50});
    auto& s = rt::term::screen();
    s.say(1, 2, "Dnem   :");
    s.say(2, 2, "Név    :"_852);
    s.say(3, 2, "Egység :"_852);
    framework::Form form;
    // The code can be typed for a new currency alone. For an existing one it is just shown,
    // because rates, postings and invoices refer to the currency by this code and would lose it
    // after a rename.
    if (mode == 1)
      form.field(1, 11, "", c, &Currency::kod).picture("@R! XXX").valid([](rt::widgets::Get& g) {
        return DEV4(g.buffer_value().as_text());
      });
    else
      s.say(1, 11, c.kod);
    form.field(2, 11, "", c, &Currency::nev).valid([](rt::widgets::Get& g) {
      return !alltrim(g.buffer_value().as_text()).empty();
    });
    form.field(3, 11, "", c, &Currency::egyseg).picture("9999").valid([](rt::widgets::Get& g) {
      return valid_unit(g.buffer_value().as_number());
    });
    framework::GENERAL_READ(form.gets());
    // Esc is recognised by the last key, so it has to be read straight after the form, before
    // another read can replace it.
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  rt::dbf::WorkArea& area = selected_area("DEVTABLA");
  // The field checks run on the fields as they are edited; testing the values once more keeps a
  // blank name or a unit such as 50 out of the table however the form was left.
  if (!stored || !valid_unit(c.egyseg) || alltrim(c.nev).empty()) return false;
  if (mode == 1) {
    // The code is looked up again just before the append, as it may have been taken while the form
    // was open.
    if (!DEV4(c.kod)) return false;
    framework::ADD_REC();
    // KOD is written once, at creation, in the padded form that the seek in order dev1 expects.
    // The name and unit below are written in both modes.
    write_locked(area, {{"KOD", Value(code_key(c.kod, kDnemekCodeWidth))}});
  }
  write_locked(area, {{"NEV", Value(c.nev)}, {"EGYSEG", Value::number(c.egyseg, 0)}});
  return true;
}

// The checks run from cheap to costly: no row, the forint, then the read through of two tables.
// The user is asked for confirmation only when all of them have passed.
int DNEMTORLES() {
  framework::TraceFrame frame("DNEMTORLES");
  rt::dbf::WorkArea& devtabla = selected_area("DEVTABLA");
  if (devtabla.eof()) return 0;
  // The code is copied out first, as the rest of the method works with it while other tables are
  // opened.
  const std::string code = code_key(text(devtabla, "KOD"), kDnemekCodeWidth);
  if (alltrim(code) == kForint) {
    framework::W_UZENET("Nem törölhető."_852);
    return 0;
  }
  bool used = false;
  {
    framework::OwnerScope tables("DNEMEK.DNEMTORLES");
    // anal_fej is read only when tetel has no row with the currency. The block ends the scope of
    // both tables before a message or question appears.
    used = named_by(tables, "tetel", code) || named_by(tables, "anal_fej", code);
  }
  if (used) {
    framework::W_UZENET("A dnem szerepel könyvelésben, nem törölhető."_852);
    return 0;
  }
  return delete_when_asked("DEVTABLA");
}

void DNEMTABLA() {
  framework::TraceFrame frame("DNEMTABLA");
  ScreenFrame screen_frame({.title = "Devizanemk karbantartása"_852,
                            .owner = "DNEMEK.DNEMTABLA",
                            .table = "devtabla",
                            .folder = company_folder(),
                            .inner = {.top = 3, .left = 10, .height = 20, .width = 80},
                            .rule_up = 5,
                            .to_top = false});
  rt::dbf::WorkArea& devtabla = screen_frame.area();
  auto& s = rt::term::screen();
  const int last = s.max_row();

  MasterScreenSpec setup;
  setup.area = &devtabla;
  setup.bottom = last - 6;
  setup.search = false;
  setup.heading_separator = "";
  setup.orders = {{"dev1", 1}};
  setup.columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kDnemekCodeWidth},
                  {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kDnemekNameWidth},
                  {"",
                   [](rt::dbf::WorkArea& a) {
                     // The picture gives a text of four places, so unit 1 shows as "   1" and the
                     // units line up on the right.
                     return Value(rt::core::transform(Value::number(a.get("EGYSEG").as_number(), 0), "9999"));
                   },
                   4}};
  setup.actions = edit_actions(
      {.add = [] { return DNEMMOD(1); }, .modify = [] { return DNEMMOD(2); }, .remove = DNEMTORLES, .new_row_to_top = true});
  setup.actions.push_back({.text = "[Árfolyamok(F2)]"_852,
                          .key = keys::K_F2,
                          .level = -1,
                          .right = kEditRight,
                          .needs_row = true,
                          .run = [](MasterScreen& m) {
                            // The forint has no daily rates, so the key is taken as handled and
                            // nothing opens.
                            if (alltrim(text(m.area(), "KOD")) == kForint) return KeyOutcome::handled;
                            // ARFKARB gets no argument: it reads the currency from the DEVTABLA
                            // row the cursor stands on, which is why this action needs a row.
                            ARFKARB();
                            return m.refresh();
                          }});
  setup.actions.push_back(exit_action());
  run_master_screen(setup);
}

// ---- Daily rates --------------------------------------------------------------------------------

bool DEV6(int mode, std::string_view form, std::string_view currency) {
  // Works like DNEMMOD: a local copy, a form, a second check, then the write. `form` and
  // `currency` matter for a new row only; in mode 2 the current row keeps its own.
  framework::TraceFrame frame("DEV6");
  rt::dbf::WorkArea& arfolyam = selected_area("ARFOLYAM");
  if (mode == 2 && arfolyam.eof()) return false;
  struct Rate {
    std::string datum;
    double arf = 0;
  } r;
  // A new rate starts with today's date as yyyymmdd text, the same shape DATUM holds.
  r.datum = mode == 1 ? rt::core::dtos(rt::core::today()) : text(arfolyam, "DATUM");
  if (mode == 2) r.arf = arfolyam.get("ARF").as_number();
  bool stored = false;
  {
    framework::WindowSpec place{.top = 35, .left = 25, .height = 5, .width = 30};
    place.title = "Árfolyam karbantartás"_852;
    framework::ScopedWindow window(place);
    auto& s = rt::term::screen();
    s.say(2, 1, "Dátum    :"_852);
    s.say(3, 1, "Árfolyam :"_852);
    framework::Form f;
    // The date of an existing rate is shown but not edited; a change touches ARF alone.
    if (mode == 1)
      f.field(2, 12, "", r, &Rate::datum).picture(kDatePicture).valid([](rt::widgets::Get& g) {
        // stod turns the text into a date value, and 0 stands for no date, so an empty date cannot
        // be left in the field.
        return rt::core::stod(g.buffer_value().as_text()) != 0;
      });
    else
      s.say(2, 12, rt::core::transform(Value(r.datum), kDatePicture));
    f.field(3, 12, "", r, &Rate::arf).picture(kRatePicture).valid([](rt::widgets::Get& g) {
      return g.buffer_value().as_number() > 0;
    });
    framework::GENERAL_READ(f.gets());
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  // A rate must be above zero and have a date. This covers a form left without passing through
  // each field.
  if (!stored || r.arf <= 0 || rt::core::stod(r.datum) == 0) return false;
  rt::dbf::WorkArea& area = selected_area("ARFOLYAM");
  if (mode == 1) {
    framework::ADD_REC();
    // The blank TAZON marks a rate that belongs to no posting, and the remove action of ARFKARB
    // relies on it. FORMA, TIPUS and DNEM are the three parts of that list's scope, so the new row
    // appears in the list it was added from.
    write_locked(area, {{"TAZON", Value(std::string(6, ' '))},
                 {"FORMA", Value(std::string(form))},
                 {"TIPUS", Value(std::string("0"))},
                 {"DNEM", Value(code_key(currency, kDnemekCodeWidth))},
                 {"DATUM", Value(r.datum)}});
  }
  // Four decimals, as many as the rate picture lets the user type.
  write_locked(area, {{"ARF", Value::number(r.arf, 4)}});
  return true;
}

void ARFKARB() {
  framework::TraceFrame frame("ARFKARB");
  const std::string currency = code_key(text(selected_area("DEVTABLA"), "KOD"), kDnemekCodeWidth);
  // Form "1" is the list used when the rate mode is not "I"; no question is asked then.
  std::string form = "1";
  if (services::ARF_FORMA() == "I") {
    const std::vector<framework::Answer> choices = {{"[Számviteli politika szerinti(S)]"_852, framework::MenuKey("S")},
                                                    {"[MNB árfolyam(M)]"_852, framework::MenuKey("M")}};
    // S keeps form "1" and M switches to "2". Any other result, such as Esc, leaves before the
    // rate table is opened.
    const framework::MenuKey chosen = framework::W_KERDES(22, "Kérem válasszon!"_852, choices, {}, {keys::K_ESC});
    if (chosen == framework::MenuKey("M"))
      form = "2";
    else if (chosen != framework::MenuKey("S"))
      return;
  }
  framework::OwnerScope tables("DNEMEK.ARFKARB");
  rt::dbf::WorkArea& arfolyam = tables.open("arfolyam", company_folder());
  framework::area_index(arfolyam).clear_filter();
  framework::WindowSpec place{.top = 25, .left = 30, .height = 15, .width = 55};
  place.title = alltrim(currency);
  framework::ScopedWindow window(place);

  MasterScreenSpec setup;
  setup.area = &arfolyam;
  setup.search = false;
  setup.heading_separator = "";
  // Form, type and currency in that order: "1", "0" and "EUR" give "10EUR". The scope has to match
  // the start of the arf1 key, so the padded currency code matters here.
  setup.scope = form + "0" + currency;
  setup.orders = {{"arf1", 1}};
  setup.columns = {{"", [](rt::dbf::WorkArea& a) { return Value(rt::core::transform(a.get("DATUM"), kDatePicture)); }, 10},
                  {"",
                   [](rt::dbf::WorkArea& a) {
                     return Value(rt::core::transform(Value::number(a.get("ARF").as_number(), 4), kRatePicture));
                   },
                   11}};
  // The actions hold copies of form and currency, so each new row gets the values this list was
  // opened with.
  setup.actions = edit_actions({.add = [=] { return DEV6(1, form, currency); },
                               .modify = [=] { return DEV6(2, form, currency); },
                               .remove =
                                   [] {
                                     rt::dbf::WorkArea& rate = selected_area("ARFOLYAM");
                                     const std::string posting = alltrim(text(rate, "TAZON"));
                                     // A filled TAZON ties the rate to a posting; the message
                                     // shows that identifier and 0 reports that nothing changed.
                                     if (!posting.empty()) {
                                       framework::W_UZENET(
                                           "Az árfolyam könyvelési tételhez tartozik, nem törölhető.;Könyvelési tétel azonosító: "_852 +
                                           posting);
                                       return 0;
                                     }
                                     return delete_when_asked("ARFOLYAM");
                                   },
                               .right = 0});
  setup.actions.push_back(exit_action());
  run_master_screen(setup);
}

// ---- The rate mode --------------------------------------------------------------------------------

void ARF_ALK() {
  framework::TraceFrame frame("ARF_ALK");
  framework::OwnerScope tables("DNEMEK.ARF_ALK");
  rt::dbf::WorkArea& razon = tables.open("razon", company_folder());
  // The company's mode is kept in the first row of razon, so the cursor is put there before the
  // read and the write.
  razon.go_top();
  framework::ScopedWindow window(framework::WindowSpec{.top = 30, .left = 10, .height = 15, .width = 80});
  auto& s = rt::term::screen();
  s.say(1, 5, "Árfolyam alkalmazás módja :"_852);
  s.say(1, 33, services::ARF_FORMA() == "I" ? "MNB árfolyamtól eltérő"_852 : "MNB árfolyam"_852);
  // "I" is stored as "I" and every other answer as "N".
  const bool differs =
      framework::W_KERDES(22, "Árfolyam alkalmazás módja:;MNB árfolyamtól eltérő:"_852, "IN") == framework::MenuKey("I");
  // An empty table gets its first row here; otherwise the existing row is overwritten.
  if (razon.eof()) framework::ADD_REC();
  write_locked(razon, {{"ARFALKALM", Value(std::string(differs ? "I" : "N"))}});
}

// ---- The currency check and picker -------------------------------------------------------------

bool KODGET_DNEM(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code) {
  CodeCheckSpec setup{.owner = "DNEMEK.KODGET_DNEM",
                     .table = "devtabla",
                     .folder = company_folder(),
                     .tag = "dev1",
                     .name_field = "NEV",
                     .code_width = kDnemekCodeWidth,
                     .name_width = kDnemekNameWidth,
                     .picker = [](const std::string& typed) { return KODKIV_DNEM(1, typed); },
                     .on_esc = CheckEsc::keep};
  // The caller's own string is padded before the check, so it has the three-character form
  // afterwards even when the value is refused.
  code = code_key(code, kDnemekCodeWidth);
  return check_code(setup, mode, place, code);
}

framework::PickedCode KODKIV_DNEM(int mode, std::string_view preset) {
  framework::TraceFrame frame("KODKIV_DNEM");
  // Mode 1 is the one listed window; places.of falls back to the other for the remaining modes.
  const PickerModes places{.by_mode = {{1, PickerWindow{.top = 3, .left = 5, .title = "Devizanem választás"_852}}},
                           .other = PickerWindow{.top = 25, .from_bottom = true, .left = 10}};
  PickerSpec setup{.owner = "DNEMEK.KODKIV_DNEM",
                  .table = "devtabla",
                  .folder = company_folder(),
                  .orders = {{"dev1", 1}},
                  .columns = {{"Kód"_852, [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kDnemekCodeWidth},
                              {"Név"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kDnemekNameWidth}},
                  .headings = true,
                  .place = places.of(mode),
                  .preset = rt::core::upper(alltrim(preset))};
  return run_picker(setup);
}

}  // namespace masterdata
