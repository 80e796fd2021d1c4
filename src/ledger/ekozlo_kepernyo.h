// The screens of the balance-confirmation letters ("2 - Listák /lekérdezések" → "9 -
// Folyószámla egyeztető levél"): the menu, the partner choice and balance date, the partner
// browse with its invoice detail and filter, the print dialogue, and the letter-text editor.
//
//   Rule 1: the answers of one run of the menu live in one LetterAnswers: the threshold starts
//           at 1 and the settled answer at "N" each time the menu starts, and both stay as the
//           user last gave them while the menu runs.
//   Rule 2: Esc on the filter's pick list or at its threshold leaves every mark and the
//           threshold as they were and returns to the browse.
//   Rule 3: the invoice detail marks `szla` rows of its one partner only; leaving it
//           recomputes that partner's totals (CEGOSSZESEN) and touches no other partner.
//   Rule 4: the letter-text editor stores a version in one write under its record lock after
//           its third step; Esc at a field of any step stores nothing, and a memo counts only
//           when its window was left with F10. A version another workstation deleted
//           meanwhile is neither written nor deleted again: its record may hold a new version.
//   Rule 5: the shipped version "*" is never listed, edited or deleted; a company whose
//           `flevel` lacks it gets the etalon's row before anything reads the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ledger/ekozlo.h"

namespace ledger {

//! The letters' menu (the company menu's row).
void EGYENLEGKOZLO();

//! The collection for `answers` and the partner browse over it.
void FLEV(LetterAnswers& answers);

//! The invoice detail of CEGEK entry `entry` (0-based); rule 3.
void SZLAMEGNEZ(LetterCollection& c, const LetterAnswers& answers, std::size_t entry);

//! The filter of the partner browse: the pick list and the threshold, then the marks; rule 2.
void CEGSZURES(LetterCollection& c, LetterAnswers& answers);

//! The print dialogue: the settled answer, the letter date, and the output chosen.
void LEVELNY(LetterCollection& c, LetterAnswers& answers);

//! The letter texts: the versions other than "*", with new, modify and delete.
void TARTALOM();

//! A new version copied from "*" with the code, language and note asked; true when added, the
//! open FLEVEL area then standing on it.
bool UJLEVEL();

//! Edits the version the open FLEVEL area stands on; rule 4.
void LEVELMOD();

//! A memo as the editor's form shows it: its first 50 characters, then " ..." when longer.
std::string PONTOKKAL(std::string_view memo);

}  // namespace ledger
