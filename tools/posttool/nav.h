// posttool nav: the accounting-data export for the tax authority without a screen.
//
//   posttool nav CO --from yyyymmdd --to yyyymmdd
//
//   Rule 1: the export's middle stage (currency::NavExport) writes the postings of the period
//           by posting date into the folder "nav" of the program folder, as the menu's export
//           does after its period is asked; on success it prints the ".txt" path and then the
//           ".csv" path, one a line, exit 0.
//   Rule 2: an export that cannot be made (the folder or a file cannot be made, a failed
//           write) prints the program's message on standard error and exits 1, the earlier
//           pair left as it was.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool nav` (rules 1 and 2).
int nav_command(const std::vector<std::string>& args);

}  // namespace posttool
