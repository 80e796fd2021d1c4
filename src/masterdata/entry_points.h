// The master-data subsystem's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#pragma once

namespace masterdata {

//! Installs the master-data functions that lower layers call by name.
void install_entry_points();

}  // namespace masterdata
