// Starting another program beside this one: the hand-over to the form-filling program, the
// launcher's start of the wrapper, the wrapper's terminal and the checker's installer.
//
//   Rule 1: a program is started from an argument vector, never through a shell or a command
//           line, so a file name holding blanks, quotes, ";" or "$" arrives as one argument.
//   Rule 2: a started program that is not waited for reads end of file and writes nowhere
//           (standard input and output on /dev/null; standard error is kept for its
//           complaints, or also on /dev/null where the caller has nobody to read it), runs in
//           a session of its own, and is reaped by a thread of its own, so no zombie stays.
//   Rule 3: only start_process falls back to /bin/sh for a file without the execute right;
//           the others report EACCES, so a file that is no program is never run as a script.
//   Rule 4: run_and_wait shares the caller's standard streams and session, and ignores
//           SIGINT and SIGQUIT while it waits (as system() does): the terminal's Ctrl-C goes
//           to the program that runs, and the caller still sees its end.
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

//! Starts argv[0] with `argv` in the working folder `folder` (this one's when empty), all three
//! standard streams on /dev/null (rules 1 to 3); its process id, or a negative errno.
long start_in_folder(const std::vector<std::string>& argv, const std::string& folder);

//! Runs argv[0] with `argv` in `folder` (this one's when empty) and waits for its end
//! (rules 1, 3 and 4): its exit code, 128 + the signal's number when a signal ended it, or a
//! negative errno when it could not start.
int run_and_wait(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace rt::os
