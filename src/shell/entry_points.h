// The shell's part of the calls by name: what the shell installs into the entry points
// that lower layers call it through.
#pragma once

namespace shell {

//! Installs every function of the shell that a lower layer calls by name (the index check
//! of the table catalogue, ...). Called once at start-up, before MAIN.
void install_entry_points();

//! The company check and upgrade (MEGLET) of the company in PATH1 with the shell's row list
//! and re-index; without `show` (a restore) it shows neither its note nor its reminders.
void company_check(bool show);

}  // namespace shell
