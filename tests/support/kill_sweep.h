// The runner of the kill sweeps: an operation run with VORN_KILL_BEFORE_WRITE=n, so that it
// dies before its n-th write, for n = 1, 2, ... until a run completes, each kill point run and
// checked in a child process of its own, as many at once as the CPUs this process may use carry.
//
//  Rule 1: a child works on copies of its own (KillRun::folder) and ends with _exit, so nothing
//          of the test's state is torn down twice and the parent's folders stay as they were.
//          The parent holds no table open when it starts a sweep: the engine's locks belong to
//          the open file, which a fork shares, so a child would take them with it.
//  Rule 2: every gtest failure raised in a child (EXPECT, ASSERT, ADD_FAILURE) reaches the
//          parent as a failure at the same file and line, naming the kill point; so does an
//          exception the body let out, and a child that ended without saying how its run went.
//  Rule 3: kill points are started in increasing order, `step` apart from 1, and none past the
//          first one whose run was not killed. With a step over 1 every point between the last
//          sampled kill and that one is then run too, so the first and the last write are always
//          among the kills and the count of writes is exact.
//  Rule 4: at most sweep_jobs() children run at once: the CPUs this process may run on, never
//          more than the build declares for the test (kDeclaredProcessors).
#pragma once

#include <gtest/gtest.h>

#include "run_size.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace support::testing {

//! The CPUs this process may run on (its affinity mask, as nproc counts them, which
//! std::thread::hardware_concurrency does not: it ignores taskset), at least 1.
inline int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

//! The CPUs the build declares for each test that runs a sweep (its CTest property
//! PROCESSORS): ctest -j N counts them, so children up to this many never overcommit the
//! machine, however many tests run beside.
inline constexpr int kDeclaredProcessors = 4;

//! The children a sweep runs at once (rule 4); VORN_SWEEP_JOBS, a positive number, overrides.
inline int sweep_jobs() {
  if (const char* text = std::getenv("VORN_SWEEP_JOBS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long jobs = std::strtol(text, &end, 10);
    if (*end == '\0' && jobs > 0) return static_cast<int>(std::min<long>(jobs, 256));
  }
  return std::clamp(usable_cpus(), 1, kDeclaredProcessors);
}

//! The distance between the kill points a sweep starts (rule 3): every write in the normal
//! build; a sample under the sanitizers, where each run is several times slower, unless
//! VORN_LONG asks for the full sweep (`./test.sh --long`).
inline int sweep_step() {
#ifdef VORN_SANITIZE
  return long_run() ? 1 : 6;
#else
  return 1;
#endif
}

namespace kill_sweep_detail {

//! One record of a child's report a line: a tag letter, then the text with "\" and line
//! breaks escaped.
inline std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

inline std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace kill_sweep_detail

//! The run of one kill point, inside its child process: what the body of a sweep is given.
class KillRun {
 public:
  KillRun(int n, std::filesystem::path folder, const std::filesystem::path& report)
      : n_(n), folder_(std::move(folder)), report_(report, std::ios::binary | std::ios::trunc) {}

  //! The kill point: the value of VORN_KILL_BEFORE_WRITE for the run.
  int n() const { return n_; }
  //! An empty folder of the child's own for its copies; it goes once the child has ended.
  const std::filesystem::path& folder() const { return folder_; }

  //! Says whether the run was killed or completed; a child that never says stops the sweep as
  //! a completed run does, and is a failure.
  void ended(bool killed) { record('R', killed ? "killed" : "completed"); }
  //! A line for the parent (KillPoint::lines), in the order given.
  void report(const std::string& line) { record('L', line); }

 private:
  friend class KillPool;
  //! A failure for the parent to raise at `file`:`line` (no file: at the runner's own line).
  void failure(const std::string& file, int line, const std::string& message) {
    record('F', file + "\n" + std::to_string(line) + "\n" + message);
  }
  //! The mark after which the report is whole.
  void close() { record('E', ""); }
  // Written through at once: the child ends with _exit, which flushes nothing.
  void record(char tag, const std::string& text) {
    report_ << tag << kill_sweep_detail::escaped(text) << '\n';
    report_.flush();
  }

  int n_;
  std::filesystem::path folder_;
  std::ofstream report_;
};

//! What the parent learned of one kill point.
struct KillPoint {
  enum class Run { killed, completed, unsaid };
  Run run = Run::unsaid;
  std::vector<std::string> lines;  // KillRun::report's, in order
  bool killed() const { return run == Run::killed; }
};

using SweepBody = std::function<void(KillRun&)>;

//! The children of a sweep: started one kill point each, reaped one at a time.
class KillPool {
 public:
  KillPool(std::filesystem::path scratch, SweepBody body)
      : scratch_(std::move(scratch)), body_(std::move(body)), jobs_(sweep_jobs()) {
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
  }
  ~KillPool() {
    while (!running_.empty()) reap();
    std::filesystem::remove_all(scratch_);
  }
  KillPool(const KillPool&) = delete;
  KillPool& operator=(const KillPool&) = delete;

  int jobs() const { return jobs_; }
  bool full() const { return static_cast<int>(running_.size()) >= jobs_; }
  bool idle() const { return running_.empty(); }
  //! Children started so far.
  int started() const { return started_; }

  //! Starts kill point `n` in a child.
  void start(int n) {
    const std::filesystem::path folder = folder_of(n);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // What the parent buffered would otherwise be written again by the child.
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) run_child(n, folder);
    if (pid < 0) {
      ADD_FAILURE() << "kill point " << n << ": no child process: " << std::strerror(errno);
      return;
    }
    running_[pid] = n;
    ++started_;
  }

  //! Waits for a child to end; its kill point and what it said. Every failure it reported is
  //! raised here (rule 2).
  std::pair<int, KillPoint> reap() {
    int status = 0;
    const pid_t pid = wait_for_one(&status);
    const int n = running_.at(pid);
    running_.erase(pid);
    KillPoint point;
    bool said_all = false;
    std::ifstream in(report_of(n), std::ios::binary);
    for (std::string record; std::getline(in, record);) {
      if (record.empty()) continue;
      const std::string text = kill_sweep_detail::unescaped(record.substr(1));
      switch (record[0]) {
        case 'R': point.run = text == "killed" ? KillPoint::Run::killed : KillPoint::Run::completed; break;
        case 'L': point.lines.push_back(text); break;
        case 'E': said_all = true; break;
        case 'F': {
          const std::size_t a = text.find('\n'), b = text.find('\n', a + 1);
          const std::string file = text.substr(0, a), line = text.substr(a + 1, b - a - 1), message = text.substr(b + 1);
          if (file.empty()) ADD_FAILURE() << "kill point " << n << ": " << message;
          else ADD_FAILURE_AT(file.c_str(), std::stoi(line)) << "kill point " << n << ": " << message;
          break;
        }
        default: ADD_FAILURE() << "kill point " << n << ": a report record of no kind: " << record;
      }
    }
    if (!said_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ADD_FAILURE() << "kill point " << n << ": the child ended before its report was whole ("
                    << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "exit code " + std::to_string(WEXITSTATUS(status)))
                    << ")";
    if (point.run == KillPoint::Run::unsaid)
      ADD_FAILURE() << "kill point " << n << ": the child never said whether its run was killed";
    std::filesystem::remove_all(folder_of(n));
    std::filesystem::remove(report_of(n));
    return {n, std::move(point)};
  }

 private:
  //! Reports gtest's failures of the child to its report instead of the screen.
  class ChildFailures : public ::testing::EmptyTestEventListener {
   public:
    explicit ChildFailures(KillRun& run) : run_(run) {}
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
      if (result.failed()) run_.failure(result.file_name() ? result.file_name() : "", result.line_number(), result.message());
    }

   private:
    KillRun& run_;
  };

  [[noreturn]] void run_child(int n, const std::filesystem::path& folder) {
    {
      KillRun run(n, folder, report_of(n));
      ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
      delete listeners.Release(listeners.default_result_printer());  // the parent prints each once
      listeners.Append(new ChildFailures(run));
      try {
        body_(run);
      } catch (const std::exception& e) {
        run.failure("", 0, std::string("an exception left the sweep's body: ") + e.what());
      } catch (...) {
        run.failure("", 0, "an exception of no std type left the sweep's body");
      }
      run.close();
    }
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(0);  // nothing of the test's own state may be torn down here (rule 1)
  }

  //! The next of this pool's children to end, reaped. A child of someone else's that ended is
  //! left to whoever waits for it.
  pid_t wait_for_one(int* status) {
    for (;;) {
      for (const auto& [pid, n] : running_)
        if (::waitpid(pid, status, WNOHANG) == pid) return pid;
      siginfo_t info{};
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) == 0 && running_.count(info.si_pid)) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::filesystem::path folder_of(int n) const { return scratch_ / std::to_string(n); }
  std::filesystem::path report_of(int n) const { return scratch_ / ("report-" + std::to_string(n)); }

  std::filesystem::path scratch_;
  SweepBody body_;
  int jobs_;
  std::map<pid_t, int> running_;  // child -> its kill point
  int started_ = 0;
};

//! Copies the tables of `folder` with their memos to the new folder `to`, for one python run
//! over the folders of every kill point at the end of a sweep: python's start and import cost
//! more than the rest of a kill point's checks. The indexes stay behind, as python reads none.
inline void keep_tables(const std::filesystem::path& folder, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::create_directories(to);
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (e.is_regular_file() && ext != ".CDX") std::filesystem::copy_file(e.path(), to / e.path().filename());
  }
}

//! What a sweep learned: every kill point run up to the first that completed.
struct SweepResult {
  std::map<int, KillPoint> points;
  int completed_at = 0;  // the first kill point whose run was not killed; 0: none up to the limit
  //! The writes of the operation, each the last of some killed run (rule 3).
  int writes() const { return completed_at > 0 ? completed_at - 1 : 0; }
};

//! Runs the kill points `points` (in the order given, sweep_jobs() at once) in children that
//! each run `body`, working under `scratch` (made anew, removed at the end).
inline std::map<int, KillPoint> run_kill_points(const std::filesystem::path& scratch, const std::vector<int>& points,
                                                const SweepBody& body) {
  std::map<int, KillPoint> out;
  KillPool pool(scratch, body);
  for (const int n : points) {
    if (pool.full()) out.insert(pool.reap());
    pool.start(n);
  }
  while (!pool.idle()) out.insert(pool.reap());
  std::cout << "[ sweep    ] " << pool.started() << " runs more, " << pool.jobs() << " at once\n";
  std::cout.flush();
  return out;
}

//! The sweep of rule 3 up to kill point `limit`, each kill point's run and checks in `body`;
//! `scratch` as for run_kill_points.
inline SweepResult sweep_kill_points(const std::filesystem::path& scratch, int limit, const SweepBody& body,
                                     int step = sweep_step()) {
  SweepResult result;
  KillPool pool(scratch, body);
  int first_end = INT_MAX;  // the lowest kill point known not to have been killed
  const auto take = [&] {
    auto [n, point] = pool.reap();
    if (!point.killed()) first_end = std::min(first_end, n);
    result.points[n] = std::move(point);
  };
  const auto run_from = [&](int first, int last, int every) {
    for (int n = first; n <= last && n < first_end; n += every) {
      while (pool.full()) take();
      if (n < first_end && !result.points.count(n)) pool.start(n);
    }
    while (!pool.idle()) take();
  };
  run_from(1, limit, std::max(1, step));
  if (step > 1 && first_end != INT_MAX) run_from(std::max(1, first_end - step + 1), first_end - 1, 1);
  std::erase_if(result.points, [&](const auto& p) { return p.first > first_end; });
  result.completed_at = first_end == INT_MAX ? 0 : first_end;
  std::cout << "[ sweep    ] " << result.writes() << " writes, " << pool.started() << " runs"
            << (step > 1 ? " (one in " + std::to_string(step) + ", then the last ones)" : std::string()) << ", "
            << pool.jobs() << " at once\n";
  std::cout.flush();
  return result;
}

}  // namespace support::testing
