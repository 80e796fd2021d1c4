// The list output's part of the calls by name: what it installs into the entry points that
// lower layers call it through.
#include "reports/entry_points.h"

#include "reports/foktablakez_nezo.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

// The print routines of the master-data lists install themselves here as they land.
void install_entry_points() { services::MEGTEKINTO.install(MEGTEKINTO); }

}  // namespace reports
