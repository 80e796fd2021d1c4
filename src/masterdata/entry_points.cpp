// The master-data subsystem's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#include "masterdata/entry_points.h"

namespace masterdata {

// Nothing yet: the code-table picker and the other pickers of master data come with their
// screens; the lookups built so far are called directly by the layers above.
void install_entry_points() {}

}  // namespace masterdata
