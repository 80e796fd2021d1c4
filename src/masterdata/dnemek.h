// The company's currencies (`devtabla`) and their daily exchange rates (`arfolyam` rows of
// type "0"), the company's rate mode, and the currency check and picker of currency fields.
//
//   Rule 1: "HUF" is always a currency: it is never deleted and has no daily rates.
//   Rule 2: a currency named by a posting (`tetel`) or an opening-analytics invoice
//           (`anal_fej`) is never deleted; neither is a rate that belongs to a posting.
//   Rule 3: under rate mode "I" the booking rates (FORMA "1") and the central-bank rates
//           (FORMA "2") are two lists; a list shows and writes only its own FORMA.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/kodbe.h"

namespace masterdata {

//! The currency screen.
void DNEMTABLA();
//! The currency form: 1 new, 2 the current row of the open `devtabla`. True when stored.
bool DNEMMOD(int mode);
//! A new code is acceptable: not empty and not a currency yet (refused without a message).
bool DEV4(std::string_view code);
//! Deletes the current currency after the checks: 0 nothing changed, 2 deleted.
int DNEMTORLES();
//! The daily rates of the current currency of the open `devtabla`.
void ARFKARB();
//! The daily-rate form: 1 new, 2 the current rate of the open `arfolyam`; `form` is the
//! FORMA of a new row. True when stored.
bool DEV6(int mode, std::string_view form, std::string_view currency);
//! Sets the company's rate mode (ARFALKALM).
void ARF_ALK();
//! The check of a currency field (see masterdata::check_code): an unknown value opens the
//! picker, Esc there keeps the typed value (acceptable in mode "N").
bool KODGET_DNEM(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code);
//! The currency picker: window mode 1 titled at row 3, any other untitled 25 rows above the
//! bottom; starts on `preset`; the chosen KOD, none on Esc.
framework::PickedCode KODKIV_DNEM(int mode, std::string_view preset = {});

}  // namespace masterdata
