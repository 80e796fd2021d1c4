// The VAT rates and VAT categories: read-only lists of two shipped code tables, shown
// because the VAT return's printed form fixes their content.
#pragma once

#include <string_view>

namespace masterdata {

//! The read-only list of the code table "AFAKULCS" or "AFAKAT". With right 4 the edit keys
//! show and explain why the rows cannot be changed here; without it they do nothing.
void SZOTARKARB(std::string_view table);
//! The VAT-rate list.
void AFAKULCSOK();
//! The VAT-category list.
void AFA_KAT();

}  // namespace masterdata
