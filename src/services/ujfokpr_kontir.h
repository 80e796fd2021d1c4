// The line array of the entry in hand (KONTIR) and the program-wide posting state that holds
// it: posting edits and writes it, the entry views below posting read it.
//
// The type lives with the services, not with posting, because the read-only entry views of the
// services show an entry's lines too and may not reach up into posting; posting names these
// same types (posting/konyvel.h), so there is one definition.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/current.h"

namespace services {

//! One row of the line array: a debit line and a credit line shown side by side. The two
//! halves are independent lines; a row pairs them only for display.
//!
//!   Rule 1: the non-empty debit halves stand in rows 1..d and the non-empty credit halves
//!           in rows 1..k with no gap in either column, so the array has max(d, k) rows.
//!   Rule 2: a blank row has both accounts empty and all eight numbers 0; an entry without
//!           lines is an empty array or one blank row (the line editor always shows one).
struct KontirSor {
  std::string tart_szamla;   //!< debit account (10 characters), "" when the row has no debit line
  double tart_ft = 0;        //!< debit amount in forints
  double tart_dev = 0;       //!< debit amount in the entry's currency
  double tart_szazalek = 0;  //!< debit share of the entry's main amount in percent, 0 when typed by value
  int tart_tizedes = 0;      //!< decimals the debit share is rounded to (0, 1 or 2)
  std::string kov_szamla;    //!< credit account, "" when the row has no credit line
  double kov_ft = 0;         //!< credit amount in forints
  double kov_dev = 0;        //!< credit amount in the entry's currency
  double kov_szazalek = 0;   //!< credit share in percent
  int kov_tizedes = 0;       //!< decimals the credit share is rounded to
};

//! The program-wide state that belongs to posting. The program puts one in force for the
//! run with PostingStateScope; until then a default one is in force, so the functions that
//! read it and their tests work without the shell.
struct PostingState {
  //! The lines of the entry in hand; empty at start. Filled from the stored lines or by an
  //! editor, changed only in memory while the entry is edited, written on acceptance.
  std::vector<KontirSor> KONTIR;
};

//! The state in force.
PostingState& posting_state();

//! The slot of the state in force (never null: a default state until one is installed).
PostingState*& posting_state_slot();
using PostingStateScope = rt::core::CurrentScope<PostingState, &posting_state_slot>;

}  // namespace services
