// The next year's opening and archiving a closed year (zaras_nyit.h).
#include "closing/zaras_nyit.h"

#include <cstdlib>
#include <unordered_set>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_mezo.h"
#include "currency/rendbera.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_arf.h"

namespace closing {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

using mezo::company;
using mezo::round2;
using mezo::text;

//! The first and last day of business year `year`, leaving the year in hand as it was.
std::pair<std::string, std::string> bounds_of(int year) {
  // ELSO_UTOLSO leaves its result in the shared ev_vege(), so the bounds are copied out before the
  // saved copy goes back. Skipping the restore would move the whole program to another business
  // year just by asking for its dates.
  const EvVege saved = ev_vege();
  ELSO_UTOLSO(std::to_string(year));
  std::pair<std::string, std::string> out{ev_vege().elso, ev_vege().utolso};
  ev_vege() = saved;
  return out;
}

//! The lines of entry `id` on one side, in their order (`lines` on order tazon).
std::vector<ClosingLine> lines_of(WorkArea& lines, const std::string& id) {
  std::vector<ClosingLine> out;
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  // The tazon order keeps an entry's lines together, so the walk can stop at the first other
  // TAZON. The comparison uses the untrimmed field, so `id` must come at its stored width. A
  // deleted line is passed over without ending the run.
  if (!index.seek(id, true)) return out;
  for (; !lines.eof() && lines.get("TAZON").as_text() == id; lines.skip())
    if (!lines.deleted()) out.push_back({text(lines, "SZAMLA"), lines.get("ERTEK").as_number()});
  return out;
}

//! The first line of `lines` on `account`, or nullptr.
const ClosingLine* line_on(const std::vector<ClosingLine>& lines, const std::string& account) {
  // The pointer refers into the caller's vector and holds only while that vector lives unchanged.
  // When the account occurs twice, the first line wins.
  for (const ClosingLine& l : lines)
    if (l.szamla == account) return &l;
  return nullptr;
}

//! The 491 and 492 accounts; the refusal of the first one missing, "" when both are there.
std::string missing_opening_account(StandardAccounts& marks) {
  // The call also fills `marks`, which the caller goes on to use. Its text is passed on only if
  // the opening or closing account is empty; a missing result account alone yields "".
  const std::string missing = missing_standard_account(marks);
  // The opening posts to neither the result account nor needs it.
  return marks.opening.empty() || marks.closing.empty() ? missing : std::string();
}

// Decides the sign of movements in plan_currency_openings. An empty code counts as debit-natured.
bool credit_natured(const std::string& code) { return !code.empty() && (code[0] == '4' || code[0] == '9'); }

//! Every currency amount checked against its field before any write.
void check_currency_widths(WorkArea& devnyito, const std::vector<CurrencyOpening>& rows) {
  for (const CurrencyOpening& r : rows) {
    posting::check_number(devnyito, "devnyito", "OSSZEG", r.osszeg);
    posting::check_number(devnyito, "devnyito", "ARF", r.arf);
  }
}

void write_currency_openings(WorkArea& devnyito, std::string_view year, const std::vector<CurrencyOpening>& rows) {
  // EV is padded to 4 characters so that the year-plus-account key sought in
  // plan_currency_openings finds these rows again. Amounts carry 2 decimals, rates 4.
  for (const CurrencyOpening& r : rows)
    append_whole(devnyito, {{"EV", Value(padr(alltrim(year), 4))},
                            {"SZAMLA", Value(r.szamla)},
                            {"OSSZEG", Value::number(r.osszeg, 2)},
                            {"ARF", Value::number(r.arf, 4)}});
}

}  // namespace

std::string first_day_of(int year) { return bounds_of(year).first; }

std::string last_year_refusal() {
  const std::vector<BusinessYear> years = business_years();
  // The last row in ev order is the latest year. An empty list is judged like a year whose ZARAS
  // is blank.
  const std::string zaras = years.empty() ? std::string() : years.back().zaras;
  switch (year_closing(zaras)) {
    case YearClosing::open: return "Nem lehet nyitó mérleget készíteni.;hiányzik a záró mérleg."_852;
    case YearClosing::posted:
      return "A nyitó mérleg készítéséhez kérem előbb zárja le a záró mérleget,;(később feloldható a zárás)"_852;
    case YearClosing::locked: break;
  }
  return {};
}

std::string opening_refusal(int year, std::string_view kelte) {
  if (year > rt::core::year_of(rt::core::today())) return "Csak aktuális vagy elmúlt évet lehet nyitni !"_852;
  const std::string d(alltrim(kelte));
  // The length is tested before the conversion, and converting back must give the same text, so
  // "20250230" is refused along with blanks and short input.
  const rt::core::DayNumber day = d.size() == 8 ? rt::core::stod(d) : 0;
  if (day == 0 || rt::core::dtos(day) != d) return "Hibás dátum: "_852 + d;
  // Opening 2025 accepts a date in 2024, such as 20241231, but refuses 20231231.
  if (rt::core::year_of(day) < year - 1) return "A nyitómérleg dátuma nem lehet korábbi a lezárt évnél."_852;
  StandardAccounts marks;
  return missing_opening_account(marks);
}

// Builds the opening by turning round the closing postings of the year before, and writes nothing.
// A closing entry with 1000 debited to the closing account and credited to account X becomes 1000
// debited to X and credited to the opening account.
std::vector<ClosingPosting> plan_opening(int year, const StandardAccounts& marks) {
  framework::OwnerScope tables("ZARAS.NYITO_TERV");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZN_EV_AZON");
  WorkArea& tetel = tables.open("tetel", company(), "ZN_TETEL");
  framework::area_index(tetel).set_order("tazon");
  WorkArea& tart = tables.open("tart", company(), "ZN_TART");
  WorkArea& kov = tables.open("kov", company(), "ZN_KOV");
  framework::area_index(tart).set_order("tazon");
  framework::area_index(kov).set_order("tazon");
  const std::string closed = std::to_string(year - 1);
  const std::string szoveg = "Nyitó mérleg (automatikus)"_852;
  std::vector<ClosingPosting> out;
  std::unordered_set<std::string> seen;
  // The list is read for year - 1, since the closing postings are filed under the year they close.
  for (const currency::ListedPosting& row : currency::listed_postings(ev_azon, closed, static_cast<int>(YearPosting::closing))) {
    // A row naming no entry is skipped, an id listed twice mirrored once.
    if (alltrim(row.tazon).empty() || !seen.insert(row.tazon).second || !posting::find_entry(tetel, row.tazon)) continue;
    const std::vector<ClosingLine> debit = lines_of(tart, row.tazon), credit = lines_of(kov, row.tazon);
    ClosingPosting p{0, szoveg, "", {}, {}};
    // The amount of the first line on the closing account becomes the whole counter side, while
    // the lines of the other side are taken over unchanged. The debit side is tested first, so an
    // entry with the closing account on both sides is treated as a debit.
    if (const ClosingLine* on = line_on(debit, marks.closing)) {
      p.kov.push_back({marks.opening, on->ertek});
      p.tart = credit;
    } else if (const ClosingLine* on = line_on(credit, marks.closing)) {
      p.tart.push_back({marks.opening, on->ertek});
      p.kov = debit;
    } else {
      continue;  // a transfer of costs, expenses or revenue
    }
    out.push_back(std::move(p));
  }
  return out;
}

// An account's new balance is its opening balance of the previous year plus that year's movements
// in its own currency. The function only plans; the callers check the widths and write.
std::vector<CurrencyOpening> plan_currency_openings(std::string_view year) {
  const std::string ev = padr(alltrim(year), 4);
  const int number = std::atoi(ev.c_str());
  // The year's bounds are fetched up front as yyyymmdd text, which sorts by date, so the posting
  // dates below can be compared as plain strings.
  const auto [first, last] = bounds_of(number - 1);
  const std::string new_first = first_day_of(number);
  const std::string previous = padr(std::to_string(number - 1), 4);

  framework::OwnerScope tables("ZARAS.DEVNYITOPENZ");
  WorkArea& szamla = tables.open("szamla", company(), "ZD_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  WorkArea& devnyito = tables.open("devnyito", company(), "ZD_DEVNYITO");
  rt::dbf::AreaIndex& opening = framework::area_index(devnyito);
  opening.set_order("devny");
  WorkArea& tetel = tables.open("tetel", company(), "ZD_TETEL");
  rt::dbf::AreaIndex& entries = framework::area_index(tetel);
  entries.set_order("tazon");
  WorkArea& tart = tables.open("tart", company(), "ZD_TART");
  WorkArea& kov = tables.open("kov", company(), "ZD_KOV");

  // Both fields are trimmed; the code is padded to 10 again for index searches.
  struct Account {
    std::string kod, dnem;
  };
  std::vector<Account> accounts;
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    if (szamla.deleted()) continue;
    const std::string dnem = text(szamla, "DNEM"), tipus = text(szamla, "TIPUS");
    // Accounts without a currency, in HUF, or of a type other than B and P get no currency
    // opening.
    if (dnem.empty() || dnem == "HUF" || (tipus != "B" && tipus != "P")) continue;
    accounts.push_back({text(szamla, "KOD"), dnem});
  }
  std::vector<CurrencyOpening> out;
  for (const Account& a : accounts) {
    const std::string code = padr(a.kod, 10);
    // The key is 4 characters of year followed by 10 of account. This test keeps a repeated run
    // from adding a second row for the same account.
    if (opening.seek(ev + code, true)) continue;  // a balance set already stays
    // No opening row in the previous year counts as 0. For example, 100 brought forward on a
    // debit-natured account, with 500 debited and 200 credited, gives 400.
    double sum = opening.seek(previous + code, true) ? devnyito.get("OSSZEG").as_number() : 0;
    const bool credit = credit_natured(a.kod);
    for (WorkArea* side : {&tart, &kov}) {
      // A debit line lowers a credit-natured account's cash, a credit line raises it.
      const double sign = (side == &tart) == credit ? -1 : 1;
      rt::dbf::AreaIndex& index = framework::area_index(*side);
      // The account order puts all lines of one account together, which the loop's end condition
      // relies on.
      index.set_order("szamla");
      if (!index.seek(code, true)) continue;
      for (; !side->eof() && side->get("SZAMLA").as_text() == code; side->skip()) {
        framework::TURELMET_TICK();
        // The seek also places `tetel` on the line's entry, so it must come before the entry's
        // deleted mark, date and currency are read. A line whose entry is gone is ignored.
        if (side->deleted() || !entries.seek(side->get("TAZON").as_text(), true) || tetel.deleted()) continue;
        const std::string konyveles = text(tetel, "KONYVELES");
        // Both end days belong to the year. Entries in a currency other than the account's are
        // left out, because their DERTEK cannot be added to this balance.
        if (konyveles < first || konyveles > last || text(tetel, "DNEM") != a.dnem) continue;
        sum += sign * side->get("DERTEK").as_number();
      }
    }
    // Rounding is done once, on the final sum. A zero balance still gets a row, and the rate is
    // asked for the first day of the new year.
    out.push_back({a.kod, round2(sum), services::MIAZARF(a.dnem, new_first, 0, services::RateQuery{0})});
  }
  return out;
}

void DEVNYITOPENZ(std::string year) {
  framework::TraceFrame frame("DEVNYITOPENZ");
  const std::vector<CurrencyOpening> rows = plan_currency_openings(year);
  framework::OwnerScope tables("ZARAS.DEVNYITOPENZ_IR");
  WorkArea& devnyito = tables.open("devnyito", company(), "ZD_DEVNYITO");
  // The whole plan is checked before the first row is appended, so a value that does not fit
  // cannot leave half the accounts written.
  check_currency_widths(devnyito, rows);
  write_currency_openings(devnyito, year, rows);
}

// Plans everything, checks every width, and only then writes. The date is not tested here, so the
// caller must first get "" from opening_refusal, as NYITOMERLEG does.
std::vector<std::string> run_opening(int year, std::string_view kelte) {
  framework::TraceFrame frame("NYITOMERLEG_FUT");
  StandardAccounts marks;
  // The accounts are looked up again because the plan needs `marks`; a missing one is a hard
  // failure here, not a message.
  if (const std::string missing = missing_opening_account(marks); !missing.empty())
    rt::dbf::fail(rt::core::ErrorCode::argument, missing, "szamla", 0, "EREDETI");
  const std::string ev = std::to_string(year);
  const std::string first = first_day_of(year);
  const std::vector<ClosingPosting> postings = plan_opening(year, marks);
  const std::vector<CurrencyOpening> currency = plan_currency_openings(ev);

  framework::OwnerScope tables("ZARAS.NYITOMERLEG");
  WorkArea& evek = tables.open("evek", company(), "ZN_EVEK");
  const YearEndTables written = open_year_end_tables(tables, "ZN_");
  WorkArea& devnyito = tables.open("devnyito", company(), "ZN_DEVNYITO");
  check_widths(written.tart, written.kov, written.szamla, postings);
  check_currency_widths(devnyito, currency);

  // The row without NYITAS marks the opening as under way until its last write.
  append_whole(evek, {{"EV", Value(padr(ev, 4))}});
  // The record number is kept so that the final write reaches this same row.
  const std::uint32_t year_record = evek.recno();
  std::vector<std::string> ids;
  for (const ClosingPosting& p : postings)
    ids.push_back(write_year_end_posting(written, ev, YearPosting::opening, p, kelte, first));
  write_currency_openings(devnyito, ev, currency);
  // NYITAS is filled after all postings and currency rows. Until then interrupted_year_end can
  // recognise the cut-off opening by a last year without NYITAS following a locked one.
  evek.go_to(year_record);
  masterdata::write_locked(evek, {{"NYITAS", Value(std::string(alltrim(kelte)))}});
  // From here the program works in the new year, so unlike in bounds_of the shared bounds are
  // changed for good, and only after the last write succeeded. The bounds_of call on the next line
  // restores the state with this new `elso` in it.
  ev_vege().elso = first;
  ev_vege().utolso = bounds_of(year).second;
  return ids;
}

void NYITOMERLEG(int year) {
  framework::TraceFrame frame("NYITOMERLEG");
  // Tested before the window opens, so that no date is asked for a year that would be refused
  // anyway.
  if (year > rt::core::year_of(rt::core::today())) {
    framework::W_UZENET(24, "Csak aktuális vagy elmúlt évet lehet nyitni !"_852);
    return;
  }
  Value date = Value::date(rt::core::stod(first_day_of(year)));
  {
    const int closed = year - 1;
    // The window lives to the end of this block, so it is gone before a refusal or the busy note
    // appears.
    framework::ScopedWindow window(framework::WindowSpec{.top = 35, .left = 10, .height = 6, .width = 50});
    rt::term::screen().say(1, 2, "Üzleti év:"_852 + " " + std::to_string(year));
    framework::Form form;
    // Applies the same lower limit as opening_refusal while the user is still in the field; an
    // empty date does not pass either.
    form.field(3, 2, "Nyitómérleg dátuma:"_852, date).valid([closed](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      return v.is_date() && v.as_date() != 0 && rt::core::year_of(v.as_date()) >= closed;
    });
    framework::GENERAL_READ(form.gets());
    // Esc leaves before anything has been written.
    if (rt::term::input().last_key() == rt::term::K_ESC) return;
  }
  const std::string kelte = rt::core::dtos(date.as_date());
  // Repeats the date rules and adds the test for missing accounts, which the form does not make.
  if (const std::string refusal = opening_refusal(year, kelte); !refusal.empty()) {
    framework::W_UZENET(refusal);
    return;
  }
  const framework::BusyNote busy("Nyitó mérleg készítése."_852);
  run_opening(year, kelte);
}

}  // namespace closing
