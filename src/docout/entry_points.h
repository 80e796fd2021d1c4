// The document-output library's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#pragma once

namespace docout {

//! The open-file dialog behind the framework's OPENFILE, and the chooser's screen behind the
//! runtime's choose_files.
void install_entry_points();

}  // namespace docout
