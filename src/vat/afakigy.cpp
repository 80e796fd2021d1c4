// VAT periods: the six-character period keys by the company's return frequency, their payment
// periods and days, and the VAT date of a posting that every VAT rule of the system uses.
#include "vat/afakigy.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <variant>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/wait_loop.h"
#include "framework/window.h"
#include "posting/szamlainfo.h"
#include "framework/getsys.h"
#include "framework/procedfok_menu.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/dbf/binding.h"
#include "runtime/expr/expression.h"
#include "runtime/expr/functions.h"
#include "services/ujfokpr_afasor.h"
#include "vat/afa_xml.h"

#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/workarea.h"
#include "vat/field_read.h"

namespace vat {

using rt::core::operator""_852;

namespace {

int year_of_key(std::string_view key) {
  if (key.size() < 4) return 0;
  int year = 0;
  for (char c : key.substr(0, 4)) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  return year;
}

//! The month (1-12) or quarter (1-4) written in characters 5 and 6, or the quarter's digit.
int number_in_key(std::string_view key, PeriodKind kind) {
  if (key.size() < 6) return 0;
  if (kind == PeriodKind::quarter) return key[4] - '0';
  return (key[4] - '0') * 10 + (key[5] - '0');
}

}  // namespace

Frequency frequency_of(std::string_view bevallas) {
  const std::string value = rt::core::alltrim(bevallas);
  if (value == "1") return Frequency::monthly;
  if (value == "3") return Frequency::yearly;
  return Frequency::quarterly;
}

PeriodKind period_kind(std::string_view key) {
  const std::string trimmed = rt::core::rtrim(key);
  if (trimmed.empty()) return PeriodKind::month;
  const char last = trimmed.back();
  if (last == 'n' || last == 'N') return PeriodKind::quarter;
  if (last == 'v' || last == 'V') return PeriodKind::year;
  return PeriodKind::month;
}

std::string period_key(std::string_view date, Frequency frequency) {
  const rt::core::DayNumber day = rt::core::stod(date);
  if (day == 0) return std::string(6, ' ');
  const rt::core::Ymd d = rt::core::ymd(day);
  switch (frequency) {
    case Frequency::monthly:
      return fmt::format("{:04}{:02}", d.year, d.month);
    case Frequency::quarterly:
      return fmt::format("{:04}{}n", d.year, (d.month + 2) / 3);
    case Frequency::yearly:
      break;
  }
  return fmt::format("{:04}ev", d.year);
}

PeriodDays period_days(std::string_view key) {
  const PeriodKind kind = period_kind(key);
  const int year = year_of_key(key);
  int first_month = 1;
  int last_month = 12;
  if (kind == PeriodKind::month) {
    first_month = last_month = number_in_key(key, kind);
  } else if (kind == PeriodKind::quarter) {
    last_month = number_in_key(key, kind) * 3;
    first_month = last_month - 2;
  }
  if (year == 0 || first_month < 1 || last_month > 12 || first_month > last_month)
    throw rt::core::RuntimeError(rt::core::Error{.code = rt::core::ErrorCode::argument,
                                                 .subsystem = "VAT",
                                                 .description = "Not a VAT period key: \"" + std::string(key) + "\""});
  return {fmt::format("{:04}{:02}01", year, first_month),
          fmt::format("{:04}{:02}{:02}", year, last_month, rt::core::days_in_month(year, last_month))};
}

std::string payment_period(std::string_view key) {
  const PeriodKind kind = period_kind(key);
  const int year = year_of_key(key);
  if (kind == PeriodKind::year) return fmt::format("{:04}01", year + 1);
  const int n = number_in_key(key, kind);
  if (kind == PeriodKind::quarter) return n >= 4 ? fmt::format("{:04}1n", year + 1) : fmt::format("{:04}{}n", year, n + 1);
  return n >= 12 ? fmt::format("{:04}01", year + 1) : fmt::format("{:04}{:02}", year, n + 1);
}

std::string payment_period_caption(std::string_view key) {
  if (key.size() < 6) return std::string(key);
  return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2));
}

std::string AFADATUM() {
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  const std::string afadat = tetel->get("AFADAT").as_text();
  if (!rt::core::alltrim(afadat).empty()) return afadat;
  return tetel->get("TELJDAT").as_text();
}

std::string AFAIDOSZAK(std::string_view key) {
  if (rt::core::alltrim(key).empty()) return {};
  const std::string year(key.substr(0, 4));
  switch (period_kind(key)) {
    case PeriodKind::quarter: {
      static const char* const months[] = {".01-03", ".04-06", ".07-09", ".10-12"};
      const int q = number_in_key(key, PeriodKind::quarter);
      return q >= 1 && q <= 4 ? year + months[q - 1] : std::string(key);
    }
    case PeriodKind::year:
      return year + ".év"_852;
    case PeriodKind::month:
      break;
  }
  return payment_period_caption(key);
}

std::string AFA_TOL_IG(std::string_view key, int which, std::string_view form) {
  const PeriodDays days = period_days(key);
  const std::string& day = which == 1 ? days.first : days.last;
  return form == "hhnn" ? day.substr(4) : day;
}

rt::core::Value& AfaSorErtek::column(int n) {
  return const_cast<rt::core::Value&>(static_cast<const AfaSorErtek&>(*this).column(n));
}

const rt::core::Value& AfaSorErtek::column(int n) const {
  switch (n) {
    case 4: return netto;
    case 5: return afa;
    case 6: return netto_e;
    case 7: return afa_e;
    case 8: return o_netto;
    case 9: return o_afa;
    case 10: return o_netto_e;
    case 11: return o_afa_e;
    default: break;
  }
  throw rt::core::RuntimeError(rt::core::Error{.code = rt::core::ErrorCode::argument,
                                               .subsystem = "VAT",
                                               .description = fmt::format("No value column {} in a return row", n)});
}

double AfaSorErtek::amount(int n) const {
  const rt::core::Value& v = column(n);
  return v.is_number() ? v.as_number() : 0;
}

namespace {

//! The table and column a formula computes on while KISZAMOL_VISSZAIR runs; C reads them.
struct Computing {
  const SorTabla* rows = nullptr;
  int column = 0;
};
thread_local Computing computing;

bool kind_is_exactly(const AfaSorErtek& row, std::string_view kind) { return rt::core::alltrim(row.jelleg) == kind; }

bool has_letter(const AfaSorErtek& row, char letter) { return row.jelleg.find(letter) != std::string::npos; }

//! alltrim's text, as a view of the one given.
std::string_view trimmed_view(std::string_view text) { return rt::core::ltrim_view(rt::core::rtrim_view(text)); }

rt::core::Value C(std::span<const rt::core::Value> args) {
  if (computing.rows == nullptr || args.empty() || !args[0].is_text()) return rt::core::Value::number(0);
  const std::string code = rt::core::alltrim(args[0].as_text());
  const std::string rate = args.size() > 1 && args[1].is_text() ? rt::core::alltrim(args[1].as_text()) : std::string();
  for (const AfaSorErtek& row : *computing.rows)
    if (rt::core::alltrim(row.afasor) == code && rt::core::alltrim(row.afakulcs) == rate) {
      const rt::core::Value& v = row.column(computing.column);
      return v.is_nil() ? rt::core::Value::number(0) : v;
    }
  return rt::core::Value::number(0);
}

}  // namespace

void register_functions() {
  rt::expr::application_functions().add("C", C);
  rt::expr::application_functions().add("GYAKORISAG", [](std::span<const rt::core::Value>) {
    return rt::core::Value(GYAKORISAG());
  });
  // The return's header names its period by the key of the `afazar` record in hand.
  rt::expr::application_functions().add("AFA_TOL_IG", [](std::span<const rt::core::Value> args) {
    if (args.empty() || !args[0].is_text()) return rt::core::Value(std::string());
    const int which = args.size() > 1 && args[1].is_number() ? static_cast<int>(args[1].as_number()) : 1;
    const std::string form = args.size() > 2 && args[2].is_text() ? args[2].as_text() : std::string("eeeehhnn");
    return rt::core::Value(AFA_TOL_IG(rt::core::alltrim(args[0].as_text()), which, form));
  });
}

SorTabla SOROK_FELTOLT(std::string_view form) {
  framework::TraceFrame frame("SOROK_FELTOLT");
  SorTabla rows;
  rt::dbf::AreaResolver resolver(rt::dbf::workspace());
  for (services::FormLine& line : services::form_lines(form)) {
    if (rt::core::alltrim(line.JELLEG) == "K") continue;
    AfaSorErtek row;
    row.afasor = line.AFASOR;
    row.afakulcs = line.AFAKULCS;
    row.jelleg = line.JELLEG;
    for (int n = 4; n <= 11; ++n) row.column(n) = rt::core::Value::number(0);
    std::string keplet = line.KEPLET;
    std::replace_if(keplet.begin(), keplet.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    row.keplet = keplet;
    row.sorszam = rt::core::alltrim(line.SORSZAM);
    row.nev = rt::core::alltrim(line.NEV);
    row.adoalap_o = line.ADOALAP_O;
    row.ado_o = line.ADO_O;
    if (!rt::core::alltrim(keplet).empty()) {
      try {
        row.formula = std::make_shared<rt::expr::Expression>(
            rt::expr::Expression::compile(rt::core::alltrim(keplet), resolver));
      } catch (const rt::core::RuntimeError&) {
        throw FormulaError("Hibás képlet: "_852 + rt::core::alltrim(form) + " / " + rt::core::alltrim(line.AFASOR) +
                           ". Az összesítés nem indult el."_852);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

int SOROK_ELEM(const SorTabla& rows, std::string_view code, std::string_view rate, bool* doubtful) {
  // Every posting of a collection asks this of every row: the texts are compared trimmed where
  // they stand, none made.
  const std::string_view c = trimmed_view(code);
  const std::string_view r = trimmed_view(rate);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (trimmed_view(rows[i].afasor) == c && trimmed_view(rows[i].afakulcs) == r && has_letter(rows[i], 'T'))
      return static_cast<int>(i) + 1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (trimmed_view(rows[i].afasor) == c && has_letter(rows[i], 'T')) {
      if (doubtful != nullptr) {
        const bool any_rate_row = std::any_of(rows.begin(), rows.end(), [&](const AfaSorErtek& row) {
          return trimmed_view(row.afasor) == c && trimmed_view(row.afakulcs).empty() && has_letter(row, 'T');
        });
        if (!any_rate_row) *doubtful = true;
      }
      return static_cast<int>(i) + 1;
    }
  return 0;
}

void KISZAMOL_VISSZAIR(SorTabla& rows, int column) {
  framework::TraceFrame frame("KISZAMOL_VISSZAIR");
  const Computing previous = computing;
  computing = {&rows, column};
  struct Restore {
    Computing saved;
    ~Restore() { computing = saved; }
  } restore{previous};
  for (AfaSorErtek& row : rows)
    if (kind_is_exactly(row, "O")) row.column(column) = rt::core::Value::number(0);
  const bool net = column % 2 == 0;
  rt::dbf::AreaResolver resolver(rt::dbf::workspace());
  for (AfaSorErtek& row : rows) {
    if (!kind_is_exactly(row, "O") || !row.formula) continue;
    if ((net ? row.adoalap_o : row.ado_o) != "I") continue;
    const rt::core::Value result = row.formula->evaluate(resolver);
    rt::core::Value& cell = row.column(column);
    if (result.is_number())
      cell = rt::core::Value::number(rt::core::round_half_away((cell.is_number() ? cell.as_number() : 0) + result.as_number(), 2), 2);
    else if (!(result.is_text() && rt::core::alltrim(result.as_text()).empty()) && !result.is_nil())
      cell = result;
  }
}

}  // namespace vat

// ---- Choosing the next period --------------------------------------------------------------

namespace vat {

namespace {

std::string month_key(int year, int month) { return fmt::format("{:04}{:02}", year, month); }

int month_of(std::string_view yyyymm) { return yyyymm.size() >= 6 ? number_in_key(yyyymm, PeriodKind::month) : 0; }

bool valid_month(std::string_view yyyymm) {
  if (yyyymm.size() != 6 || year_of_key(yyyymm) == 0) return false;
  for (char c : yyyymm)
    if (c < '0' || c > '9') return false;
  const int m = month_of(yyyymm);
  return m >= 1 && m <= 12;
}

PeriodChoice chosen(std::string key, std::string first, std::string last) {
  PeriodChoice c;
  c.outcome = PeriodChoice::Outcome::chosen;
  c.key = std::move(key);
  c.first_month = std::move(first);
  c.last_month = std::move(last);
  return c;
}

PeriodChoice refused(std::string message) {
  PeriodChoice c;
  c.outcome = PeriodChoice::Outcome::refused;
  c.message = std::move(message);
  return c;
}

//! The key of a chosen span: the month itself for one month; a year or the quarter its first
//! month begins otherwise.
std::string key_of_span(std::string_view first, std::string_view last, Frequency frequency) {
  if (first == last) return std::string(first);
  const int year = year_of_key(first);
  if (frequency == Frequency::yearly) return fmt::format("{:04}ev", year);
  return fmt::format("{:04}{}n", year, (month_of(first) - 1) / 3 + 1);
}

PeriodChoice quarter_or_month(Frequency frequency, int year, int quarter) {
  const std::string first = month_key(year, quarter * 3 - 2);
  if (frequency == Frequency::monthly) return chosen(first, first, first);
  return chosen(fmt::format("{:04}{}n", year, quarter), first, month_key(year, quarter * 3));
}

std::string open_refusal(const StoredPeriod& last) {
  return payment_period_caption(payment_period(last.key)) +
         " befizetési időszak nincs lezárva, az összesítés nem futtatható."_852;
}

bool is_open(const StoredPeriod& last) { return rt::core::alltrim(last.zaras).empty(); }

//! A month answered in a window, checked as the window's field checks it; none when absent.
PeriodChoice answered(Frequency frequency, const PeriodWindow& window, int not_before_year, const PeriodAnswers& a) {
  if (!a.first_month || (window.fields == 2 && !a.last_month)) return {};
  const std::string first = *a.first_month;
  const std::string last = window.fields == 2 ? *a.last_month : first;
  const auto wrong = [] {
    PeriodChoice c = refused("Hibás időszak."_852);
    c.outcome = PeriodChoice::Outcome::rejected;
    return c;
  };
  if (!valid_month(first) || !valid_month(last) || year_of_key(first) < not_before_year) return wrong();
  if (window.fields == 2 && year_of_key(last) != year_of_key(first)) return wrong();
  const int fm = month_of(first), lm = month_of(last);
  if (frequency == Frequency::yearly) {
    if (fm != 1) return wrong();
  } else if (frequency == Frequency::quarterly) {
    // The key names the quarter its first month begins, so the span is that quarter.
    if ((fm - 1) % 3 != 0 || lm != fm + 2) return wrong();
  }
  return chosen(key_of_span(first, last, frequency), first, last);
}

}  // namespace

std::optional<PeriodWindow> period_window(Frequency frequency, const std::optional<StoredPeriod>& last,
                                          int first_open_year, std::string_view) {
  if (frequency == Frequency::yearly) {
    if (last && is_open(*last)) return std::nullopt;
    const int year = last ? year_of_key(last->key) + 1 : first_open_year;
    return PeriodWindow{2, month_key(year, 1), month_key(year, 12)};
  }
  if (!last || is_open(*last) || period_kind(last->key) != PeriodKind::year) return std::nullopt;
  const int year = year_of_key(last->key) + 1;
  if (frequency == Frequency::monthly) return PeriodWindow{1, month_key(year, 1), month_key(year, 1)};
  return PeriodWindow{2, month_key(year, 1), month_key(year, 3)};
}

PeriodChoice choose_period(Frequency frequency, const std::optional<StoredPeriod>& last, int first_open_year,
                           std::string_view today, const PeriodAnswers& answers) {
  // A yearly filer is held to the lock as well: a new year over an open one could no longer
  // be dropped or corrected.
  if (last && is_open(*last)) {
    PeriodChoice c = refused(open_refusal(*last));
    c.chosen_after = last;
    return c;
  }
  PeriodChoice c;
  if (frequency == Frequency::yearly) {
    const std::optional<PeriodWindow> window = period_window(frequency, last, first_open_year, today);
    const int proposed = last ? year_of_key(last->key) + 1 : first_open_year;
    c = answered(frequency, *window, proposed, answers);
  } else if (!last) {
    c = quarter_or_month(frequency, first_open_year, 1);
  } else {
    const PeriodKind kind = period_kind(last->key);
    const int year = year_of_key(last->key);
    const std::string current = std::string(today.substr(0, std::min<std::size_t>(6, today.size())));
    if (kind == PeriodKind::year) {
      c = answered(frequency, *period_window(frequency, last, first_open_year, today), year, answers);
    } else if (kind == PeriodKind::quarter) {
      const int q = number_in_key(last->key, kind);
      const std::string next = q >= 4 ? month_key(year + 1, 1) : month_key(year, q * 3 + 1);
      if (current < next)
        c = refused("Tárgy időszak ÁFA összesítés lezárva.;Következő időszakot még nem lehet összesíteni."_852);
      else if (q >= 4)
        c = quarter_or_month(frequency, year + 1, 1);
      else if (frequency == Frequency::monthly)
        c = chosen(next, next, next);
      else
        c = quarter_or_month(frequency, year, q + 1);
    } else {
      const int m = number_in_key(last->key, kind);
      if (rt::core::rtrim(last->key) == current)
        c = refused("Tárgy hónap AFA összesítés lezárva.; Következő hónapot még nem lehet összesíteni."_852);
      else if (m == 12)
        c = quarter_or_month(frequency, year + 1, 1);
      else if (frequency == Frequency::monthly)
        c = chosen(month_key(year, m + 1), month_key(year, m + 1), month_key(year, m + 1));
      else if (m % 3 == 0)
        c = quarter_or_month(frequency, year, m / 3 + 1);
      else
        c = refused(
            "Az utolsó AFA zárás havi bevallásra utal.;Negyedéves bevallásra csak negyedév váltáskor lehet áttérni."_852);
    }
  }
  c.chosen_after = last;
  return c;
}

std::string start_question(const PeriodChoice& choice) {
  const auto shown = [](std::string_view yyyymm) { return payment_period_caption(yyyymm); };
  std::string text;
  if (choice.first_month == choice.last_month)
    text = "Befizetés hónapja: "_852 + payment_period_caption(payment_period(choice.key)) +
           ".   ÁFA összesítés hónapja: "_852 + shown(choice.first_month);
  else
    text = "ÁFA összesítés időszaka : "_852 + shown(choice.first_month) + " - " + shown(choice.last_month);
  return text + ";Indítja az összesítést?"_852;
}

}  // namespace vat

// ---- The collection ---------------------------------------------------------------------------

namespace vat {

namespace {

using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

const rt::core::fs::Path& company_folder() { return framework::data_state().PATH1; }

using field_read::text;

//! The last record of afazar in sorrend order, as the area stands after it.
std::optional<StoredPeriod> last_of(WorkArea& afazar) {
  rt::dbf::AreaIndex& index = framework::area_index(afazar);
  index.set_order("sorrend");
  afazar.go_bottom();
  if (afazar.eof()) return std::nullopt;
  return StoredPeriod{text(afazar, "AFAHONAP"), alltrim(text(afazar, "ZARAS")),
                      static_cast<int>(afazar.get("SORREND").as_number())};
}

bool same_period(const std::optional<StoredPeriod>& a, const std::optional<StoredPeriod>& b) {
  if (!a || !b) return !a && !b;
  return alltrim(a->key) == alltrim(b->key) && a->sorrend == b->sorrend && a->zaras == b->zaras;
}

void put_text(WorkArea& area, std::string_view field, std::string_view value) { area.put(field, Value(std::string(value))); }

int decimals_of(WorkArea& area, std::string_view field) {
  return area.structure().field(static_cast<std::size_t>(area.structure().position(field))).decimals;
}

void put_number(WorkArea& area, std::string_view field, double value) {
  area.put(field, Value::number(value, decimals_of(area, field)));
}

//! One field of a row to write: a text, or a number stored with the field's decimals.
struct FieldValue {
  std::string_view field;
  std::variant<std::string, double> value;
};

//! Writes a new row into `area` (standing in an order, where blank keys come first): into a
//! record blanked by an earlier drop when there is one, as every table takes those back, else
//! appended with its values in one write, so a row of a long collection costs one record write
//! and one key per tag rather than a blank record whose keys are then moved.
void write_row(WorkArea& area, const std::vector<FieldValue>& values) {
  std::vector<std::pair<int, Value>> image;
  for (const FieldValue& f : values) {
    const int pos = area.structure().position(f.field);
    if (const double* n = std::get_if<double>(&f.value))
      image.emplace_back(pos, Value::number(*n, area.structure().field(static_cast<std::size_t>(pos)).decimals));
    else
      image.emplace_back(pos, Value(std::get<std::string>(f.value)));
  }
  framework::KeepSelection keep;
  rt::dbf::workspace().select(area.number());
  framework::ADD_REC(image);
  area.unlock();
}

double rounded_thousands(double forints) { return rt::core::round_half_away(forints / 1000, 0); }

//! The index (from 0) of the first row with the trimmed code, -1 when none.
int row_of(const SorTabla& rows, std::string_view code) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (alltrim(rows[i].afasor) == code) return static_cast<int>(i);
  return -1;
}

double amount_of(const SorTabla& rows, std::string_view code, int column) {
  const int i = row_of(rows, code);
  return i < 0 ? 0 : rows[static_cast<std::size_t>(i)].amount(column);
}

//! The month of a "yyyymmdd" date; "" for an empty one.
std::string month_of_date(std::string_view date) {
  const std::string d = alltrim(date);
  return d.size() >= 6 ? d.substr(0, 6) : std::string();
}

//! The tables one collection writes, opened in its own name.
struct CollectionTables {
  framework::OwnerScope scope{"AFAKIGYUJT"};
  WorkArea& afazar = scope.open("afazar", company_folder(), "AK_AFAZAR");
  WorkArea& afaan = scope.open("afaan", company_folder(), "AK_AFAAN");
  WorkArea& afabev = scope.open("afabev", company_folder(), "AK_AFABEV");
};

//! The afazar file lock for the scope's life: one workstation collects or drops at a time.
using PeriodLock = framework::FileLockScope;

//! Step 7: the stored rows of the period, normal and self-revision.
void store_rows(WorkArea& afabev, const std::string& key, const SorTabla& rows) {
  framework::area_index(afabev).set_order("afabev");
  for (const AfaSorErtek& row : rows) {
    if (alltrim(row.jelleg) == "O") continue;
    for (const auto& [net, vat, onrev] : {std::tuple{6, 7, ""}, std::tuple{10, 11, "I"}}) {
      const Value& n = row.column(net);
      const Value& v = row.column(vat);
      if (!n.is_number() || !v.is_number() || (n.as_number() == 0 && v.as_number() == 0)) continue;
      write_row(afabev, {{"AFAHONAP", key}, {"AFASOR", row.afasor}, {"AFAKULCS", row.afakulcs}, {"ONREV", onrev},
                         {"NETTO", n.as_number()}, {"AFA", v.as_number()}});
    }
  }
}

//! Steps 8 and 9 on the period's record (afazar stands on it, under the file lock).
void settle(WorkArea& afazar, double carried, const SorTabla& rows, const CompanyVat& company) {
  put_number(afazar, "BEF", amount_of(rows, "O1", 5));
  put_number(afazar, "VISSZ", amount_of(rows, "O2", 5));
  put_number(afazar, "O_BEF", amount_of(rows, "O1", 9));
  put_number(afazar, "O_VISSZ", amount_of(rows, "O2", 9));
  const double tax = amount_of(rows, "O1", 7) - amount_of(rows, "O2", 7) - carried;
  double payable = 0, reclaimable = 0, forward = 0;
  std::string title;
  if (tax >= 0) {
    payable = tax;
  } else {
    reclaimable = -tax;
    if (reclaimable != 0) title = company.megszun ? "D" : "";
    if (amount_of(rows, "O2", 11) == 0 && reclaimable >= company.ehatar / 1000)
      title = company.frequency == Frequency::monthly ? "A" : company.frequency == Frequency::quarterly ? "B" : "C";
    if (title.empty()) {
      forward = reclaimable;
      reclaimable = 0;
    }
  }
  put_number(afazar, "S22", carried);
  put_number(afazar, "S21", tax);
  put_number(afazar, "S23", payable);
  put_number(afazar, "S24", reclaimable);
  put_number(afazar, "S25", forward);
  put_text(afazar, "VJOGCIM", title);
  afazar.commit();
}

}  // namespace

CompanyVat company_vat() {
  framework::OwnerScope tables("AFAKIGY.RAZON");
  WorkArea& razon = tables.open("razon", company_folder(), "AK_RAZON");
  razon.go_top();
  CompanyVat c;
  if (razon.eof()) return c;
  c.frequency = frequency_of(text(razon, "BEVALLAS"));
  c.ehatar = razon.get("EHATAR").as_number();
  c.megszun = alltrim(text(razon, "MEGSZUN")) == "I";
  return c;
}

std::optional<StoredPeriod> last_period() {
  framework::OwnerScope tables("AFAKIGY.UTOLSO");
  return last_of(tables.open("afazar", company_folder(), "AK_AFAZAR"));
}

int first_open_year() {
  framework::OwnerScope tables("AFAKIGY.EVEK");
  WorkArea& evek = tables.open("evek", company_folder(), "AK_EVEK");
  framework::area_index(evek).set_order("ev");
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && alltrim(text(evek, "ZARAS")).empty()) return year_of_key(alltrim(text(evek, "EV")));
  return 0;
}

namespace {

//! Fields of one area read by their places, found once for a walk that reads them on every
//! record. A character field's stored bytes are its text as get() gives it; a field of another
//! type is read through get(), and a field the table lacks by its name, which fails as reading
//! it always did.
class Places {
 public:
  explicit Places(WorkArea& area) : area_(area) {}
  struct Place {
    std::string_view name;
    int pos;
  };
  Place place(std::string_view name) const { return {name, area_.field_pos(name)}; }
  std::string text(const Place& f) const {
    if (f.pos < 0) return area_.get(f.name).as_text();
    if (area_.structure().field(static_cast<std::size_t>(f.pos)).type == 'C') return std::string(area_.raw(f.pos));
    return area_.get(f.pos).as_text();
  }

 private:
  WorkArea& area_;
};

//! The category, rates and row codes a posting names its return rows with, of a record of tetel
//! or of anal_tet (an opening invoice's line).
class RowNames {
 public:
  explicit RowNames(WorkArea& area)
      : fields_(area),
        afamod_(fields_.place("AFAMOD")),
        afakulcs_(fields_.place("AFAKULCS")),
        t_afakulcs_(fields_.place("T_AFAKULCS")),
        afasor_{fields_.place("AFASOR1"), fields_.place("AFASOR2"), fields_.place("AFASOR3")} {}

  std::string afamod() const { return fields_.text(afamod_); }
  //! The rate the posting names its rows with: the technical rate of the reverse-charge
  //! categories.
  std::string rate() const {
    const std::string category = alltrim(afamod());
    return fields_.text(category == "BF" || category == "BK" ? t_afakulcs_ : afakulcs_);
  }
  //! AFASOR1, AFASOR2 or AFASOR3 (n from 0), trimmed.
  std::string code(int n) const { return alltrim(fields_.text(afasor_[n])); }

 private:
  Places fields_;
  Places::Place afamod_, afakulcs_, t_afakulcs_, afasor_[3];
};

//! The fields of tetel that the walk of the collection and AFAFELDOLGOZ read of every entry.
class WalkFields {
 public:
  explicit WalkFields(WorkArea& tetel)
      : names(tetel),
        fields_(tetel),
        tazon_(fields_.place("TAZON")),
        pforg_(fields_.place("PFORG")),
        afadat_(fields_.place("AFADAT")),
        teljdat_(fields_.place("TELJDAT")) {}

  std::string tazon() const { return fields_.text(tazon_); }
  std::string pforg() const { return fields_.text(pforg_); }
  //! AFADATUM(): AFADAT when not blank, else TELJDAT.
  std::string vat_date() const {
    std::string afadat = fields_.text(afadat_);
    if (!alltrim(afadat).empty()) return afadat;
    return fields_.text(teljdat_);
  }

  const RowNames names;

 private:
  Places fields_;
  Places::Place tazon_, pforg_, afadat_, teljdat_;
};

//! AFAFELDOLGOZ of the entry the area of `fields` stands on, worth `values` (its tetel_ertek),
//! into `afaan`.
void declare_entry(Gyujtes& g, const WalkFields& fields, WorkArea& afaan, const posting::szamlainfo& values) {
  const std::string tazon = fields.tazon();
  write_row(afaan, {{"AFAHONAP", g.key}, {"TAZON", tazon}, {"ONRHONAP", g.onrhonap}, {"ERTEK", values.afa_afa}});
  const bool self_revision = !alltrim(g.onrhonap).empty();
  const std::string rate = fields.names.rate();
  for (int n = 0; n < 3; ++n) {
    const std::string code = fields.names.code(n);
    if (code.empty()) continue;
    const int at = SOROK_ELEM(g.rows, code, rate);
    if (at == 0) continue;  // a row the form lacks: declared all the same, adds nothing
    AfaSorErtek& row = g.rows[static_cast<std::size_t>(at - 1)];
    const int net = self_revision ? 8 : 4;
    row.column(net) = Value::number(row.amount(net) + values.afa_netto, 2);
    row.column(net + 1) = Value::number(row.amount(net + 1) + values.afa_afa, 2);
  }
}

}  // namespace

void AFAFELDOLGOZ(Gyujtes& g) {
  WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  WorkArea* afaan = rt::dbf::workspace().find("AK_AFAAN");
  if (!afaan) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "AK_AFAAN");
  declare_entry(g, WalkFields(*tetel), *afaan, posting::szamlainfo{}.tetel_ertek(text(*tetel, "TAZON")));
}

CollectionResult collect_period(const PeriodChoice& choice, const CompanyVat& company) {
  framework::TraceFrame frame("AFAKIGYUJT");
  CollectionResult result;
  result.key = choice.key;
  if (choice.outcome != PeriodChoice::Outcome::chosen) {
    result.message = choice.message;
    return result;
  }
  Gyujtes g;
  g.key = choice.key;
  g.first_month = choice.first_month;
  g.last_month = choice.last_month;
  // Every formula compiles before anything is written: a fault of the form leaves no half period.
  try {
    g.rows = SOROK_FELTOLT(services::AZ_65(choice.key));
  } catch (const FormulaError& e) {
    result.message = e.what();
    return result;
  }
  CollectionTables t;
  PeriodLock lock(t.afazar);
  const std::optional<StoredPeriod> last = last_of(t.afazar);
  if (!same_period(last, choice.chosen_after)) {
    result.message =
        "Időközben egy másik munkaállomás elkészítette ezt az összesítést, az összesítés nem indult el."_852;
    return result;
  }
  const double carried = last ? t.afazar.get("S25").as_number() : 0;
  // The period's record comes first, so no posting is ever declared in a period that is not there.
  rt::dbf::AreaIndex& zar_index = framework::area_index(t.afazar);
  zar_index.set_order("afahonap");
  if (!zar_index.seek(choice.key, true)) {
    // Appended, not a blanked record taken back: taking one back lets go of the table's locks.
    t.afazar.append_blank();
    put_text(t.afazar, "AFAHONAP", choice.key);
    put_number(t.afazar, "SORREND", (last ? last->sorrend : 0) + 1);
    t.afazar.commit();
    // Under the file lock an append waits in the table's tail until the lock goes; counted
    // now, so that a process that dies among the rows leaves them under a period the drop
    // finds, not rows of a period that is not there, which no drop takes and the next
    // collection counts as declared.
    t.afazar.table().flush();
  }
  const std::uint32_t period_record = t.afazar.recno();

  {
    framework::OwnerScope tables("AFAKIGYUJT.TETEL");
    WorkArea& tetel = tables.open("tetel", company_folder(), "TETEL");
    rt::dbf::AreaIndex& tetel_index = framework::area_index(tetel);
    tetel_index.clear_filter();
    tetel_index.set_order(0);
    rt::dbf::AreaIndex& declared = framework::area_index(t.afaan);
    declared.set_order("tazon");
    // The entries' values come from one set of query tables and document signs held for the
    // walk, read of the record the walk stands on: that is the one entry of its id that
    // tetel_ertek would seek (ids are unique among the records the walk sees).
    posting::InvoiceQueries queries;
    const WalkFields fields(tetel);
    const framework::BusyNote busy;
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      framework::TURELMET_TICK();
      if (tetel.deleted() || alltrim(fields.names.afamod()).empty() || alltrim(fields.pforg()) == "I") continue;
      const std::string month = month_of_date(fields.vat_date());
      if (!month.empty() && month > g.last_month) continue;
      if (declared.seek(fields.tazon(), true)) continue;
      g.onrhonap = !month.empty() && month < g.first_month ? month : std::string();
      declare_entry(g, fields, t.afaan, queries.entry(tetel));
    }
    g.onrhonap.clear();
  }
  AFAKIGY_PF(g);
  PF_KEREKIT(g);
  for (AfaSorErtek& row : g.rows)
    for (int n : {4, 5, 8, 9})
      if (row.column(n).is_number()) row.column(n + 2) = Value::number(rounded_thousands(row.amount(n)), 0);
  for (int n = 4; n <= 11; ++n) KISZAMOL_VISSZAIR(g.rows, n);
  store_rows(t.afabev, g.key, g.rows);
  t.afazar.go_to(period_record);
  settle(t.afazar, carried, g.rows, company);
  result.done = true;
  result.note = g.nyito_megjegyzes;
  result.check = check_list(g.key, g.rows);
  return result;
}

std::vector<CheckRow> check_list(std::string_view key, const SorTabla& rows) {
  framework::OwnerScope tables("AFAKIGY.CHECK");
  WorkArea& afaan = tables.open("afaan", company_folder(), "AKC_AFAAN");
  WorkArea& tetel = tables.open("tetel", company_folder(), "AKC_TETEL");
  WorkArea& anal_tet = tables.open("anal_tet", company_folder(), "AKC_ANAL_TET");
  framework::area_index(tetel).set_order("tazon");
  framework::area_index(anal_tet).set_order("ny_fejazon");
  rt::dbf::AreaIndex& index = framework::area_index(afaan);
  index.set_order("afahonap");
  const std::string period = rt::core::padr(key, 6);
  std::map<std::string, std::vector<std::string>> found;
  const Places declared(afaan);
  const Places::Place afahonap = declared.place("AFAHONAP"), tazon = declared.place("TAZON"),
                      ny_fejazon = declared.place("NY_FEJAZON"), ny_tetazon = declared.place("NY_TETAZON");
  const RowNames entry(tetel), opening(anal_tet);
  for (bool on = index.seek(period); on && !afaan.eof() && declared.text(afahonap) == period; afaan.skip()) {
    const RowNames* source = nullptr;
    const std::string stored_id = declared.text(tazon);
    std::string id = alltrim(stored_id);
    if (!id.empty()) {
      if (framework::area_index(tetel).seek(stored_id, true)) source = &entry;
    } else if (const std::string invoice = declared.text(ny_fejazon);
               !alltrim(invoice).empty() &&
               framework::area_index(anal_tet).seek(invoice + declared.text(ny_tetazon), true)) {
      source = &opening;
      id = "nyitó"_852;
    }
    if (source == nullptr) continue;  // a posting or opening invoice that is gone
    const std::string rate = source->rate();
    for (int n = 0; n < 3; ++n) {
      const std::string code = source->code(n);
      if (code.empty()) continue;
      bool doubtful = false;
      SOROK_ELEM(rows, code, rate, &doubtful);
      if (!doubtful) continue;
      std::vector<std::string>& ids = found[code];
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  std::vector<CheckRow> list;
  for (auto& [code, ids] : found) list.push_back({code, std::move(ids)});
  return list;
}

bool drop_last_period() {
  framework::TraceFrame frame("AFAKIGY.DROP");
  CollectionTables t;
  PeriodLock lock(t.afazar);
  const std::optional<StoredPeriod> last = last_of(t.afazar);
  if (!last) return false;
  const std::string key = rt::core::padr(last->key, 6);
  // Blanking moves a record out of the key range, so each round seeks the range's first again.
  const auto drop_range = [&](WorkArea& area, const char* tag) {
    rt::dbf::AreaIndex& index = framework::area_index(area);
    index.set_order(tag);
    framework::KeepSelection keep;
    rt::dbf::workspace().select(area.number());
    while (index.seek(key) && text(area, "AFAHONAP") == key) {
      framework::REC_LOCK();
      area.blank_and_delete();
      area.unlock();
    }
  };
  drop_range(t.afaan, "afahonap");
  drop_range(t.afabev, "afabev");
  t.afazar.blank_and_delete();
  t.afazar.commit();
  return true;
}

// ---- On the screen -----------------------------------------------------------------------

namespace {

//! "yyyy.mm" as the window shows a month, and back.
std::string shown_month(std::string_view yyyymm) { return payment_period_caption(yyyymm); }
std::string month_answer(const std::string& shown) {
  std::string digits;
  for (char c : shown)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

//! The period window: "Időszak :" with one or two month fields; none on Esc.
std::optional<PeriodAnswers> ask_period_window(const PeriodWindow& window) {
  framework::WindowSpec place;
  place.top = 18;
  place.height = 1;
  place.width = 30;
  framework::ScopedWindow shown(place);
  rt::term::screen().say(0, 2, window.fields == 2 ? "Időszak :         -"_852 : "Időszak :"_852);
  struct Months {
    std::string first, last;
  } m{shown_month(window.first_default), shown_month(window.last_default)};
  framework::Form form;
  form.field(0, 12, "", m, &Months::first).picture("9999.99");
  if (window.fields == 2) form.field(0, 22, "", m, &Months::last).picture("9999.99");
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == rt::term::K_ESC) return std::nullopt;
  PeriodAnswers a;
  a.first_month = month_answer(m.first);
  if (window.fields == 2) a.last_month = month_answer(m.last);
  return a;
}

void show_collection_end(const CollectionResult& result, const SorTabla& rows) {
  if (!result.note.empty()) {
    auto& s = rt::term::screen();
    const rt::term::SavedRegion saved = s.save_screen();
    framework::MEMOABLAK(result.note);
    framework::wait_any_key();
    s.restore_region(saved);
  }
  PROBLEMAS_TETELEK(result.key, rows);
}

}  // namespace

void PROBLEMAS_TETELEK(std::string_view key, const SorTabla& rows) {
  framework::TraceFrame frame("PROBLEMAS_TETELEK");
  const std::vector<CheckRow> list = check_list(key, rows);
  if (list.empty()) {
    framework::W_UZENET(19, "Üres check lista."_852, "zold", {}, std::nullopt, "vidam");
    return;
  }
  auto& s = rt::term::screen();
  const rt::term::SavedRegion saved = s.save_screen();
  framework::MEMOABLAK(
      "A következő táblázat azon ÁFA bevallás sorokat tartalmazza, amelyhez rendelt könyvelési tételek ÁFA kulcs "
      "szerinti hozzárendelésük ellentmondásos."_852 +
      "\r\n" + "Nem feltétlen hibás, ellenőrzésük indokolt!"_852);
  framework::wait_any_key();
  s.restore_region(saved);
  services::clear_list_lines();
  services::lista_state().LNYELV = 0;
  reports::ListRun run("AFA-PROB", "AFA-PROB", reports::ListRun::Begin::kTablesOnly);
  fill_check_list(key, list);
  run.show();
}

void fill_check_list(std::string_view key, const std::vector<CheckRow>& list) {
  const std::string date = AFA_TOL_IG(key, 1);
  for (const CheckRow& row : list)
    for (std::size_t i = 0; i < row.ids.size(); ++i) {
      reports::TABLASOR(reports::RowSpec{.types = "CC"});
      if (i == 0) reports::ADATBEIR("A", Value(services::AFASORKI(date, row.afasor, {}, "sor")));
      reports::ADATBEIR("B", Value(row.ids[i]));
    }
}

bool AFAKIGYUJT() {
  framework::TraceFrame frame("AFAKIGYUJT");
  const CompanyVat company = company_vat();
  const std::optional<StoredPeriod> last = last_period();
  const int year = first_open_year();
  const std::string today = rt::core::dtos(rt::core::today());
  PeriodAnswers answers;
  PeriodChoice choice;
  for (;;) {
    if (const std::optional<PeriodWindow> window = period_window(company.frequency, last, year, today);
        window && !(last && is_open(*last))) {
      const std::optional<PeriodAnswers> asked = ask_period_window(*window);
      if (!asked) return false;
      answers = *asked;
    }
    choice = choose_period(company.frequency, last, year, today, answers);
    if (choice.outcome != PeriodChoice::Outcome::rejected) break;
    framework::W_UZENET(choice.message);
  }
  if (choice.outcome == PeriodChoice::Outcome::cancelled) return false;
  if (choice.outcome == PeriodChoice::Outcome::refused) {
    framework::W_UZENET(choice.message);
    return false;
  }
  if (framework::W_KERDES(22, start_question(choice), "IN") != framework::MenuKey("I")) return false;
  const CollectionResult result = collect_period(choice, company);
  if (!result.done) {
    framework::W_UZENET(result.message);
    return false;
  }
  show_collection_end(result, SOROK_FELTOLT(services::AZ_65(result.key)));
  return true;
}

}  // namespace vat
