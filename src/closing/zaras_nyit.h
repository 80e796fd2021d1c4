// The next business year's opening: one opening posting per closing posting of the year before
// that touches the closing balance account, mirrored onto the opening balance account, and the
// currency cash balances carried forward. The year list's F2 and posttool's "open" share the
// functions below.
//
//   Rule 1: every refusal is tested before the first write; a refused opening changes nothing.
//   Rule 2: every opening posting and every currency balance is computed before the first
//           write, so a value too wide for its field stops the opening with nothing written.
//   Rule 3: the writes keep the marker of an interrupted opening (a last year without NYITAS
//           after a locked year) from the first to the last: the new year's row {EV} first,
//           each posting's "ev_azon" row before its header, then the header, its lines and
//           turnovers, the currency balances, and NYITAS last. A kill at any write leaves what
//           the database check's repair of the year end removes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "closing/zaras_zar.h"

namespace closing {

//! The first day (yyyymmdd) of business year `year` by the company's balance day: the date the
//! opening window proposes.
std::string first_day_of(int year);

//! The refusal of F2 for the last business year before anything is asked: not closed, or
//! closed and not locked. "" when it may be opened into the next year.
std::string last_year_refusal();

//! The refusal of opening `year` with document date `kelte` (yyyymmdd), "" when it may run:
//! a year after the current calendar year, a date of a year before the closed year, a
//! missing 491 or 492 account.
std::string opening_refusal(int year, std::string_view kelte);

//! The opening postings of `year` mirrored from the closing of `year` - 1 (pure reading):
//! for each closing posting in "ev_azon" order whose entry exists, listed once, that has a debit
//! (else a credit) line on the closing balance account, one posting with that amount on the
//! opening balance account on the other side and every line of the closing's other side
//! swapped. `marks` names the two accounts.
std::vector<ClosingPosting> plan_opening(int year, const StandardAccounts& marks);

//! One currency opening balance of "devnyito".
struct CurrencyOpening {
  std::string szamla;
  double osszeg = 0;
  double arf = 0;
  bool operator==(const CurrencyOpening&) const = default;
};
//! The currency cash balances DEVNYITOPENZ carries into `year` (pure reading): every bank or
//! cash account kept in a currency other than forints that has no row for `year` yet.
std::vector<CurrencyOpening> plan_currency_openings(std::string_view year);

//! The opening of `year` with document date `kelte` (yyyymmdd), in the journal of ev_vege():
//! the writes of rule 3. The ids of the opening postings. A missing 491 or 492 account or a
//! value too wide is a run-time error before any write; opening_refusal() is the caller's.
std::vector<std::string> run_opening(int year, std::string_view kelte);

}  // namespace closing
