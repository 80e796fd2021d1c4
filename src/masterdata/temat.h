// The project numbers of a company (`temaszam` in the company folder), the cost objects that
// lines of classes 5, 8 and 9 are shared out to: their screen and form, and the check and
// picker of a project-number field.
//
//   Rule 1: a project number never begins with "Y": a line share without a project is marked
//           "Y" in `tema`, and a project of that name could not be told from it.
//   Rule 2: a built-in number (FIX 1) and a number that a `tema` row names stay.
//   Rule 3: the edit keys act only with right 4, as on every master-data screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/kodbe.h"

namespace masterdata {

//! The project-number screen.
void TEMATORZS();
//! The printed project numbers (F10 of the screen), filled by the list output.
extern framework::EntryPoint<void()> TEMASZNYOMT;
//! The project-number form: 1 a new number, 2 the current row of the open `temaszam`. True
//! when stored; after a stored 1 the new number is the current row.
bool TSZMOD(int mode);
//! A new project number: not empty, not beginning with "Y" (a message says why), not taken.
bool ELL6(std::string_view code);
//! Deletes the current project number after the checks and the question: 0 or 2 (deleted).
int TEMATORLES();
//! The check of a project field (masterdata::check_code): an unknown value opens the picker,
//! whose Esc keeps the typed value; the name goes to `place` only for a value found at once.
bool KODGET_TEMASZAM(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code);
//! The project picker: window mode 1 at row 3, any other 25 rows above the bottom; starts on
//! `preset`. The chosen KOD, none on Esc.
framework::PickedCode KODKIV_TEMASZAM(int window_mode, std::string_view preset = {});

}  // namespace masterdata
