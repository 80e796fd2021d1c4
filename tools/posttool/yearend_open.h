// posttool: the next business year's opening from the command line.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! open CO YEAR --date D [--journal J]
int open_year(const std::vector<std::string>& args);

}  // namespace posttool
