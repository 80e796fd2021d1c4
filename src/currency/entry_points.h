// The currency subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#pragma once

namespace currency {

//! Installs every function of the currency subsystem that a lower layer calls by name (the
//! batch editor's usage lists). Called once at start-up, before MAIN.
void install_entry_points();

}  // namespace currency
