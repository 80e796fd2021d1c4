// An X server of the test's own: Xvfb at a given screen size on a free display number that the
// server chooses itself (-displayfd), ended by its process id when the fixture goes; and the
// search for a window on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "program_run.h"

extern char** environ;

namespace support {

class XServer {
 public:
  XServer(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
      char buf[16];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') != std::string::npos) display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool started() const { return !display_.empty(); }
  //! ":N", for DISPLAY.
  const std::string& display() const { return display_; }

  //! `xdotool search --sync SEARCH` (a search and the actions that follow it) on this display,
  //! tried again until it gets through or a minute has passed; its output in `out`. A search
  //! walks every window of the display, and one that goes while it walks (a toolkit's
  //! short-lived windows, a program that is ending) ends xdotool with BadWindow on a loaded
  //! machine. A try that failed did nothing after the failing step, so put a key that closes
  //! the window last. With `out`, a try that printed nothing failed too: a search piped into
  //! another command answers with that command's status.
  bool search(const std::string& search, std::string* out = nullptr) const {
    return ProgramRun::poll(std::chrono::seconds(60), [&] {
      if (out) out->clear();
      return shell_output("DISPLAY=" + display_ + " timeout 15 xdotool search --sync " + search, out) &&
             (out == nullptr || !out->empty());
    });
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace support
