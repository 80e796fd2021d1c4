// Starting another program: posix_spawn with its standard streams set, and its reaper.
#include "runtime/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace rt::os {
namespace {

long spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return -rc;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // A session of its own: the terminal's Ctrl-C and hang-up are this program's, not the child's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -rc;
  // Rule 2: waiting for this one pid never takes another child's status from its own waiter.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace

long start_process(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -EINVAL;
  if (::access(argv[0].c_str(), X_OK) == 0 || ::access(argv[0].c_str(), R_OK) != 0) return spawn(argv);
  std::vector<std::string> with_shell{"/bin/sh"};
  with_shell.insert(with_shell.end(), argv.begin(), argv.end());
  return spawn(with_shell);
}

}  // namespace rt::os
