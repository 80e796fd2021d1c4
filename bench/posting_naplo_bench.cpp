// The journal browse and the compound search on a company made from the shipped tables whose
// general journal holds 100,000 entries: opening the browse, each page of PgDn through it
// (the time from one wait for a key to the next, the row information included), and the
// compound search by text over every entry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 100'000;
constexpr int kPages = 200;

//! A headless screen that notes the time of every wait for a key.
class TimedWaits : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) waits.push_back(Clock::now());
    return HeadlessBackend::read_event(timeout);
  }
  std::vector<Clock::time_point> waits;
};

struct Company : bench::BenchProgram {
  Company() : BenchProgram("konyvbench"), login_scope(login) {
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    const std::set<std::string> shared = {"forditas", "rtf_form", "demo", "bevsorok", "kodtfej",  "kodtabla", "tablafej",
                                          "tabfej",   "cellak",   "tabla", "afapar",   "anyk",    "dbverzio", "afahatar"};
    for (const auto& e : fsys::directory_iterator(etalon))
      if (!shared.count(e.path().stem().string())) fsys::copy_file(e.path(), dir / e.path().filename());
    bench::use_program_indexes();
    login.DJOG = std::string(30, '1');
    bench::fill_table(dir, "evek", 1, [](rt::dbf::WorkArea& evek, int) {
      evek.put("EV", Value("2025"));
      evek.put("NYITAS", Value("20250101"));
    });
    // Every entry in the general journal, texts repeating every 1,000 entries.
    bench::fill_table(dir, "tetel", kEntries, [](rt::dbf::WorkArea& tetel, int i) {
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
    // The search's own tags were built by the open above; the browse's scope tags too.
    {
      framework::OwnerScope tables("BENCH.INDEX");
      tables.open("tetel", dir);
    }
  }
  ~Company() { framework::DBCLOSE(); }

  services::LoginState login;
  services::LoginStateScope login_scope;
};

//! KONYVELES on V00, `pages` times PgDn, out again; the times of the waits.
std::vector<Clock::time_point> run_browse(int pages) {
  auto* screen = new TimedWaits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  screen->type("V00");
  screen->keys({rt::term::K_ENTER});
  for (int i = 0; i < pages; ++i) screen->keys({rt::term::K_PGDN});
  screen->keys({rt::term::K_ESC, rt::term::K_ESC});
  posting::KONYVELES();
  return screen->waits;
}

// From the chosen journal to the first wait in its browse: the tables, the scope, the count
// and the first page with its information.
void BM_OpenTheBrowseOfAJournalOf100000(benchmark::State& state) {
  Company c;
  for (auto _ : state) {
    const auto waits = run_browse(0);
    // Waits: the picker, the picker after the typing (3 keys), the browse, the picker again.
    const double seconds = std::chrono::duration<double>(waits.at(4) - waits.at(3)).count();
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_OpenTheBrowseOfAJournalOf100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One PgDn: the next 18 rows read, drawn, counted and the new row's information shown.
void BM_PageDownThroughAJournalOf100000(benchmark::State& state) {
  Company c;
  for (auto _ : state) {
    const auto waits = run_browse(kPages);
    const double seconds = std::chrono::duration<double>(waits.at(4 + kPages) - waits.at(4)).count();
    state.SetIterationTime(seconds / kPages);
  }
}
BENCHMARK(BM_PageDownThroughAJournalOf100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The compound search by a text that 100 of the entries carry: every entry is read.
void BM_SearchByTextOver100000(benchmark::State& state) {
  Company c;
  posting::KeresFeltetel f;
  f.szoveg = rt::core::utf8_to_cp852("BÉRLETI DÍJ 7");
  for (auto _ : state) {
    const auto hits = posting::tetel_kereses(f);
    if (hits.size() != kEntries / 1000) state.SkipWithError("wrong hit count");
  }
}
BENCHMARK(BM_SearchByTextOver100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
