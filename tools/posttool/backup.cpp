// posttool: the backup zip step without the dialog (backup.h).
//
//   Rule 1: the drive is the one given, else the one stored under "mentes" of info, else "C";
//           its root is rt::os::drive_root, which VORN_DRIVE_ROOT points elsewhere.
//   Rule 2: the step's notes go to standard error; a failed backup exits 1 and leaves no
//           archive under a final name.
#include "backup.h"

#include <cctype>
#include <iostream>

#include "command.h"
#include "framework/kvtables.h"
#include "shell/mentolt.h"

namespace posttool {

int backup_command(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("backup CO [--drive X] [--archive YEAR]");
  const Options o = parse(args, 1);
  const std::string drive = o.get("drive");
  if (!drive.empty() && (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))))
    throw UsageError("--drive is one letter");
  return on_company(args[0], [&] {
    shell::MentState state;
    state.operation = o.single.count("archive") ? "archiv" : "ment";
    state.archive_suffix = o.get("archive");
    const std::string stored = drive.empty() ? framework::INFOKEZEL("mentes") : drive;
    state.drive = stored.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(stored[0])));
    if (!shell::zip_backup(state)) throw Refused("the backup failed");
    std::cout << state.archive.string() << '\n';
    return 0;
  });
}

}  // namespace posttool
