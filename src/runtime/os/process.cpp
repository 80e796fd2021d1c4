// Starting another program: posix_spawn with its standard streams set, and its reaper.
#include "runtime/os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace rt::os {
namespace {

struct SpawnSetup {
  std::string folder;        // working folder; empty: the caller's
  bool detached = true;      // rule 2: own session, null streams, reaped by a thread
  bool quiet_stderr = false;
};

long spawn(const std::vector<std::string>& args, const SpawnSetup& setup) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return -rc;
  if (setup.detached) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (setup.quiet_stderr) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = 0;
  // A session of its own: the terminal's Ctrl-C and hang-up are this program's, not the child's.
  if (setup.detached) flags |= POSIX_SPAWN_SETSID;
  // Rule 4: the waiting caller ignores SIGINT and SIGQUIT; the child gets the defaults back.
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!setup.detached) {
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -rc;
  if (!setup.detached) return pid;
  // Rule 2: waiting for this one pid never takes another child's status from its own waiter.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

// Rule 3: checked before the start, so a folder or a plain file is EACCES and not whatever
// the exec of a file without a program format would say.
long refuse_non_program(const std::string& file) {
  if (file.empty()) return -EINVAL;
  if (::access(file.c_str(), X_OK) != 0) return -errno;
  return 0;
}

}  // namespace

long start_process(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -EINVAL;
  if (::access(argv[0].c_str(), X_OK) == 0 || ::access(argv[0].c_str(), R_OK) != 0) return spawn(argv, {});
  std::vector<std::string> with_shell{"/bin/sh"};
  with_shell.insert(with_shell.end(), argv.begin(), argv.end());
  return spawn(with_shell, {});
}

long start_in_folder(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) return -EINVAL;
  if (long rc = refuse_non_program(argv[0]); rc != 0) return rc;
  return spawn(argv, {folder, true, true});
}

int run_and_wait(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) return -EINVAL;
  if (long rc = refuse_non_program(argv[0]); rc != 0) return static_cast<int>(rc);
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  const long pid = spawn(argv, {folder, false, false});
  int result = static_cast<int>(pid);
  if (pid > 0) {
    int status = 0;
    pid_t got = -1;
    while ((got = ::waitpid(static_cast<pid_t>(pid), &status, 0)) < 0 && errno == EINTR) {
    }
    if (got < 0)
      result = -errno;
    else
      result = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

}  // namespace rt::os
