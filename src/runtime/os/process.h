// Starting another program beside this one: the hand-over to the form-filling program.
//
//   Rule 1: a program is started from an argument vector, never through a shell or a command
//           line, so a file name holding blanks, quotes, ";" or "$" arrives as one argument.
//   Rule 2: the started program reads end of file and writes nowhere (standard input and
//           output on /dev/null; standard error is kept for its complaints), and this program
//           never waits for it: a thread of its own reaps it when it ends, so no zombie stays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::os {

//! The import script in the form-filling program's folder, which takes the XML file as its one
//! argument.
#ifdef _WIN32
inline constexpr std::string_view kFormFillerImportScript = "abevjava_start_import.bat";
#else
inline constexpr std::string_view kFormFillerImportScript = "abevjava_start_import.sh";
#endif

//! Starts argv[0] with `argv` (rules 1 and 2) and returns its process id; a negative errno when
//! it could not start. A script without the execute right is run by /bin/sh with the same
//! arguments (an installation unpacked from an archive often loses the bit).
long start_process(const std::vector<std::string>& argv);

}  // namespace rt::os
