// One run of a program of the build (posttool, dbftool) for the kill sweeps: killed before its
// n-th write when asked, its standard output kept, its standard error in a file.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace crash_testing {

struct KilledRun {
  bool killed = false;  //!< the kill switch ended it
  int code = -1;        //!< the exit code (the shell's 128 + 9 when killed)
  std::string out;
};

//! Runs `program_and_args` (a program of the build's bin folder with its arguments), with
//! VORN_KILL_BEFORE_WRITE=`kill_at` when above 0, standard error into `err`.
inline KilledRun run_killed(const std::string& program_and_args, const std::filesystem::path& err, int kill_at = 0) {
  const std::string env = kill_at > 0 ? "VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at) + " " : "";
  const std::string command = env + std::string(VORN_BIN_DIR) + "/" + program_and_args + " 2>" + err.string();
  FILE* pipe = ::popen(command.c_str(), "r");
  KilledRun r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(pipe);
  // The shell reports a child killed by a signal as 128 + the signal.
  r.killed = WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace crash_testing
