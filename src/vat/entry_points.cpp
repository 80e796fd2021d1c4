// The VAT subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#include "vat/entry_points.h"

namespace vat {

// Nothing yet: the VAT date rule and the VAT-return rows are called by name from the
// services and the shell, whose entry points for them come with those callers.
void install_entry_points() {}

}  // namespace vat
