// The program folder under the name the shell's modules read it by, PATH0, written once.
#pragma once

#include "framework/inifile.h"
#include "runtime/core/files.h"

namespace shell::folders {

//! The program folder (PATH0): where the program, its etalon tables and its settings lie.
inline const rt::core::fs::Path& PATH0() { return framework::program_folder(); }

}  // namespace shell::folders
