// The trading partners of a company (`vsz` in the company folder), the customers and
// suppliers that postings name by code: the screen and form that keep them, the partner
// picker for one partner or for marking several for a list, and the partner-field check.
//
//   Rule 1: a partner's code changes only while no posting names it; a partner that postings
//           name may be deleted after a warning, and its postings then name no partner.
//   Rule 2: a Hungarian partner (country code "HU") has a 4-character postcode and a tax
//           number of 11 digits; any other takes any postcode and any tax number. The postcode
//           list (F3) is offered while the country code is "HU" or blank.
//   Rule 3: the marks of the picker go to the caller's `szamlak` in the order they were made,
//           so a list prints its partners in the order the user chose them.
//   Rule 4: the picker puts the calling form's hot keys aside and gives them back on leaving,
//           so F3 in the picker modifies a partner instead of opening another picker.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/kodbe.h"

namespace masterdata {

//! The partner screen.
void VSZPARTNER();
//! The printed partner list (F10 of the screen), filled by the list output.
extern framework::EntryPoint<void()> VSZNYOMT;
//! The partner form: 1 a new partner, 2 the current row of the open `vsz`. True when stored;
//! after a stored 1 the new partner is the current row.
bool VSZMOD(int mode);
//! The partner picker. Mode 1 chooses a partner (its KOD; none on Esc), offering new and
//! modify with `edit_allowed`; any other mode marks partners and on F10 writes them to the open
//! `szamlak` (KOD1, NEV, NEV1, tags "kod1" and "nev") and answers "T"; none on Esc or when
//! nothing was marked. Starts on `preset`.
framework::PickedCode PARTNERVALASZT(int mode, bool edit_allowed = false, std::string_view preset = {});
//! The check of a partner field (masterdata::check_code): an unknown code opens the picker
//! (new and modify with `edit_flag`), whose Esc keeps the typed value; the name goes to `place`.
bool KODGET_PART(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                 bool edit_flag = false);
//! The check of a country-code field: a code that changed (or an empty country) fills the
//! country with the code's name, 40 wide. Always true.
bool ORSZAGKODELL(std::string_view old_code, std::string_view code, std::string& country);
//! A partner code: not empty; "Létező kód." when another partner has it (mode 1: any partner;
//! mode 2: one other than the current row of `vsz`).
bool ELL(std::string_view code, int mode);
//! A letter version: empty, or a `flevel` code other than "*".
bool ELL1(std::string_view version);
//! An empty addressee becomes the name.
void ALAP_CIMZETT(std::string_view name, std::string& addressee);

}  // namespace masterdata
