// The folders the operating system gives the program: the user's home and documents folders
// and the program file itself.
//
//   Rule 1: nothing here fails: a missing variable or folder falls back to the next answer
//           (documents: $XDG_DOCUMENTS_DIR, else "Documents" in the home folder when it
//           exists, else the home folder; home: $HOME, else the passwd entry, else "/").
#pragma once

#include <filesystem>

namespace rt::os {

std::filesystem::path home_folder();
std::filesystem::path documents_folder();
//! The running program's own file (/proc/self/exe); empty when it cannot be read.
std::filesystem::path exe_file();

}  // namespace rt::os
