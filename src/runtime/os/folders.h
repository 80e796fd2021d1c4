// The folders the operating system gives the program: the user's home and documents folders,
// the folder that stands for a drive letter, and the program file itself.
//
//   Rule 1: nothing here fails: a missing variable or folder falls back to the next answer
//           (documents: $XDG_DOCUMENTS_DIR, else "Documents" in the home folder when it
//           exists, else the home folder; home: $HOME, else the passwd entry, else "/").
//   Rule 2: on this platform a drive is a folder: $VORN_DRIVE_ROOT for every letter when it is
//           set (tests and trial installations), else "/mnt/" + the lower-case letter when
//           that folder exists (where Windows drives are mounted), else the home folder. The
//           backup folder and the petty-cash program's folder both hang under it.
#pragma once

#include <filesystem>

namespace rt::os {

std::filesystem::path home_folder();
std::filesystem::path documents_folder();
//! The folder of the drive `letter` (rule 2).
std::filesystem::path drive_root(char letter);
//! The running program's own file (/proc/self/exe); empty when it cannot be read.
std::filesystem::path exe_file();

}  // namespace rt::os
