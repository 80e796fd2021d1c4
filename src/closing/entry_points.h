// The year-end closing's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#pragma once

namespace closing {

//! Installs every function of the year-end closing that a lower layer calls by name. Called
//! once at start-up, before MAIN.
void install_entry_points();

}  // namespace closing
