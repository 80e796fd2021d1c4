// The trial balances: trial balance I ("Főkönyvi kivonat-I", reports "FKIV" with the
// opening and "FKIV1" without it) over chosen accounts, and trial balance II ("Főkönyvi
// kivonat-II", report "FKIV") over every leaf account with subtotals per code prefix and the
// totals of classes 1-4, 5-9 and 1-9.
//
// Three stages as the account card (fkarton.h): dialogue, *_rows(), viewer.
//
//   Rule 1: trial balance I reads only the chosen accounts' lines, through the account tags;
//           trial balance II reads `tart` and `kov` once each in table order.
//   Rule 2: the period sums of the total row run over every account; the balance sums only
//           over the listed ones.
//   Rule 3: a code holding "X" is a subtotal row of trial balance II (prefix + "X"): shown in
//           the heading style and left out of the class totals, whether the row was made for a
//           prefix or the chart has such an account (which then keeps its own sums unless its
//           code is one the depth makes).
//   Rule 4: the middle stages make their own work tables and leave every table they opened
//           closed; the account names are read when the rows are made, so they follow the
//           list language chosen last.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ledger/ledger_rules.h"

namespace ledger {

//! Trial balance I's answers.
struct KivonatAnswers {
  std::vector<std::string> accounts;  //!< leaf account codes
  Period period;
  bool opening = true;                //!< "Az időszak nyitó egyenlegével számoljon a lista ?"
  bool turnover_only = false;         //!< "Csak a forgalommal rendelkező tételek ?"
  bool closing = false;               //!< ZAROKERDES answered "I"
};

//! "FKIV" with the opening, "FKIV1" without: the report the caller's ListRun makes.
std::string fkiv_report_id(bool opening);

//! The middle stage of trial balance I: fills the open report tables of fkiv_report_id()
//! (HEADER2 and LISTAVEGE too). Returns the ids of entries without performance date.
//! `reading`: how the lines are read, by the share of the accounts asked (fkivonat.cpp,
//! kScanShare) or, for tests that compare the two, always one way; the rows are the same.
enum class LineReading { kChosen, kScans, kTagWalks };
std::string fkiv_rows(const KivonatAnswers& answers, LineReading reading = LineReading::kChosen);

//! One account's sums in trial balance I (a `szamlak` row of its shape).
struct KivonatSums {
  std::string code;
  std::string name;     //!< in the list language
  double ertek = 0;     //!< opening debit
  double ertek3 = 0;    //!< opening credit
  double ertek1 = 0;    //!< period debit
  double ertek2 = 0;    //!< period credit
};

//! The rows, the total row and LISTAVEGE of trial balance I from its accounts' sums, in the
//! order given (code order); the forint and the currency trial balance share it. With
//! `turnover_only` an account without period turnover is not listed but still counts in the
//! period sums of the total row (rule 2). `amount_decimals` (0 to 9) overrides the layout's
//! decimals of the amount columns: the layouts show whole forints, a currency list its cents.
void fkiv_write(const std::vector<KivonatSums>& accounts, bool opening, bool turnover_only,
                std::optional<int> amount_decimals = std::nullopt);

//! Trial balance II's answers.
struct SpecAnswers {
  int depth = 0;             //!< subtotals for prefixes of 1..depth characters (0 to 9)
  bool class_page_break = false;
  std::string from, to;      //!< the period; the basis is the posting date
  bool closing = false;      //!< ZAROKERDES answered "I"
};

//! The middle stage of trial balance II: fills the open report tables of "FKIV".
void specfkiv_rows(const SpecAnswers& answers);

void FKIV();
void SPECFKIV();

}  // namespace ledger
