// posttool: the database check of a company without a screen.
//
//   posttool check CO [--version] [--times]
//
//   Rule 1: the full run, or with --version the version run, of the program's own check; the
//           list language is Hungarian, nothing is asked. --times tells on standard error how
//           long the two index rebuilds and the checks between them took.
//   Rule 2: the report's rows go to standard output as CSV lines "A,B,C" in UTF-8, in the order
//           the check made them; exit 0 also when there were rows, 1 on an unrecovered error.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool check` (rules 1 and 2).
int check_command(const std::vector<std::string>& args);

//! The check on the company open now, its rows printed (rules 1 and 2); with `times` the
//! durations go to standard error.
void run_check(bool version, bool times);

}  // namespace posttool
