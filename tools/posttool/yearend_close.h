// posttool: the closing of a business year from the command line.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! A message of the year end's code (852, ";" and CR LF breaking its lines) as UTF-8 lines.
std::string message_utf8(const std::string& text);
//! `d` is a date yyyymmdd.
bool is_date(const std::string& d);

//! close CO YEAR --kelte D [--method 1|2|3|4] [--target COST=ACC ...] [--journal J] [--lock D]
int close_year(const std::vector<std::string>& args);

}  // namespace posttool
