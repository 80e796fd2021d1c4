// posttool nav: the accounting-data export without a screen (nav.h).
#include "nav.h"

#include <iostream>

#include "command.h"
#include "currency/navlista.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"

namespace posttool {

namespace {

constexpr const char* kNavUsage = "nav CO --from yyyymmdd --to yyyymmdd";

// A day passes only with exactly eight characters and a non-zero result from stod; anything else
// ends in the usage error.
std::string day_of(const Options& o, const std::string& name) {
  const std::string day = o.get(name);
  if (day.size() != 8 || rt::core::stod(day) == 0) throw UsageError(kNavUsage);
  return day;
}

}  // namespace

int nav_command(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError(kNavUsage);
  const Options o = parse(args, 1);
  // Both days are checked before on_company is entered, so a bad period is refused before any
  // export work starts.
  const std::string from = day_of(o, "from"), to = day_of(o, "to");
  return on_company(args[0], [&] {
    currency::NavExport files;
    std::string failure = files.failure();
    // write runs only when construction left no failure text; either message then leaves through
    // the same throw below.
    if (failure.empty()) failure = files.write(from, to);
    if (!failure.empty()) throw Refused(rt::core::cp852_to_utf8(failure));
    std::cout << files.txt_path().string() << '\n' << files.csv_path().string() << '\n';
    return 0;
  });
}

}  // namespace posttool
