// Posting: the follow-up postings of the posting screen: the cash settlement of an invoice paid
// in cash, the 5-forint cash rounding, the advance-invoice base of a final invoice, and the
// review of the entries the invoice import wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "posting/konyvel_naplo.h"

namespace posting {

//! The cash settlement of the current entry (an invoice): mode "uj" after a new entry was
//! saved, "mod" after an existing or imported entry was saved.
void KP_KIEGY(std::string_view mode);

//! The cash rounding of the saved cash entry in hand.
void KP_KEREKITES();
//! The cash rounding of a settlement: the cash side ('T' or 'K'), the amount and the cash account.
void KP_KEREKITES(char side, double amount, std::string_view cash_account);

//! The advance-invoice base of the current entry's reference: mode "lekerd" shows, "rogzit" records.
void V_KUL(std::string_view mode);
//! True when the base is 0 or the VAT is below the base.
bool V_KUL_ELL(double base, double vat);

//! The review of the entries the invoice import wrote, one row per entry.
void SZLAIMP_KONYV(std::vector<TalalSor>& list);

}  // namespace posting
