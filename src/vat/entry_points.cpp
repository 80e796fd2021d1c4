// The VAT subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#include "vat/entry_points.h"

#include "services/ujfokpr_megnez.h"
#include "vat/afakigy.h"

namespace vat {

// The entry views of the services show the VAT-return lines in the form of the entry's VAT date.
void install_entry_points() { services::AFADATUM.install([] { return AFADATUM(); }); }

}  // namespace vat
