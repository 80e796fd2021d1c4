// The real program started in a terminal of its own (a detached tmux session of a given size),
// and the shell commands the tests that drive whole programs use.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace support {

//! The output of a shell command (its standard output), and whether it succeeded.
inline bool shell_output(const std::string& command, std::string* out = nullptr) {
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return false;
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int status = ::pclose(p);
  if (out != nullptr) *out = std::move(text);
  return status == 0;
}

inline std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

//! The real program started in a folder, in a terminal of its own: a detached tmux session of
//! the given size. Every wait polls what the terminal shows, or the end of the program, until
//! it matches or a time limit passes; nothing waits a fixed time. Standard error goes to a file
//! of its own, and the exit code is kept when the program ends.
class ProgramRun {
 public:
  static bool available() { return shell_output("command -v tmux >/dev/null 2>&1"); }

  //! `env` is put in front of the program (such as "TERM=dumb").
  ProgramRun(const std::filesystem::path& folder, const std::filesystem::path& program, int rows = 45,
             int cols = 100, const std::string& env = {}) {
    static int counter = 0;
    files_ = std::filesystem::temp_directory_path() /
             ("vorn-run-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(files_);
    // The shell ignores the hang-up of a closed terminal so that it can still write the code.
    const std::string inner = "trap '' HUP; cd " + quoted(folder.string()) + " && env " + env + " " +
                              quoted(program.string()) + " 2>" + quoted((files_ / "stderr").string()) +
                              "; echo $? >" + quoted((files_ / "code.tmp").string()) + " && mv " +
                              quoted((files_ / "code.tmp").string()) + " " + quoted((files_ / "code").string());
    started_ = shell_output(tmux() + " -f /dev/null new-session -d -s run -x " + std::to_string(cols) + " -y " +
                            std::to_string(rows) + " " + quoted(inner) + " 2>&1");
  }
  ~ProgramRun() {
    shell_output(tmux() + " kill-server >/dev/null 2>&1");
    std::filesystem::remove_all(files_);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return started_; }

  //! What the terminal shows now (UTF-8 rows).
  std::string screen() const {
    std::string out;
    shell_output(tmux() + " capture-pane -p -t run 2>/dev/null", &out);
    return out;
  }
  //! Waits until the terminal shows `utf8`; false when it did not within the limit.
  bool wait_for(const std::string& utf8, std::chrono::seconds limit = std::chrono::seconds(20)) const {
    return poll(limit, [&] { return screen().find(utf8) != std::string::npos; });
  }
  //! Keys by tmux's names ("Escape", "Enter"); text typed as it is.
  void key(const std::string& name) const { shell_output(tmux() + " send-keys -t run " + name); }
  void type(const std::string& text) const { shell_output(tmux() + " send-keys -t run -l " + quoted(text)); }
  //! Closes the terminal under the program, as closing its window does.
  void close_terminal() const { shell_output(tmux() + " kill-session -t run >/dev/null 2>&1"); }

  //! The exit code once the program has ended; nullopt when it did not end within the limit.
  std::optional<int> exit_code(std::chrono::seconds limit = std::chrono::seconds(20)) const {
    if (!poll(limit, [&] { return std::filesystem::exists(files_ / "code"); })) return std::nullopt;
    std::ifstream in(files_ / "code");
    int code = -1;
    in >> code;
    return code;
  }
  //! What the program wrote on standard error (read once it has ended).
  std::string error_output() const {
    std::ifstream in(files_ / "stderr", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  //! Polls `done` every few milliseconds until it holds or `limit` passes.
  template <class Done>
  static bool poll(std::chrono::seconds limit, Done done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  // The server's socket lies in the run's own folder, so nothing of the run is left behind.
  std::string tmux() const { return "LC_ALL=C.UTF-8 tmux -u -S " + quoted((files_ / "tmux").string()); }

  std::filesystem::path files_;
  bool started_ = false;
};

}  // namespace support
