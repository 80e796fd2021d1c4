// The list output's part of the calls by name: what it installs into the entry points that
// lower layers (services, master data) call it through.
#pragma once

namespace reports {

//! Installs every function of list output that a lower layer calls by name. Called once at
//! start-up, before MAIN.
void install_entry_points();

}  // namespace reports
