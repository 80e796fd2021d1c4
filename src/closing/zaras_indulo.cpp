// The first opening balance's middle stage: the start year, the opening postings and their
// checks, without a screen (zaras_indulo.h).
#include "closing/zaras_indulo.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_nyit.h"
#include "closing/zaras_mezo.h"
#include "closing/zaras_zar.h"
#include "currency/rendbera.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_ev.h"

namespace closing {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
using services::KontirSor;

namespace {

using mezo::company;
using mezo::is_date;
using mezo::round2;
using mezo::text;


//! An ordinary posting stands in `tetel`: entry type "S" with an id.
bool has_ordinary_posting() {
  // The scan runs over the whole table and stops at the first hit; deleted records are passed over
  // because the walk still meets them. start_year turns the answer round into `changeable`.
  framework::OwnerScope tables("ZARAS.INDULO_RENDES");
  WorkArea& tetel = tables.open("tetel", company(), "ZI_TETEL");
  for (tetel.go_top(); !tetel.eof(); tetel.skip())
    if (!tetel.deleted() && text(tetel, "KONYVTIPUS") == "S" && !text(tetel, "TAZON").empty()) return true;
  return false;
}

//! The live years of "evek" read from `evek` (the scan the callers keep under their lock).
int live_years(WorkArea& evek) {
  // Rows with a blank EV are not counted, so a table holding only such rows still counts as having
  // no year.
  int n = 0;
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && !text(evek, "EV").empty()) ++n;
  return n;
}

//! The "ev_azon" rows of JEL 1 whose year is not `year`, by record.
std::vector<std::uint32_t> stray_openings(WorkArea& ev_azon, std::string_view year) {
  // The record numbers are gathered before anything is written, so changing EV cannot disturb the
  // walk that looks for the rows.
  std::vector<std::uint32_t> out;
  for (ev_azon.go_top(); !ev_azon.eof(); ev_azon.skip())
    if (!ev_azon.deleted() && ev_azon.get("JEL").as_number() == 1 && text(ev_azon, "EV") != year) out.push_back(ev_azon.recno());
  return out;
}

//! Moves the "ev_azon" rows `records` to year `year`, each under its record lock.
void move_openings(WorkArea& ev_azon, const std::vector<std::uint32_t>& records, std::string_view year) {
  for (std::uint32_t r : records) {
    ev_azon.go_to(r);
    // The row is tested again because its number was collected earlier; one deleted since, or no
    // longer of JEL 1, is passed over.
    if (ev_azon.deleted() || ev_azon.get("JEL").as_number() != 1) continue;
    masterdata::write_locked(ev_azon, {{"EV", Value(padr(year, 4))}});
  }
}

//! Runs `body` with the caller's TETEL (or one of this scope's own) on entry `id` and that entry
//! in hand, so the posting writers take it; false when the entry is gone.
bool on_entry(const std::string& id, const std::function<bool()>& body) {
  // `body` takes no arguments: it finds the entry through the selected area and the EntryInHand,
  // so both must be set before it is called. A false result means either that the entry was not
  // found or that `body` itself returned false.
  framework::OwnerScope tables("ZARAS.INDULO_TETEL");
  WorkArea& tetel = tables.open("tetel", company(), "TETEL");
  framework::area_index(tetel).set_order("tazon");
  if (!posting::find_entry(tetel, id)) return false;
  rt::dbf::workspace().select(tetel.number());
  const posting::EntryInHand in_hand(id);
  return body();
}

}  // namespace

std::string ELSO_NAP(int year) { return first_day_of(year); }

// ---- The start year -------------------------------------------------------------------------

StartYear start_year() {
  // The defaults matter here: a refusal returns with `ev` empty and `changeable` false, and with
  // no year yet `ev` stays empty while `changeable` still depends on the ordinary postings.
  StartYear out;
  const std::vector<BusinessYear> years = business_years();
  if (years.empty()) {
    out.changeable = !has_ordinary_posting();
    return out;
  }
  if (years.size() > 1 || year_closing(years.front().zaras) != YearClosing::open) {
    out.refusal = "Ebben a menüpontban csak a rendszert indító nyitó mérleg vehető fel."_852;
    return out;
  }
  out.ev = years.front().ev;
  out.changeable = !has_ordinary_posting();
  return out;
}

// The digits are tested before atoi, so the number read is the whole text. " 1999 " passes after
// trimming, while "1899", "99" and "19a9" do not.
bool start_year_valid(std::string_view year) {
  const std::string y = alltrim(year);
  if (y.size() != 4 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int n = std::atoi(y.c_str());
  return n >= 1900 && n <= rt::core::year_of(rt::core::today());
}

std::string make_start_year(int year) {
  framework::TraceFrame frame("INDULOMERLEG_EV");
  framework::OwnerScope tables("ZARAS.INDULO_EV");
  WorkArea& evek = tables.open("evek", company(), "ZI_EVEK");
  rt::dbf::workspace().select(evek.number());
  framework::FIL_LOCK();
  // The count is taken again under the file lock, since two workstations may both have seen an
  // empty table. The second one finds a live row here, releases the lock and returns the year
  // already there, so the caller must go on with the returned value and not with its own `year`.
  if (live_years(evek) != 0) {
    evek.unlock();
    const std::vector<BusinessYear> years = business_years();
    return years.front().ev;
  }
  const std::string ev = std::to_string(year);
  // EV and NYITAS go in with a single append, so the new row carries its opening date from the
  // start.
  append_whole(evek, {{"EV", Value(ev)}, {"NYITAS", Value(ELSO_NAP(year))}});
  return ev;
}

// The tests run from the cheapest to the one that reads the postings, and the first that fails
// gives the text. Passing the year through to_string applies the four-digit rule to numbers too:
// 900 becomes "900" and is refused.
std::string change_start_year_refusal(int year) {
  if (!start_year_valid(std::to_string(year))) return "Hibás év: "_852 + std::to_string(year);
  const StartYear now = start_year();
  if (!now.refusal.empty()) return now.refusal;
  if (now.ev.empty()) return "Nincs induló év."_852;
  if (!now.changeable) return "Rendes könyvelési tétel már van, az induló év nem módosítható."_852;
  // Dates are yyyymmdd texts, so comparing them as strings follows the calendar. If the new first
  // day is 20200101, a posting dated 20191231 refuses the change; a blank posting date is not
  // compared.
  const std::string first = ELSO_NAP(year);
  for (const OpeningRow& r : opening_postings(now.ev))
    if (!r.konyveles.empty() && r.konyveles < first)
      return "A könyvelés dátuma nem lehet korábbi az induló üzleti év első napjánál."_852;
  return {};
}

void change_start_year(int year) {
  framework::TraceFrame frame("INDULOMERLEG_EVVALTAS");
  const std::string ev = std::to_string(year);
  framework::OwnerScope tables("ZARAS.INDULO_EVVALTAS");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZI_EV_AZON");
  // If the work stops after this step, "evek" still names the old year; mend_start_year then takes
  // that year as the target and moves the rows back to it.
  move_openings(ev_azon, stray_openings(ev_azon, ev), ev);
  WorkArea& evek = tables.open("evek", company(), "ZI_EVEK");
  // Only the first live row with a year is rewritten. The caller has already made sure through
  // change_start_year_refusal that there is just one.
  for (evek.go_top(); !evek.eof(); evek.skip()) {
    if (evek.deleted() || text(evek, "EV").empty()) continue;
    masterdata::write_locked(evek, {{"EV", Value(ev)}, {"NYITAS", Value(ELSO_NAP(year))}});
    return;
  }
}

void mend_start_year() {
  const std::vector<BusinessYear> years = business_years();
  // With no year there is nothing to move the rows to, and with several there is no single target,
  // so in both cases nothing is touched.
  if (years.size() != 1) return;
  framework::OwnerScope tables("ZARAS.INDULO_JAVIT");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZI_EV_AZON");
  move_openings(ev_azon, stray_openings(ev_azon, years.front().ev), years.front().ev);
}

// ---- Opening postings -------------------------------------------------------------------------

Verdict check_opening_header(const OpeningHeader& h, std::string_view year) {
  Verdict v;
  if (!is_date(h.kelte)) v.refusals.push_back("Hibás dátum: "_852 + h.kelte);
  if (!is_date(h.konyveles)) v.refusals.push_back("Hibás dátum: "_852 + h.konyveles);
  // The comparisons below need two valid yyyymmdd texts, so a bad date ends the check here; both
  // bad dates are reported first.
  if (!v.ok()) return v;
  if (h.konyveles < h.kelte) v.refusals.push_back("A könyvelés dátuma nem lehet korábbi a bizonylat kelténél."_852);
  if (h.konyveles < ELSO_NAP(std::atoi(std::string(year).c_str())))
    v.refusals.push_back("A könyvelés dátuma nem lehet korábbi az induló üzleti év első napjánál."_852);
  // The business year is worked out only when nothing was refused. A difference goes into
  // `warnings`, which ok() does not look at, so it does not block the posting.
  if (v.ok() && services::UZLETIEV(h.konyveles) != alltrim(year))
    v.warnings.push_back("Induló nyitó év és könyvelés éve nem egyezik."_852);
  return v;
}

std::string new_opening_posting(std::string_view naplo, std::string_view year, const OpeningHeader& h) {
  framework::TraceFrame frame("NYZFEJ_UJ");
  framework::OwnerScope tables("ZARAS.INDULO_UJ");
  const YearEndTables written = open_year_end_tables(tables, "ZI_");
  // The journal is handed over in the shared ev_vege() state and not as an argument. The old state
  // is put back on the normal path and on an exception alike, or a later year-end step would run
  // with this journal.
  const EvVege saved = ev_vege();
  ev_vege().naplo = padr(alltrim(naplo), 3);
  ClosingPosting p;
  p.szoveg = h.szoveg;
  p.bizszam = h.bizszam;
  std::string id;
  try {
    id = write_year_end_posting(written, year, YearPosting::opening, p, h.kelte, h.konyveles);
  } catch (...) {
    ev_vege() = saved;
    throw;
  }
  ev_vege() = saved;
  return id;
}

bool change_opening_header(const std::string& id, const OpeningHeader& h) {
  framework::OwnerScope tables("ZARAS.INDULO_FEJ");
  WorkArea& tetel = tables.open("tetel", company(), "ZI_TETEL");
  framework::area_index(tetel).set_order("tazon");
  // The lock is taken before the search and held until the function returns, so finding the entry
  // and writing its header happen under one lock. The dates are not tested here;
  // check_opening_header has to be run beforehand.
  posting::EntryLock lock(tetel, id);
  if (!posting::find_entry(tetel, id)) return false;
  masterdata::write_locked(tetel, {{"KELTE", Value(h.kelte)},
                                   {"KONYVELES", Value(h.konyveles)},
                                   {"SZOVEG", Value(h.szoveg)},
                                   {"BIZSZAM", Value(h.bizszam)}});
  return true;
}

LinesVerdict check_opening_lines(const std::vector<KontirSor>& lines) {
  LinesVerdict v;
  double debit = 0, credit = 0;
  for (const KontirSor& r : lines) {
    debit += r.tart_ft;
    credit += r.kov_ft;
  }
  // Sums of doubles can differ in their last bits (0.1 + 0.2 is not exactly 0.3), so the rounded
  // totals are compared. An unbalanced set returns at once, without the account faults.
  if (round2(debit) != round2(credit)) {
    v.kind = LinesVerdict::Kind::unbalanced;
    v.text = "Tartozik - Követel fő összeg nem egyezik!"_852;
    return v;
  }
  // `empty` is decided by the totals and not by the number of lines: no lines at all and lines
  // totalling zero both end here, with no text.
  if (round2(debit) == 0 && round2(credit) == 0) {
    v.kind = LinesVerdict::Kind::empty;
    return v;
  }

  // The chart read once: every code with whether it is subdivided and active (rule 6).
  struct Account {
    bool subdivided = false;
    bool active = false;
  };
  std::map<std::string, Account> chart;
  {
    // The block closes the table's scope before the lines are examined; from there on only the map
    // is used.
    framework::OwnerScope tables("ZARAS.NYZKILEPELL");
    WorkArea& szamla = tables.open("szamla", company(), "ZI_SZAMLA");
    framework::area_index(szamla).set_order("sz1");
    std::string previous;
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      if (szamla.deleted()) continue;
      const std::string code = rt::core::upper(text(szamla, "KOD"));
      if (code.empty()) continue;
      // This relies on the order "sz1" placing an account directly before its subdivisions. With
      // 38, 381, 3811, 384 the step to 381 marks 38 and the step to 3811 marks 381; 384 does not
      // begin with 3811 and marks nothing, but 38 is already marked.
      if (!previous.empty() && code.size() > previous.size() && code.starts_with(previous)) chart[previous].subdivided = true;
      const std::string mark = text(szamla, "EREDETI");
      chart[code].active = text(szamla, "TORLES") != "T" || mark == "491" || mark == "492";
      previous = code;
    }
  }

  struct Side {
    char letter;
    bool zero = false, subdivided = false, twice = false;
    // One set for each side: the same account on both T and K is accepted, while a second
    // appearance on one side sets `twice`.
    std::set<std::string> seen;
  };
  Side sides[2] = {{'T'}, {'K'}};
  std::vector<std::string> missing;
  for (const KontirSor& r : lines) {
    for (Side& side : sides) {
      // A line may fill only one side, so a blank code is skipped. Codes are upper-cased here as
      // they were when the chart was read, otherwise the lookup would miss them.
      const std::string code = rt::core::upper(alltrim(side.letter == 'T' ? r.tart_szamla : r.kov_szamla));
      if (code.empty()) continue;
      const double amount = side.letter == 'T' ? r.tart_ft : r.kov_ft;
      if (round2(amount) == 0) side.zero = true;
      const auto it = chart.find(code);
      // A code with '*' or a subdivided account is reported as such and never also as missing.
      // Other unknown or inactive codes are listed once each, in the order first met.
      if (code.find('*') != std::string::npos || (it != chart.end() && it->second.subdivided)) side.subdivided = true;
      else if ((it == chart.end() || !it->second.active) && std::find(missing.begin(), missing.end(), code) == missing.end())
        missing.push_back(code);
      if (!side.seen.insert(code).second) side.twice = true;
    }
  }
  const std::string crlf = "\r\n";
  for (const Side& side : sides) {
    const std::string s(1, side.letter);
    if (side.zero) v.text += "A "_852 + s + " oldal 0 értékkel könyvelt főkönyvi számlát tartalmaz."_852 + crlf;
    if (side.subdivided) v.text += "A "_852 + s + " oldal alábontott számlát tartalmaz vagy '*' szerepel benne."_852 + crlf;
    if (side.twice) v.text += "Kontirozás hiba, egy számla többször szerepel a  "_852 + s + "  oldalon."_852 + crlf;
  }
  for (const std::string& code : missing)
    v.text += "A(z) "_852 + code + " főkönyvi számla nem létezik vagy nem aktív."_852 + crlf;
  // `kind` is still ok at this point, so the collected text alone decides between ok and faulty.
  if (!v.text.empty()) v.kind = LinesVerdict::Kind::faulty;
  return v;
}

bool store_opening_lines(const std::string& id, const std::vector<KontirSor>& lines) {
  framework::TraceFrame frame("NYKONT_FELIR");
  // KONTIRFELIR takes no arguments, so the lines travel in the posting state. Both scopes must be
  // in place before on_entry runs the writer, and they outlive it.
  services::PostingState state;
  state.KONTIR = lines;
  services::PostingStateScope scope(state);
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope(konyveles);
  return on_entry(id, [] { return posting::KONTIRFELIR(); });
}

bool delete_opening_posting(const std::string& id) {
  framework::TraceFrame frame("NYKONT_TORLES");
  posting::KonyvelesState konyveles;
  posting::KonyvelesStateScope konyveles_scope(konyveles);
  return on_entry(id, [] { return posting::BIZTORL(); });
}

std::vector<OpeningRow> opening_postings(std::string_view year) {
  framework::OwnerScope tables("ZARAS.INDULO_LISTA");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZI_EV_AZON");
  WorkArea& tetel = tables.open("tetel", company(), "ZI_TETEL");
  framework::area_index(tetel).set_order("tazon");
  rt::dbf::AreaIndex& index = framework::area_index(ev_azon);
  index.set_order("evny");
  // The key is the year padded to four characters followed by JEL 1, so 2024 gives "20241". The
  // loop ends at the first row with another key.
  const std::string key = padr(alltrim(year), 4) + "1";
  std::vector<OpeningRow> out;
  for (bool on = index.seek(key, true); on && !ev_azon.eof() && index.current_key() == key; ev_azon.skip()) {
    const std::string id = ev_azon.get("TAZON").as_text();
    // find_entry also places `tetel` on the entry, and the fields read next depend on that
    // position.
    if (alltrim(id).empty() || !posting::find_entry(tetel, id)) continue;
    // The values are given by position and must follow the member order of OpeningRow.
    out.push_back({id, text(tetel, "KELTE"), text(tetel, "KONYVELES"), rt::core::rtrim(tetel.get("SZOVEG").as_text()),
                   rt::core::rtrim(tetel.get("BIZSZAM").as_text())});
  }
  return out;
}

std::optional<std::string> single_general_journal() {
  framework::OwnerScope tables("ZARAS.INDULO_NAPLO");
  WorkArea& naplo = tables.open("naplo", company(), "ZI_NAPLO");
  std::optional<std::string> found;
  int count = 0;
  for (naplo.go_top(); !naplo.eof(); naplo.skip()) {
    if (naplo.deleted()) continue;
    const std::string code = text(naplo, "KOD");
    // The first letter is compared in upper case, so "v1" counts as well, but the code is returned
    // as stored. The emptiness test must stay first because it guards the [0].
    if (!code.empty() && rt::core::upper(code)[0] == 'V') {
      ++count;
      found = code;
    }
  }
  if (count != 1) return std::nullopt;
  return found;
}

void mark_opening_accounts(bool active) {
  framework::OwnerScope tables("ZARAS.INDULO_491");
  WorkArea& szamla = tables.open("szamla", company(), "ZI_SZAMLA");
  const std::string mark = active ? "" : "T";
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    if (szamla.deleted()) continue;
    // Only a row whose TORLES differs is written, so calling this again with the same value locks
    // and writes nothing.
    const std::string eredeti = text(szamla, "EREDETI");
    if ((eredeti == "491" || eredeti == "492") && text(szamla, "TORLES") != mark)
      masterdata::write_locked(szamla, {{"TORLES", Value(mark)}});
  }
}

// The order of `created` matters: leave_opening_list takes its first element as the first posting
// of the visit.
void OpeningVisit::made(const std::string& id, const std::string& kelte) { created.push_back({id, kelte, false}); }

// The element is flagged and kept; erasing it would make the next posting look like the first one
// created.
void OpeningVisit::deleted(const std::string& id) {
  for (Created& c : created)
    if (c.tazon == id) c.deleted = true;
}

void leave_opening_list(std::string_view year, const OpeningVisit& visit) {
  framework::TraceFrame frame("NYKONT_KILEP");
  // This comes before the early return, so the accounts go inactive even after a visit that
  // created nothing; NYITAS is then left alone.
  mark_opening_accounts(false);
  if (visit.created.empty()) return;
  std::string nyitas;
  if (!visit.created.front().deleted) {
    // A first posting that still stands decides the date even if a later one carries an earlier
    // document date. The date is the one recorded by made(), not read back from `tetel`.
    nyitas = visit.created.front().kelte;
  } else {
    // The earliest non-blank document date wins: from 20240301 and 20240115 it takes 20240115. All
    // postings of the year count here, not only those of this visit.
    for (const OpeningRow& r : opening_postings(year))
      if (!r.kelte.empty() && (nyitas.empty() || r.kelte < nyitas)) nyitas = r.kelte;
    if (nyitas.empty()) nyitas = ELSO_NAP(std::atoi(std::string(year).c_str()));
  }
  framework::OwnerScope tables("ZARAS.INDULO_NYITAS");
  WorkArea& evek = tables.open("evek", company(), "ZI_EVEK");
  // The first live row of the year is written and the walk stops; if none matches, nothing is
  // written.
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && text(evek, "EV") == alltrim(year)) {
      masterdata::write_locked(evek, {{"NYITAS", Value(nyitas)}});
      return;
    }
}

}  // namespace closing
