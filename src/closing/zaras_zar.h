// The closing postings of a business year: the profit-and-loss method of the year, the class-8
// targets of the cost accounts, the check before the run, and the run that transfers the cost
// accounts to class 8, classes 8 and 9 to the result account and the balance sheet to the
// closing balance account. The screens of the closing menu and posttool's "close" share the
// functions below.
//
//   Rule 1: every refusal is tested before the first write; a refused run changes nothing.
//   Rule 2: the whole closing is computed before its first write, so a value too wide for its
//           field stops the run with nothing written.
//   Rule 3: each posting's "ev_azon" row is written right after its id is taken, before its
//           header: from the first write on the year carries the marker of an interrupted
//           closing (a blank ZARAS with listed closing postings), and ZARAS "????????" is the
//           run's last write.
//   Rule 4: the sums are read in one pass (the headers' posting dates, then "tart", then "kov")
//           and every posting of the run is added to them as it is planned, so each step sees
//           the postings of the steps before it, as a walk of the lines after each step would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "closing/zaras.h"
#include "runtime/core/value.h"

namespace rt::dbf {
class WorkArea;
}
namespace framework {
class OwnerScope;
}

namespace closing {

//! One line of a closing posting: only account and forint amount.
struct ClosingLine {
  std::string szamla;
  double ertek = 0;
  bool operator==(const ClosingLine&) const = default;
};

//! One closing posting as the run writes it.
struct ClosingPosting {
  int step = 0;           //!< 1, 2, 3, 5 or 6
  std::string szoveg;     //!< SZOVEG (852)
  std::string notesz;     //!< NOTESZ (852), empty but for the cost transfer
  std::vector<ClosingLine> tart, kov;
  std::string bizszam;    //!< BIZSZAM (852), empty but for a first opening's posting
};

//! An account of the run's table: a leaf account with its sums of the business year.
struct ClosingAccount {
  std::string kod;     //!< trimmed
  double tartozik = 0;
  double kovetel = 0;
  std::string target;  //!< ZARAS_SZLA, trimmed
};

//! The closing of a year computed, before anything is written.
struct ClosingPlan {
  std::vector<ClosingPosting> postings;
  //! The 493 account's turnovers (all years) once steps 1 to 3 are posted: debit, credit.
  double result_debit = 0, result_credit = 0;
  std::string result_code, result_name;
  std::vector<ClosingAccount> table;  //!< the account table after step 5's sums (for tests)
};

//! The accounts marked "491", "492" and "493" (EREDETI trimmed), by mark.
struct StandardAccounts {
  std::string opening, closing, result;
};

//! The cost accounts of a method: "1" to "3" class 5 without 59, "4" classes 6 and 7.
bool is_closing_cost_account(std::string_view method, std::string_view code);

//! The account table of business year [first, last] (yyyymmdd): every leaf account in code
//! order with its sums of the lines of the postings dated in the year, rounded to the fillér.
std::vector<ClosingAccount> closing_account_table(std::string_view first, std::string_view last);

//! The postings steps 1 to 6 write over `table` (rule 4): pure, nothing is read or written.
//! A cost account with a balance and no target is a run-time error naming it.
ClosingPlan plan_closing(std::vector<ClosingAccount> table, std::string_view method, const StandardAccounts& marks);

//! The stored method of `year` (ZARMOD trimmed), "" without one or without a row.
std::string closing_method(std::string_view year);
//! Stores `method` ("1" to "4") as ZARMOD of `year`.
void set_closing_method(std::string_view year, std::string_view method);

//! The refusal of a class-8 target (the three checks in order), "" when it passes.
std::string target_refusal(std::string_view account);
//! ZARSZ: the target check, showing its refusal.
bool ZARSZ(std::string_view account);
//! Gives `account` the target `target` and every account of the method's tag under it whose
//! target is empty the same (the sub-accounts inherit). `target` passed ZARSZ.
void set_closing_target(std::string_view method, std::string_view account, std::string_view target);

//! KONTROLL's lines over the running totals, each ending in CR LF; "" when all is in order.
std::string kontroll_lines(std::string_view method);
//! KONTROLL: false after showing why, when the method is missing or a target is wanting.
bool KONTROLL();
//! ZARASPARAM: shows the method of the year in hand and changes it on request.
void ZARASPARAM();
//! ZAR_SZLA: the class-8 targets of the cost accounts of the year in hand's method.
void ZAR_SZLA();

//! The refusal of the closing run of `year` before its questions ("" when it may run): the
//! year closed already, or without NYITAS.
std::string closing_refusal(std::string_view year);
//! The year has opening postings.
bool has_opening_postings(std::string_view year);
//! The refusal of a missing 491, 492 or 493 account, "" when all three are there.
std::string missing_standard_account(StandardAccounts& marks);

//! What the run shows on the way; posttool passes its own.
struct ClosingRunView {
  std::function<void(std::string_view busy)> busy;
  std::function<void(const ClosingPlan&)> result_box;               //!< step 4, when 493 is unbalanced
  std::function<void(std::string_view message)> opening_residue;  //!< before step 6, 491 unbalanced
};
//! Steps 1 to 7 of the closing of `year` with document date `kelte` (yyyymmdd), the journal
//! and the year's bounds of ev_vege(). The ids written; a refusal (missing standard account)
//! as a run-time error before any write.
std::vector<std::string> run_closing(std::string_view year, std::string_view kelte, const ClosingRunView& view);

// ---- Writing a year-end run (the closing's and the opening's) ------------------------------------

//! Every amount of `postings`, and every turnover they grow, checked against its field: a value
//! too wide is issue E's error before any write. `szamla` on order sz1.
void check_widths(rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov, rt::dbf::WorkArea& szamla,
                  const std::vector<ClosingPosting>& postings);

//! Appends one record whole, with its keys, and releases the append lock.
void append_whole(rt::dbf::WorkArea& area, const std::vector<std::pair<std::string_view, rt::core::Value>>& values);

//! The tables a year-end run writes, opened in the run's own names; `szamla` on order sz1.
struct YearEndTables {
  rt::dbf::WorkArea& ev_azon;
  rt::dbf::WorkArea& tetel;
  rt::dbf::WorkArea& tart;
  rt::dbf::WorkArea& kov;
  rt::dbf::WorkArea& szamla;
};

//! Opens them in `tables` under aliases beginning with `prefix`.
YearEndTables open_year_end_tables(framework::OwnerScope& tables, std::string_view prefix);

//! Writes one posting of a year-end run of `year` (rule 3): a new id, its "ev_azon" row of
//! `kind`, the header in the journal of ev_vege() (entry type of `kind`, DNEM "HUF", SZOVEG,
//! NOTESZ and BIZSZAM of `p`), then its debit and credit lines, each added to its account's turnover
//! under the record lock. The id.
std::string write_year_end_posting(const YearEndTables& t, std::string_view year, YearPosting kind,
                                   const ClosingPosting& p, std::string_view kelte, std::string_view konyveles);

//! ZAR1: the closing run of the year in hand with its refusals, questions and notes.
void ZAR1();

}  // namespace closing
