// The account nature, the balance cells, the opening-balance rule and the shared dialogue
// steps of the ledger lists.
#include "ledger/ledger_rules.h"

#include <cmath>

#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "framework/procedfok_menu.h"
#include "reports/list_run.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using rt::core::operator""_852;

// Only the first character after trimming decides: " 4541" is credit-natured and "3114" is not. A
// blank code counts as debit-natured, and the empty test must come first because trimmed[0] is
// read after it.
bool credit_natured(std::string_view code) {
  const std::string trimmed = rt::core::alltrim(code);
  return !trimmed.empty() && (trimmed[0] == '4' || trimmed[0] == '9');
}

// With debit 100 and credit 300, code "454" gives 200 and code "311" gives -200; balance_cells()
// must get the same code, since it reads the sign by that code's nature.
double natured(std::string_view code, double debit, double credit) {
  return credit_natured(code) ? credit - debit : debit - credit;
}

BalanceCells balance_cells(std::string_view code, double natured_balance) {
  const bool credit = credit_natured(code);
  BalanceCells cells;
  // Both amounts keep their initial 0 here, so only the types tell which column shows the zero.
  if (natured_balance == 0) {
    cells.types = credit ? "ZN" : "NZ";
    return cells;
  }
  cells.types = "ZZ";
  // Worked through the test below: "454" with 500 gives true == true, so credit is 500; "454" with
  // -500 gives false == true, so debit is 500; "311" with -200 gives false == false, so credit is
  // 200.
  const double amount = std::fabs(natured_balance);
  // A positive balance stands on the natural side, a negative one on the other.
  const bool on_credit = (natured_balance > 0) == credit;
  (on_credit ? cells.credit : cells.debit) = amount;
  return cells;
}

YearTests YearTests::company() {
  return YearTests{[](std::string_view date) { return services::UZLETIEV(date); },
                   [](std::string_view date) { return services::NYITOTT_EV(date); }};
}

// The basis first picks one date, then that date is compared as text, which orders yyyymmdd values
// correctly. The result starts as kNone, so a bare return leaves the line out of the list.
Classified classify(const Period& period, const LineFacts& line, bool keep_closing, const YearTests& years) {
  Classified out;
  const std::string posted = rt::core::alltrim(line.konyveles);
  std::string date = posted;
  if (period.basis == DateBasis::kPerformance) {
    date = rt::core::alltrim(line.teljdat);
    if (date.empty()) {
      date = posted;
      out.missing_performance_date = true;
    }
  } else if (period.basis == DateBasis::kVat) {
    date = rt::core::alltrim(line.afadat);
    if (date.empty()) date = rt::core::alltrim(line.teljdat);
    // A line with neither date would sort before every period and sit in every opening.
    if (date.empty()) date = posted;
  }
  if (date < period.from) {
    // The year tests run on the posting basis only; on the other two, an earlier date is enough.
    // With calendar business years and a period from 20240101, a line posted 20231215 is opening
    // only while 2023 is open, otherwise it stays kNone.
    if (period.basis != DateBasis::kPosting || years.business_year(posted) == years.business_year(period.from) ||
        years.year_open(posted))
      out.where = Where::kOpening;
    return out;
  }
  if (date > period.to) return out;
  // The test reads the posting date even on another basis, but it is reached only when the basis
  // date lies inside the period. It must precede the kPeriod assignment, or the opening entry
  // would count as turnover.
  if (line.konyvtipus == 'N' && posted == period.from) {
    out.where = Where::kOpening;
    return out;
  }
  if (line.konyvtipus == 'Z' && !keep_closing) return out;
  out.where = Where::kPeriod;
  return out;
}

// Nothing is checked for repeats here: a caller that adds an id for each of its lines gets it in
// the memo as many times.
void MissingDates::add(std::string_view tazon) {
  text_ += rt::core::alltrim(tazon);
  text_ += ',';
}

void MissingDates::show_memo() const {
  if (text_.empty()) return;
  std::string memo =
      "A lista tartalmaz olyan tételt, ahol a teljesítés dátuma nem volt kitöltve, figyelembe vett dátum a "
      "könyvelés dátuma."_852 +
      "\r\n" + text_;
  framework::MEMO(memo);
}

bool ask_period(std::string& from, std::string& to, bool year_checks) {
  rt::term::screen().say(4, 2, "Időszak :"_852);
  return services::IDOINT(from, to, 4, 13, year_checks ? 1 : 0, 0);
}

void run_list_or_message(std::string_view list, std::string_view report, const std::function<std::string()>& rows) {
  reports::ListRun run(list, report, reports::ListRun::Begin::kTablesOnly);
  std::string message;
  {
    // The block ends the note's life before the message box or the viewer comes up.
    const framework::BusyNote busy;
    message = rows();
  }
  // A message returns before show(), so the tables made by `run` are not displayed.
  if (!message.empty()) {
    framework::W_UZENET(message);
    return;
  }
  run.show();
}

std::string basis_text(DateBasis basis) {
  switch (basis) {
    case DateBasis::kPerformance: return "Teljesítés dátuma"_852;
    case DateBasis::kVat: return "ÁFA esedékesség dátuma"_852;
    case DateBasis::kPosting: break;
  }
  return "Könyvelés dátuma"_852;
}

DateBasis ask_date_basis(const std::vector<std::string>& codes) {
  // An empty code list is not asked about, and one code outside the three prefixes is enough to
  // suppress the question: {"466", "911"} asks, {"466", "311"} does not.
  bool ask = !codes.empty();
  for (const std::string& code : codes) {
    const std::string c = rt::core::alltrim(code);
    if (!(c.rfind("466", 0) == 0 || c.rfind("467", 0) == 0 || c.rfind('9', 0) == 0)) ask = false;
  }
  DateBasis basis = DateBasis::kPosting;
  if (ask) {
    const int row = framework::TBRTOMB({"Könyvelés dátuma"_852, "Teljesítés dátuma"_852,
                                        "ÁFA esedékesség dátuma (kitöltés hiányában teljesítés dátuma)"_852},
                                       {}, {.title = "Időszakvizsgálat alapja:"_852});
    if (row == 2) basis = DateBasis::kPerformance;
    if (row == 3) basis = DateBasis::kVat;
  }
  rt::term::screen().say(5, 2, "Időszak vizsgálat:"_852);
  rt::term::screen().say(5, 22, basis_text(basis));
  return basis;
}

std::string period_header(const Period& period) {
  const int caption = period.basis == DateBasis::kPerformance ? 11 : period.basis == DateBasis::kVat ? 185 : 56;
  return services::period_caption(period.from, period.to) + " (" + services::KIV(caption) + ")";
}

bool numbered_per_journal() {
  framework::OwnerScope tables("LEDGER.RAZON");
  rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
  // Only the first row is read; an empty table means no numbering per journal.
  razon.go_top();
  return !razon.eof() && static_cast<int>(razon.get("SORSZAM").as_number()) == 1;
}

std::string ask_card_order(int listmez, bool per_journal) {
  std::string order;
  if (listmez == 1 && per_journal) {
    order = "bizkelte";
  } else if (listmez == 1) {
    const int row = framework::TBRTOMB({"Napló sorszáma"_852, "Bizonylat kelte"_852}, {},
                                       {.title = "A lista rendezettsége:"_852});
    // Any answer but the first row, leaving the menu included, gives "bizkelte".
    order = row == 1 ? "naplo" : "bizkelte";
  } else {
    const int row = framework::TBRTOMB({"Könyvelési tétel azonosító"_852, "Bizonylat kelte"_852, "Könyvelés dátuma"_852},
                                       {}, {.title = "A lista rendezettsége:"_852});
    // Leaving the menu falls through to "tazon", the first row's order.
    order = row == 2 ? "bizkelte" : row == 3 ? "konyveles" : "tazon";
  }
  const std::string shown = order == "naplo"       ? "Napló sorszáma"_852
                            : order == "bizkelte"  ? "Bizonylat kelte"_852
                            : order == "konyveles" ? "Könyvelés dátuma"_852
                                                   : "Könyvelési tétel azonosító"_852;
  rt::term::screen().say(6, 2, "Rendezettség:"_852);
  rt::term::screen().say(6, 16, shown);
  return order;
}

bool ask_yes_no(std::string_view question, int row, std::string_view shown, int answer_column) {
  // Any key that is not "I" counts as no.
  const bool yes = framework::W_KERDES(22, question, "IN") == framework::MenuKey("I");
  rt::term::Screen& s = rt::term::screen();
  s.say(row, 2, std::string(shown));
  // The blank after "nem" makes both answers four characters wide, so a new answer fully covers an
  // old one.
  s.say(row, answer_column, yes ? "igen" : "nem ");
  return yes;
}

std::string account_name(rt::dbf::WorkArea& szamla, std::string_view code) {
  // The seek also positions the chart for SZLANEV(), which is given no code. The chart is left on
  // the found row, so a caller that is walking it must restore its own place.
  if (!framework::area_index(szamla).seek(rt::core::padr(rt::core::alltrim(code), 10), true) || szamla.eof())
    return {};
  return services::SZLANEV();
}

}  // namespace ledger
