// Repairs of the books that the database check and the year end share: the running turnovers
// of the chart recomputed from the posting lines, and duplicate account numbers removed.
#include "currency/rendbera.h"

#include "currency/rendbera_tables.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "reports/foktablakez.h"
#include "reports/foktablakez_nezo.h"
#include "reports/list_run.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace currency {

using rt::core::operator""_852;

namespace {

using rt::core::alltrim;
using rt::dbf::WorkArea;

//! The sum of ERTEK of the lines of `lines` (order szamla) on exactly `account` (padded).
double lines_sum(WorkArea& lines, const std::string& account) {
  double sum = 0;
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  for (index.seek(account); !lines.eof() && lines.get("SZAMLA").as_text() == account; lines.skip())
    if (!lines.deleted()) sum += lines.get("ERTEK").as_number();
  return rt::core::round_half_away(sum, 2);
}

//! Stores `sum` in turnover `field` of the current account when it differs, under its lock.
void store_turnover(WorkArea& szamla, std::string_view field, double sum) {
  if (rt::core::round_half_away(szamla.get(field).as_number(), 2) == sum) return;
  rt::dbf::workspace().select(szamla.number());
  framework::REC_LOCK();
  posting::put_number(szamla, "szamla", field, sum);
  szamla.unlock();
}

using detail::delete_current;

}  // namespace

namespace detail {

namespace {

//! The tables of the hold, in the order they are taken.
constexpr std::string_view kHeld[] = {"tetel",  "tart",     "kov",    "szamla",    "evek",      "ev_azon", "devnyito",
                                      "tema",   "arfolyam", "afazar", "afabev",    "afaan",     "anal_fej",
                                      "naplo",  "gazdesem", "g_tart", "g_kov",     "v_szlafej", "v_szlatet"};
constexpr std::string_view kHoldOwner = "RENDBERA.HOLD";
bool held = false;

}  // namespace

bool company_held() { return held; }

bool company_has(std::string_view table) {
  return rt::core::fs::find_existing(framework::data_state().PATH1 / (std::string(table) + ".dbf")).has_value();
}

WorkArea& open_company_table(framework::OwnerScope& tables, std::string_view table, std::string_view free_alias) {
  if (held) return tables.open(table, framework::data_state().PATH1, rt::core::upper(table), true);
  return tables.open(table, framework::data_state().PATH1, free_alias);
}

void delete_current(WorkArea& area) {
  rt::dbf::workspace().select(area.number());
  framework::REC_LOCK();
  area.blank_and_delete();
  area.unlock();
}

CompanyHold::CompanyHold() {
  framework::KeepSelection keep;
  try {
    for (std::string_view table : kHeld)
      if (company_has(table))
        framework::DBOPEN(kHoldOwner, table, framework::data_state().PATH1, rt::core::upper(table), true);
  } catch (...) {
    framework::DBCLOSE(kHoldOwner);
    throw;
  }
  held = true;
}

CompanyHold::~CompanyHold() {
  held = false;
  framework::DBCLOSE(kHoldOwner);
}

}  // namespace detail

void SZAMLA_EGYENLEG(std::optional<std::string_view> account) {
  framework::TraceFrame frame("SZAMLA_EGYENLEG");
  framework::OwnerScope tables("RENDBERA.SZAMLA_EGYENLEG");
  WorkArea& tart = detail::open_company_table(tables, "tart", "EGYENLEG_TART");
  WorkArea& kov = detail::open_company_table(tables, "kov", "EGYENLEG_KOV");
  WorkArea& szamla = detail::open_company_table(tables, "szamla", "EGYENLEG_SZAMLA");
  framework::area_index(tart).set_order("szamla");
  framework::area_index(kov).set_order("szamla");
  rt::dbf::AreaIndex& accounts = framework::area_index(szamla);
  accounts.set_order("sz1");
  if (account) {
    if (!accounts.seek(rt::core::padr(*account, 10), true)) return;
  } else {
    szamla.go_top();
  }
  for (; !szamla.eof(); szamla.skip()) {
    if (szamla.deleted()) continue;
    // The lines carry the account number as the chart stores it, so the padded number is
    // the exact key of both.
    const std::string number = szamla.get("KOD").as_text();
    const std::string key = rt::core::padr(number, 10);
    store_turnover(szamla, "T_FT", lines_sum(tart, key));
    store_turnover(szamla, "K_FT", lines_sum(kov, key));
    if (account) break;
  }
}

void SZLAKERET_RENDBERAK(bool recompute) {
  framework::TraceFrame frame("SZLAKERET_RENDBERAK");
  std::vector<std::string> noted;
  {
    framework::OwnerScope tables("RENDBERA.SZLAKERET_RENDBERAK");
    WorkArea& szamla = detail::open_company_table(tables, "szamla", "RENDBERAK_SZAMLA");
    framework::area_index(szamla).set_order("sz1");
    // Deleted rows (blanked, so keyed first) and rows without a number are no account.
    auto live = [&] {
      while (!szamla.eof() && (szamla.deleted() || alltrim(szamla.get("KOD").as_text()).empty())) szamla.skip();
      return !szamla.eof();
    };
    szamla.go_top();
    while (live()) {
      const std::uint32_t first = szamla.recno();
      const std::string number = alltrim(szamla.get("KOD").as_text());
      const bool first_marked = !alltrim(szamla.get("EREDETI").as_text()).empty();
      szamla.skip();
      if (!live()) break;
      if (alltrim(szamla.get("KOD").as_text()) != number) continue;
      const bool second_marked = !alltrim(szamla.get("EREDETI").as_text()).empty();
      if (std::find(noted.begin(), noted.end(), number) == noted.end()) noted.push_back(number);
      if (first_marked || second_marked) {
        // A marked account is the one the year end finds: the unmarked one goes, and the walk
        // starts again from the top, as the order around the deleted record has changed.
        if (!first_marked) szamla.go_to(first);
        delete_current(szamla);
        szamla.go_top();
      } else {
        delete_current(szamla);
        szamla.go_to(first);
      }
    }
  }
  if (recompute)
    for (const std::string& number : noted) SZAMLA_EGYENLEG(number);
}

std::vector<ListedPosting> listed_postings(WorkArea& ev_azon, std::string_view year, int jel) {
  const std::string ev = rt::core::padr(alltrim(year), 4);
  std::vector<ListedPosting> listed;
  rt::dbf::AreaIndex& index = framework::area_index(ev_azon);
  index.set_order("ev1");
  for (index.seek(ev); !ev_azon.eof() && ev_azon.get("EV").as_text() == ev; ev_azon.skip())
    if (!ev_azon.deleted() && static_cast<int>(ev_azon.get("JEL").as_number()) == jel)
      listed.push_back({ev_azon.get("TAZON").as_text(), ev_azon.recno()});
  return listed;
}

namespace {

//! The closing mark of a year whose closing postings are made but not locked.
constexpr std::string_view kPostedMark = "????????";

bool locked(std::string_view zaras) {
  const std::string value = alltrim(zaras);
  return !value.empty() && value != kPostedMark;
}

//! Removes the listed postings with their lines, leaving the turnovers to the caller.
void remove_postings(framework::OwnerScope& tables, const std::vector<ListedPosting>& listed) {
  auto on_tazon = [&](const char* table, const char* alias) -> WorkArea& {
    WorkArea& area = detail::open_company_table(tables, table, alias);
    framework::area_index(area).set_order("tazon");
    return area;
  };
  WorkArea& tetel = on_tazon("tetel", "JAVIT_TETEL");
  WorkArea& tart = on_tazon("tart", "JAVIT_TART");
  WorkArea& kov = on_tazon("kov", "JAVIT_KOV");
  for (const ListedPosting& p : listed)
    if (!alltrim(p.tazon).empty()) posting::delete_entry_rows(p.tazon, tetel, tart, kov, nullptr);
}

void delete_rows(WorkArea& area, const std::vector<ListedPosting>& rows) {
  for (const ListedPosting& row : rows) {
    area.go_to(row.recno);
    if (area.deleted() || area.get("TAZON").as_text() != row.tazon) continue;
    delete_current(area);
  }
}

}  // namespace

std::vector<std::string> repair_interrupted_year_end() {
  framework::TraceFrame frame("repair_interrupted_year_end");
  std::vector<std::string> findings;
  framework::OwnerScope tables("RENDBERA.EVVEGE");
  WorkArea& evek = detail::open_company_table(tables, "evek", "JAVIT_EVEK");
  framework::area_index(evek).set_order("ev");
  // The last year and the one before it, in year order.
  std::uint32_t last = 0, previous = 0;
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && !alltrim(evek.get("EV").as_text()).empty()) {
      previous = last;
      last = evek.recno();
    }
  if (last == 0) return findings;
  evek.go_to(last);
  const std::string year = alltrim(evek.get("EV").as_text());
  const bool opened = !alltrim(evek.get("NYITAS").as_text()).empty();
  const std::string zaras = evek.get("ZARAS").as_text();
  bool after_locked = false;
  if (previous != 0) {
    evek.go_to(previous);
    after_locked = locked(evek.get("ZARAS").as_text());
  }
  WorkArea& ev_azon = detail::open_company_table(tables, "ev_azon", "JAVIT_EV_AZON");

  if (!opened && after_locked) {
    // An opening cut short: the year's row came first and NYITAS is its last write.
    const std::vector<ListedPosting> listed = listed_postings(ev_azon, year, 1);
    remove_postings(tables, listed);
    SZAMLA_EGYENLEG();
    WorkArea& devnyito = detail::open_company_table(tables, "devnyito", "JAVIT_DEVNYITO");
    framework::area_index(devnyito).set_order("devny");
    posting::delete_keyed(devnyito, rt::core::padr(year, 4));
    delete_rows(ev_azon, listed);
    evek.go_to(last);
    delete_current(evek);
    findings.push_back("Megszakított nyitó mérleg készítés törlésre került. Év: "_852 + year);
    return findings;
  }
  if (locked(zaras)) return findings;
  const std::vector<ListedPosting> listed = listed_postings(ev_azon, year, 2);
  if (listed.empty()) return findings;
  remove_postings(tables, listed);
  SZAMLA_EGYENLEG();
  // ZARAS is blanked while the rows still mark the closing: a cut here is repaired again.
  evek.go_to(last);
  if (!alltrim(evek.get("ZARAS").as_text()).empty()) {
    rt::dbf::workspace().select(evek.number());
    framework::REC_LOCK();
    evek.put("ZARAS", rt::core::Value(std::string()));
    evek.unlock();
  }
  delete_rows(ev_azon, listed);
  findings.push_back("Megszakított évzárás törlésre került. Év: "_852 + year);
  return findings;
}

namespace {

//! The report's row types: every cell is text, the run's date in B included.
constexpr std::string_view kReport = "HIBANAPL";

void fill_report(const std::vector<CheckRow>& rows) {
  for (const CheckRow& r : rows) {
    reports::TABLASOR(reports::RowSpec{.types = "CCC"});
    reports::ADATBEIR("A", rt::core::Value(r.a));
    reports::ADATBEIR("B", rt::core::Value(r.b));
    if (!r.c.empty()) reports::ADATBEIR("C", rt::core::Value(r.c));
  }
}

}  // namespace

void RENDBERAK(bool full_run) {
  framework::TraceFrame frame("RENDBERAK");
  framework::KeepSelection keep;
  services::clear_list_lines();
  services::LISTANYELVE();
  std::vector<CheckRow> rows;
  {
    framework::ScopedWindow window({.title = "Adatbázis ellenőrzés"_852});
    const framework::BusyNote busy;
    rows = check_company(full_run);
  }
  if (!full_run && rows.empty()) return;
  if (!full_run)
    framework::W_UZENET(19,
                        "A következő adatbázis ellenőrzés a verzióváltáshoz kapcsolódik, csak egyszer fut a cégre."_852,
                        "zold", {}, std::nullopt, "nincshang");
  // The report tables are made after the second index rebuild, which deletes the company's
  // work tables, and live only while the report is shown.
  reports::ListRun list("RENDBERAK", kReport, reports::ListRun::Begin::kTablesOnly);
  fill_report(rows);
  reports::TABLANYOMTATAS(kReport, "Üres hibanapló."_852);
}

}  // namespace currency
