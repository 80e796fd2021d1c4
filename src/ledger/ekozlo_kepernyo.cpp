// The screens of the balance-confirmation letters over the collection of ekozlo.
#include "ledger/ekozlo_kepernyo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "masterdata/vsz.h"
#include "reports/fokrtf.h"
#include "reports/fokwnyomt.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"

namespace ledger {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

const rt::core::fs::Path& company_folder() { return framework::data_state().PATH1; }

using shared::escaped;

//! The row of the browse's cursor, 0-based.
std::size_t browse_row(rt::widgets::Browse& b) {
  // The cargo counts rows from 1, so position 1 is element 0 of the vector behind the browse. A
  // position of 0 would wrap to a huge index, which the callers' at() turns into an exception
  // instead of a stray read.
  return static_cast<std::size_t>(framework::browse_cargo(b)->position - 1);
}

//! A browse over `count` rows of an array in the current window's rectangle.
void array_browse(rt::widgets::Browse& b, std::size_t count) {
  // The row count is copied into the cargo here. A caller whose vector changes length later must
  // write the new count itself, as the reload step of TARTALOM does.
  b.cargo = framework::BrowseCargo::for_array(static_cast<long long>(count));
  framework::attach_array(b);
  // The two separators are the single horizontal and vertical line characters of code page 852.
  b.set_heading_separator("\xC4");
  b.set_column_separator("\xB3");
}

//! A date asked in a window of its own: (window row, column, height, width), the caption at
//! row 2, column 2; starts on `start`, refuses an empty date; none on Esc.
std::optional<rt::core::DayNumber> ask_date(int top, int left, int height, int width, std::string_view caption,
                                            rt::core::DayNumber start) {
  framework::ScopedWindow window(framework::WindowSpec{.top = top, .left = left, .height = height, .width = width});
  Value day = Value::date(start);
  framework::Form form;
  // The check looks at the text being edited, so an emptied date keeps the user in the field
  // instead of reaching as_date().
  form.field(2, 2, caption, day).valid([](rt::widgets::Get& g) { return !g.buffer_value().is_empty(); });
  framework::GENERAL_READ(form.gets());
  // Esc has to be tested before the value is used, because day still holds the offered start date
  // or whatever was typed before Esc.
  if (escaped()) return std::nullopt;
  return day.as_date();
}

// ---- The shipped version ---------------------------------------------------------------------------

//! Rule 5: the company's `flevel` gets the etalon's "*" row when it has none, looked for again
//! under the file lock, since another workstation may be adding it too.
void ensure_default_version() {
  framework::OwnerScope tables("EGYENLEGKOZLO.ETALON");
  // An alias of its own keeps this work apart from the FLEVEL alias under which the text screens
  // look the same table up.
  WorkArea& flevel = tables.open("flevel", company_folder(), "EK_FLEVEL_ALAP");
  auto has_default = [&flevel] {
    // With no order set the scan does not depend on any tag. Deleted rows are passed over, so a
    // deleted "*" row counts as none.
    framework::area_index(flevel).set_order("");
    for (flevel.go_top(); !flevel.eof(); flevel.skip())
      if (!flevel.deleted() && flevel.get("KOD").as_text() == "*") return true;
    return false;
  };
  // The first look is made without a lock, so the usual start, when the row is already there,
  // never holds up other workstations.
  if (has_default()) return;
  WorkArea& etalon = tables.open("flevel", framework::program_folder() / "etalon", "EK_FLEVEL_ETALON", false, false);
  framework::area_index(etalon).set_order("");
  // The loop has no body: it stops on the first live "*" row or at the end of the table. The
  // end-of-file test comes first, so no field is read past the last record.
  for (etalon.go_top(); !etalon.eof() && (etalon.deleted() || etalon.get("KOD").as_text() != "*");) etalon.skip();
  // With no "*" row in the etalon either, nothing is added. UJLEVEL then refuses to create a
  // version and LEVELMOD shows an empty left column.
  if (etalon.eof()) return;
  // FIL_LOCK takes no area, so flevel is selected for it first; the guard gives the caller its own
  // selection back at the end.
  framework::KeepSelection keep;
  rt::dbf::workspace().select("EK_FLEVEL_ALAP");
  framework::FIL_LOCK();
  // The answer from before the lock may be out of date. If two workstations both found no row, the
  // one that gets the lock second sees the other's row here and adds nothing.
  const bool added_meanwhile = has_default();
  if (!added_meanwhile) {
    flevel.append_blank();
    // Values are matched by field name, driven by the etalon's structure, so the two tables may
    // hold their columns in a different order.
    for (const rt::dbf::Field& f : etalon.structure().fields()) flevel.put(f.name, etalon.get(f.name));
    // The row is committed while the lock is still held, so that the next workstation to get the
    // lock finds it in its own second look.
    flevel.commit();
  }
  flevel.unlock();
}

// ---- Partner browse ------------------------------------------------------------------------------

//! The partners' names from `vsz` (tag "kod"), first 45 characters.
std::map<std::string, std::string> partner_names(const std::vector<reports::LetterPartner>& partners) {
  framework::OwnerScope tables("EGYENLEGKOZLO.NEVEK");
  WorkArea& vsz = tables.open("vsz", company_folder(), "EK_VSZ");
  rt::dbf::AreaIndex& index = framework::area_index(vsz);
  // A filter on the area could hide partners from the seek, so it is cleared before the tag is
  // chosen.
  index.clear_filter();
  index.set_order("kod");
  std::map<std::string, std::string> names;
  for (const reports::LetterPartner& p : partners) {
    // The code is padded to 10 characters to match the width of the key.
    const bool found = index.seek(rt::core::padr(p.code, 10), true) && !vsz.eof();
    // A partner that is not found gets an empty name rather than no entry, so the callers can use
    // at() for each code they passed in. A code that comes twice is looked up again and overwrites
    // its entry with the same name.
    names[p.code] = found ? vsz.get("NEV").as_text().substr(0, 45) : std::string();
  }
  return names;
}

// An entry without a currency shows a blank cell, not 0.00. Otherwise the template yields 16
// characters, the width of the two amount columns, with room for eleven digits before the decimal
// point.
Value amount_cell(const reports::LetterPartner& p, double v) {
  if (!p.currency) return Value(std::string());
  return Value(rt::core::transform(Value::number(v, 2), "@R 99999,999,999.99"));
}

}  // namespace

// ---- The menu ----------------------------------------------------------------------------------------

void EGYENLEGKOZLO() {
  framework::TraceFrame frame("EGYENLEGKOZLO");
  // This runs ahead of the menu because the text screens depend on the "*" row: UJLEVEL starts
  // each new version from it and LEVELMOD shows it for comparison.
  ensure_default_version();
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Folyószámla egyeztetés"_852);
  // The answers are declared outside the loop, so a threshold entered in CEGSZURES is still
  // offered in the next round. The partners and the day are asked anew before each FLEV.
  LetterAnswers answers;  // rule 1
  for (;;) {
    const int chosen =
        framework::TBRTOMB({"Folyószámla egyeztetés"_852, "Egyenlegközlő szövegtartalom"_852, "Kilépés"_852}, {},
                           {.title = "Kérem válasszon!"_852});
    if (chosen == 2) {
      TARTALOM();
      continue;
    }
    // Choices count from 1, and 0 means that nothing was chosen, so both the exit item and a menu
    // left without a choice end here.
    if (chosen != 1) return;
    if (services::URES_VSZ()) {
      framework::W_UZENET("Nincs kialakítva partner törzs."_852);
      continue;
    }
    // The scope belongs to one round of the loop: the chooser table is made anew for each
    // selection and stays within reach until FLEV has returned.
    framework::OwnerScope tables("EGYENLEGKOZLO.SZAMLAK");
    create_chooser_table(tables);
    if (!masterdata::PARTNERVALASZT(0)) continue;
    // The accounts are read straight after the chooser returns. Esc at the date below goes back to
    // the menu with the partners already replaced but the earlier day kept.
    answers.partners = chosen_accounts();
    const std::optional<rt::core::DayNumber> day = ask_date(10, 5, 7, 50, "Fordulónap:"_852, rt::core::today());
    if (!day) continue;
    answers.fordulonap = *day;
    FLEV(answers);
  }
}

// ---- The collection and the partner browse ------------------------------------------------------

void FLEV(LetterAnswers& answers) {
  framework::TraceFrame frame("FLEV");
  LetterCollection c;
  std::string message;
  {
    // The inner block ends the busy note before a message or the browse window appears.
    const framework::BusyNote busy;
    message = FLEV_KIGYUJT(c, answers);
  }
  // A message that is not empty means that there is nothing to show; the user returns to the menu.
  if (!message.empty()) {
    framework::W_UZENET(message);
    return;
  }
  // The names are read once, before the browse starts, and the Partner column takes them with
  // at(). Each code shown later must therefore be one that CEGEK holds at this point.
  const std::map<std::string, std::string> names = partner_names(c.CEGEK);

  framework::ScopedWindow window(framework::WindowSpec{.title = "Folyószámla egyeztetés"_852});
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 2, "Fordulónap:"_852);
  s.say(2, 14, rt::core::date_to_display(answers.fordulonap));
  framework::Menu bar = {
      {.text = "[Szűrés(F5)]"_852, .key = keys::K_F5, .level = -2},
      {.text = "[Nyomtatás kijelöl/töröl(Enter)]"_852, .key = keys::K_ENTER, .level = -2},
      {.text = "[Egyenlegközlő részletező(F4)]"_852, .key = keys::K_F4, .level = -1},
      {.text = "[Egyenlegközlő szövegtartalom(F2)]"_852, .key = keys::K_F2, .level = -1},
      {.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10},
      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC},
  };
  framework::MENUSOR(bar, "defaultszurke", false, false);
  // The bottom edge follows the screen but stops at row 40: a last row of 24 gives 19, a last row
  // of 59 gives 40.
  rt::widgets::Browse browse(4, 1, std::min(40, s.max_row() - 5), s.max_col() - 2);
  array_browse(browse, c.CEGEK.size());
  // The row is worked out at each call, so the same lambda serves every cell while the browse
  // draws and the key handler afterwards. It returns a reference, so the mark changed on Enter is
  // written into the collection itself.
  auto partner = [&]() -> reports::LetterPartner& { return c.CEGEK.at(browse_row(browse)); };
  browse.add_column(
      {.heading = "Ny.", .value = [&] { return Value(framework::KOZEP(partner().mark, 3)); }, .width = 3});
  browse.add_column({.value = [&] { return Value(partner().code); }, .width = 10});
  browse.add_column({.heading = "Partner", .value = [&] { return Value(names.at(partner().code)); }, .width = 35});
  browse.add_column(
      {.heading = "Tartozik", .value = [&] { return amount_cell(partner(), partner().invoiced); }, .width = 16});
  browse.add_column(
      {.heading = "Követel"_852, .value = [&] { return amount_cell(partner(), partner().settled); }, .width = 16});
  browse.add_column({.value = [&] { return Value(partner().currency.value_or("")); }, .width = 3});
  // Both the filter and the marking of a partner end here: the cursor returns to the first row and
  // all cells are read from CEGEK again.
  auto back_to_first = [&] {
    browse.go_top();
    browse.refresh_all();
    return KeyOutcome::redraw;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const MenuKey& got) {
                           // Events that carry no key code are swallowed. Codes without a case in
                           // the switch are handed back as ignored, so run_browse can tell the two
                           // apart.
                           if (!got.is_code()) return KeyOutcome::handled;
                           switch (got.code()) {
                             case keys::K_ESC: return KeyOutcome::close;
                             case keys::K_F4:
                               // The detail screen closes with CEGOSSZESEN on this same entry, so
                               // the amounts drawn before it opened may be out of date.
                               SZLAMEGNEZ(c, answers, browse_row(browse));
                               browse.refresh_all();
                               return KeyOutcome::redraw;
                             case keys::K_F5: CEGSZURES(c, answers); return back_to_first();
                             case keys::K_ENTER:
                               // Enter switches between "*" and an empty string. LEVELNY compares
                               // with "*" exactly, so no other value would count as selected.
                               partner().mark = partner().mark == "*" ? "" : "*";
                               return back_to_first();
                             case keys::K_F2: TARTALOM(); return KeyOutcome::redraw;
                             case keys::K_F10:
                               LEVELNY(c, answers);
                               browse.refresh_all();
                               return KeyOutcome::redraw;
                             default: return KeyOutcome::ignored;
                           }
                         }});
}

// ---- The invoice detail ----------------------------------------------------------------------------

void SZLAMEGNEZ(LetterCollection& c, const LetterAnswers& answers, std::size_t entry) {
  framework::TraceFrame frame("SZLAMEGNEZ");
  // A reference into CEGEK, not a copy: it holds only while that vector keeps its elements in
  // place, so nothing on this screen may add or remove partners.
  const reports::LetterPartner& who = c.CEGEK.at(entry);
  // The lookup by list is reused with a single partner; at() finds an entry even when the partner
  // is missing from vsz, with an empty name.
  const std::string name = partner_names({who}).at(who.code);
  // The screen works on a vector of its own, apart from the collection. A change of mark therefore
  // has to be written to both, which is what the mark lambda below is for.
  std::vector<LetterInvoice> rows = c.invoices(who.code);
  framework::ScopedWindow window(framework::WindowSpec{
      .top = 3, .left = 2, .height = 30, .width = 97, .title = alltrim(who.code) + " " + name.substr(0, 50)});
  framework::Menu bar = {
      {.text = "[Nyomtatásra összes(Ins)]"_852, .key = keys::K_INS, .level = -1},
      {.text = "[Nyomtatásról töröl összes(Del)]"_852, .key = keys::K_DEL, .level = -1},
      {.text = "[Nyomtatás kijelöl/töröl(Enter)]"_852, .key = keys::K_ENTER, .level = -1},
      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC},
  };
  framework::MENUSOR(bar, "defaultszurke", false, false);
  rt::term::Screen& s = rt::term::screen();
  rt::widgets::Browse browse(1, 0, s.max_row() - 4, s.max_col());
  array_browse(browse, rows.size());
  auto row = [&]() -> LetterInvoice& { return rows.at(browse_row(browse)); };
  // The picture gives 14 characters, and a blank with a three-letter currency makes 18, the width
  // of both money columns.
  auto money = [](double v, const std::string& currency) {
    return Value(rt::core::transform(Value::number(v, 2), "@R 999,999,999.99") + " " + currency);
  };
  // The invoice keeps its dates as yyyymmdd text, so they are turned into a day number first and
  // then into the display form.
  auto day = [](const std::string& yyyymmdd) { return Value(rt::core::date_to_display(rt::core::stod(yyyymmdd))); };
  browse.add_column({.value = [&] { return Value(row().jel == "E" ? "kimenő"_852 : "bejövő"_852); }, .width = 6});
  browse.add_column({.value = [&] { return Value(row().jel1.empty() ? std::string(" ") : row().jel1); }, .width = 1});
  browse.add_column({.heading = "Bizonylatszám"_852, .value = [&] { return Value(row().bizszam); }, .width = 25});
  browse.add_column({.heading = "Kelte", .value = [&] { return day(row().kelte); }, .width = 10});
  browse.add_column({.heading = "Esedékes"_852, .value = [&] { return day(row().fizhat); }, .width = 10});
  browse.add_column(
      {.heading = "Számla érték"_852, .value = [&] { return money(row().ertek1, row().dnem); }, .width = 18});
  browse.add_column(
      {.heading = "Kiegyenlítve"_852, .value = [&] { return money(row().ertek2, row().dnem); }, .width = 18});
  // The last column shows how far an invoice is settled: "?" for nothing, "*" for fully, blank for
  // any other amount. The zero test comes first, so an invoice of 0 with nothing paid shows "?"
  // and not "*".
  browse.add_column({.value =
                         [&] {
                           const LetterInvoice& r = row();
                           if (r.ertek2 == 0) return Value(std::string("?"));
                           // Both amounts are rounded to whole hundredths before the comparison,
                           // since sums of binary fractions differ in their last digits. 0.1 + 0.2
                           // is not equal to 0.3 as a double, but both give 30 here.
                           return Value(
                               std::string(std::round(r.ertek1 * 100) == std::round(r.ertek2 * 100) ? "*" : " "));
                         },
                     .width = 1});
  // The record number ties the displayed row to the invoice in the collection. Without the second
  // write the mark would be lost when the window closes.
  auto mark = [&](LetterInvoice& r, bool marked) {
    r.jel1 = marked ? "*" : "";
    c.mark_invoice(r.rec, marked);
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const MenuKey& got) {
                           if (!got.is_code()) return KeyOutcome::handled;
                           switch (got.code()) {
                             case keys::K_ESC: return KeyOutcome::close;
                             case keys::K_INS:
                             case keys::K_DEL:
                               // Ins and Del share one loop, and the key decides the value: Ins
                               // marks each invoice of the partner, Del clears each one. An empty
                               // list simply has nothing to visit.
                               for (LetterInvoice& r : rows) mark(r, got.code() == keys::K_INS);
                               browse.refresh_all();
                               return KeyOutcome::redraw;
                             case keys::K_ENTER:
                               // With no invoices there is no current row, and row() would throw.
                               if (rows.empty()) return KeyOutcome::handled;
                               mark(row(), row().jel1 != "*");
                               // One invoice changed, so redrawing its row is enough, unlike the
                               // change of all rows above.
                               browse.refresh_current();
                               return KeyOutcome::handled;
                             default: return KeyOutcome::ignored;
                           }
                         }});
  // The partner's entry is totalled only after the browse has closed, once for all the marks
  // changed in it, and with the threshold last accepted in CEGSZURES.
  CEGOSSZESEN(c, entry, false, false, answers.threshold);
}

// ---- The filter ------------------------------------------------------------------------------------

void CEGSZURES(LetterCollection& c, LetterAnswers& answers) {
  framework::TraceFrame frame("CEGSZURES");
  const std::array<std::string, 3> names = {"Rendezetlen tételekkel rendelkező partnerek"_852, "Rendezett"_852,
                                            "Összes"_852};
  // The result counts from 1, so the first item is 1 and 0 stands for leaving the menu. Nothing
  // has been changed by then.
  const int chosen = framework::TBRTOMB({names.begin(), names.end()}, {}, {.title = "Kérem válasszon!"_852});
  if (chosen == 0) return;  // rule 2
  // These captions, the menu items above and the choice of filter below share one order and have
  // to be changed together. Choice 2, for example, takes element 1, "Rendezett", and
  // LetterFilter::rendezett.
  const std::array<std::string, 3> shown = {"Rendezetlen", "Rendezett", "Összes"_852};
  framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 8, .height = 10, .width = 90});
  rt::term::Screen& s = rt::term::screen();
  s.say(1, 2, shown.at(static_cast<std::size_t>(chosen - 1)));
  s.say(3, 2, "(Nem kerül be a listába az a számla, ahol a számla értéke és"_852);
  s.say(4, 2, "a pénzügyi teljesítés egyenlege nem éri el a min. értékhatárt."_852);
  s.say(5, 2, "0 esetén az összes rendezett számla bekerül a listába, ha kihagyná, adjon 1 értéket.)"_852);
  // The field edits a copy, so leaving with Esc keeps the threshold of the previous filter.
  Value threshold = Value::number(answers.threshold, 0);
  framework::Form form;
  // The picture leaves room for five digits, so the limit is at most 99,999, and the check refuses
  // a negative one. Zero is allowed and has the meaning given in the text above the field.
  form.field(6, 2, "Min. egyenleghatár :"_852, threshold).picture("@R 99,999").valid([](rt::widgets::Get& g) {
    return g.buffer_value().as_number() >= 0;
  });
  framework::GENERAL_READ(form.gets());
  if (escaped()) return;  // rule 2
  // The new limit is kept in the answers as well as passed to the filter, because SZLAMEGNEZ
  // totals with it later.
  answers.threshold = threshold.as_number();
  const LetterFilter filter = chosen == 1   ? LetterFilter::rendezetlen
                              : chosen == 2 ? LetterFilter::rendezett
                                            : LetterFilter::osszes;
  CEGSZURES_ALKALMAZ(c, filter, answers.threshold);
}

// ---- The print dialogue ----------------------------------------------------------------------------

namespace {

//! `flevel` holds a version besides the shipped one.
bool has_own_version() {
  // The area is looked up by alias, so it must be open before the call; without it the answer is
  // false. The scan moves the record pointer and leaves it on the version found or at the end.
  WorkArea* flevel = rt::dbf::workspace().find("FLEVEL");
  if (flevel == nullptr) return false;
  for (flevel->go_top(); !flevel->eof(); flevel->skip())
    if (!flevel->deleted() && flevel->get("KOD").as_text() != "*") return true;
  return false;
}

}  // namespace

// The conditions are checked first, then the questions asked, and the run is built last, from
// complete answers. Each early return leads back to the partner browse with its marks unchanged.
void LEVELNY(LetterCollection& c, LetterAnswers& answers) {
  framework::TraceFrame frame("LEVELNY");
  const bool any_marked =
      std::any_of(c.CEGEK.begin(), c.CEGEK.end(), [](const reports::LetterPartner& p) { return p.mark == "*"; });
  if (!any_marked) {
    framework::W_UZENET("Nem jelölt ki céget nyomtatásra."_852);
    return;
  }
  // The outputs read vsz on its tag and flevel unfiltered; partner stays on the open company.
  const LetterTables tables;
  if (!has_own_version()) {
    framework::W_UZENET("Nincs egyenlegközlő formátum kialakítva."_852);
    return;
  }
  answers.settled =
      framework::W_KERDES(22, "Rendezett számla szerepeljen a listán ?"_852, "IN") == MenuKey("I") ? "I" : "N";
  const std::optional<rt::core::DayNumber> day =
      ask_date(10, 10, 10, 60, "A levél készítésének dátuma:"_852, rt::core::today());
  // Esc drops the print and leaves the letter date as it was. The answer about settled invoices is
  // already stored, but it is asked again at the next print.
  if (!day) return;
  answers.levdat = *day;
  framework::ScopedWindow window(framework::WindowSpec{.title = "Folyószámla egyeztetés"_852});
  const int output = framework::TBRTOMB({"Nyomtatóra, PDF is"_852, ".RTF -Word- nyomtatási forma"_852, "Kilépés"_852},
                                        {}, {.title = "Kérem válasszon!"_852});
  // The run is prepared whichever output was chosen; with the exit item or no choice neither
  // branch below uses it.
  const reports::LetterRun run = letter_run(c, answers);
  if (output == 1) reports::W_FLEVEL(run);
  if (output == 2) reports::RTFNYOMT(reports::kLetterDocument, run);
}

// ---- The letter texts ------------------------------------------------------------------------------

namespace {

// One width for three uses: the note of a new version, the input fields of LEVELMOD, and the point
// where PONTOKKAL cuts a memo.
constexpr int kTextWidth = 50;

//! The texts the editor lists, rows 5 to 22, and which of them are memos.
struct TextField {
  // The name is the field's name in flevel, used to read and write the record and to find the
  // text's place in the table.
  const char* name;
  bool memo;
};
// The position in this table decides the screen row: M1 at index 0 is on row 5, M19 at index 17 on
// row 22. M12 is not in the table, so M13 has index 11 and row 16. A new text needs a larger array
// size and a place in one of LEVELMOD's steps, or it is shown but cannot be edited.
constexpr std::array<TextField, 18> kTextFields = {{{"M1", false},
                                                    {"M2", false},
                                                    {"M3", false},
                                                    {"M4", false},
                                                    {"M5", true},
                                                    {"M6", false},
                                                    {"M7", false},
                                                    {"M8", false},
                                                    {"M9", true},
                                                    {"M10", true},
                                                    {"M11", true},
                                                    {"M13", false},
                                                    {"M14", false},
                                                    {"M15", false},
                                                    {"M16", false},
                                                    {"M17", false},
                                                    {"M18", false},
                                                    {"M19", false}}};

int text_row(std::size_t index) { return 5 + static_cast<int>(index); }

// An unknown name gives 0, the index of M1, so callers must pass only names from the table.
std::size_t text_index(std::string_view name) {
  for (std::size_t i = 0; i < kTextFields.size(); ++i)
    if (name == kTextFields[i].name) return i;
  return 0;
}

//! A memo on one line: its line breaks, hard and soft, as blanks.
std::string one_line(std::string_view memo) {
  std::string out;
  for (std::size_t i = 0; i < memo.size(); ++i) {
    const char ch = memo[i];
    if (ch == '\r' || ch == '\n' || ch == '\x8D') {
      // A blank is added only after a character that is not one already, so CR and LF together, or
      // several empty lines, leave a single blank, and breaks at the start leave none. "ab", two
      // line ends and "cd" become "ab cd".
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += ch;
  }
  return out;
}

//! The versions TARTALOM lists: the record numbers of the live rows whose code is not "*".
std::vector<std::uint32_t> listed_versions(WorkArea& flevel) {
  std::vector<std::uint32_t> out;
  // Without an order the versions come in the order of their records. The scan leaves flevel at
  // the end of the table, so a caller that needs a certain version has to go to it afterwards.
  framework::area_index(flevel).set_order("");
  for (flevel.go_top(); !flevel.eof(); flevel.skip())
    if (!flevel.deleted() && flevel.get("KOD").as_text() != "*") out.push_back(flevel.recno());
  return out;
}

//! Stands `flevel` on the shipped version; false when it has none.
bool go_default_version(WorkArea& flevel) {
  // The result is the position as much as the answer: on true, flevel stays on the "*" row, ready
  // to be read or duplicated.
  framework::area_index(flevel).set_order("");
  for (flevel.go_top(); !flevel.eof(); flevel.skip())
    if (!flevel.deleted() && flevel.get("KOD").as_text() == "*") return true;
  return false;
}

// UJLEVEL and LEVELMOD take no area as a parameter; they work on the one TARTALOM has open under
// this alias. Calling them without it is a programming error, hence the exception instead of a
// message.
WorkArea& flevel_area() {
  WorkArea* flevel = rt::dbf::workspace().find("FLEVEL");
  if (flevel == nullptr) throw std::logic_error("the letter texts need the open FLEVEL area");
  return *flevel;
}

//! Locks record `rec` of FLEVEL for a write while it still is version `kod`, as the screen read
//! it: another workstation may have deleted it meanwhile, and its next new version takes the
//! deleted record again. False, with the message, when the version is gone.
bool lock_version(WorkArea& flevel, std::uint32_t rec, const std::string& kod) {
  // REC_LOCK takes no arguments, so both the record and the selected area have to be set before
  // it.
  flevel.go_to(rec);
  {
    framework::KeepSelection keep;
    rt::dbf::workspace().select("FLEVEL");
    framework::REC_LOCK();
  }
  // The code is compared only once the lock is held, when no other workstation can change the
  // record any more. On true the lock is still on and the caller must release it; on false it has
  // been released here.
  if (!flevel.deleted() && flevel.get("KOD").as_text() == kod) return true;
  flevel.unlock();
  framework::W_UZENET("A szövegváltozatot időközben egy másik munkahely törölte."_852);
  return false;
}

}  // namespace

// A text of exactly 50 characters is shown whole. One of 51 becomes its first 50 and " ...", 54
// characters in all, which is the width show_own pads to.
std::string PONTOKKAL(std::string_view memo) {
  const std::string line = one_line(memo);
  if (line.size() <= static_cast<std::size_t>(kTextWidth)) return line;
  return line.substr(0, kTextWidth) + " ...";
}

void TARTALOM() {
  framework::TraceFrame frame("TARTALOM");
  framework::OwnerScope tables("EGYENLEGKOZLO.TARTALOM");
  // The alias matters: UJLEVEL, LEVELMOD and lock_version reach the table by the name FLEVEL.
  WorkArea& flevel = tables.open("flevel", company_folder(), "FLEVEL");
  std::vector<std::uint32_t> rows = listed_versions(flevel);
  framework::ScopedWindow window(framework::WindowSpec{.title = "Folyószámla egyeztető levél szövegtartalom"_852});
  // The right is asked once, when the screen opens. It greys the menu items, and the key handler
  // tests it again, so pressing the key itself does not get past it.
  const bool may_edit = services::JOGKI(4) == 1;
  framework::Menu bar = {
      {.text = "[Új felvétel(Ins)]"_852, .key = keys::K_INS, .active = may_edit, .level = -1},
      {.text = "[Módosítás(Enter)]"_852, .key = keys::K_ENTER, .active = may_edit, .level = -1},
      {.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .active = may_edit, .level = -1},
      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC},
  };
  framework::MENUSOR(bar, "defaultszurke", false, false);
  rt::term::Screen& s = rt::term::screen();
  // The right edge is the left edge 10, the column widths 3, 10 and 50, and 6 more, which makes
  // 79, unless the screen is narrower.
  rt::widgets::Browse browse(3, 10, s.max_row() - 4, std::min(s.max_col() - 2, 10 + 3 + 10 + 50 + 6));
  array_browse(browse, rows.size());
  // Each cell moves flevel to its own row before reading, so after drawing the record pointer is
  // on whichever row came last. Code that needs the version under the cursor has to call this
  // first.
  auto stand = [&] { flevel.go_to(rows.at(browse_row(browse))); };
  browse.add_column(
      {.heading = "Kód"_852, .value = [&] { return stand(), Value(flevel.get("KOD").as_text()); }, .width = 3});
  browse.add_column(
      {.heading = "Nyelv", .value = [&] { return stand(), Value(flevel.get("NYELV").as_text()); }, .width = 10});
  browse.add_column({.heading = "Megjegyzés"_852,
                     .value = [&] { return stand(), Value(flevel.get("MEGJ").as_text()); },
                     .width = 50});
  //! The browse over the rows as they are now, standing on record `on` when it is listed.
  auto reload = [&](std::optional<std::uint32_t> on) {
    // The list and the count in the cargo are renewed before the cursor moves, so that the browse
    // never works with the old length.
    rows = listed_versions(flevel);
    framework::browse_cargo(browse)->count = static_cast<long long>(rows.size());
    browse.go_top();
    if (on) {
      const auto at = std::find(rows.begin(), rows.end(), *on);
      // Set after go_top, which would otherwise put the cursor back on the first row. With records
      // 4, 7 and 9 listed, record 7 is at index 1 and gets position 2. A record no longer listed
      // leaves the cursor at the top.
      if (at != rows.end()) framework::browse_cargo(browse)->position = (at - rows.begin()) + 1;
    }
    browse.refresh_all();
    return KeyOutcome::redraw;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const MenuKey& got) {
                           if (!got.is_code()) return KeyOutcome::handled;
                           const int code = got.code();
                           if (code == keys::K_ESC) return KeyOutcome::close;
                           if (code != keys::K_INS && code != keys::K_ENTER && code != keys::K_DEL)
                             return KeyOutcome::ignored;
                           if (!may_edit) return KeyOutcome::handled;
                           if (code == keys::K_INS) {
                             if (!UJLEVEL()) return reload(std::nullopt);
                             // UJLEVEL leaves flevel on the record it has just written, and
                             // LEVELMOD edits the current record, so the two must follow each
                             // other directly. The new version is already stored by then: Esc in
                             // LEVELMOD keeps it with its present texts.
                             const std::uint32_t added = flevel.recno();
                             LEVELMOD();
                             return reload(added);
                           }
                           // Changing and deleting need a row under the cursor; on an empty list
                           // stand() would throw.
                           if (rows.empty()) return KeyOutcome::handled;
                           stand();
                           const std::uint32_t current = flevel.recno();
                           // The code is noted before the question is asked, so lock_version can
                           // tell whether the record is still the same version once the user has
                           // answered.
                           const std::string kod = flevel.get("KOD").as_text();
                           if (code == keys::K_ENTER) {
                             LEVELMOD();
                             return reload(current);
                           }
                           if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != MenuKey("I"))
                             return KeyOutcome::handled;
                           if (lock_version(flevel, current, kod)) {
                             flevel.blank_and_delete();
                             flevel.unlock();
                           }
                           // The list is built again even when the lock was refused, so a version
                           // deleted elsewhere also disappears from the screen.
                           return reload(std::nullopt);
                         }});
}

bool UJLEVEL() {
  framework::TraceFrame frame("UJLEVEL");
  WorkArea& flevel = flevel_area();
  const std::vector<std::uint32_t> listed = listed_versions(flevel);
  // The list leaves out the "*" version, which is why that code is refused by a test of its own.
  // Each call moves the record pointer of flevel.
  auto code_taken = [&](const std::string& code) {
    for (std::uint32_t rec : listed) {
      flevel.go_to(rec);
      if (flevel.get("KOD").as_text() == code) return true;
    }
    return false;
  };
  // The starting blanks set the length of the input fields: 1 character for the code, 10 for the
  // language, 50 for the note.
  Value kod(std::string(" ")), nyelv(std::string(10, ' ')), megj(std::string(kTextWidth, ' '));
  {
    framework::ScopedWindow window(
        framework::WindowSpec{.top = 10, .left = 5, .height = 8, .width = 70, .title = "Új típus felvétele"_852});
    rt::term::Screen& s = rt::term::screen();
    s.say(2, 2, "Kód       :"_852);
    s.say(3, 2, "Nyelv     :");
    s.say(4, 2, "Megjegyzés:"_852);
    framework::Form form;
    // The "!" in the picture turns the typed letter into a capital, so "a" and "A" count as the
    // same code.
    form.field(2, 14, "", kod).picture("@R!").valid([&](rt::widgets::Get& g) {
      const std::string code = g.buffer_value().as_text();
      if (code == "*") {
        framework::W_UZENET("Nem választható kódnak."_852);
        return false;
      }
      if (code_taken(code)) {
        framework::W_UZENET("Létező kód."_852);
        return false;
      }
      return true;
    });
    form.field(3, 14, "", nyelv).valid([](rt::widgets::Get& g) {
      return !alltrim(g.buffer_value().as_text()).empty();
    });
    form.field(4, 14, "", megj);
    framework::GENERAL_READ(form.gets());
  }
  // The rules of the fields are applied once more to the final values, so a way out of the form
  // that passed over a field cannot bring in an empty language or a code already in use.
  if (escaped() || alltrim(nyelv.as_text()).empty() || kod.as_text() == "*" || code_taken(kod.as_text())) return false;
  // This must come after the last code_taken, which moves the record pointer, because REK_DUPLIKAL
  // takes no record and works from where flevel stands.
  if (!go_default_version(flevel)) return false;
  framework::KeepSelection keep;
  rt::dbf::workspace().select("FLEVEL");
  framework::REK_DUPLIKAL();
  framework::REC_LOCK();
  // The new record needs its own code before the lock is released: a row with "*" would be taken
  // for the shipped version and left out of the list.
  flevel.put("KOD", kod);
  flevel.put("NYELV", nyelv);
  flevel.put("MEGJ", megj);
  flevel.commit();
  flevel.unlock();
  return true;
}

// Edits the version flevel stands on. All texts are read into memory, changed step by step in the
// order of the screen, and written back together at the end, so no lock is held while the user
// types.
void LEVELMOD() {
  framework::TraceFrame frame("LEVELMOD");
  WorkArea& flevel = flevel_area();
  // Looking for the shipped version moves the pointer, so the record number is kept to return to
  // before the version's own texts are read. It also names the record to lock at the end.
  const std::uint32_t version = flevel.recno();
  std::array<std::string, kTextFields.size()> shipped, own;
  if (go_default_version(flevel))
    for (std::size_t i = 0; i < kTextFields.size(); ++i) shipped[i] = flevel.get(kTextFields[i].name).as_text();
  flevel.go_to(version);
  for (std::size_t i = 0; i < kTextFields.size(); ++i) own[i] = flevel.get(kTextFields[i].name).as_text();
  const std::string language = flevel.get("NYELV").as_text();
  const std::string kod = flevel.get("KOD").as_text();

  framework::ScopedWindow window(framework::WindowSpec{.title = "Folyószámla egyeztető levél karbantartáss"_852});
  rt::term::Screen& s = rt::term::screen();
  s.say(3, 6, "Etalon");
  s.say(3, 40, language);
  auto show_own = [&](std::size_t i) {
    const std::string shown = kTextFields[i].memo ? PONTOKKAL(own[i]) : own[i];
    // Padding to 54 characters wipes what an earlier, longer text left on the row.
    s.say(text_row(i), 40, rt::core::padr(shown, kTextWidth + 4));
  };
  for (std::size_t i = 0; i < kTextFields.size(); ++i) {
    // The shipped text is cut to 30 characters and fills columns 6 to 35, clear of the arrow at 37
    // and the version's own text at 40.
    s.say(text_row(i), 6, rt::core::padr(one_line(shipped[i]).substr(0, 30), 30));
    s.say(text_row(i), 37, "->");
    show_own(i);
  }
  // A step's fields over copies, so that Esc leaves the version as it was.
  std::array<Value, kTextFields.size()> edited;
  // Padding gives each input field its 50 characters. The memos get an entry too, only to keep the
  // indexes equal; they are edited through edit_memo and not through these values.
  for (std::size_t i = 0; i < kTextFields.size(); ++i) edited[i] = Value(rt::core::padr(own[i], kTextWidth));
  auto read_fields = [&](std::initializer_list<const char*> names) {
    framework::Form form;
    for (const char* name : names) {
      const std::size_t i = text_index(name);
      form.field(text_row(i), 40, "", edited[i]);
    }
    framework::GENERAL_READ(form.gets());
    if (escaped()) return false;
    // The fields are taken over together, once the whole step has been accepted.
    for (const char* name : names) own[text_index(name)] = edited[text_index(name)].as_text();
    return true;
  };
  auto edit_memo = [&](const char* name, int top, framework::MemoMode mode) {
    const std::size_t i = text_index(name);
    std::string text = own[i];
    // The memo is edited in a copy and kept only when the editor returns 1. Any other result drops
    // this one change and the dialogue goes on, whereas Esc in a step of fields ends it.
    if (framework::MEMO(text, {.area = framework::MemoArea{top, 5, top + 10, 90}, .mode = mode}) == 1) own[i] = text;
    show_own(i);
  };
  // Each early return from a step of fields comes before the write, so it also drops the texts and
  // memos accepted in earlier steps.
  if (!read_fields({"M1", "M2", "M3", "M4"})) return;
  edit_memo("M5", 10, framework::MemoMode::edit_hint);
  if (!read_fields({"M6", "M7", "M8"})) return;
  edit_memo("M9", 14, framework::MemoMode::edit_hint);
  edit_memo("M10", 15, framework::MemoMode::edit_hint);
  edit_memo("M11", 16, framework::MemoMode::edit);
  if (!read_fields({"M13", "M14", "M15", "M16", "M17", "M18", "M19"})) return;

  // Rule 4: one write under the record lock.
  if (!lock_version(flevel, version, kod)) return;
  // Each text in the table is written, changed or not, so the record matches what the screen held.
  for (std::size_t i = 0; i < kTextFields.size(); ++i) flevel.put(kTextFields[i].name, Value(own[i]));
  flevel.commit();
  flevel.unlock();
  // Only M5, M9 and M10 are searched for the placeholder; one in M11 does not count. The texts are
  // already saved at this point, so the message below informs the user and holds nothing back.
  const bool dated = std::any_of(kTextFields.begin(), kTextFields.end(), [&](const TextField& f) {
    const std::string_view n = f.name;
    return (n == "M5" || n == "M9" || n == "M10") && own[text_index(n)].find("<fordulonap>") != std::string::npos;
  });
  if (!dated) framework::W_UZENET("A fordulónapot nem nyomtatja az egyenlegközlön?"_852);
}

}  // namespace ledger
