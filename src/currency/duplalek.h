// The duplicate-entry list ("Dupla könyvelési tételek kiszűrése", report "DUPLA"): the postings
// of a period, by document date, that look entered twice.
//
// Three stages as the ledger lists: the dialogue asks the period, dupla_pairs() finds the
// pairs without a screen, dupla_rows() writes them into the open report tables.
//
//   Rule 1: two postings are a pair when neither is reversed (`STORNO` empty), every compared
//           header field is equal, and their debit lines and their credit lines are equal one
//           to one (as multisets of account + trimmed forint text). A posting of X 100 and
//           X 100 against Y 100 and Y 100 is no pair of one of X 100 against Y 100.
//   Rule 2: the compared fields are those of `tetel`'s structure at run time, all but
//           kIgnoredFields: a field added to the table is compared without a change here.
//   Rule 3: postings are grouped on the compared fields first and lines are read and
//           compared only inside a group; the pairs come in the order of a walk of every
//           posting with each later one (tag "kelte" order), so three equal postings give
//           three pairs: (1, 2), (1, 3), (2, 3).
//   Rule 4: the period is by document date: HEADER2 names caption 55.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace currency {

//! The header fields a duplicate may differ in (rule 2).
inline constexpr std::string_view kIgnoredFields[] = {"TAZON",  "STORNO",  "KONYVELES", "NOTESZ", "SORSZAM",
                                                      "ST_TT", "AFADAT", "ARFTAZON",  "SZAZON"};

//! One pair of postings that look entered twice.
struct DuplaPair {
  std::string first, first_posted;    //!< id and posting date (yyyymmdd) of the earlier one
  std::string second, second_posted;  //!< of the later one
  bool operator==(const DuplaPair&) const = default;
};

//! The pairs among the postings dated from `from` to `to` (yyyymmdd), rules 1 and 3.
std::vector<DuplaPair> dupla_pairs(std::string_view from, std::string_view to);

//! HEADER2 and one row per pair into the open tables of "DUPLA".
void dupla_rows(std::string_view from, std::string_view to, const std::vector<DuplaPair>& pairs);

//! The list from the company menu.
void DUPLATETEL();

}  // namespace currency
