// The invoice lists on screen: the dialogue, the browse of `szla`, the settlement view and
// the narrowing picker.
#include <optional>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "ledger/vszlist.h"
#include "masterdata/torzs.h"
#include "masterdata/vsz.h"
#include "runtime/core/date.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

const std::string kTitle = "Vevő/szállító számlák és kiegyenlítéseik"_852;
// The two pictures are 17 and 15 characters wide: the first fills an amount column of the browse,
// the second lets three amounts stand side by side under it.
constexpr const char* kAmount = "@R 99,999,999,999.99";
constexpr const char* kLine = "@R 9999,999,999.99";

using shared::date_text;
using shared::stored_text;
std::string amount_text(double v, const char* picture = kAmount) { return rt::core::transform(Value::number(v, 2), picture); }

//! The browse's state beyond `szla`: grouping and narrowing (rule 5).
struct BrowseState {
  int grouping = 5;
  std::string narrowing;  //!< KOD1 trimmed; "" every owner
};

//! `UZSOR` of the invoice list: the narrowing at row 2 and the grouping at row 4, column 19.
void UZSOR(VszList& list, const BrowseState& st) {
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 19, narrowing_label(list, st.narrowing));
  // The trailing blanks wipe a longer grouping text left from the choice before; narrowing_label
  // pads its own text to the same effect.
  s.say(4, 19, MCS(st.grouping) + std::string(50, ' '));
}

//! The heading lines of the browse and the settlement view (rows 2 to 4).
void draw_heading(VszList& list, const BrowseState& st) {
  rt::term::Screen& s = rt::term::screen();
  const VszAnswers& a = list.answers();
  s.say(2, 3, a.kind == 1 ? "Vevő          :"_852 : "Szállító      :"_852);
  // The two period labels carry the dash at column 30, between the dates written at 19 and 32. The
  // due date is one day, so neither the dash nor a second date is shown for it.
  s.say(3, 3, a.basis == 2   ? "Fiz. határidő :"_852
              : a.basis == 1 ? "Számla kelte  :            -"_852
                             : "Szla telj. dat:            -"_852);
  s.say(3, 19, date_text(a.from));
  if (a.basis != 2) s.say(3, 32, date_text(a.to));
  s.say(4, 3, "Csoportosítás :"_852);
  UZSOR(list, st);
}

//! The colour pairs of the balance: red for unsettled and underpaid, green for overpaid.
std::pair<int, int> balance_colour(rt::dbf::WorkArea& szla) {
  // The numbers count the colour pairs of the string balance_colours builds: 3 is W+/R, 4 is
  // GR+/G, 1 and 2 are the window's own. A settled row and one whose class is empty keep the
  // window's colours.
  const std::string jel = alltrim(szla.get("JEL").as_text());
  if (jel == "1" || jel == "2") return {3, 2};
  if (jel == "3") return {4, 2};
  return {1, 2};
}

//! The browse's colours: the window's pair, then white on red and yellow on green.
std::string balance_colours() {
  const std::string current = rt::term::screen().colour();
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (int i = 0; i < 2; ++i) {
    // Takes the text up to each of the first two commas; further pairs are dropped. From
    // "W+/B,N/W,N" it keeps "W+/B" and "N/W".
    const std::size_t comma = current.find(',', start);
    parts.push_back(current.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  while (parts.size() < 2) parts.push_back(parts.empty() ? "W/N" : "N/W");
  // Exactly two pairs stand before the added ones, filled up from fixed values when the colour in
  // force has fewer; with another count the numbers 3 and 4 of balance_colour would point
  // elsewhere.
  return parts[0] + "," + parts[1] + ",W+/R,GR+/G";
}

//! `SHOWBLOCK` of the document number: " (H)" for a correcting entry, " (S)" for a reversed one.
std::string document_cell(rt::dbf::WorkArea& szla) {
  std::string out = alltrim(stored_text(szla, "BIZSZAM"));
  if (!alltrim(stored_text(szla, "ELOZMENY")).empty()) return out + " (H)";
  if (!alltrim(stored_text(szla, "KORREKCIO")).empty()) return out + " (S)";
  return out;
}

//! The row's value, currency mode with its currency.
std::string value_cell(VszList& list, rt::dbf::WorkArea& szla) {
  if (!list.answers().currency) return amount_text(szla.get("ERTEK1").as_number());
  // The shorter picture is 14 characters; with the blank and a three-letter currency the cell
  // fills the 18 of its column.
  return stored_text(szla, "DNEM") + " " + amount_text(szla.get("ERTEK2").as_number(), "@R 999,999,999.99");
}

//! The currency lines under the browse (rows 35 to 37).
void currency_lines(VszList& list) {
  if (!list.answers().currency) return;
  rt::term::Screen& s = rt::term::screen();
  rt::dbf::WorkArea& szla = list.szla();
  // With no row in view, as after a narrowing that matches nothing, the line shows zeros instead
  // of reading the fields and settlements of a record that is not there.
  const bool row = !szla.eof() && szla.recno() <= szla.record_count();
  const double e1 = row ? szla.get("ERTEK1").as_number() : 0, e3 = row ? szla.get("ERTEK3").as_number() : 0;
  const double settled = row ? list.store().KIEGYOSSZ(3, szla.recno()) : 0;
  // \xB3 is the vertical bar of code page 852. This line gives the forint side, as the columns of
  // the browse show the invoice's currency.
  s.say(37, 2, "HUF " + amount_text(e1, kLine) + "\xB3" + amount_text(e3, kLine) + "\xB3" + amount_text(settled, kLine));
}

}  // namespace

// ---- The narrowing picker -------------------------------------------------------------------

std::string narrowing_label(VszList& list, const std::string& narrowing) {
  if (narrowing.empty()) return "Összes kijelölt"_852 + std::string(60, ' ');
  rt::dbf::WorkArea& szamlak = list.szamlak();
  const auto at = szamlak.recno();
  std::string name;
  // The seek runs in the order `szamlak` has at the moment, so a KOD1 order must be in force. An
  // unknown code is shown without a name.
  if (framework::area_index(szamlak).seek(rt::core::padr(narrowing, 10), true) && !szamlak.eof())
    name = alltrim(stored_text(szamlak, "NEV1"));
  szamlak.go_to(at);
  // Both forms of the label are 75 characters long, the one above as 15 and 60 blanks, so each
  // fully overwrites the other on the screen.
  return rt::core::padr(narrowing + " " + name, 75);
}

std::string PSZVAL(rt::dbf::WorkArea& szamlak) {
  framework::TraceFrame frame("PSZVAL");
  const auto record = szamlak.recno();
  // Record and order are both put back at the end: the picker can be left on the order "nev",
  // while narrowing_label seeks by KOD1.
  const std::string order = framework::area_index(szamlak).order_name();
  std::string chosen;
  {
    framework::ScopedWindow window(framework::WindowSpec{.top = 5, .left = 5, .height = 30, .width = 90});
    masterdata::run_master_screen(
        {.area = &szamlak,
         .top = 1,
         .left = 1,
         .bottom = -4,
         .right = -2,
         .columns = {{"Kód"_852, [](rt::dbf::WorkArea& a) { return Value(alltrim(stored_text(a, "KOD1"))); }, 10},
                     {"Név"_852, [](rt::dbf::WorkArea& a) { return Value(rt::core::padr(alltrim(stored_text(a, "NEV")), 60)); }, 60}},
         .orders = {{"kod1", 1}, {"nev", 2}},
         .actions = {{.text = "[Kiválaszt(Enter)]"_852,
                      .key = keys::K_ENTER,
                      .needs_row = true,
                      .run =
                          [&chosen](masterdata::MasterScreen& m) {
                            // Set only on Enter; when the screen is left another way the empty
                            // start value is returned, which the browse takes as every owner.
                            chosen = alltrim(stored_text(m.area(), "KOD1"));
                            return KeyOutcome::close;
                          }},
                     masterdata::order_switch_action(), masterdata::exit_action()}});
  }
  framework::area_index(szamlak).set_order(order);
  szamlak.go_to(record);
  return chosen;
}

// ---- The settlement view ----------------------------------------------------------------------

void KIEGYENLITESEK(VszList& list, bool with_heading) {
  framework::TraceFrame frame("KIEGYENLITESEK");
  rt::dbf::WorkArea& szla = list.szla();
  const std::uint32_t row = szla.recno();
  const std::vector<Settlement>& records = list.store().of(row);
  if (records.empty()) {
    framework::W_UZENET("Nincs kiegyenlítés könyvelve."_852);
    return;
  }
  // A cash invoice's own payment is part of its own entry, so there is no separate settlement to
  // list and a message stands in for the view.
  if (records.front().tazon == "P") {
    framework::W_UZENET("Kp. fizetéses számla pénztár naplóba könyvelve. (egyszerűsítve)"_852);
    return;
  }
  const bool currency = list.answers().currency;
  const std::string dnem = alltrim(stored_text(szla, "DNEM"));
  // The records as a small work table, so the view runs on the one browse of the screens.
  framework::OwnerScope tables("KIEGYENLITESEK");
  const std::string name = framework::UNIQUE("MN", ".DBF");
  framework::FILE_LETRE({"nev", "bizszam", "kelte", "ertek", "ertek1", "tazon"}, name);
  rt::dbf::WorkArea& view = tables.open(name, framework::data_state().PATH1, "KIEGY", true, false);
  for (const Settlement& s : records) {
    view.append_blank();
    // The same wording as journal_word of the printed list, so a change here has to be repeated
    // there. The empty journal is tested first, before its first letter is looked at.
    const std::string journal = s.naplo.empty()       ? "Nyitó"_852
                                : s.naplo[0] == 'B'   ? std::string("Bank")
                                : s.naplo[0] == 'P'   ? "Pénztár"_852
                                                      : "Nyitó"_852;
    view.put("NEV", Value(journal));
    view.put("BIZSZAM", Value(s.bizszam));
    view.put("KELTE", Value(s.kelte));
    // ERTEK holds forints and ERTEK1 the currency amount here, unlike `szla`, where ERTEK1 is the
    // forint value.
    view.put("ERTEK", Value::number(s.amount, 2));
    view.put("ERTEK1", Value::number(s.damount, 2));
    view.put("TAZON", Value(s.tazon));
    view.unlock();
  }
  framework::ScopedWindow window(framework::WindowSpec{.title = kTitle});
  framework::KEPERNYO(1, kTitle);
  if (with_heading) {
    draw_heading(list, BrowseState{});
    rt::term::Screen& s = rt::term::screen();
    // The repeated row is drawn in a colour of its own, and the former one is put back before the
    // settlements are drawn.
    const std::string colour = s.colour();
    framework::SZIN("W/B");
    s.say(6, 3, "Hivatkozás           Kelte      Bizonylatszám        Számla érték"_852);
    szla.go_to(row);
    s.say(7, 3, rt::core::padr(alltrim(stored_text(szla, "HIVSZAM")), 20) + " " + date_text(stored_text(szla, "KELTE")) + " " +
                    rt::core::padr(document_cell(szla), 20) + " " + value_cell(list, szla));
    s.say(8, 3, std::string(94, ' '));
    framework::SZIN(colour);
  }
  std::vector<masterdata::ScreenColumn> columns = {
      {"Napló"_852, [](rt::dbf::WorkArea& a) { return Value(rt::core::padr(alltrim(stored_text(a, "NEV")), 7)); }, 7},
      {"Bizonylat", [](rt::dbf::WorkArea& a) { return Value(rt::core::padr(alltrim(stored_text(a, "BIZSZAM")), 30)); }, 30},
      {"Kelte", [](rt::dbf::WorkArea& a) { return Value(date_text(stored_text(a, "KELTE"))); }, 10}};
  if (currency) {
    columns.push_back({"Érték "_852 + dnem, [](rt::dbf::WorkArea& a) { return Value(amount_text(a.get("ERTEK1").as_number())); }, 17});
    columns.push_back({"Érték HUF"_852, [](rt::dbf::WorkArea& a) { return Value(amount_text(a.get("ERTEK").as_number())); }, 17});
  } else {
    columns.push_back({"Érték"_852, [](rt::dbf::WorkArea& a) { return Value(amount_text(a.get("ERTEK").as_number())); }, 17});
  }
  view.go_top();
  masterdata::run_master_screen(
      {.area = &view,
       .top = 10,
       .left = 2,
       .bottom = 20,
       .right = 98,
       .columns = std::move(columns),
       .orders = {{"", 1}},  // the records in sequence order
       .actions = {{.text = "[Könyvelési mód(Enter)]"_852,
                    .key = keys::K_ENTER,
                    .needs_row = true,
                    .run =
                        [currency](masterdata::MasterScreen& m) {
                          // "N" marks a record from the opening analytics; it is no entry id, so
                          // there is no posting to show for it.
                          const std::string id = alltrim(stored_text(m.area(), "TAZON"));
                          if (id != "N") services::KONYVMOD({id}, currency);
                          return KeyOutcome::redraw;
                        }},
                   masterdata::exit_action()},
       .search = false});
  // The calling browse reads its cells from the current `szla` record, so it must find the row it
  // left.
  szla.go_to(row);
}

// ---- The browse ---------------------------------------------------------------------------------

masterdata::ScreenAction settlements_action(VszList& list, bool with_heading) {
  // The action keeps a reference to `list`, so the list has to outlive the screen that uses it.
  return {.text = "[Kiegyenlítés(F2)]"_852,
          .key = keys::K_F2,
          .needs_row = true,
          .run =
              [&list, with_heading](masterdata::MasterScreen&) {
                KIEGYENLITESEK(list, with_heading);
                return KeyOutcome::redraw;
              }};
}

void vszl1_browse(VszList& list) {
  rt::dbf::WorkArea& szla = list.szla();
  const VszAnswers& a = list.answers();
  framework::ScopedWindow window(framework::WindowSpec{.title = kTitle});
  framework::KEPERNYO(1, kTitle);
  BrowseState st;
  draw_heading(list, st);
  // Row 35 is the rule and 36 the heading of the forint line that currency_lines refreshes at row
  // 37; the browse ends at row 34 and leaves them free.
  if (a.currency) {
    masterdata::draw_rule(35);
    rt::term::screen().say(36, 2, "    Számla érték    Árfolyamkül.   Kiegyenlítve"_852);
  }
  // A changed grouping or narrowing takes effect through this: the filter is set, the heading
  // rewritten, and the cursor sent to the top, because its row may have fallen out of the view. No
  // tag is passed, so set_view uses its default, the date order.
  auto regroup = [&list, &st](masterdata::MasterScreen& m) {
    list.set_view(st.grouping, st.narrowing);
    UZSOR(list, st);
    return m.go_top();
  };
  // The six columns and their separators fit the 97 columns between the frames only with the
  // reference and the document number narrowed; the amounts keep their whole pictures.
  const int reference_width = 16, document_width = a.currency ? 14 : 15;
  // The widths are 16+10+15+17+17+17 in forint mode and 16+10+14+18+17+17 in currency mode. Both
  // make 92, and five separators bring them to 97, so widening one column means narrowing another.
  std::vector<masterdata::ScreenColumn> columns = {
      {"Hivatkozás"_852,
       [reference_width](rt::dbf::WorkArea& r) {
         return Value(rt::core::padr(alltrim(stored_text(r, "HIVSZAM")), reference_width));
       },
       reference_width},
      {"Kelte", [](rt::dbf::WorkArea& r) { return Value(date_text(stored_text(r, "KELTE"))); }, 10},
      {"Bizonylatszám"_852,
       [document_width](rt::dbf::WorkArea& r) { return Value(rt::core::padr(document_cell(r), document_width)); },
       document_width},
      {"Számla érték"_852, [&list](rt::dbf::WorkArea& r) { return Value(value_cell(list, r)); }, a.currency ? 18 : 17},
      {"Kiegyenlítve"_852, [&list](rt::dbf::WorkArea&) { return Value(amount_text(list.settled())); }, 17},
      {"Egyenleg", [&list](rt::dbf::WorkArea&) { return Value(amount_text(list.value() - list.settled())); }, 17,
       balance_colour}};
  // The first view gets its order and position here, since regroup runs only after a key has
  // changed the grouping or narrowing.
  framework::area_index(szla).set_order("kelte");
  szla.go_top();
  masterdata::run_master_screen(
      {.area = &szla,
       .top = 6,
       .left = 2,
       .bottom = 34,
       .right = 98,
       .columns = std::move(columns),
       .orders = {{"kelte", 2}, {"hivszam", 1}},
       .actions =
           {{.text = a.kind == 1 ? "[Vevő szűkítés(F1)]"_852 : "[Szállító szűkítés(F1)]"_852,
             .key = keys::K_F1,
             .level = -1,
             .run =
                 [&list, &st, regroup](masterdata::MasterScreen& m) {
                   st.grouping = 5;
                   // F1 works as a switch: with no narrowing it opens the picker, with one it goes
                   // back to every owner without asking. Either way the grouping has just been
                   // reset to every class.
                   st.narrowing = st.narrowing.empty() ? PSZVAL(list.szamlak()) : std::string();
                   return regroup(m);
                 }},
            {.text = "[Csoportosítás(F3)]"_852,
             .key = keys::K_F3,
             .level = -1,
             .run =
                 [&st, regroup](masterdata::MasterScreen& m) {
                   // The narrowing is kept here, so a grouping applies within the chosen owner.
                   // Leaving this first menu counts as its third item, no grouping.
                   const int first = framework::TBRTOMB(
                       {"Rendezetlen számlák"_852, "Rendezett számlák"_852, "Csoportosítás nélkül"_852}, {},
                       {.title = "Kérem válasszon!"_852});
                   if (first == 2) {
                     st.grouping = 4;
                   } else if (first == 1) {
                     const int second = framework::TBRTOMB({"Kiegyenlítés nélkül"_852, "Alúlfizetett számlák"_852,
                                                            "Túlfizetett számlák"_852, "Összes rendezetlen"_852},
                                                           {}, {.title = "Kérem válasszon!"_852});
                     // The first three items are the class codes themselves. The fourth, and
                     // leaving the menu without a choice, give 6, every class but "4".
                     st.grouping = second >= 1 && second <= 3 ? second : 6;
                   } else {
                     st.grouping = 5;
                   }
                   return regroup(m);
                 }},
            {.text = "[Könyvelési mód(Enter)]"_852,
             .key = keys::K_ENTER,
             .level = -1,
             .needs_row = true,
             .run =
                 [&list](masterdata::MasterScreen& m) {
                   services::KONYVMOD(list.postings(m.area().recno()), list.answers().currency);
                   return KeyOutcome::redraw;
                 }},
            settlements_action(list, true),
            {.text = "[Nyomtatás(F10)]"_852,
             .key = keys::K_F10,
             .run =
                 [&list](masterdata::MasterScreen& m) {
                   // The print walks `szla` and leaves it on the first row of the date order, so
                   // the browse is sent to the top to match; this happens also when the print was
                   // given up.
                   VSZNYOMT(list);
                   return m.go_top();
                 }},
            {.text = "[Indexváltás(Tab)]"_852,
             .key = keys::K_TAB,
             .run = [](masterdata::MasterScreen& m) { return m.switch_order(); }},
            masterdata::exit_action()},
       .colour_spec = balance_colours(),
       .before_wait = [&list] { currency_lines(list); }});
}

// ---- The dialogue -------------------------------------------------------------------------------

namespace {

//! Step 4 on basis 2: one due date, starting on today, refusing an empty date.
bool ask_due_date(VszAnswers& a) {
  rt::term::screen().say(4, 27, "Fizetési határidő:"_852);
  Value day = Value::date(rt::core::today());
  framework::Form form;
  form.field(4, 46, "", day).valid([](rt::widgets::Get& g) { return g.buffer_value().as_date() != 0; });
  framework::GENERAL_READ(form.gets());
  // Escape is tested after the read returns and before the answers are set, so a date typed and
  // then given up does not reach them.
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  // One day serves as both ends of the period. `to` is also the cut-off when settlements up to the
  // period's end are asked for.
  a.from = a.to = rt::core::dtos(day.as_date());
  return true;
}

//! Steps 1 to 6; false when the list is not to be made.
bool ask(VszAnswers& a, VszList*& list, std::optional<VszList>& made) {
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 3, "Vevő vagy szállító    :"_852);
  s.say(3, 3, "Időszak vizsgálat     :"_852);
  s.say(4, 3, "Időszak               :"_852);
  s.say(5, 3, "Kiegyenlítés vizsgálat:"_852);
  // Today is the default and holds for the second settlement choice; the first replaces it below,
  // once the period's end is known.
  a.cutoff = rt::core::dtos(rt::core::today());
  a.kind = framework::TBRTOMB({"Vevő számlákról"_852, "Szállító számlákról"_852}, {}, {.title = "Lista készül:"_852});
  // 0 is a menu left without a choice; here and in the basis and settlement questions it ends the
  // whole dialogue.
  if (a.kind == 0) return false;
  s.say(2, 27, a.kind == 1 ? "Vevő számlákról"_852 : "Szállító számlákról"_852);
  a.basis = framework::TBRTOMB({"Számla kelte"_852, "Fizetési határidő"_852, "Számla teljesítés"_852}, {},
                               {.title = "Időszak viszgálat alapja:"_852});
  if (a.basis == 0) return false;
  s.say(3, 27, a.basis == 1 ? "Számla kelte"_852 : a.basis == 2 ? "Fizetési határidő"_852 : "Számla teljesítés"_852);
  if (a.basis == 2) {
    if (!ask_due_date(a)) return false;
  } else if (!services::IDOINT(a.from, a.to, 4, 27, 0, 0)) {
    return false;
  }
  const int settle = framework::TBRTOMB({"Időszak felső határáig kiegyenlítve"_852, "mai napig kiegyenlítve"_852}, {},
                                        {.title = "Kiegyenlítés vizsgálata:"_852});
  if (settle == 0) return false;
  if (settle == 1) a.cutoff = a.to;
  s.say(5, 27, settle == 1 ? "Időszak felső határáig kiegyenlítve"_852 : "Mai napig kiegyenlítve"_852);
  a.by_accounts = ask_by_accounts(a.kind == 1 ? "Vevő törzsadatállomány"_852 : "Szállító törzsadatállomány"_852);
  // The list is created once all answers are in, since it holds its own copy of them, and before
  // the picking, which fills its `szamlak`. It is built in place because VszList cannot be copied.
  made.emplace(a);
  list = &*made;
  return pick_owners(*list);
}

}  // namespace

bool ask_by_accounts(const std::string& master_text) {
  if (services::URES_VSZ()) return true;
  const int by = framework::TBRTOMB({master_text, "Főkönyvi számlakeret alapján"_852}, {},
                                    {.title = "A lekérdezés történjen:"_852});
  // 1 is the partner master; 2 and a menu left without a choice (0) both mean accounts.
  return by != 1;
}

bool pick_owners(VszList& list) {
  const VszAnswers& a = list.answers();
  if (a.by_accounts) {
    if (!services::SZAMLAKIVALASZT(a.kind == 1 ? 2 : 3, 2, true)) {
      framework::W_UZENET("Nem jelölt ki főkönyvi számlát."_852);
      return false;
    }
  } else if (!masterdata::PARTNERVALASZT(0)) {
    framework::W_UZENET("Nem jelölt ki partnert."_852);
    return false;
  }
  rt::dbf::WorkArea& szamlak = list.szamlak();
  // The picker's success is not enough: with no row in the table the list is not made either, and
  // no message is shown for that.
  szamlak.go_top();
  return !szamlak.eof();
}

void VSZLISTA(bool currency) {
  framework::TraceFrame frame("VSZLISTA");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, kTitle);
  services::clear_list_lines();
  services::LISTANYELVE();
  VszAnswers a;
  a.currency = currency;
  VszList* list = nullptr;
  // Declared here so that the list `list` points to lives through the build and the browse. When
  // the dialogue is given up after creating it, the return below destroys it.
  std::optional<VszList> made;
  if (!ask(a, list, made)) return;
  bool with_opening = false;
  // The question is put only where it applies; otherwise the opening analytics are left out.
  if (list->opening_question_applies())
    with_opening = framework::W_KERDES(22, "Nyitó analitika kerüljön a listába?"_852, "IN") == framework::MenuKey("I");
  {
    const framework::BusyNote busy;
    list->build(with_opening);
  }
  // The left-out text is filled by the build, so it is tested after it, and the user reads it
  // before the browse opens.
  if (!list->left_out().empty()) {
    std::string memo = "A következő könyvelési tételek nem kerültek be a listába, hiányzó hivatkozás miatt: "_852 +
                       "\r\n" + list->left_out();
    framework::MEMO(memo, {.area = framework::MemoArea{20, 5, 35, 95}, .colour = "N/W , N/W "});
  }
  vszl1_browse(*list);
}

}  // namespace ledger
