// The year list of the company menu: the business years with their opening and closing state,
// the keys that open, close, lock, unlock, view, print and delete them, and the changes behind
// those keys that posttool runs as well (zaras_lista.h).
//
//   Rule 1: a refused key changes nothing: every refusal is tested before the first write.
//   Rule 2: the list reads "evek" through its own work area; every change goes through the
//           functions of zaras_lista.h, which open their own, and the list is recounted after.
#include "closing/zaras_lista.h"
#include "closing/zaras_mezo.h"
#include "closing/zaras_nyitoanal.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "closing/zaras.h"
#include "closing/zaras_nyit.h"
#include "currency/rendbera.h"
#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/boxchar.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "posting/konyvel_kontir.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "reports/tabla.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_kontir.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace closing {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

constexpr std::string_view kDatePicture = "@R 9999.99.99";

using mezo::company;

std::string field(WorkArea& area, std::string_view name) { return alltrim(area.get(name).as_text()); }

std::vector<BusinessYear> years_of(WorkArea& evek) {
  framework::area_index(evek).set_order("ev");
  std::vector<BusinessYear> out;
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && !field(evek, "EV").empty())
      out.push_back({field(evek, "EV"), field(evek, "NYITAS"), field(evek, "ZARAS"), evek.recno()});
  return out;
}

const BusinessYear* find_year(const std::vector<BusinessYear>& years, std::string_view year) {
  const std::string wanted = alltrim(year);
  for (const BusinessYear& y : years)
    if (y.ev == wanted) return &y;
  return nullptr;
}

//! The year after `year` in year order; nullptr when it is the last.
const BusinessYear* next_of(const std::vector<BusinessYear>& years, std::string_view year) {
  const BusinessYear* y = find_year(years, year);
  if (!y || y == &years.back()) return nullptr;
  return y + 1;
}

void write_zaras(WorkArea& evek, std::uint32_t recno, const std::string& value) {
  evek.go_to(recno);
  masterdata::write_locked(evek, {{"ZARAS", Value(value)}});
}

//! Removes a year's opening and its row: NYITAS cleared first when the year follows a locked
//! year (the marker of an opening the database check undoes), the row last.
void remove_year(WorkArea& evek, const BusinessYear& year, bool after_locked) {
  if (after_locked) {
    evek.go_to(year.recno);
    masterdata::write_locked(evek, {{"NYITAS", Value(std::string())}});
  }
  ZTORL(year.ev, YearPosting::opening);
  evek.go_to(year.recno);
  if (evek.deleted() || field(evek, "EV") != year.ev) return;
  rt::dbf::workspace().select(evek.number());
  framework::REC_LOCK();
  evek.blank_and_delete();
  evek.unlock();
}

}  // namespace

// ---- The changes behind the keys ---------------------------------------------------------------

std::vector<BusinessYear> business_years() {
  framework::OwnerScope tables("ZARAS.EVEK");
  return years_of(tables.open("evek", company(), "ZL_EVEK"));
}

std::string interrupted_year_end() {
  framework::OwnerScope tables("ZARAS.MEGSZAKITOTT");
  const std::vector<BusinessYear> years = years_of(tables.open("evek", company(), "ZL_EVEK"));
  if (years.empty()) return {};
  const BusinessYear& last = years.back();
  if (year_closing(last.zaras) != YearClosing::locked) {
    WorkArea& ev_azon = tables.open("ev_azon", company(), "ZL_EV_AZON");
    if (!currency::listed_postings(ev_azon, last.ev, static_cast<int>(YearPosting::closing)).empty())
      return "Az évvégi zárás folyamata nem futott le teljesen.;Kérem futtassa le az adatbázis ellenőrzése programot!;Addig nem tudja a menüpontot indítani."_852;
  }
  if (years.size() > 1 && last.nyitas.empty() && year_closing(years[years.size() - 2].zaras) == YearClosing::locked)
    return "A nyitó mérleg készítése nem futott le teljesen.;Kérem futtassa le az adatbázis ellenőrzése programot!;Addig nem tudja a menüpontot indítani."_852;
  return {};
}

void leave_year_list() {
  framework::TraceFrame frame("leave_year_list");
  framework::OwnerScope tables("ZARAS.KILEPES");
  WorkArea& evek = tables.open("evek", company(), "ZL_EVEK");
  for (const BusinessYear& y : years_of(evek)) {
    if (year_closing(y.zaras) != YearClosing::posted) continue;
    // ZARAS first: a kill before the postings are gone leaves the interrupted closing's
    // marker, never "????????" over a half-deleted closing that could still be locked.
    write_zaras(evek, y.recno, std::string());
    ZTORL(y.ev, YearPosting::closing);
    return;
  }
}

std::string lock_closing(std::string_view year, std::string_view date) {
  framework::OwnerScope tables("ZARAS.LEZARAS");
  WorkArea& evek = tables.open("evek", company(), "ZL_EVEK");
  const std::vector<BusinessYear> years = years_of(evek);
  const BusinessYear* y = find_year(years, year);
  if (!y) return "Nincs ilyen üzleti év: "_852 + alltrim(year);
  switch (year_closing(y->zaras)) {
    case YearClosing::open: return "Az adott évre nem készült záró mérleg."_852;
    case YearClosing::locked: return "A zárás már le van zárva."_852;
    case YearClosing::posted: break;
  }
  const std::string d = alltrim(date);
  const rt::core::DayNumber day = d.size() == 8 ? rt::core::stod(d) : 0;
  if (day == 0 || rt::core::dtos(day) != d) return "Hibás dátum: "_852 + d;
  if (rt::core::year_of(day) < std::atoi(y->ev.c_str())) return "A lezárás dátuma nem lehet korábbi az üzleti évnél."_852;
  write_zaras(evek, y->recno, d);
  return {};
}

std::string unlock_refusal(std::string_view year) {
  const std::vector<BusinessYear> years = business_years();
  const BusinessYear* y = find_year(years, year);
  if (!y) return "Nincs ilyen üzleti év: "_852 + alltrim(year);
  if (year_closing(y->zaras) == YearClosing::open) return "Az adott évre nem készült záró mérleg."_852;
  if (year_closing(y->zaras) == YearClosing::posted) return "A zárás nincs lezárva."_852;
  const BusinessYear* next = next_of(years, year);
  if (next && year_closing(next->zaras) != YearClosing::open)
    return "Nem oldható fel a zárás a kért évre, mert a következő év lezárt."_852;
  return {};
}

bool unlock_removes_next_year(std::string_view year) { return next_of(business_years(), year) != nullptr; }

void unlock_closing(std::string_view year) {
  framework::TraceFrame frame("unlock_closing");
  framework::OwnerScope tables("ZARAS.FELOLDAS");
  WorkArea& evek = tables.open("evek", company(), "ZL_EVEK");
  const std::vector<BusinessYear> years = years_of(evek);
  const BusinessYear* y = find_year(years, year);
  if (!y) return;
  // The next year follows a locked year until the unlock's last write, so a kill in between
  // leaves the marker of an interrupted opening.
  if (const BusinessYear* next = next_of(years, year)) remove_year(evek, *next, true);
  write_zaras(evek, y->recno, std::string(kClosingPosted));
}

std::string delete_opening_refusal(std::string_view year) {
  const std::vector<BusinessYear> years = business_years();
  const BusinessYear* y = find_year(years, year);
  if (!y) return "Nincs ilyen üzleti év: "_852 + alltrim(year);
  if (year_closing(y->zaras) != YearClosing::open)
    return "Záró mérleg készült az adott évre, a  nyitó mérleg nem törölhető."_852;
  return {};
}

void delete_opening(std::string_view year) {
  framework::TraceFrame frame("delete_opening");
  framework::OwnerScope tables("ZARAS.NYITASTORLES");
  WorkArea& evek = tables.open("evek", company(), "ZL_EVEK");
  const std::vector<BusinessYear> years = years_of(evek);
  const BusinessYear* y = find_year(years, year);
  if (!y) return;
  const bool after_locked = y != &years.front() && year_closing((y - 1)->zaras) == YearClosing::locked;
  remove_year(evek, *y, after_locked);
}

// ---- Viewing the opening or the closing postings -----------------------------------------------

namespace {

//! The ids of the year's postings of the kind, in "ev_azon" order, each once, only those whose
//! entry is there.
std::vector<std::string> year_posting_ids(std::string_view year, YearPosting kind) {
  framework::OwnerScope tables("ZARAS.MEGTEKINT_AZON");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZL_EV_AZON");
  WorkArea& tetel = tables.open("tetel", company(), "ZL_TETEL");
  framework::area_index(tetel).set_order("tazon");
  std::vector<std::string> ids;
  for (const currency::ListedPosting& p : currency::listed_postings(ev_azon, year, static_cast<int>(kind))) {
    if (alltrim(p.tazon).empty() || std::find(ids.begin(), ids.end(), p.tazon) != ids.end()) continue;
    if (posting::find_entry(tetel, p.tazon)) ids.push_back(p.tazon);
  }
  return ids;
}

std::string date_cell(WorkArea& tetel, std::string_view name) {
  return rt::core::transform(Value(tetel.get(name).as_text()), kDatePicture);
}

}  // namespace

void view_year_postings(std::string_view year, std::string_view mode) {
  framework::TraceFrame frame("MEGTEKINT");
  const bool opening = mode == "ny";
  const std::vector<std::string> ids = year_posting_ids(year, opening ? YearPosting::opening : YearPosting::closing);
  if (ids.empty()) {
    framework::W_UZENET("Nincs felvéve könyvelési tétel."_852);
    return;
  }
  framework::ScopedWindow window(framework::WindowSpec{
      .title = opening ? "Nyitó mérleg megtekintése"_852 : "Zárás megtekintése"_852});
  framework::OwnerScope tables("ZARAS.MEGTEKINT");
  // The line display and the note read the entry in hand under the posting's own alias.
  WorkArea& tetel = tables.open("tetel", company(), "TETEL");
  framework::area_index(tetel).set_order("tazon");
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope(konyveles);
  auto& s = rt::term::screen();
  s.say(1, 2, "Év :"_852 + " " + alltrim(year));

  rt::widgets::Browse browse(3, 1, 20, s.max_col() - 3);
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(ids.size()));
  framework::attach_array(browse);
  const auto current = [&]() -> WorkArea& {
    const long long at = framework::browse_cargo(browse)->position;
    posting::find_entry(tetel, ids[static_cast<std::size_t>(std::clamp<long long>(at, 1, ids.size()) - 1)]);
    return tetel;
  };
  browse.add_column({.heading = "Azon.", .value = [&] { return Value(current().get("TAZON").as_text()); }, .width = 6});
  browse.add_column({.heading = "Biz.kelte", .value = [&] { return Value(date_cell(current(), "KELTE")); }, .width = 10});
  browse.add_column(
      {.heading = "Könyvelés"_852, .value = [&] { return Value(date_cell(current(), "KONYVELES")); }, .width = 10});
  browse.add_column({.heading = "Esemény"_852,
                     .value = [&] { return Value(rt::core::left(current().get("SZOVEG").as_text(), 20)); },
                     .width = 20});
  browse.add_column(
      {.heading = "Bizonylat szám"_852, .value = [&] { return Value(current().get("BIZSZAM").as_text()); }, .width = 20});

  framework::Menu bar{{.text = "[Kontirozás megtekint(Enter)]"_852, .key = keys::K_ENTER},
                      {.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10},
                      {.text = "[Notesz(F11)]", .key = keys::K_F11},
                      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar);
  s.say(21, 1, std::string(static_cast<std::size_t>(s.max_col() - 1), '\xC4'));
  const auto draw_entry = [&] {
    WorkArea& t = current();
    const std::string note = framework::SZMEMO(t.get("NOTESZ").as_text());
    const int width = s.max_col() - 2;
    s.say(22, 1, rt::core::padr(rt::core::left(note, width), width));
    s.say(23, 1, rt::core::padr(note.size() > static_cast<std::size_t>(width) ? note.substr(width) : "", width));
    konyveles.naplo = field(t, "NAPLO");
    rt::dbf::workspace().select(t.number());
    posting::FELTOLT();
    posting::KONTIR_TBROWSE(25, "kirak", "HUF");
    // The editor that Enter opens leaves its bar behind; the view's keys are these four.
    for (int row = s.max_row() - 3; row < s.max_row(); ++row) s.say(row, 1, std::string(s.max_col() - 1, ' '));
    framework::MENUSOR(bar);
  };
  framework::run_browse({.browse = &browse,
                         .bar = &bar,
                         .before_wait = draw_entry,
                         .on_key = [&](const framework::MenuKey& got) {
                           if (!got.is_code()) return KeyOutcome::ignored;
                           switch (got.code()) {
                             case keys::K_ESC: return KeyOutcome::close;
                             case keys::K_ENTER:
                               current();
                               rt::dbf::workspace().select(tetel.number());
                               posting::FELTOLT();
                               posting::KONTIR_TBROWSE(25, "lekerdezhet", "HUF");
                               return KeyOutcome::redraw;
                             case keys::K_F11:
                               current();
                               rt::dbf::workspace().select(tetel.number());
                               services::NOTESZ(true, "tetel");
                               return KeyOutcome::redraw;
                             case keys::K_F10:
                               KINYOMT(ids, mode, year);
                               return KeyOutcome::redraw;
                             default: return KeyOutcome::ignored;
                           }
                         }});
}

// ---- Printing the opening or the closing postings ---------------------------------------------

namespace {

//! The frames of a posting's first row: none over the posting's own cells, a rule above its
//! lines, and the rule between the debit and the credit half (the right side of the debit
//! amount, the left side of the credit account).
const std::string kPostingFrames = std::string(15, ' ') + "TF1TF12F11F1TF1TF1";
//! The frames of each further line row: the rule between the debit and the credit half.
const std::string kLineFrames = std::string(21, ' ') + "RF1LF1";
//! The total row's cells A to N in the heading style.
const std::string kTotalCells(14, '5');

//! The name of account `code` in the list language, "" when the chart has no such code.
std::string account_name(WorkArea& szamla, const std::string& code) {
  if (!framework::area_index(szamla).seek(rt::core::padr(code, 10), true) || field(szamla, "KOD") != code)
    return {};
  return services::SZLANEV();
}

Value date_value(WorkArea& area, std::string_view name) {
  return Value::date(rt::core::stod(alltrim(area.get(name).as_text())));
}

//! One posting's rows: its header row with the first line pair, a row for every further pair,
//! and its totals.
void posting_rows(WorkArea& tetel, WorkArea& szamla) {
  reports::TABLASOR({.types = std::string(reports::kRuleRow)});
  reports::TABLASOR({.borders = kPostingFrames});
  reports::ADATBEIR("A", Value(field(tetel, "TAZON")));
  reports::ADATBEIR("B", date_value(tetel, "KELTE"));
  reports::ADATBEIR("C", date_value(tetel, "KONYVELES"));
  reports::ADATBEIR("D", Value(field(tetel, "SZOVEG")));
  reports::ADATBEIR("E", Value(field(tetel, "BIZSZAM")));
  rt::dbf::workspace().select(tetel.number());
  posting::FELTOLT();
  const std::vector<services::KontirSor>& pairs = services::posting_state().KONTIR;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) reports::TABLASOR({.borders = kLineFrames});
    const services::KontirSor& pair = pairs[i];
    if (const std::string debit = alltrim(pair.tart_szamla); !debit.empty()) {
      reports::ADATBEIR("F", Value(debit));
      reports::ADATBEIR("G", Value(account_name(szamla, debit)));
      reports::ADATBEIR("H", Value::number(pair.tart_ft, 2));
    }
    if (const std::string credit = alltrim(pair.kov_szamla); !credit.empty()) {
      reports::ADATBEIR("I", Value(credit));
      reports::ADATBEIR("J", Value(account_name(szamla, credit)));
      reports::ADATBEIR("K", Value::number(pair.kov_ft, 2));
    }
  }
  reports::TABLASOR({.cell_info = kTotalCells});
  reports::ADATBEIR("G", Value(services::KIV(57)));
  reports::ADATBEIR("H", Value::number(posting::FOERTEK("T"), 2));
  reports::ADATBEIR("K", Value::number(posting::FOERTEK("K"), 2));
}

}  // namespace

void KINYOMT(const std::vector<std::string>& ids, std::string_view mode, std::string_view year) {
  framework::TraceFrame frame("KINYOMT");
  reports::ListRun list("ZARAS.KINYOMT", "NYZ");
  reports::title_caption(mode == "ny" ? 146 : 147);
  services::lista_state().HEADER2 = services::KIV(98) + ": " + alltrim(year);
  {
    // The lines are loaded into a state of the list's own: a caller with an entry in hand
    // (the view draws the entry under its cursor) keeps its lines.
    services::PostingState lines;
    services::PostingStateScope lines_scope(lines);
    framework::OwnerScope tables("ZARAS.KINYOMT");
    // The line loader reads the entry under the posting alias, the account name the chart under
    // its own: the view's open areas are shared, not opened twice.
    WorkArea& tetel = tables.open("tetel", company(), "TETEL");
    framework::area_index(tetel).set_order("tazon");
    WorkArea& szamla = tables.open("szamla", company(), "SZAMLA");
    framework::area_index(szamla).set_order("sz1");
    for (const std::string& id : ids)
      if (posting::find_entry(tetel, id)) posting_rows(tetel, szamla);
  }
  list.show();
}

// ---- The year list ---------------------------------------------------------------------------

namespace {

using mezo::year_end_right;

//! The twelve rows of the box, each with the key it stands for (0: a heading or the gap).
struct BoxRow {
  std::string_view utf8;
  int key;
};
constexpr BoxRow kBoxRows[] = {{"Nyitás", 0},
                               {"F2 - Éves nyitó mérleg készítés", keys::K_F2},
                               {"F3 - Nyitó mérleg törlése", keys::K_F3},
                               {"F4 - Nyitó mérleg megtekintése", keys::K_F4},
                               {"Zárás", 0},
                               {"F5 - Eredmény megállapítás és zárás", keys::K_F5},
                               {"F6 - Zárás lezárása / feloldása", keys::K_F6},
                               {"F7 - Lezárt év anyagának archiválása", keys::K_F7},
                               {"F8 - Eredmény  és zárás megtekintése", keys::K_F8},
                               {"", 0},
                               {"F9 - Vevő/szállító nyitó analitika", keys::K_F9},
                               {"F10- Táblázatok nyomtatása", keys::K_F10}};

std::vector<std::string> box_texts() {
  std::vector<std::string> out;
  for (const BoxRow& r : kBoxRows) out.push_back(rt::core::padr(rt::core::utf8_to_cp852(r.utf8), 36));
  return out;
}

void draw_box() {
  auto& s = rt::term::screen();
  s.box(25, 20, 38, 70, framework::BOXCHAR("double") + " ", s.colour_pair());
  int row = 26;
  for (const std::string& text : box_texts()) s.say(row++, 21, text);
}

//! Asks the lock date of a closed year: today proposed, a date of a year before the business
//! year refused by the field. None on Esc.
std::optional<std::string> ask_lock_date(const std::string& year) {
  Value date = Value::date(rt::core::today());
  const int first_year = std::atoi(year.c_str());
  framework::ScopedWindow window(framework::WindowSpec{.top = 18, .height = 3, .width = 40});
  framework::Form form;
  form.field(1, 2, "Lezárás dátuma:"_852, date).valid([first_year](rt::widgets::Get& g) {
    const Value v = g.buffer_value();
    return v.is_date() && v.as_date() != 0 && rt::core::year_of(v.as_date()) >= first_year;
  });
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return std::nullopt;
  return rt::core::dtos(date.as_date());
}

//! Locks or unlocks the closing of the year under the cursor.
void ZARFELOLD(const std::string& year) {
  framework::TraceFrame frame("ZARFELOLD");
  std::string zaras;
  for (const BusinessYear& y : business_years())
    if (y.ev == year) zaras = y.zaras;
  switch (year_closing(zaras)) {
    case YearClosing::open: framework::W_UZENET("Az adott évre nem készült záró mérleg."_852); return;
    case YearClosing::posted: {
      const std::optional<std::string> date = ask_lock_date(year);
      if (date) {
        const std::string refusal = lock_closing(year, *date);
        if (!refusal.empty()) framework::W_UZENET(refusal);
      }
      return;
    }
    case YearClosing::locked: break;
  }
  const std::string refusal = unlock_refusal(year);
  if (!refusal.empty()) {
    framework::W_UZENET(refusal);
    return;
  }
  if (unlock_removes_next_year(year) &&
      framework::W_KERDES(22, "Ha kéri a zárás feloldását a következő év nyitó mérlegét törölnöm kell.;Feloldja a zárást?"_852,
                          "IN") != framework::MenuKey("I"))
    return;
  unlock_closing(year);
}

//! F3: the opening of the year under the cursor and its row.
bool delete_opening_asked(const std::string& year) {
  const std::string refusal = delete_opening_refusal(year);
  if (!refusal.empty()) {
    framework::W_UZENET(refusal);
    return false;
  }
  framework::W_UZENET(
      "Amennyiben az előző évet már archiválta,;a program nem fogja tudni összeállítani a nyitó mérleget automatikusan!"_852);
  if (framework::W_KERDES(22, "Kéri a nyitó mérleg törlését?"_852, "IN") != framework::MenuKey("I")) return false;
  delete_opening(year);
  return true;
}

//! F9: the opening analytics' pick list, offered until Esc.
void opening_analytics() {
  const std::vector<std::string> rows = {"Vevő nyitó analitika"_852, "Szállító nyitó analitika"_852};
  for (;;) {
    const int chosen = framework::TBRTOMB(rows, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
    if (chosen == 0) return;
    NY_ANAL(chosen == 1 ? "E" : "S");
  }
}

}  // namespace

void NYITZAR() {
  framework::TraceFrame frame("NYITZAR");
  framework::ScopedWindow window(framework::WindowSpec{.title = "Éves nyitás és zárás"_852});
  framework::OwnerScope tables("ZARAS.NYITZAR");
  WorkArea& evek = tables.open("evek", company(), "EVEK");
  if (years_of(evek).empty()) {
    framework::W_UZENET(
        "Üres állomány.;Könyveléshez először min. az induló évet meg kell határozni (Szerviz feladatok)"_852);
    return;
  }
  if (archiving_interrupted()) {
    framework::W_UZENET(archiving_interrupted_message());
    return;
  }
  if (const std::string refusal = interrupted_year_end(); !refusal.empty()) {
    framework::W_UZENET(refusal);
    return;
  }
  masterdata::draw_rule(23);
  draw_box();
  evek.go_top();

  const auto cursor_year = [&evek] { return evek.eof() ? std::string() : field(evek, "EV"); };
  const auto last_year = [] {
    const std::vector<BusinessYear> years = business_years();
    return years.empty() ? BusinessYear{} : years.back();
  };
  const auto to_end = [&evek](masterdata::MasterScreen& m) {
    m.refresh();
    evek.go_bottom();
    return m.show_current();
  };
  using Run = std::function<KeyOutcome(masterdata::MasterScreen&)>;
  std::vector<std::pair<int, Run>> runs;
  bool archived = false;
  runs.emplace_back(keys::K_F2, [last_year](masterdata::MasterScreen& m) {
    if (!year_end_right()) return KeyOutcome::handled;
    if (const std::string refusal = last_year_refusal(); !refusal.empty()) {
      framework::W_UZENET(refusal);
      return KeyOutcome::handled;
    }
    const BusinessYear last = last_year();
    if (!MERLEG_NAPLO()) return KeyOutcome::handled;
    currency::SZLAKERET_RENDBERAK(true);
    NYITOMERLEG(std::atoi(last.ev.c_str()) + 1);
    return m.refresh();
  });
  runs.emplace_back(keys::K_F3, [cursor_year](masterdata::MasterScreen& m) {
    return delete_opening_asked(cursor_year()) ? m.go_top() : KeyOutcome::handled;
  });
  runs.emplace_back(keys::K_F4, [&evek](masterdata::MasterScreen& m) {
    if (field(evek, "NYITAS").empty()) {
      framework::W_UZENET("Nincs elkészítve a nyitó mérleg."_852);
      return KeyOutcome::handled;
    }
    view_year_postings(field(evek, "EV"), "ny");
    return m.refresh();
  });
  runs.emplace_back(keys::K_F5, [cursor_year](masterdata::MasterScreen& m) {
    if (!year_end_right()) return KeyOutcome::handled;
    const std::string year = cursor_year();
    if (!MERLEG_NAPLO()) return KeyOutcome::handled;
    currency::SZLAKERET_RENDBERAK(true);
    ELSO_UTOLSO(year);
    ZAR(year);
    return m.refresh();
  });
  runs.emplace_back(keys::K_F6, [cursor_year, to_end](masterdata::MasterScreen& m) {
    if (!year_end_right()) return KeyOutcome::handled;
    ZARFELOLD(cursor_year());
    return to_end(m);
  });
  runs.emplace_back(keys::K_F7, [&archived](masterdata::MasterScreen& m) {
    // The database check that ends archiving rebuilds every index of the company, so the list
    // closes its tables first and the check runs after it.
    if (!archive_oldest_year()) return m.go_top();
    archived = true;
    return KeyOutcome::close;
  });
  runs.emplace_back(keys::K_F8, [&evek](masterdata::MasterScreen& m) {
    if (field(evek, "ZARAS").empty()) {
      framework::W_UZENET("Az adott üzleti évnek nem készült zárás."_852);
      return KeyOutcome::handled;
    }
    view_year_postings(field(evek, "EV"), "z");
    return m.refresh();
  });
  runs.emplace_back(keys::K_F9, [](masterdata::MasterScreen&) {
    opening_analytics();
    return KeyOutcome::handled;
  });
  runs.emplace_back(keys::K_F10, [](masterdata::MasterScreen& m) {
    reports::TABLANY();
    return m.refresh();
  });

  masterdata::MasterScreenSpec setup;
  setup.area = &evek;
  setup.top = 2;
  setup.left = 10;
  setup.bottom = 21;
  setup.right = -26;
  const auto date_column = [](std::string name) {
    return [name](WorkArea& a) { return Value(rt::core::transform(Value(a.get(name).as_text()), kDatePicture)); };
  };
  setup.columns = {{"Üzleti év"_852, [](WorkArea& a) { return a.get("EV"); }, 9},
                   {"Nyitás"_852, date_column("NYITAS"), 10},
                   {"Zárás"_852, date_column("ZARAS"), 10}};
  setup.orders = {{"ev", 1}};
  setup.search = false;
  setup.actions.push_back(masterdata::manual_action("12.", "[Felhasználói kézikönyv(F1)]"_852));
  setup.actions.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .run = [&runs](masterdata::MasterScreen& m) {
                             const int chosen =
                                 framework::TBRTOMB(box_texts(), {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
                             if (chosen < 1) return KeyOutcome::handled;
                             const int key = kBoxRows[chosen - 1].key;
                             for (auto& [k, run] : runs)
                               if (k == key) return run(m);
                             return KeyOutcome::handled;
                           }});
  setup.actions.push_back(masterdata::exit_action());
  // F2 to F10 stand in the bar as hidden hot keys: they work, the bar does not show them.
  for (auto& [key, run] : runs) setup.actions.push_back({.text = "F", .key = key, .level = 200, .run = run});
  masterdata::run_master_screen(setup);
  leave_year_list();
  if (archived) currency::RENDBERAK(true);
}

}  // namespace closing
