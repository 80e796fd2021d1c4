// The services' part of the calls by name: what they install into the entry points that
// lower layers call them through.
#pragma once

namespace services {

//! Installs every service function that a lower layer calls by name. Called once at
//! start-up, before MAIN.
void install_entry_points();

}  // namespace services
