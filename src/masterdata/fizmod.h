// The payment methods of a company (`fmkod` in the company folder): the screen and form that
// keep them, the check and picker of a payment-method field, and the name of a method.
//
//   Rule 1: "A" (transfer) and "K" (cash) are built in: never deleted, and their names never
//           change, because posting recognises cash by "K"; only their import texts change.
//   Rule 2: a method named by a posting (`tetel`) or an opening invoice (`anal_fej`) stays.
//   Rule 3: the edit keys act only with right 4, as on every master-data screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/kodbe.h"

namespace masterdata {

//! The payment-method screen.
void FIZMOD();
//! The payment-method form: 1 a new method, 2 the current row of the open `fmkod`. True when stored.
bool FMMOD(int mode);
//! Deletes the current method after the checks and the question: 0 nothing changed, 2 deleted.
int FMTORLES();
//! The check of a payment-method field (masterdata::check_code): mode "I" or "N"; an unknown
//! value opens the picker, whose Esc keeps the typed value; the name goes to `place`.
bool KODGET_FIZMOD(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code);
//! The payment-method picker: window mode 1 titled at row 3, any other 25 rows above the
//! bottom; starts on `preset`. The chosen KOD, none on Esc.
framework::PickedCode KODKIV_FIZMOD(int window_mode, std::string_view preset = {});
//! The trimmed name of a method, "" when unknown.
std::string FIZMODNEV(std::string_view code);

}  // namespace masterdata
