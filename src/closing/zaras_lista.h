// The business-year list's changes to the years without the screen: locking and unlocking a
// closing, deleting an opening, the leaving rule and the refusal of a year end a kill left half
// done. The year list and posttool run these same functions, so both change the tables alike.
//
//   Rule 1: every operation keeps a marker in the tables from its first write to its last, so
//           that a kill at any write is seen by `interrupted_year_end` and undone by the
//           database check: leaving blanks ZARAS before the closing postings go; removing a
//           year that follows a locked year clears its NYITAS before its postings go and
//           deletes its row last; an unlock writes "????????" last.
//   Rule 2: nothing here asks or shows a refusal; the caller tests the refusal functions first
//           and asks its questions (the screen) or answers them (posttool).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace closing {

//! One row of "evek".
struct BusinessYear {
  std::string ev;      //!< the year, trimmed
  std::string nyitas;  //!< the opening day, trimmed ("" not opened)
  std::string zaras;   //!< ZARAS, trimmed
  std::uint32_t recno = 0;
};

//! The live rows of "evek" in tag ev order.
std::vector<BusinessYear> business_years();

//! The refusal of the year list when a year end was cut short (a closing of the last year
//! not locked while "ev_azon" lists closing postings of it, or a last year without NYITAS after
//! a locked year); "" when the list may open.
std::string interrupted_year_end();

//! The leaving rule of the year list: the first year from the top whose closing is made but not
//! locked gets ZARAS blank, then its closing postings are deleted (rule 1).
void leave_year_list();

//! Locks the closing of `year` on `date` (yyyymmdd). "" or the refusal: a year not closed, a
//! year already locked, a date that is no date or of a year before the business year.
std::string lock_closing(std::string_view year, std::string_view date);

//! The refusal of unlocking `year`, "" when it may be unlocked.
std::string unlock_refusal(std::string_view year);
//! Whether unlocking `year` removes a next year (the question must be asked first).
bool unlock_removes_next_year(std::string_view year);
//! Unlocks `year` (after `unlock_refusal` gave ""): a next year goes with its opening, its
//! currency opening balances and its row; ZARAS becomes "????????" last (rule 1).
void unlock_closing(std::string_view year);

//! The refusal of deleting the opening of `year`, "" when it may be deleted.
std::string delete_opening_refusal(std::string_view year);
//! Deletes the opening postings of `year` and its row (rule 1).
void delete_opening(std::string_view year);

//! Views the opening ("ny") or the closing postings (anything else) of `year`.
void view_year_postings(std::string_view year, std::string_view mode);

//! Prints the postings `ids` of `year` as report "NYZ", titled as the opening ("ny") or the
//! closing postings (anything else), and shows it in the list viewer. An id whose entry is
//! gone is left out.
void KINYOMT(const std::vector<std::string>& ids, std::string_view mode, std::string_view year);

}  // namespace closing
