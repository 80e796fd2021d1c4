// The currency account card ("Főkönyvi karton-devizás", report "DFKARTON"): the account card
// on the currency amounts of one foreign currency, with the central opening of `devnyito`
// and each entry's rate.
//
// Three stages as the forint card (fkarton.h): dialogue, dfkarton_rows(), viewer.
//
//   Rule 1: only lines of entries in the chosen currency count, with their currency amounts,
//           dated by the posting date; there is no opening-entry or open-year rule.
//   Rule 2: an account's `devnyito` opening of the business year of the period's first day
//           (when the account's own currency is the chosen one) replaces every line dated
//           before that business year's first day. It is looked up when the account starts,
//           so an account without lines still shows it.
#pragma once

#include <string>
#include <vector>

#include "ledger/fkarton.h"

namespace ledger {

//! The currency card's answers: the forint card's (the basis is always the posting date and
//! the accounts are never subdivided) and the currency.
struct DevKartonAnswers {
  KartonAnswers card;
  std::string dnem;  //!< the currency code, not "HUF"
};

//! The middle stage: fills the open report tables of "DFKARTON" (HEADER2, HEADER3 too).
void dfkarton_rows(const DevKartonAnswers& answers);

//! The whole currency card from the currency module's list menu.
void FKARTON_DEV();

//! The "Devizanem :" field of the currency lists at row 3 (label column 2, field column 24):
//! a currency `KODGET_DNEM` accepts, never "HUF". False on Esc.
bool ask_currency(std::string& dnem);

}  // namespace ledger
