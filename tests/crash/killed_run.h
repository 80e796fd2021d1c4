// One run of a program of the build (posttool, dbftool) for the kill sweeps: killed before its
// n-th write when asked, its standard output kept, its standard error in a file; or started
// alone, for a test that kills it at a moment of its own choosing.
//
//  Rule 1: the program is spawned straight, with no shell between: a kill point starts several
//          runs, and a shell's start costs as much as a short run's checks. Its arguments are
//          therefore words split at spaces, never quoted.
//  Rule 2: the outcome reads as a shell would report it (128 + the signal that ended the run), so
//          a kill is told from a failure the same way whichever started it.
//  Rule 3: a sweep of a program run alone takes the snapshots of kill_switch.h rule 6 in one run
//          (snapshot_environment) and kills for real only the kill points killed_for_real names;
//          each real kill must leave on disk what the snapshot of its write holds
//          (snapshot_difference), which proves on every sweep that a snapshot stands for a kill.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/whole_file.h"

extern char** environ;

namespace crash_testing {

struct KilledRun {
  bool killed = false;  //!< the kill switch ended it
  int code = -1;        //!< the exit code (the shell's 128 + 9 when killed)
  std::string out;
};

//! The environment of this process for a run, with VORN_KILL_BEFORE_WRITE=`kill_at` when above
//! 0 and never inherited otherwise, and the variables `more` ("NAME=value").
inline std::vector<std::string> kill_environment(int kill_at, const std::vector<std::string>& more = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("VORN_KILL_BEFORE_WRITE=")) env.emplace_back(*e);
  if (kill_at > 0) env.push_back("VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at));
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

//! The variables of kill_switch.h rule 6 for a run whose folder `of` is copied into `into`
//! before each write (rule 3).
inline std::vector<std::string> snapshot_environment(const std::filesystem::path& into,
                                                     const std::filesystem::path& of) {
  return {"VORN_SNAPSHOT_BEFORE_WRITES=" + into.string(), "VORN_SNAPSHOT_OF=" + of.string()};
}

//! The writes a run with snapshot_environment counted: the snapshots in `into`, each whole once
//! its N.write stands.
inline int snapshots_taken(const std::filesystem::path& into) {
  int writes = 0;
  while (std::filesystem::exists(into / (std::to_string(writes + 1) + ".write"))) ++writes;
  return writes;
}

//! The file the write after snapshot `snapshot` was for.
inline std::string snapshot_write(const std::filesystem::path& snapshot) {
  return support::testing::whole_file(snapshot.string() + ".write");
}

//! Whether kill point `n` of a run of `writes` writes is killed for real rather than read from
//! its snapshot (rule 3): the first and the last write, every eighth between, and any point past
//! the count, which must then complete. The sample keeps the start of the killed run off most
//! kill points while every sweep still proves snapshot and kill the same, early and late. The
//! eighths are 1, 9, 17, ...: a sweep that samples every sixth write (1, 7, 13, ...) still meets
//! one in four of them (1, 25, 49, ...), which n % 8 == 0 never would.
inline bool killed_for_real(int n, int writes) { return n % 8 == 1 || n >= writes; }

//! Every file below `folder` (its path relative to it) with its bytes, through links to folders
//! (a program folder's link to its company), but those named in `left_out`.
inline std::map<std::string, std::string> folder_bytes(const std::filesystem::path& folder,
                                                       const std::set<std::string>& left_out) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (!e.is_regular_file() || left_out.count(name)) continue;
    out[name] = support::testing::whole_file(e.path());
  }
  return out;
}

//! Where the folder a real kill left (`killed`) parts from `snapshot`, the files of `left_out`
//! aside in both (what the test itself writes there, the run's messages): the first such file,
//! with the offset of its first differing byte; empty when they are equal byte for byte (rule 3).
inline std::string snapshot_difference(const std::filesystem::path& killed, const std::filesystem::path& snapshot,
                                       const std::set<std::string>& left_out = {}) {
  const std::map<std::string, std::string> a = folder_bytes(killed, left_out), b = folder_bytes(snapshot, left_out);
  for (const auto& [name, bytes] : a) {
    const auto other = b.find(name);
    if (other == b.end()) return name + " only in the killed run's folder";
    if (other->second == bytes) continue;
    const auto at = std::mismatch(bytes.begin(), bytes.end(), other->second.begin(), other->second.end());
    return name + " from byte " + std::to_string(at.first - bytes.begin()) + " (" + std::to_string(bytes.size()) +
           " and " + std::to_string(other->second.size()) + " bytes)";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) return name + " only in the snapshot";
  return {};
}

//! Lays snapshot `snapshot` (a program folder, its company in co) out over program folder
//! `program`, whose co may be a link to the company: the folders then hold what a run killed
//! before the same write left in them.
inline void lay_out_snapshot(const std::filesystem::path& snapshot, const std::filesystem::path& program) {
  namespace fs = std::filesystem;
  const fs::path co = fs::canonical(program / "co");
  for (const auto& e : fs::directory_iterator(co)) fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(program))
    if (e.path().filename() != "co") fs::remove_all(e.path());
  for (const auto& e : fs::directory_iterator(snapshot))
    fs::copy(e.path(), e.path().filename() == "co" ? co : program / e.path().filename(), fs::copy_options::recursive);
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
                           int kill_at, std::string& why, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args;
  std::istringstream words(program_and_args);
  for (std::string word; words >> word;) args.push_back(word);
  if (args.empty()) return 0;
  args[0] = std::string(VORN_BIN_DIR) + "/" + args[0];
  std::vector<std::string> env = kill_environment(kill_at, more);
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
inline KilledRun run_killed(const std::string& program_and_args, const std::filesystem::path& err, int kill_at = 0,
                            const std::vector<std::string>& more = {}) {
  KilledRun r;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    r.out = std::string("no pipe: ") + std::strerror(errno);
    return r;
  }
  const pid_t pid = start_program(program_and_args, err, out[1], kill_at, r.out, more);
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

//! Arguments `args` with the company folder `co` for each "{co}" in them.
inline std::string with_company(std::string args, const std::string& co) {
  for (std::size_t at; (at = args.find("{co}")) != std::string::npos;) args.replace(at, 4, co);
  return args;
}

//! The snapshots of one run of a program, in `into`.
struct Snapshots {
  std::filesystem::path into;
  int writes = 0;   //!< the writes the run counted
  int code = -1;    //!< its exit code: 0, or the sweep has nothing to stand for its kills
};

//! Runs `program_and_args` ("{co}" for the company) once on a copy of program folder `program`
//! (its company in co, perhaps a link, copied through), taking the snapshots into
//! `scratch`-snapshots (made anew); the copy and the run's messages go afterwards.
inline Snapshots take_snapshots(const std::string& program_and_args, const std::filesystem::path& program,
                                const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  const fs::path once = scratch.string() + "-once", err = scratch.string() + "-once-err.txt";
  Snapshots s{scratch.string() + "-snapshots"};
  fs::remove_all(s.into);
  fs::create_directories(s.into);
  fs::remove_all(once);
  fs::copy(program, once, fs::copy_options::recursive);
  s.code = run_killed(with_company(program_and_args, (once / "co").string()), err, 0, snapshot_environment(s.into, once))
               .code;
  fs::remove_all(once);
  fs::remove(err);
  s.writes = snapshots_taken(s.into);
  return s;
}

//! Kill point `n` of a sweep with `snapshots` on program folder `program` (rule 3): the run of
//! `program_and_args` killed before write n (its messages in `err`) when killed_for_real, and
//! then in `difference` where its folder parts from the snapshot of write n (the files of
//! `left_out` aside); else that snapshot laid out over the folder and reported as a kill.
inline KilledRun killed_or_snapshot(const std::string& program_and_args, const std::filesystem::path& err, int n,
                                    const Snapshots& snapshots, const std::filesystem::path& program,
                                    const std::set<std::string>& left_out, std::string& difference) {
  const std::filesystem::path snapshot = snapshots.into / std::to_string(n);
  difference.clear();
  if (!killed_for_real(n, snapshots.writes)) {
    lay_out_snapshot(snapshot, program);
    return {true, 128 + SIGKILL, {}};
  }
  KilledRun r = run_killed(program_and_args, err, n);
  const std::string counted = std::to_string(snapshots.writes) + " writes the run taking snapshots counted";
  if (r.killed && n > snapshots.writes) difference = "killed past the " + counted;
  else if (!r.killed && n <= snapshots.writes) difference = "not killed before write " + std::to_string(n) + " of the " + counted;
  else if (r.killed) difference = snapshot_difference(program, snapshot, left_out);
  return r;
}

}  // namespace crash_testing
