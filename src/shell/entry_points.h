// The shell's part of the calls by name: what the shell installs into the entry points
// that lower layers call it through.
#pragma once

namespace shell {

//! Installs every function of the shell that a lower layer calls by name (the index check
//! of the table catalogue, ...). Called once at start-up, before MAIN.
void install_entry_points();

}  // namespace shell
