// Business years of the open company, the journal sequence numbers and the ids of new records.
#include "services/ujfokpr_ev.h"

#include <algorithm>
#include <cstdlib>

#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace services {

using rt::core::alltrim;
using rt::core::operator""_852;

namespace {

// Works out business years from dates by way of the balance day and does the numbering that hangs
// on them. balance_day reads FORDNAP from the current partner row; UZLETIEV, UZLEVELSONAP and
// BESZIDO build the year's name, first day and bounds on it, and year_row looks that name up in
// evek to tell open from closed. SORSZAMOZ restarts its counter at the bounds BESZIDO gives. So
// the date functions need partner open on a row, or they end in this error. RAZON_FG and BEVIDO
// use no balance day.
[[noreturn]] void fail(std::string operation, std::string description, std::string file = {}) {
  rt::core::Error e;
  e.subsystem = "UJFOKPR";
  e.operation = std::move(operation);
  e.description = std::move(description);
  e.filename = std::move(file);
  throw rt::core::RuntimeError(e);
}

//! The leading digits of a text as a number; 0 when there are none.
int number_in_text(std::string_view text) {
  // Stops at the first character that is no digit, so "12a" gives 12 and blank text 0. Callers
  // pass at most four characters, which keeps the sum far inside an int.
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

int year_of_text(std::string_view date) { return number_in_text(date.substr(0, std::min<std::size_t>(4, date.size()))); }

std::string four(int year) { return rt::core::padl(std::to_string(year), 4, '0'); }

std::string two(int n) { return rt::core::padl(std::to_string(n), 2, '0'); }

//! FORDNAP as written; "1231" when no company row is current.
std::string stored_balance_day() {
  // Without a current partner row this throws instead of assuming a day, because all the year
  // bounds would be built on it.
  rt::dbf::WorkArea* partner = rt::dbf::workspace().find("partner");
  if (partner == nullptr || partner->eof()) fail("FORDNAP", "The table partner is not open on a company");
  return alltrim(partner->get("FORDNAP").as_text());
}

// Compares text, so it must be given the result of balance_day, where a blank or unusable FORDNAP
// has already become "1231", and not the stored field.
bool calendar_years(const std::string& day) { return day == "1231"; }

}  // namespace

YearRow year_row(const std::string& year) {
  framework::OwnerScope tables("UJFOKPR.EVEK");
  return year_row(tables.open("evek", framework::data_state().PATH1), year);
}

// A year without a row is told apart by where it lies: before the first kept year sets
// before_first, a later or a missing middle year leaves all three flags false.
YearRow year_row(rt::dbf::WorkArea& evek, const std::string& year) {
  rt::dbf::AreaIndex& index = framework::area_index(evek);
  index.set_order("ev");
  YearRow row;
  if (index.seek(year, true)) {
    row.found = true;
    row.closed = !alltrim(evek.get("ZARAS").as_text()).empty();
    return row;
  }
  // In the "ev" order set above, the top record is the earliest year. Years are four-digit text,
  // so comparing them as text gives calendar order; an empty evek leaves before_first false.
  evek.go_top();
  row.before_first = !evek.eof() && year < alltrim(evek.get("EV").as_text());
  return row;
}

std::string balance_day(int year) {
  const std::string stored = stored_balance_day();
  const int month = number_in_text(stored.substr(0, std::min<std::size_t>(2, stored.size())));
  // This test has to come before days_in_month, which gets the month as it stands.
  if (stored.size() != 4 || month < 1 || month > 12) return "1231";
  // With "0231" stored, 2024 gives "0229" and 2023 gives "0228". The answer therefore depends on
  // the year, and callers must pass the year in which the balance day falls.
  const int day = std::clamp(number_in_text(stored.substr(2)), 1, rt::core::days_in_month(year, month));
  return two(month) + two(day);
}

// With balance day 0630, 20240701 belongs to 2024, while 20240630 still belongs to 2023, since the
// balance day itself is the last day of the old year.
std::string UZLETIEV(std::string_view date) {
  const int year = year_of_text(date);
  const std::string day = balance_day(year);
  if (calendar_years(day)) return std::string(date.substr(0, std::min<std::size_t>(4, date.size())));
  // A text shorter than eight characters has an empty mmdd, which sorts before any balance day and
  // so falls to the earlier year.
  const std::string mmdd(date.size() >= 8 ? date.substr(4, 4) : std::string_view());
  return four(mmdd > day ? year : year - 1);
}

std::string UZLEVELSONAP(std::optional<std::string_view> year) {
  const int y = year ? year_of_text(*year) : rt::core::year_of(rt::core::today());
  const std::string day = balance_day(y);
  // Going through a day number lets the calendar carry over month ends: a stored "0228" makes the
  // first day "0229" in 2024 but "0301" in 2023.
  const rt::core::DayNumber last = rt::core::date_from_ymd(y, number_in_text(day.substr(0, 2)), number_in_text(day.substr(2)));
  // Year 0 or beyond 9999 has no day after; the calendar year's start is the safe answer.
  if (last == 0) return "0101";
  return rt::core::dtos(last + 1).substr(4, 4);
}

void BESZIDO(std::string_view date, std::string& from, std::string& to) {
  if (calendar_years(balance_day(year_of_text(date)))) {
    const std::string year(date.substr(0, std::min<std::size_t>(4, date.size())));
    from = year + "0101";
    to = year + "1231";
    return;
  }
  // With balance day 0630, 20240315 gives year 2023 and the bounds 20230701 to 20240630. The start
  // is taken from the balance day of the first calendar year and the end from that of the next;
  // with "0229" stored, business year 2023 runs from 20230301 to 20240229.
  const std::string year = UZLETIEV(date);
  const int next = number_in_text(year) + 1;
  from = year + UZLEVELSONAP(year);
  to = four(next) + balance_day(next);
}

std::string year_end(std::string_view date) {
  std::string from, to;
  BESZIDO(date, from, to);
  return to;
}

bool IDOINT(std::string& from, std::string& to, int row, int column, int year_check, int first_day_check) {
  rt::term::Screen& screen = rt::term::screen();
  const std::string colour = screen.colour();
  framework::KeepSelection keep;
  const int last_row = screen.max_row();
  const rt::term::SavedRegion bottom = screen.save_region(last_row - 3, 1, last_row, screen.max_col());
  // Each return of the dialog goes through here, so the saved rows and colour come back on Esc as
  // well as on acceptance.
  auto leave = [&](bool accepted) {
    screen.restore_region(bottom);
    framework::SZIN(colour);
    return accepted;
  };

  // The proposal is always the business year running today, cut at today; the business year's
  // own first day is taken, which in a leap year may differ from that of the calendar year.
  const rt::core::DayNumber today = rt::core::today();
  // On 15 March 2024 with balance day 0630 the proposal is 1 July 2023 to 15 March 2024.
  std::string year_from, year_to;
  BESZIDO(rt::core::dtos(today), year_from, year_to);
  rt::core::Value from_day = rt::core::Value::date(rt::core::stod(year_from));
  rt::core::Value to_day = rt::core::Value::date(std::min(rt::core::stod(year_to), today));

  screen.say(row, column, "           - tól            -ig"_852);
  for (;;) {
    framework::Menu bar;
    framework::GETMENUSOR(bar);
    framework::SZIN(5);
    framework::Form form;
    form.field(row, column, "", from_day);
    // The value being typed is still in the field's buffer, so the check reads it there, while the
    // start date is already stored in from_day.
    form.field(row, column + 17, "", to_day).valid([&](rt::widgets::Get& g) {
      const rt::core::DayNumber to_value = g.buffer_value().as_date();
      return to_value <= rt::core::today() && from_day.as_date() <= to_value;
    });
    framework::GENERAL_READ(form.gets(), &bar);
    rt::term::input().set_key(rt::term::K_F1, {});
    // Esc is tested before the period is checked, and from and to are still untouched, so the
    // caller keeps its old values.
    if (rt::term::input().last_key() == rt::term::K_ESC) return leave(false);

    const std::string f = rt::core::dtos(from_day.as_date());
    const std::string t = rt::core::dtos(to_day.as_date());
    // With balance day 0630 a start of 20240701 passes, but 20240101 lies in business year 2023,
    // whose first day is 0701, and is refused. The form then opens again with the typed dates,
    // which live outside the loop.
    if (first_day_check == 1 && f.substr(4) != UZLEVELSONAP(UZLETIEV(f))) {
      framework::W_UZENET("Az időintervallum rodaroe csak az üzleti év első napja lehet."_852);
      continue;
    }
    if (to_day.as_date() > rt::core::today()) {
      framework::W_UZENET("Az időintervallum felső határa nem lehet nagyobb mint a napi dátum."_852);
      continue;
    }
    if (year_check != 0) {
      const YearRow year = year_row(f.substr(0, 4));
      std::string bound_from, bound_to;
      BESZIDO(f, bound_from, bound_to);
      // An open year lets the period run past its end; a closed year or one without a row does
      // not. Both dates are yyyymmdd text, so the text comparison is a date comparison.
      if (!(year.found && !year.closed) && t > bound_to) {
        framework::W_UZENET("A vizsgált időszakban nem lehet üzleti év váltás."_852);
        continue;
      }
    }
    from = f;
    to = t;
    return leave(true);
  }
}

namespace {

// A year without a row counts as open unless it lies before the first kept year, so posting into a
// new year needs no evek row first.
bool open_year(const YearRow& row) { return row.found ? !row.closed : !row.before_first; }

}  // namespace

bool NYITOTT_EV(std::string_view date) { return open_year(year_row(UZLETIEV(date))); }

bool NYITOTT_EV(rt::dbf::WorkArea& evek, std::string_view date) { return open_year(year_row(evek, UZLETIEV(date))); }

std::string ZAROKERDES(std::string_view date) {
  const std::string mmdd(date.size() >= 8 ? date.substr(4, 4) : std::string_view());
  if (mmdd != balance_day(year_of_text(date))) return "N";
  // On a balance day UZLETIEV names the year that ends there: 20240630 with balance day 0630 looks
  // up 2023.
  const YearRow row = year_row(UZLETIEV(date));
  if (!row.found || !row.closed) return "N";
  const framework::MenuKey answer = framework::W_KERDES(
      22,
      "A lista lezárt évet érint. Ha az időszak vizsgálatba belesik; a záráskor létrehozott könyvelési tétel, "
      "szerepeljen a listában?"_852,
      "IN");
  return answer == framework::MenuKey("I") ? "I" : "N";
}

std::string BEVIDO(std::string_view code, bool picture) {
  const std::string trimmed = alltrim(code);
  if (trimmed.empty()) return {};
  const int year = year_of_text(trimmed);
  const char last = trimmed.back();
  std::string next;
  if (last == 'N' || last == 'n') {
    // Quarter "20242N" gives "20243n" and "20244n" rolls over to "20251n". The suffix comes back
    // in lower case whichever way it was typed.
    const int quarter = trimmed.size() > 4 ? number_in_text(trimmed.substr(4, 1)) : 0;
    next = quarter >= 4 ? four(year + 1) + "1n" : four(year) + std::to_string(quarter + 1) + "n";
  } else if (last == 'V' || last == 'v') {
    next = four(year + 1) + "01";
  } else {
    // A bare year has month 0, so "2024" gives "202401"; "202412" rolls over to "202501".
    const int month = trimmed.size() > 4 ? number_in_text(trimmed.substr(4, 2)) : 0;
    next = month >= 12 ? four(year + 1) + "01" : four(year) + two(month + 1);
  }
  return picture ? next.substr(0, 4) + "." + next.substr(4) : next;
}

std::string RAZON_FG(std::string_view name) {
  framework::OwnerScope tables("UJFOKPR.RAZON_FG");
  rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
  const int pos = razon.field_pos(name);
  if (pos < 0) fail("RAZON_FG", "The id counter " + std::string(name) + " is not a field of razon", "razon");
  razon.go_top();
  // An empty razon would restart the ids from 1 and hand out ones already in use.
  if (razon.eof()) fail("RAZON_FG", "The table razon has no record: no id can be issued", "razon");
  // REC_LOCK acts on the selected area, so no other table may be selected between opening razon
  // and this line. The counter must be read after the lock; read earlier, two workstations could
  // see the same number and issue the same id.
  framework::REC_LOCK();
  const int width = static_cast<int>(razon.structure().field(static_cast<std::size_t>(pos)).width);
  const std::string stored = alltrim(razon.get(pos).as_text());
  const std::string digits = stored.empty() ? std::string("0") : stored;
  const bool numeric = digits.find_first_not_of("0123456789") == std::string::npos;
  const std::string grown = numeric ? std::to_string(std::atoll(digits.c_str()) + 1) : "";
  // In a field seven wide "0000099" grows to 0000100, while "9999999" would need eight digits and
  // is refused. The limit of 18 digits keeps the 64-bit addition in range. The lock is released
  // before the error is thrown, so other workstations are not held up.
  if (!numeric || digits.size() > 18 || static_cast<int>(grown.size()) > width) {
    razon.unlock();
    fail("RAZON_FG", "The id counter " + std::string(name) + " holds \"" + stored + "\" and cannot issue another id",
         "razon");
  }
  // Zeros fill the whole field width, so ids sort as text in the order they were issued.
  const std::string next = rt::core::padl(grown, width, '0');
  razon.put(pos, rt::core::Value(next));
  razon.unlock();
  return next;
}

namespace {

//! One walk of SORSZAMOZ over the entries from the current record on, while `same_journal`
//! holds: each business year numbered from 1 in the order's posting-date order.
template <class Filter>
void number_walk(rt::dbf::WorkArea& tetel, std::string from, std::string to, const std::string& last,
                 Filter same_journal) {
  const int konyveles = tetel.field_pos("KONYVELES");
  const int sorszam = tetel.field_pos("SORSZAM");
  long counter = 0;
  long walked = 0;
  // REC_LOCK locks the selected area's record.
  rt::dbf::workspace().select(tetel.number());
  while (!tetel.eof() && same_journal()) {
    const std::string day = tetel.get(konyveles).as_text();
    // Ending the walk here relies on the index giving the entries in posting-date order.
    if (day > last) break;
    if (day < from || day > to) {
      // The next business year begins: its numbers start again from 1.
      counter = 0;
      BESZIDO(day, from, to);
      // There is no skip here: the same entry is tested again against its own year's bounds and
      // becomes number 1. Skipping would leave the first entry of the new year unnumbered.
      continue;
    }
    ++counter;
    // Entries that already hold the right number are neither locked nor written, so a repeated run
    // over unchanged entries writes nothing.
    if (static_cast<long>(tetel.get(sorszam).as_number()) != counter) {
      framework::REC_LOCK();
      tetel.put(sorszam, rt::core::Value::number(static_cast<double>(counter)));
      tetel.unlock();
    }
    if (++walked % 2000 == 0) framework::TURELMET();
    tetel.skip();
  }
}

}  // namespace

void SORSZAMOZ(std::string_view from_date, std::optional<std::string_view> to_date) {
  const framework::BusyNote busy;
  framework::OwnerScope tables("UJFOKPR.SORSZAMOZ");
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  rt::dbf::WorkArea& razon = tables.open("razon", folder);
  razon.go_top();
  // Just the value 2 numbers across journals; a razon without its record falls back to numbering
  // per journal.
  const bool per_journal = razon.eof() || static_cast<int>(razon.get("SORSZAM").as_number()) != 2;

  std::string from, to;
  BESZIDO(from_date, from, to);
  // The end date may lie beyond this business year; number_walk then carries on into the following
  // years with fresh counters.
  const std::string last = to_date ? std::string(*to_date) : to;

  rt::dbf::WorkArea& tetel = tables.open("tetel", folder);
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  // The walk starts at the first day of the business year, not at 1 January of its calendar
  // year: entries before it belong to the year before, whose numbering starts elsewhere.
  if (!per_journal) {
    index.set_order("konyveles");
    index.seek(from, false, true);
    number_walk(tetel, from, to, last, [] { return true; });
    return;
  }
  index.set_order("nkonyveles");
  rt::dbf::WorkArea& naplo = tables.open("naplo", folder);
  const int naplo_pos = tetel.field_pos("NAPLO");
  const std::size_t journal_width = tetel.structure().field(static_cast<std::size_t>(naplo_pos)).width;
  for (naplo.go_top(); !naplo.eof(); naplo.skip()) {
    // The search key is journal followed by date, so the code must fill the full width of NAPLO; a
    // shorter one would shift the date within the key and fail the comparison in the filter.
    const std::string journal = rt::core::padr(naplo.get("KOD").as_text(), static_cast<int>(journal_width));
    index.seek(journal + from, false, true);
    // number_walk takes the bounds by value, so each journal starts again from the first business
    // year even when the walk before it moved on to later ones.
    number_walk(tetel, from, to, last, [&] { return tetel.get(naplo_pos).as_text() == journal; });
  }
}

}  // namespace services
