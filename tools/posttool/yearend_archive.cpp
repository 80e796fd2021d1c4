// posttool: archiving the oldest business year as the year list's F7 does, without the backups
// around it (the caller keeps a copy of the folder): the refusals, the archive copy in the
// program folder's "TEMP", then the year taken out of the live data. What went is printed.
//
//   Rule 1: a refusal exits 1 on standard error before the first write; a company whose year
//           end or archiving was cut short is refused as the year list refuses it.
//   Rule 2: YEAR must be the oldest year, the one F7 would archive.
#include "yearend_archive.h"

#include "check.h"
#include <iostream>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "command.h"
#include "yearend_list.h"
#include "runtime/core/strfn.h"

namespace posttool {

int archive_year(const std::vector<std::string>& args) {
  if (args.size() != 3 || args[2] != "--without-backup") throw UsageError("archive CO YEAR --without-backup");
  const std::string year = args[1];
  return on_company(args[0], [&] {
    if (closing::archiving_interrupted()) throw Refused(year_end_text(closing::archiving_interrupted_message()));
    if (const std::string refusal = closing::interrupted_year_end(); !refusal.empty())
      throw Refused(year_end_text(refusal));
    if (const std::string refusal = closing::archive_refusal(); !refusal.empty()) throw Refused(year_end_text(refusal));
    const std::vector<closing::BusinessYear> years = closing::business_years();
    if (years.front().ev != rt::core::alltrim(year))
      throw Refused("the oldest business year is " + years.front().ev + ", not " + year);
    closing::ARCHIV(year);
    // The database check that ends the removal, without a screen: its rows come first.
    const closing::ArchiveRemoval done = closing::ARCHIVBEFEJEZ(year, [] { run_check(false, false); });
    if (!done.started) throw Refused(year_end_text(closing::archiving_interrupted_message()));
    std::cout << "postings removed: " << done.postings << '\n'
              << "open invoices carried forward: " << done.opening_invoices << '\n'
              << "opening invoices paid in full: " << done.settled_openings << '\n'
              << "VAT periods removed: " << done.vat_periods << '\n';
    return 0;
  });
}

}  // namespace posttool
