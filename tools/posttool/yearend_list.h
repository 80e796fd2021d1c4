// posttool: the year list's changes to the business years without a screen, over the same code
// as the year list, and the repair of a year end a kill left half done.
//
//   posttool year CO YEAR lock yyyymmdd|unlock|delete-opening|leave
//   posttool repair CO
//
//   Rule 1: year refuses, with exit 1, a company whose year end was cut short, as the year
//           list does, and every change the year list would refuse, with its message on
//           standard error; its questions are answered "I".
//   Rule 2: repair prints its findings one a line and exits 0, also when there were none.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool year` (rule 1).
int year_command(const std::vector<std::string>& args);

//! A message of the year end as the tool prints it: UTF-8, each ";" a line break.
std::string year_end_text(const std::string& cp852);

//! `posttool repair` (rule 2).
int repair_command(const std::vector<std::string>& args);

}  // namespace posttool
