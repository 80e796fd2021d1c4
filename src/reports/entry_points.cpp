// The list output's part of the calls by name: what it installs into the entry points that
// lower layers call it through.
#include "reports/entry_points.h"

namespace reports {

// The viewer and the print routines of the master-data lists install themselves here as
// they land.
void install_entry_points() {}

}  // namespace reports
