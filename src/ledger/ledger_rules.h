// The two rules every ledger list shares, and the dialogue steps they ask alike.
//
// The nature of an account decides on which side its balance stands; the classification
// decides whether a posted line belongs to the opening balance of a period, to the period, or
// to neither. Every forint ledger list (account card, trial balances I and II, and those to
// come) asks these two functions, so the lists cannot drift apart on what an opening is.
// The currency lists classify by their own, simpler rule (posting date, chosen currency, the
// central opening of `devnyito`), kept beside them.
//
//   Rule 1: an account whose code begins with "4" or "9" is credit-natured; every other is
//           debit-natured. A balance is "natured": positive on the account's natural side.
//   Rule 2: a balance is two cells, debit and credit. Zero shows 0 in the natural column
//           only (types "NZ" debit-natured, "ZN" credit-natured); any other balance fills one
//           column with its absolute value, the natural one when positive, and both types are
//           "Z" so only the filled one shows.
//   Rule 3: the classification reads only what it is given: the line's dates and entry type,
//           the period and two year tests. It is pure, so lists and tests share it exactly.
//   Rule 4: on the posting-date basis a line before the period counts in the opening when it
//           lies in the business year of the period's first day, or when its own business year
//           is open; lines of earlier closed years are carried by the opening entries instead.
//           (Comparing the line's business year with that of the first day, not with its
//           calendar year, keeps a company with a balance day other than 31 December right.)
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ujfokpr_listabeall.h"

namespace rt::dbf {
class WorkArea;
}

namespace ledger {

// ---- Account nature and balance cells ----------------------------------------------------------

//! Rule 1.
bool credit_natured(std::string_view code);

//! The two balance cells of a natured balance (rule 2).
struct BalanceCells {
  double debit = 0;
  double credit = 0;
  std::string types;  //!< two characters, the debit cell's type then the credit cell's
};
BalanceCells balance_cells(std::string_view code, double natured_balance);

//! The natured balance of debit and credit sums: debit - credit, or credit - debit for a
//! credit-natured code.
double natured(std::string_view code, double debit, double credit);

// ---- Classification of a line ------------------------------------------------------------------

//! The date basis of a forint list (DATV).
enum class DateBasis { kPosting = 1, kPerformance = 2, kVat = 3 };

//! A list's period (MUN1, MUN2 as yyyymmdd) and its date basis.
struct Period {
  std::string from;
  std::string to;
  DateBasis basis = DateBasis::kPosting;
};

//! What the classification reads of a line's entry header (`tetel`).
struct LineFacts {
  std::string konyveles;  //!< posting date, yyyymmdd
  std::string teljdat;    //!< performance date, "" or blanks when empty
  std::string afadat;     //!< VAT date, "" or blanks when empty
  char konyvtipus = ' ';  //!< entry type: 'N' opening, 'Z' closing, others ordinary
};

//! The year tests of rule 4, by default those of the open company (UZLETIEV, NYITOTT_EV).
struct YearTests {
  std::function<std::string(std::string_view date)> business_year;
  std::function<bool(std::string_view date)> year_open;
  static YearTests company();
};

enum class Where { kOpening, kPeriod, kNone };

struct Classified {
  Where where = Where::kNone;
  //! Basis 2 met an empty performance date and used the posting date: the entry belongs in
  //! the list's memo of such entries (whatever `where` says).
  bool missing_performance_date = false;
};

//! The opening-balance rule of the ledger lists for one line. `keep_closing`: a closing ("Z")
//! line inside the period is a period line (the account card; a trial balance when the
//! closing question was answered "I"); otherwise it is left out (kNone). An opening ("N")
//! entry posted on the period's first day is always opening.
Classified classify(const Period& period, const LineFacts& line, bool keep_closing, const YearTests& years);

//! The ids of entries listed without a performance date, in the order met, each followed by
//! ","; the memo shows them after the list's rows are made.
class MissingDates {
 public:
  void add(std::string_view tazon);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }
  //! The memo window with the note and the ids; nothing when there are none.
  void show_memo() const;

 private:
  std::string text_;
};

// ---- Dialogue steps the forint lists share ---------------------------------------------------

//! "Időszak :" at row 4, column 2 and the period at row 4, column 13, in the mode of the
//! ledger lists (inside one business year unless it is open; any first day), or with
//! `year_checks` false in the mode of the lists of whole entries (any period up to today).
//! False on Esc.
bool ask_period(std::string& from, std::string& to, bool year_checks = true);

//! A list whose middle stage may end it: the report tables of `report` made, `rows` run under
//! the waiting note, then its message (the list ends without output) or, when it gives "", the
//! viewer.
void run_list_or_message(std::string_view list, std::string_view report, const std::function<std::string()>& rows);

//! The date basis: asked ("Időszakvizsgálat alapja:") only when every code begins with "466",
//! "467" or "9", else the posting date; Esc gives the posting date. Row 5 shows
//! "Időszak vizsgálat:" and the chosen basis at column 22.
DateBasis ask_date_basis(const std::vector<std::string>& codes);

//! The screen text of a basis: "Könyvelés dátuma", "Teljesítés dátuma", "ÁFA esedékesség
//! dátuma" (852).
std::string basis_text(DateBasis basis);

//! HEADER2 of the forint lists: caption 54 + ": " + the period as "yyyy.mm.dd - yyyy.mm.dd"
//! + " (" + the basis caption (56, 11 or 185) + ")".
std::string period_header(const Period& period);

//! The company numbers its entries per journal (`razon.SORSZAM` 1), read before a dialogue.
bool numbered_per_journal();

//! The order of an account card's items (REND: "naplo", "tazon", "bizkelte", "konyveles"):
//! asked under "A lista rendezettsége:" unless the journal sequence number is listed with
//! numbering per journal; Esc takes the first default. Row 6 shows the order chosen.
std::string ask_card_order(int listmez, bool per_journal);

//! A question box answered "I" or "N", repeated on the screen as `shown` at (row, 2) with
//! "igen" or "nem" at `answer_column`.
bool ask_yes_no(std::string_view question, int row, std::string_view shown, int answer_column);


//! The name of account `code` (trimmed) in the list language, "" when the chart has no such
//! code; `szamla` is the open chart under its own alias, on tag "sz1".
std::string account_name(rt::dbf::WorkArea& szamla, std::string_view code);

using services::chosen_accounts;
using services::create_chooser_table;

}  // namespace ledger
