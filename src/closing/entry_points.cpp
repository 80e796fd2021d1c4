// The year-end closing's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#include "closing/entry_points.h"

namespace closing {

// Nothing yet: the closing and the opening balance are reached from the company menu,
// whose entry points come with it.
void install_entry_points() {}

}  // namespace closing
