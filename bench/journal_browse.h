// The journal browse as the benchmarks drive it: a company made from the shipped tables whose
// general journal "V00" holds 100,000 entries, a headless screen that notes the time of every
// wait for a key, and the browse run by keys. bench_posting_naplo measures it; other
// benchmarks take it as the reference a screen of their own is set against.
//
// VORN_JOURNAL_ENTRIES sets another count of entries (a multiple of 1,000, so the texts repeat
// evenly), VORN_JOURNAL_LINES a count of lines to share out over them (none by default), for
// report_path.sh's search over a big company (its browse keys run bench_journal_keys over a
// company `posttool gen` made, whose screens find every table they read).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "bench_program.h"
#include "screen_waits.h"
#include "framework/procedfok.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace bench {

using Clock = std::chrono::steady_clock;

//! A count from the environment, else `fallback`.
inline int count_from_env(const char* name, int fallback) {
  const char* env = std::getenv(name);
  return env ? std::max(0, std::atoi(env)) : fallback;
}
inline const int kJournalEntries = count_from_env("VORN_JOURNAL_ENTRIES", 100'000);
inline const int kJournalLines = count_from_env("VORN_JOURNAL_LINES", 0);

//! A headless screen that notes the time of every wait for a key, wall and CPU.
class TimedWaits : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) {
      waits.push_back(Clock::now());
      cpu.push_back(thread_cpu_seconds());
    }
    return HeadlessBackend::read_event(timeout);
  }
  std::vector<Clock::time_point> waits;
  std::vector<double> cpu;
};

//! Every right, and "V00" holding kJournalEntries entries, texts repeating every 1,000.
struct JournalCompany : BenchProgram {
  JournalCompany() : BenchProgram("konyvbench"), login_scope(login) {
    namespace fsys = std::filesystem;
    using rt::core::Value;
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    const std::set<std::string> shared = {"forditas", "rtf_form", "demo", "bevsorok", "kodtfej",  "kodtabla", "tablafej",
                                          "tabfej",   "cellak",   "tabla", "afapar",   "anyk",    "dbverzio", "afahatar"};
    for (const auto& e : fsys::directory_iterator(etalon))
      if (!shared.count(e.path().stem().string())) fsys::copy_file(e.path(), dir / e.path().filename());
    use_program_indexes();
    login.DJOG = std::string(30, '1');
    fill_table(dir, "evek", 1, [](rt::dbf::WorkArea& evek, int) {
      evek.put("EV", Value("2025"));
      evek.put("NYITAS", Value("20250101"));
    });
    fill_table(dir, "tetel", kJournalEntries, [](rt::dbf::WorkArea& tetel, int i) {
      char id[12];  // room for any int: -O3 checks the widest
      std::snprintf(id, sizeof id, "%06d", i + 1);
      tetel.put("TAZON", Value(std::string(id)));
      tetel.put("NAPLO", Value("V00"));
      tetel.put("KONYVTIPUS", Value("S"));
      tetel.put("KELTE", Value("2025" + std::string(id).substr(2, 4)));
      tetel.put("KONYVELES", Value("20250301"));
      tetel.put("SZOVEG", Value(rt::core::utf8_to_cp852("Bérleti díj " + std::to_string(i % 1000))));
      tetel.put("BIZSZAM", Value("V-" + std::string(id)));
      tetel.put("HIVSZAM", Value("REF-" + std::to_string(i / 2)));
      tetel.put("DNEM", Value("HUF"));
    });
    // The lines, half debit and half credit, spread evenly over the entries in their order.
    for (const bool debit : {true, false}) {
      if (kJournalLines == 0) break;
      const int side = debit ? (kJournalLines + 1) / 2 : kJournalLines / 2;
      fill_table(dir, debit ? "tart" : "kov", side, [side](rt::dbf::WorkArea& lines, int n) {
        char id[12];
        std::snprintf(id, sizeof id, "%06d", static_cast<int>(static_cast<long>(n) * kJournalEntries / side) + 1);
        lines.put("TAZON", Value(std::string(id)));
        lines.put("SZAMLA", Value(std::to_string(100 + n % 2000)));
        lines.put("ERTEK", Value::number(1000 + n % 997, 2));
      });
    }
    // The search's own tags were built by the open above; the browse's scope tags too.
    {
      framework::OwnerScope tables("BENCH.INDEX");
      tables.open("tetel", dir);
    }
  }
  ~JournalCompany() { framework::DBCLOSE(); }

  services::LoginState login;
  services::LoginStateScope login_scope;
};

//! The times of the waits of one run of a screen, wall and CPU.
struct Waits {
  std::vector<Clock::time_point> wall;
  std::vector<double> cpu;
  //! Wall and CPU seconds from wait `from` to wait `to`.
  std::pair<double, double> between(std::size_t from, std::size_t to) const {
    return {std::chrono::duration<double>(wall.at(to) - wall.at(from)).count(), cpu.at(to) - cpu.at(from)};
  }
};

//! KONYVELES on V00, `pages` times PgDn, out again; the times of the waits. Waits: the picker,
//! the picker after the typing (3 keys), then the browse's: its first is waits[4].
inline Waits run_journal_keys(const std::vector<int>& keys) {
  auto* screen = new TimedWaits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  screen->type("V00");
  screen->keys({rt::term::K_ENTER});
  for (int key : keys) screen->keys({key});
  screen->keys({rt::term::K_ESC, rt::term::K_ESC});
  posting::KONYVELES();
  return {screen->waits, screen->cpu};
}
inline Waits run_journal_browse(int pages) { return run_journal_keys(std::vector<int>(pages, rt::term::K_PGDN)); }

}  // namespace bench
