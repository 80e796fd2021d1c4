// The printout of the invoice quick search: one report row per invoice found,
// through the report tables and the list viewer. Posting calls it by name
// (services::KINYOMT).
//
//   Rule 1: `szlalist_rows` only fills the open report tables and the list
//   lines; it asks
//           nothing, so posttool prints the same rows without a screen.
#pragma once

#include <vector>

#include "services/ujfokpr_nyelv.h"

namespace reports {

//! The report id of the printout.
inline constexpr const char* kSzlalist = "SZLALIST";

//! The list lines and the rows of `sorok` (rule 1): HEADER2 names the date
//! range, the value range goes into HEADER2 when that is empty, else into
//! HEADER3; columns A to J.
void szlalist_rows(const services::SzlaKeresFeltetel& f, const std::vector<services::SzlaKeresSor>& sorok);

//! `KINYOMT`: asks the list language, fills the tables and shows the viewer;
//! the tables go.
void KINYOMT(const services::SzlaKeresFeltetel& f, const std::vector<services::SzlaKeresSor>& sorok);

}  // namespace reports
