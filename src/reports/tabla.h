// The values of a designed table's rows: item rows carry what their accounts or the user gave,
// sum rows add and subtract other rows, heading rows carry nothing.
//
//   Rule 1: sum rows are worked out in the order of their dependencies, each once, at any
//           depth: a sum of sums has its terms' values before its own, whatever the row
//           numbers and however long the chain.
//   Rule 2: a loop of sums (a sum that leads back to itself through its terms) has no value;
//           the table is not worked out and the loop's row numbers are answered, in the order
//           the terms lead through them, so that the message can name them.
//   Rule 3: a term naming a row the table lacks, a heading row or row 0 (the number that
//           marks an account term) adds nothing.
//   Rule 4: an account term's value comes from the debit (D) and credit (C) turnover of the
//           accounts it takes: kind 1 D, 2 C, 3 C - D for codes beginning "4" or "9" and
//           D - C for the others (by the term's first character), 4 D - C, 5 C - D, any other
//           kind nothing. A term with an empty account counts nothing.
//   Rule 5: a term's turnover takes the lines whose account begins with it (a code gone from
//           the chart still counts its lines) of the entries whose basis date (posting date,
//           or document date) lies in the period, the dates compared as eight-digit text;
//           closing entries ("Z") only when asked. Debit is left out for kind 2, credit for
//           kind 1. By months a line goes to the column of its basis date's month, counted
//           from the period's first month.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

//! One term of a sum row (`tabltet1` with `SOR` not 0).
struct TablaTag {
  int sor = 0;       //!< the row added or subtracted
  int muvelet = 1;   //!< 1 add, 2 subtract
};

//! One row of a designed table with its values, one per column (one, twelve months, ...).
struct TablaSor {
  int sorsz = 0;                  //!< `SORSZ`
  int jellemzo = 1;               //!< 1 item row, 2 sum row, any other value a heading row
  std::vector<TablaTag> tagok;    //!< a sum row's terms
  std::vector<double> ertek;      //!< item rows: given; sum rows: worked out (rule 1)
};

//! Works out the sum rows of `rows` (rule 1). Answers the loop's row numbers (rule 2), and
//! then leaves the values of the sum rows as they were; std::nullopt when every sum resolved.
std::optional<std::vector<int>> osszegsorok(std::vector<TablaSor>& rows);

//! Whether marking row `jelolt` in the sum row `osszeg` would make a loop: `jelolt` is the
//! sum row itself or leads back to it through the terms of `rows`.
bool korbe_vezet(const std::vector<TablaSor>& rows, int osszeg, int jelolt);

//! The period a designed table is worked out for.
struct TablaIdoszak {
  std::string tol, ig;     //!< yyyymmdd
  bool kelte = false;      //!< the document date is the basis, else the posting date
  bool zaro = false;       //!< closing entries count
  int honapok = 1;         //!< columns: 1 the whole period, 12 its months
};

//! The value of account term {`szamla`, `ertek`} per column of `p` (rules 4 and 5), read from
//! the company's `tetel`, `tart` and `kov` opened in the function's own name.
std::vector<double> tag_forgalom(const TablaIdoszak& p, std::string_view szamla, int ertek);

//! The value of an account term of kind `ertek` over account (prefix) `szamla` whose lines
//! add up to `tartozik` debit and `kovetel` credit (rule 4).
double tag_ertek(int ertek, std::string_view szamla, double tartozik, double kovetel);

//! The display text of a row kind (`what` 1: "tételsor ", "összegsor", "fejsor   ", else nine
//! blanks), a value kind (2: "", "T forgalom" ... "Egyenleg(K - T)", else "") or an operation
//! (3: "összeadás", "kivonás  ", else ten blanks), blanks kept; code page 852.
std::string SHBLOCK(int what, int value);

//! "A táblázat összegsorai körbe hivatkoznak: " + the loop's numbers, separated by ", ".
std::string korbe_uzenet(const std::vector<int>& loop);

}  // namespace reports
