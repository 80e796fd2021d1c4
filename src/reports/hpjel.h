// The periodic cash report: for the cash accounts the user marks, the balance
// at the start of a period, every receipt and payment of the period in
// document-date order with its document number and partner, the totals, the
// difference and the closing balance (report "HPJEL").
//
//   Rule 1: a line counts once, whichever marked codes its account begins with.
//   Rule 2: closing entries never count; opening entries count in the opening
//   balance when
//           their posting date falls in the first business year (the smallest
//           `EV` of `evek`, the year of a date by the company's balance day),
//           and never else.
//   Rule 3: an entry's date is its document date, its posting date when the
//   document date is
//           empty; a line before the period start counts in the opening, one
//           after its end not at all. A line whose entry is missing is passed
//           over.
//   Rule 4: items of one date keep the order of collection: the marked codes in
//   turn, each
//           with its debit lines, then its credit lines.
//   Rule 5: `hpjel_rows` only fills the open report tables and the list lines;
//   it asks nothing.
#pragma once

#include <string>
#include <vector>

namespace reports {

//! The report id of the cash report.
inline constexpr const char* kHpjel = "HPJEL";

//! What the dialogue hands to the middle stage.
struct HpjelAnswers {
  std::vector<std::string> accounts;  //!< marked account codes or prefixes, trimmed
  std::string from;                   //!< period start, "yyyymmdd"
  std::string to;                     //!< period end, "yyyymmdd"
};

//! Steps 4 to 11 into the open report tables (rules 1 to 5).
void hpjel_rows(const HpjelAnswers& a);

//! "P - Időszaki pénztárjelentés": the dialogue, the rows, the viewer.
void HPJELENTES();

}  // namespace reports
