// What the benchmarks of a screen path share: a headless screen that notes the moment and the
// screen of chosen waits for a key, named by how many scripted keys are still unread then.
//
//   Rule 1: every key is typed ahead, so a wait costs nothing and the time between two noted
//           waits is the program's work alone. Each is noted in wall and in the thread's CPU
//           seconds: on a busy machine the wall time also holds the waits for a core.
//   Rule 2: a wait is named by the count of keys left when it comes: the script is fixed before
//           the run, so that count tells which screen is waiting (the first wait with N keys
//           left is the screen that reads the key N from the end).
//   Rule 3: a run whose noted screen lacks the text it is known to show is an error, never a
//           figure (expect_shows): a benchmark fails loudly when the screen changes.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/term/headless.h"

namespace bench {

//! The CPU seconds the calling thread has used: the work itself, where the wall time on a busy
//! machine also holds the waits for a core.
inline double thread_cpu_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

//! A headless screen that notes the first wait with each chosen count of keys left.
class NotedWaits : public rt::term::HeadlessBackend {
 public:
  using Clock = std::chrono::steady_clock;
  struct Wait {
    Clock::time_point at;
    double cpu = 0;                   //!< thread_cpu_seconds() then
    std::vector<std::string> screen;  //!< the rows as the wait found them (UTF-8)
  };

  //! Notes the first wait that comes with `left` keys still unread.
  void note(std::size_t left) { wanted_[left] = std::nullopt; }

  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) {
      const auto it = wanted_.find(remaining());
      if (it != wanted_.end() && !it->second) it->second = Wait{Clock::now(), thread_cpu_seconds(), lines(true)};
    }
    return HeadlessBackend::read_event(timeout);
  }

  //! The wait noted with `left` keys left; ends the program when it never came (the screen
  //! asked for more or fewer keys than its script holds: it changed).
  const Wait& waited(std::size_t left) const {
    const auto it = wanted_.find(left);
    if (it == wanted_.end() || !it->second) {
      std::cerr << "the screen never waited with " << left << " keys left: it has changed\n";
      std::exit(1);
    }
    return *it->second;
  }

  //! Runs `screen` over the script; ends the program when the screen asked for a key beyond
  //! the script or left keys unread (it has changed).
  template <class Screen>
  void run(const char* program, Screen screen) {
    try {
      screen();
    } catch (const rt::term::ScriptExhausted&) {
      std::cerr << program << ": the screen waited for a key beyond its script: it has changed\n";
      std::exit(1);
    }
    if (remaining() != 0) {
      std::cerr << program << ": the screen ended with " << remaining() << " keys unread: it has changed\n";
      std::exit(1);
    }
  }

  //! Ends the program unless the wait with `left` keys left showed `text` (rule 3). The rows
  //! go to standard error with it, to show what the screen showed instead.
  void expect_shows(std::size_t left, const std::string& text) const {
    const Wait& w = waited(left);
    for (const std::string& l : w.screen)
      if (l.find(text) != std::string::npos) return;
    std::cerr << "the screen waiting with " << left << " keys left does not show \"" << text << "\":\n";
    for (const std::string& l : w.screen) std::cerr << l << '\n';
    std::exit(1);
  }

 private:
  std::map<std::size_t, std::optional<Wait>> wanted_;
};

//! A moment in wall and in CPU seconds.
struct Moment {
  NotedWaits::Clock::time_point at;
  double cpu = 0;
  static Moment now() { return {NotedWaits::Clock::now(), thread_cpu_seconds()}; }
  static Moment of(const NotedWaits::Wait& w) { return {w.at, w.cpu}; }
};

//! Wall and CPU seconds from one moment to another.
struct Span {
  double wall = 0, cpu = 0;
  Span& operator+=(const Span& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};
inline Span between(const Moment& from, const Moment& to) {
  return {std::chrono::duration<double>(to.at - from.at).count(), to.cpu - from.cpu};
}

}  // namespace bench
