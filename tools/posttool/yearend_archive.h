// posttool: archiving the oldest business year from the command line.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! archive CO YEAR --without-backup
int archive_year(const std::vector<std::string>& args);

}  // namespace posttool
