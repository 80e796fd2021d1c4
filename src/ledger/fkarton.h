// The forint account card ("Főkönyvi karton", report "FKARTON"): per chosen account its
// opening balance, every line of the period with its contra accounts and the running balance,
// and the period totals with the closing balance; a subdivided account gets a summary card.
//
// The card lives in three stages kept apart: the dialogue gathers the answers into
// KartonAnswers; fkarton_rows() takes them and fills the open report tables without a screen
// (the tests and `posttool report` call it directly); the viewer shows the tables.
//
//   Rule 1: the middle stage makes and deletes its own work table (`szamlak`) and leaves
//           every table it opened closed; the report tables belong to the caller's
//           reports::ListRun.
//   Rule 2: the accounts are listed in code order whatever order they were given in; their
//           names are in the list language in force when the rows are made.
#pragma once

#include <string>
#include <vector>

#include "ledger/ledger_rules.h"

namespace ledger {

//! The card's answers (the dialogue's, or a test's).
struct KartonAnswers {
  std::vector<std::string> accounts;  //!< account codes; subdivided ones allowed
  Period period;                      //!< MUN1, MUN2 and DATV
  int listmez = 2;                    //!< LISTMEZ: 1 the journal sequence number, else the id
  std::string order = "tazon";        //!< REND: "naplo", "tazon", "bizkelte" or "konyveles"
  bool page_break = false;            //!< "Lapdobás számlaszámonként?" answered "I" (LAPDOBAS "IN")
  bool turnover_only = false;         //!< "Csak a forgalommal rendelkező tételek ?" answered "I"
};

//! The middle stage: fills the open report tables of "FKARTON" (HEADER2 and HEADER3 too),
//! renumbering the journal sequence numbers first when `listmez` is 1. Returns the ids of
//! entries listed without a performance date (the memo's text; empty on the other bases).
std::string fkarton_rows(const KartonAnswers& answers);

//! The whole card from the company menu: dialogue, rows, memo, viewer, clean-up.
void FOKONYVIKARTON();

}  // namespace ledger
