// The currency usage lists over the company's tables: the movements of the marked accounts
// read once, then each list's rows into its report tables.
#include <algorithm>
#include <set>

#include "currency/devlista.h"
#include "currency/shared.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/company_tables.h"
#include "masterdata/kodtabla.h"
#include "reports/foktablakez.h"
#include "runtime/core/date.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_megnez.h"

namespace currency {

namespace {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;

using shared::kAccountWidth;
constexpr int kIdWidth = 6;        // TAZON
constexpr int kCurrencyWidth = 3;  // arfolyam DNEM
// Marks a rate that is not a number to compute with: rate_cell writes it as "fifo", and
// atlagar_rows replaces it for a non-zero amount. The equality tests are exact, which works
// because -1 has an exact double value.
constexpr double kBatches = -1;    // MIAZARF of an entry whose rate rows are FIFO batches

using shared::trimmed;
double field_number(WorkArea& area, std::string_view field) { return area.get(field).as_number(); }
// Both sides of a code comparison go through this, so " eur" and "EUR" count as the same code.
std::string same_code(std::string_view code) { return rt::core::upper(alltrim(code)); }

//! A line of a marked account in the year and currency (rule 6).
struct Movement {
  std::string date;  // the entry's KELTE
  std::string text;  // its SZOVEG
  std::string id;
  // Kept with the sign stored on the line; the document's sign decides `inflow` and leaves the
  // amount alone.
  double amount = 0;  // DERTEK
  double rate = 0;    // MIAZARF of the entry; kBatches for FIFO batches
  bool debit = true;
  // True for a debit line under a plus sign and for a credit line under a minus sign.
  bool inflow = true;
};

struct Movements {
  std::vector<DevItem> openings;  // rule 7, in year and account order
  std::vector<Movement> lines;    // per account, debit lines then credit lines
  std::vector<DevUsage> usages;   // rule 8
  // Grows in step with `usages`: usages[i] belongs to usage_texts[i], so an element added to one
  // needs its partner in the other.
  std::vector<std::string> usage_texts;  // the usages' entry texts, by index
  // Stays 1 when `devtabla` lacks the currency or has no positive EGYSEG there.
  double unit = 1;                // EGYSEG of the currency
};

//! BELOJEL once per document type and journal: each call opens and scans `biztip`, which cost a
//! list more than reading its lines, and a year's lines carry a handful of pairs.
class Signs {
 public:
  bool negative(const std::string& type, const std::string& journal) { return signs_(type + '\n' + journal) == "-"; }

 private:
  // The pair is cut at its first newline, so a document type must not contain one.
  services::OncePerCode signs_{[](const std::string& pair) {
    const std::size_t cut = pair.find('\n');
    return masterdata::BELOJEL(pair.substr(0, cut), pair.substr(cut + 1));
  }};
};

//! The bounds of business year `ev`.
void year_bounds(const std::string& ev, std::string& from, std::string& to) {
  services::BESZIDO(ev + services::UZLEVELSONAP(ev), from, to);
}

// Collects the batches of the whole currency first, then the openings and lines of the marked
// accounts, and last keeps the batches whose entry turned up among those lines. The last step
// therefore depends on the line walk being finished. Records come out in table and account order;
// callers that need date order sort them afterwards.
Movements read_movements(const DevListaAnswers& answers) {
  Movements out;
  std::string from, to;
  year_bounds(answers.ev, from, to);
  const std::string dnem = same_code(answers.dnem);
  framework::OwnerScope tables("DEVLISTA.MOZGASOK");
  WorkArea& devtabla = masterdata::open_company_table(tables, "devtabla", "dev1");
  // The KOD test confirms that the record found is this currency and not merely one the seek
  // stopped at.
  if (framework::area_index(devtabla).seek(dnem, true) && !devtabla.eof() && same_code(trimmed(devtabla, "KOD")) == dnem &&
      field_number(devtabla, "EGYSEG") > 0)
    out.unit = field_number(devtabla, "EGYSEG");

  // Rule 8's batches first, while `arfolyam` may keep the order of its own tag.
  std::vector<DevUsage> batches;
  {
    WorkArea& arfolyam = masterdata::open_company_table(tables, "arfolyam", "arf1");
    rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
    // The currency is padded to its full key width so that the date follows at a fixed place: for
    // EUR the prefix is "11EUR", and a year starting on 20240101 is sought as "11EUR20240101".
    const std::string prefix = "11" + padr(dnem, kCurrencyWidth);
    // A soft seek: the year's first day need not have a rate row for the walk to start.
    index.seek(prefix + from, false, true);
    for (; !arfolyam.eof() && index.current_key().starts_with(prefix); arfolyam.skip()) {
      framework::TURELMET_TICK();
      const std::string date = trimmed(arfolyam, "DATUM");
      // Dates are compared as text, and within one prefix the rows run by date, so the first one
      // past the year ends the walk.
      if (date > to) break;
      if (date < from) continue;
      // Taken whatever the account, since the rate row is matched to a marked account only through
      // its entry id, further down.
      batches.push_back({date, trimmed(arfolyam, "TAZON"), field_number(arfolyam, "OSSZEG"), field_number(arfolyam, "ARF")});
    }
  }

  WorkArea& tetel = masterdata::open_company_table(tables, "tetel", "tazon");
  rt::dbf::AreaIndex& entries = framework::area_index(tetel);
  // Besides answering, this leaves `tetel` on the entry found, and the callers read its fields
  // right after a true answer. A new seek in between would make them read another entry. An empty
  // id is refused without a seek.
  const auto seek_entry = [&](const std::string& id) {
    return !id.empty() && entries.seek(padr(id, kIdWidth), true) && !tetel.eof() && trimmed(tetel, "TAZON") == id;
  };

  WorkArea& devnyito = masterdata::open_company_table(tables, "devnyito", "devny");
  for (const std::string& account : answers.accounts) {
    const std::string key = answers.ev + padr(same_code(account), kAccountWidth);
    rt::dbf::AreaIndex& index = framework::area_index(devnyito);
    if (!index.seek(key, true)) continue;
    // An account may have several opening records, each with its own rate; each becomes an item of
    // its own, dated to the first day of the year.
    for (; !devnyito.eof() && index.current_key() == key; devnyito.skip())
      out.openings.push_back({.date = from,
                              .text = "Nyitó pénzkészlet"_852,
                              .in_amount = field_number(devnyito, "OSSZEG"),
                              .in_rate = field_number(devnyito, "ARF"),
                              .id = "Nyitó"_852,
                              .kind = 0});
  }

  Signs signs;
  // Filled only after the date and currency tests below, so an entry outside the year or in
  // another currency does not let its batches through.
  std::set<std::string> touched;  // the entries with a line on a marked account
  WorkArea& tart = masterdata::open_company_table(tables, "tart", "szamla");
  WorkArea& kov = masterdata::open_company_table(tables, "kov", "szamla");
  for (const std::string& account : answers.accounts) {
    const std::string key = padr(same_code(account), kAccountWidth);
    // `tart` holds the debit lines and `kov` the credit lines; both are walked on the account key,
    // so a line's side is known from its table.
    for (WorkArea* side : {&tart, &kov}) {
      rt::dbf::AreaIndex& index = framework::area_index(*side);
      if (!index.seek(key, true)) continue;
      for (; !side->eof() && index.current_key() == key; side->skip()) {
        framework::TURELMET_TICK();
        const std::string id = trimmed(*side, "TAZON");
        if (!seek_entry(id)) continue;  // rule 6: a line without its entry
        const std::string kelte = trimmed(tetel, "KELTE");
        // Date and currency are those of the entry, not of the line, which is why the entry is
        // sought first.
        if (kelte < from || kelte > to || same_code(trimmed(tetel, "DNEM")) != dnem) continue;
        touched.insert(id);
        const bool plus = !signs.negative(trimmed(tetel, "BIZTIP"), trimmed(tetel, "NAPLO"));
        const bool debit = side == &tart;
        // The sides and signs combine by equality: debit with plus gives true == true, an inflow;
        // credit with minus gives false == false, also an inflow; the two mixed cases are
        // outflows. The entry's fields are copied here, before the rate is asked for.
        Movement m{kelte, trimmed(tetel, "SZOVEG"), id, field_number(*side, "DERTEK"), 0, debit, debit == plus};
        m.rate = services::MIAZARF(dnem, kelte, 0, services::RateQuery{id});
        out.lines.push_back(std::move(m));
      }
    }
  }

  // An entry can have several batches, and each stays a separate usage with its own amount and
  // rate. The seek puts `tetel` back on the entry, whose sign and text are read next.
  for (DevUsage& usage : batches) {
    if (!touched.count(usage.id) || !seek_entry(usage.id)) continue;
    // Under a minus sign a batch of 100 becomes a usage of -100.
    if (signs.negative(trimmed(tetel, "BIZTIP"), trimmed(tetel, "NAPLO"))) usage.amount = -usage.amount;
    out.usages.push_back(usage);
    out.usage_texts.push_back(trimmed(tetel, "SZOVEG"));
  }
  return out;
}

//! A rate as the lists write it: "fifo" for batches, else with blanks between thousands.
Value rate_cell(double rate) {
  // Tested before formatting, as the marker would otherwise be printed as a rate of -1.
  if (rate == kBatches) return Value(std::string("fifo"));
  return Value(services::ERTEK_STRING(Value::number(rate, 4), " "));
}
Value amount_cell(double x) { return Value::number(x, 2); }
Value date_cell(const std::string& date) { return Value::date(rt::core::stod(date)); }

// HEADER2 is shared list state, so each row writer sets it from its own answers before its first
// row.
void begin_list(const DevListaAnswers& answers) { services::lista_state().HEADER2 = devlista_header(answers); }

//! The FIFO rows of rules 1 to 3 from movements already read.
FifoMatch match_of(const Movements& m) {
  std::vector<DevInflow> inflows;
  // Openings go in ahead of the lines. Outflow lines are left out, because the usages stand for
  // them, and an inflow booked from batches goes in with kBatches as its rate.
  for (const DevItem& o : m.openings) inflows.push_back({o.date, o.in_amount, o.in_rate});
  for (const Movement& line : m.lines)
    if (line.inflow) inflows.push_back({line.date, line.amount, line.rate});
  return fifo_match(inflows, m.usages);
}

// Writes one row whose filled columns depend on `kind`: 2 fills E and F from the out fields, any
// other kind fills C and D from the in fields. The caller must have set the amount and rate of the
// side that `kind` selects, since the other pair is not written.
void item_row(const DevItem& item) {
  TABLASOR(RowSpec{});
  ADATBEIR("A", date_cell(item.date));
  ADATBEIR("B", Value(item.text));
  const bool in = item.kind != 2;
  ADATBEIR(in ? "C" : "E", amount_cell(in ? item.in_amount : item.out_amount));
  ADATBEIR(in ? "D" : "F", rate_cell(in ? item.in_rate : item.out_rate));
  ADATBEIR("G", Value(item.id));
}

}  // namespace

// Gives the account codes in the order of tag sz1 whose currency and ERTMOD match; an empty result
// means that no account uses this pair.
std::vector<std::string> devlista_accounts(std::string_view dnem, int mode) {
  std::vector<std::string> out;
  {
    framework::OwnerScope tables("DEVLISTA.SZAMLAK");
    WorkArea& szamla = masterdata::open_company_table(tables, "szamla", "sz1");
    for (szamla.go_top(); !szamla.eof(); szamla.skip())
      if (same_code(trimmed(szamla, "DNEM")) == same_code(dnem) &&
          static_cast<int>(field_number(szamla, "ERTMOD")) == mode)
        out.push_back(trimmed(szamla, "KOD"));
  }
  // Done after the walk, when the scope that opened `szamla` has ended, so ALABONT never runs in
  // the middle of the scan.
  std::erase_if(out, [](const std::string& code) { return services::ALABONT(code); });
  return out;
}

// A mode without a name in the code table leaves the end of the header empty.
std::string devlista_header(const DevListaAnswers& answers) {
  return "Üzleti év: "_852 + answers.ev + " Devizanem: " + same_code(answers.dnem) +
         "  Értékelési mód: "_852 + masterdata::KODNEV("ERTMOD", Value(std::to_string(answers.mode))).value_or("");
}

// Reads the tables anew on each call and keeps nothing between calls.
FifoMatch fifoarf1(const DevListaAnswers& answers) { return match_of(read_movements(answers)); }

// `which` 2 writes the problem rows, any other value the matched inflows. Both come from a fresh
// fifoarf1 call, so the rows reflect the tables at the time of the run and not the match the
// screen made its choice from.
bool fifoarf11_rows(const DevListaAnswers& answers, int which) {
  framework::TraceFrame frame("FIFOARF11");
  const FifoMatch match = fifoarf1(answers);
  begin_list(answers);
  if (which == 2) {
    for (const Fifo12Row& p : match.problems) {
      TABLASOR(RowSpec{});
      ADATBEIR("A", date_cell(p.date));
      ADATBEIR("B", amount_cell(p.amount));
      ADATBEIR("C", rate_cell(p.rate));
      ADATBEIR("D", Value(p.id));
    }
    return !match.problems.empty();
  }
  for (const Fifo11Row& r : match.rows) {
    TABLASOR(RowSpec{});
    ADATBEIR("A", amount_cell(r.amount));
    ADATBEIR("B", rate_cell(r.rate));
    ADATBEIR("C", amount_cell(r.used));
    // What is left of the inflow: 1000 with 400 used gives 600.
    ADATBEIR("D", amount_cell(r.amount - r.used));
  }
  // True also when there are only problems, although no row was written in that case.
  return !match.rows.empty() || !match.problems.empty();
}

// The outgoing side is built from the usages and not from the outflow lines, so an entry with
// batches of 200 and 100 gives two out rows, each at its own rate.
bool fifoarf2_rows(const DevListaAnswers& answers) {
  framework::TraceFrame frame("FIFOARF2");
  const Movements m = read_movements(answers);
  std::vector<DevItem> items = m.openings;
  for (const Movement& line : m.lines)
    if (line.inflow) items.push_back({.date = line.date, .text = line.text, .in_amount = line.amount, .in_rate = line.rate, .id = line.id, .kind = 1});
  for (std::size_t i = 0; i < m.usages.size(); ++i) {
    const DevUsage& u = m.usages[i];
    items.push_back({.date = u.date, .text = m.usage_texts[i], .out_amount = u.amount, .out_rate = u.rate, .id = u.id, .kind = 2});
  }
  // The items were appended group by group, so they need ordering before they are written.
  order_items(items);
  begin_list(answers);
  for (const DevItem& item : items) item_row(item);
  return !items.empty();
}

// Lists the lines themselves, both in and out, without splitting an outflow into its batches; such
// a rate shows as "fifo".
bool nyilvar_rows(const DevListaAnswers& answers) {
  framework::TraceFrame frame("NYILVARLISTA");
  const Movements m = read_movements(answers);
  begin_list(answers);
  // The openings as they are (a negative one on the out side), then the lines unsorted.
  for (const DevItem& o : m.openings) {
    // The opening is changed on a copy. An in amount of -50 moves to the out column still as -50,
    // with its rate, and kind 2 makes item_row write that side.
    DevItem row = o;
    if (o.in_amount < 0) {
      row.out_amount = o.in_amount;
      row.out_rate = o.in_rate;
      row.in_amount = 0;
      row.kind = 2;
    }
    item_row(row);
  }
  for (const Movement& line : m.lines) {
    // `kind` and the two assignments below must choose the same side, or item_row would print the
    // untouched zero fields.
    DevItem row{.date = line.date, .text = line.text, .id = line.id, .kind = line.inflow ? 1 : 2};
    (line.inflow ? row.in_amount : row.out_amount) = line.amount;
    (line.inflow ? row.in_rate : row.out_rate) = line.rate;
    item_row(row);
  }
  return !m.openings.empty() || !m.lines.empty();
}

// Only openings and inflows are listed, as outflow lines are skipped before they reach the
// average.
bool atlagar_rows(const DevListaAnswers& answers) {
  framework::TraceFrame frame("ATLAGARLISTA");
  const Movements m = read_movements(answers);
  std::vector<DevItem> items = m.openings;
  for (const Movement& line : m.lines) {
    if (!line.inflow) continue;
    // For batches the forints are scaled by the currency's unit: 26500 forints for 10000 at unit
    // 100 give 26500 * 100 / 10000 = 265. A zero amount skips the division.
    double rate = line.rate;
    // Batches enter at their own rate: the forints they carry per unit of the currency.
    if (rate == kBatches && line.amount != 0)
      rate = rt::core::round_half_away(services::FIFO_OSSZEG(line.id, answers.dnem) * m.unit / line.amount, 4);
    items.push_back({.date = line.date, .text = line.text, .in_amount = line.amount, .in_rate = rate, .id = line.id, .kind = 1});
  }
  // Must come before running_average, which works through the rows in the order given.
  order_items(items);
  std::vector<AverageRow> rows;
  // The trailing 0 is the average, which running_average fills in place.
  for (const DevItem& it : items) rows.push_back({it.date, it.text, it.in_amount, it.in_rate, 0});
  running_average(rows, m.unit);
  begin_list(answers);
  for (const AverageRow& r : rows) {
    TABLASOR(RowSpec{});
    ADATBEIR("A", date_cell(r.date));
    ADATBEIR("B", Value(r.text));
    ADATBEIR("C", amount_cell(r.amount));
    ADATBEIR("D", rate_cell(r.rate));
    ADATBEIR("E", rate_cell(r.average));
  }
  return !rows.empty();
}

}  // namespace currency
