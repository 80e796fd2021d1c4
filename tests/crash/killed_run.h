// One run of a program of the build (posttool, dbftool) for the kill sweeps: killed before its
// n-th write when asked, its standard output kept, its standard error in a file; or started
// alone, for a test that kills it at a moment of its own choosing.
//
//  Rule 1: the program is spawned straight, with no shell between: a kill point starts several
//          runs, and a shell's start costs as much as a short run's checks. Its arguments are
//          therefore words split at spaces, never quoted.
//  Rule 2: the outcome reads as a shell would report it (128 + the signal that ended the run), so
//          a kill is told from a failure the same way whichever started it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace crash_testing {

struct KilledRun {
  bool killed = false;  //!< the kill switch ended it
  int code = -1;        //!< the exit code (the shell's 128 + 9 when killed)
  std::string out;
};

//! The environment of this process for a run, with VORN_KILL_BEFORE_WRITE=`kill_at` when above
//! 0 and never inherited otherwise.
inline std::vector<std::string> kill_environment(int kill_at) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("VORN_KILL_BEFORE_WRITE=")) env.emplace_back(*e);
  if (kill_at > 0) env.push_back("VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at));
  return env;
}

//! `texts` as posix_spawn takes them, a null pointer last; they must outlive the result.
inline std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

//! Starts `program_and_args` (a program of the build's bin folder with its arguments, separated
//! by spaces), with VORN_KILL_BEFORE_WRITE=`kill_at` when above 0, standard output onto `out_fd`
//! (-1: nowhere) and standard error into `err`. The child's id, or 0 with the reason in `why`;
//! the caller waits on it.
inline pid_t start_program(const std::string& program_and_args, const std::filesystem::path& err, int out_fd,
                           int kill_at, std::string& why) {
  std::vector<std::string> args;
  std::istringstream words(program_and_args);
  for (std::string word; words >> word;) args.push_back(word);
  if (args.empty()) return 0;
  args[0] = std::string(VORN_BIN_DIR) + "/" + args[0];
  std::vector<std::string> env = kill_environment(kill_at);
  std::vector<char*> arg_p = c_strings(args), env_p = c_strings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, arg_p[0], &actions, nullptr, arg_p.data(), env_p.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) return pid;
  why = "cannot start " + args[0] + ": " + std::strerror(spawned);
  return 0;
}

//! The outcome of a run's wait status (rule 2).
inline int exit_code(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

//! Runs `program_and_args` as start_program() does, its standard output kept, until it ends.
inline KilledRun run_killed(const std::string& program_and_args, const std::filesystem::path& err, int kill_at = 0) {
  KilledRun r;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    r.out = std::string("no pipe: ") + std::strerror(errno);
    return r;
  }
  const pid_t pid = start_program(program_and_args, err, out[1], kill_at, r.out);
  ::close(out[1]);
  if (pid == 0) {
    ::close(out[0]);
    return r;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.code = exit_code(status);
  r.killed = r.code == 128 + SIGKILL;
  return r;
}

}  // namespace crash_testing
