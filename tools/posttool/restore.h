// posttool: a backup archive read back into a company without a screen, as the restore of the
// backup dialog does it after the user's choice.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! restore CO ZIP [--as CODE NAME | --query]: into the company CO (the backed-up company's own
//! folder), as a new company CODE named NAME beside it, or as the next query company. The
//! restored company's folder goes to standard output; messages to standard error, exit 1 when
//! nothing was restored.
int restore_command(const std::vector<std::string>& args);

}  // namespace posttool
