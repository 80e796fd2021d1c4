// How the repairs of this folder reach the company's tables, inside and outside the database
// check's hold on the company.
//
//   Rule 1: while the check holds the company (CompanyHold), every table it holds is open in
//           this process once, exclusively, under the table's own name as alias; a second open
//           of the same file, shared or exclusive, would be refused by our own hold. So every
//           repair opens through open_company_table, which then selects the held area.
//   Rule 2: outside the hold (the year end calls the same repairs) each repair opens its own
//           shared area under the alias it names, so a caller's areas keep their order, filter
//           and record.
//   Rule 3: the hold takes every table before the first write: a table that cannot be opened
//           (damaged, or missing from an older company and needed) stops the check before it
//           has changed anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok.h"

namespace currency::detail {

//! True while a CompanyHold is alive.
bool company_held();

//! Table `table` of the open company (PATH1) in `tables`' name: the held area (rule 1), or
//! a shared area under `free_alias` (rule 2).
rt::dbf::WorkArea& open_company_table(framework::OwnerScope& tables, std::string_view table,
                                      std::string_view free_alias);

//! The company folder holds table `table` (an older company may lack some).
bool company_has(std::string_view table);

//! Deletes the current record of `area` the reusable way under its lock.
void delete_current(rt::dbf::WorkArea& area);

//! Every table of the company that the check reads or repairs, held exclusively from the
//! first index rebuild to the end of the check, so that no workstation writes lines,
//! turnovers or closing postings while the check reads and repairs them. Other workstations
//! wait in their opening loop meanwhile, as for a re-index.
class CompanyHold {
 public:
  CompanyHold();
  ~CompanyHold();
  CompanyHold(const CompanyHold&) = delete;
  CompanyHold& operator=(const CompanyHold&) = delete;
};

}  // namespace currency::detail
