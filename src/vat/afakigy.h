// VAT periods: the six-character period keys by the company's return frequency, their payment
// periods and days, and the VAT date of a posting that every VAT rule of the system uses; the
// return-row table of one form that the collection, the return list, the annual summary and the
// return's XML compute on; the state of one collection, shared with the cash-accounting part.
//
//   Rule 1: the row table holds the rows of one form in printed order, rows of kind exactly
//           "K" left out; its value columns 4 to 11 start at number 0.
//   Rule 2: every formula of a form is compiled when the table is loaded, before anything is
//           written: a form whose formula does not compile is refused whole (FormulaError).
//   Rule 3: `C`(code, rate) reads the column being computed of the table being computed; outside
//           a computation it gives 0.
//   Rule 4: one company is collected by one workstation at a time: the collection and the drop
//           of the last period run under the file lock of "afazar", and the collection checks
//           under it that the last period is still the one the choice was made from.
//   Rule 5: a period exists before anything is declared in it: its "afazar" record (with its
//           SORREND) is written before the first "afaan" row, so a collection cut short leaves
//           an open last period that the drop removes with its rows.
//   Rule 6: the choice of the period and the collection take their answers as arguments; the
//           screen functions only ask and show.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "posting/szamlainfo.h"
#include "runtime/core/value.h"

namespace rt::expr {
class Expression;
}


namespace vat {

//! How often the company files its VAT return (BEVALLAS of razon).
enum class Frequency { monthly, quarterly, yearly };

//! BEVALLAS "1" monthly, "3" yearly; "2", empty or anything else quarterly.
Frequency frequency_of(std::string_view bevallas);

//! The kind of a period key, read from its last letter without regard to case: "N" a quarter
//! ("2024" + "1n".."4n"), "V" a year ("2024ev"), anything else a month ("202403").
enum class PeriodKind { month, quarter, year };
PeriodKind period_kind(std::string_view key);

//! The period key (AFAHONAP) of a date "yyyymmdd": yyyymm, the year and "1n".."4n" (lower-case
//! "n"), or the year and "ev". An empty or invalid date gives six blanks.
std::string period_key(std::string_view date, Frequency frequency);

//! The first and last day ("yyyymmdd") of the period a key names.
struct PeriodDays {
  std::string first;
  std::string last;
};
PeriodDays period_days(std::string_view key);

//! The payment period of a VAT period: the next month (December goes to January of the next
//! year), the next quarter ("4n" goes to "1n" of the next year), and for a year January of
//! the next year.
std::string payment_period(std::string_view key);

//! A payment period as the screens show it: the year, a point and the key's last two
//! characters ("2024.03", "2024.2n").
std::string payment_period_caption(std::string_view key);

//! The VAT date of the current "tetel" record, "yyyymmdd": AFADAT when not empty, else TELJDAT.
std::string AFADATUM();

//! The text of a period: "" for an empty key, "2024.01-03" .. "2024.10-12" for quarters,
//! "2024.év" for a year, "2024.03" for a month.
std::string AFAIDOSZAK(std::string_view key);

//! The first (`which` 1) or last (any other) day of a period, "yyyymmdd", or "mmdd" when
//! `form` is "hhnn".
std::string AFA_TOL_IG(std::string_view key, int which = 1, std::string_view form = "eeeehhnn");

//! One row of the return-row table. Columns 1 to 16 in their fixed order (column(n) reads
//! the value columns 4 to 11 by number, as the return's XML addresses them).
struct AfaSorErtek {
  std::string afasor;                  //!< 1 row code, as stored
  std::string afakulcs;                //!< 2 rate, as stored
  std::string jelleg;                  //!< 3 kind letters, as stored
  rt::core::Value netto, afa;          //!< 4, 5 normal items, HUF
  rt::core::Value netto_e, afa_e;      //!< 6, 7 normal items, thousand HUF
  rt::core::Value o_netto, o_afa;      //!< 8, 9 self-revision items, HUF
  rt::core::Value o_netto_e, o_afa_e;  //!< 10, 11 self-revision items, thousand HUF
  std::string keplet;                  //!< 12 the formula on one line, tabs as blanks
  std::string sorszam;                 //!< 13 printed row number, trimmed
  std::string nev;                     //!< 14 row name, trimmed
  std::string adoalap_o;               //!< 15 "I": the row has a tax-base column
  std::string ado_o;                   //!< 16 "I": the row has a tax column
  //! The compiled formula; none when the row has no formula.
  std::shared_ptr<rt::expr::Expression> formula;

  //! Value column 4 to 11.
  rt::core::Value& column(int n);
  const rt::core::Value& column(int n) const;
  //! The number in value column n; 0 when it holds no number.
  double amount(int n) const;
};
using SorTabla = std::vector<AfaSorErtek>;

//! A form whose formula does not compile or calls an unknown function; what() is the 852
//! message naming the form and the row ("Hibás képlet: 2465 / O1  . ...").
class FormulaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! The row table of form `form` (AZ_65 of the period), value columns at 0. Throws FormulaError.
SorTabla SOROK_FELTOLT(std::string_view form);

//! The row a posting names: the first row with the trimmed code, the rate and "T" in its kind;
//! failing that, the first row of the code with "T" whatever its rate, and then `doubtful`
//! (when given) is set when the form has no row of the code with a blank rate and "T". The
//! row's index from 1; 0 when none.
int SOROK_ELEM(const SorTabla& rows, std::string_view code, std::string_view rate, bool* doubtful = nullptr);

//! Computes the formula rows for value column `column` (4 to 11): each row of kind exactly "O"
//! starts at 0; in one pass, a row whose base (net columns, ADOALAP_O "I") or tax (VAT
//! columns, ADO_O "I") column it is gets its formula's result: a number is added, another
//! non-empty result replaces the cell. A formula naming a later formula row sees 0 there.
void KISZAMOL_VISSZAIR(SorTabla& rows, int column);

//! Registers `C`, `GYAKORISAG` and `AFA_TOL_IG` in the expression language's function registry
//! (once, at start-up): the return-row formulas and the return's header fields name them.
void register_functions();

//! A part-paid cash-accounting invoice of the collection: its reference, the first payment of
//! it declared in this collection, the first line's rate and its three row codes.
struct ReszFizetett {
  std::string hivszam;
  std::string pf_tazon;
  std::string afakulcs;
  std::string afasor1, afasor2, afasor3;
};

//! What the cash-accounting part of one collection read of the books, kept for its later
//! questions in the same collection (afakigy_pf.h rule 5).
struct PfReads {
  //! szamla_ertek(reference, false) by the reference as it was asked.
  std::map<std::string, posting::szamlainfo, std::less<>> invoices;
  //! What tetel_ertek gives of an entry (a payment, an invoice line) for the return.
  struct Amounts {
    double netto = 0, brutto = 0, dbrutto = 0;
    double afa_netto = 0, afa_afa = 0;
  };
  //! The entries' amounts by their tetel record.
  std::unordered_map<std::uint32_t, Amounts> entries;
};

//! The state of one collection, shared by the ordinary and the cash-accounting part.
struct Gyujtes {
  std::string key;          //!< AFAHONAP of the period being collected
  std::string first_month;  //!< yyyymm
  std::string last_month;   //!< yyyymm
  std::string onrhonap;     //!< self-revision month of the item being declared; blank for normal
  SorTabla rows;
  std::vector<ReszFizetett> reszfizetett;
  std::string nyito_megjegyzes;  //!< the note on fully paid opening invoices; "" for none
  PfReads reads = {};            //!< empty when a collection begins
};

// ---- Choosing the next period ------------------------------------------------------------

//! A stored period, as the choice reads the last one of "afazar" in sorrend order.
struct StoredPeriod {
  std::string key;    //!< AFAHONAP
  std::string zaras;  //!< "" open, else the lock date
  int sorrend = 0;
};

//! What the period windows would ask, answered: months "yyyymm"; none stands for Esc.
struct PeriodAnswers {
  std::optional<std::string> first_month;
  std::optional<std::string> last_month;
};

//! What a period window asks: `fields` 1 (one month) or 2 (first and last month), with the
//! defaults the window shows.
struct PeriodWindow {
  int fields = 0;
  std::string first_default, last_default;  //!< yyyymm
};

//! The outcome of the choice of the next period.
struct PeriodChoice {
  //! rejected: an answer the window would not accept ("Hibás időszak."), asked again.
  enum class Outcome { chosen, refused, cancelled, rejected };
  Outcome outcome = Outcome::cancelled;
  std::string key;          //!< the new period's key
  std::string first_month;  //!< yyyymm
  std::string last_month;   //!< yyyymm
  std::string message;      //!< the refusal (852), ";" breaking lines
  std::optional<StoredPeriod> chosen_after;  //!< the last period the choice was made from
};

//! The window the choice needs before it can choose, none when it asks nothing (or refuses).
std::optional<PeriodWindow> period_window(Frequency frequency, const std::optional<StoredPeriod>& last,
                                          int first_open_year, std::string_view today);

//! Chooses the period after `last` (none: the company has none yet) for a filer of `frequency`,
//! with the first open business year and today ("yyyymmdd"); a window's answers come from
//! `answers` (a missing answer is Esc: cancelled). Refusals come in this order: the last period
//! open (every frequency), then the quarter or month not yet over, then a quarterly filer after
//! a month that does not end a quarter. Answers that the window would not accept refuse too.
PeriodChoice choose_period(Frequency frequency, const std::optional<StoredPeriod>& last, int first_open_year,
                           std::string_view today, const PeriodAnswers& answers = {});

//! The start question of a chosen period (852), ending ";Indítja az összesítést?".
std::string start_question(const PeriodChoice& choice);

// ---- The collection ---------------------------------------------------------------------------

//! The company's VAT parameters of razon, as the collection reads them.
struct CompanyVat {
  Frequency frequency = Frequency::quarterly;
  double ehatar = 0;      //!< refund threshold, HUF
  bool megszun = false;   //!< being wound up
};
//! BEVALLAS (empty counts as quarterly), EHATAR and MEGSZUN of the company's razon record.
CompanyVat company_vat();
//! The last period of "afazar" in sorrend order; none for a company without periods.
std::optional<StoredPeriod> last_period();
//! The first business year of "evek" that is not closed; 0 when every year is closed.
int first_open_year();

//! One row code of the check list with the ids of its doubtful postings ("nyitó" for an
//! opening invoice), each id once.
struct CheckRow {
  std::string afasor;
  std::vector<std::string> ids;
};

//! What a collection did.
struct CollectionResult {
  bool done = false;
  std::string message;         //!< why it did not run (852); "" when done
  std::string key;
  std::string note;            //!< the note on fully paid opening invoices, "" for none
  std::vector<CheckRow> check; //!< the check list of the period
};

//! Collects the chosen period (steps 1 to 9): under the afazar lock, re-checks the last period,
//! writes the period record, declares every posting not yet declared up to the last month, the
//! cash-accounting payments, the rows of the return and the settlement. Writes nothing when the
//! form's formulas do not compile or another workstation collected meanwhile.
CollectionResult collect_period(const PeriodChoice& choice, const CompanyVat& company);

//! Declares the current record of TETEL in the period of `g`: its afaan row, its amounts into
//! the rows it names (`g.onrhonap` set: the self-revision columns).
void AFAFELDOLGOZ(Gyujtes& g);

//! The check list of period `key` over its row table: the doubtful row assignments of its
//! declared postings, by row code in code order.
std::vector<CheckRow> check_list(std::string_view key, const SorTabla& rows);

//! The rows of list "AFA-PROB" into its report tables: per code the printed row number and its
//! first id, then a row per further id.
void fill_check_list(std::string_view key, const std::vector<CheckRow>& list);

//! The check list on the screen: "Üres check lista." when empty, else the memo and list "AFA-PROB".
void PROBLEMAS_TETELEK(std::string_view key, const SorTabla& rows);

//! Deletes the last period with every afaan and afabev record of it, under the afazar lock.
//! False when there is no period.
bool drop_last_period();

//! F2 and F7 of the summary screen: chooses the next period with its windows, asks the start
//! question, collects, then shows the note and the check list. True when a period was collected.
bool AFAKIGYUJT();

// ---- Cash accounting in the collection ----------------------------------------------------

//! Finds the cash-accounting payments of the period of `g` and declares them (afaan payment
//! rows, values into `g.rows`).
void AFAKIGY_PF(Gyujtes& g);

//! Settles the rounding of the invoices of `g.reszfizetett` that the period leaves fully paid.
void PF_KEREKIT(Gyujtes& g);

}  // namespace vat
