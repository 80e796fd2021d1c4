// The posting subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#pragma once

namespace posting {

//! Installs every function of the posting subsystem that a lower layer calls by name.
//! Called once at start-up, before MAIN.
void install_entry_points();

}  // namespace posting
