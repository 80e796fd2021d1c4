// The posting subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#include "posting/entry_points.h"

namespace posting {

// Nothing yet: the reference lookup of the F3 picker and the posting entry of the company
// menu come with the posting screens.
void install_entry_points() {}

}  // namespace posting
