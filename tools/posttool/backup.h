// posttool: a company's backup archive, made as the backup dialog's first row makes it.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! backup CO [--drive X] [--archive YEAR]: the backup (or, with --archive, the year archive of
//! the program folder's TEMP) in the drive's "konyvel_mentes"; the archive's path on standard
//! output.
int backup_command(const std::vector<std::string>& args);

}  // namespace posttool
