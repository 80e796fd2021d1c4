// The counting kill switch of the crash tests (kill_switch.h rules 1 to 6): linked only into
// the test programs and the tools they drive, where it replaces the engine's empty hook.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "runtime/dbf/kill_switch.h"

namespace rt::dbf {
namespace {

long long chosen_write() {
  const char* text = std::getenv("VORN_KILL_BEFORE_WRITE");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  return (*end == '\0' && n > 0) ? n : 0;
}

//! The value of `name`, or empty when unset.
std::string variable(const char* name) {
  const char* text = std::getenv(name);
  return text == nullptr ? std::string() : std::string(text);
}

void say(const char* text) {
  const ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

//! Rule 6: the folder the run works in, as it stands before write `n`, copied to DIR/n, and the
//! name of the file about to be written in DIR/n.write, written last so that a snapshot whose
//! name file stands is whole. A copy that fails ends the process: a sweep that went on would
//! check a folder no kill leaves.
void snapshot(long long n, const std::string& filename) {
  static const std::string into = variable("VORN_SNAPSHOT_BEFORE_WRITES");
  static const std::string of = variable("VORN_SNAPSHOT_OF");
  if (into.empty() || of.empty()) return;
  namespace fs = std::filesystem;
  const fs::path to = fs::path(into) / std::to_string(n);
  std::error_code error;
  fs::remove_all(to, error);
  fs::copy(of, to, fs::copy_options::recursive, error);
  if (!error) std::ofstream(to.string() + ".write", std::ios::binary) << filename;
  if (error) {
    say("no snapshot before write: ");
    say(error.message().c_str());
    say("\n");
    std::_Exit(70);
  }
}

}  // namespace

void before_write(const std::string& filename) {
  static const long long chosen = chosen_write();
  static long long done = 0;
  ++done;
  snapshot(done, filename);
  if (chosen == 0 || done != chosen) return;
  // Plain writes only: the process is about to vanish and must not touch its own state.
  say("killed before write ");
  const std::string n = std::to_string(done);
  say(n.c_str());
  say(" to ");
  say(filename.c_str());
  say("\n");
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

}  // namespace rt::dbf
