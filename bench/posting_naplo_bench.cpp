// The journal browse and the compound search on a company made from the shipped tables whose
// general journal holds 100,000 entries: opening the browse, each page of PgDn through it
// (the time from one wait for a key to the next, the row information included), and the
// compound search by text over every entry, against the engine's natural scan of the same
// entries; and the 99th percentile of the browse's keys (End, PgUp, Home, PgDn), each from one
// wait for a key to the next. VORN_JOURNAL_ENTRIES and VORN_JOURNAL_LINES size the company
// (journal_browse.h); the names keep the default's count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "journal_browse.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/index_area.h"

namespace {

using bench::Clock;
using Company = bench::JournalCompany;
const int kEntries = bench::kJournalEntries;
constexpr int kPages = 200;

std::vector<Clock::time_point> run_browse(int pages) { return bench::run_journal_browse(pages).wall; }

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
    if (hits.size() != static_cast<std::size_t>(kEntries / 1000)) state.SkipWithError("wrong hit count");
  }
}
BENCHMARK(BM_SearchByTextOver100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The search's reference: every entry in natural order, its text read and looked through for
// the same words.
void BM_NaturalScanOfTheSameEntries(benchmark::State& state) {
  Company c;
  const std::string words = rt::core::utf8_to_cp852("BÉRLETI DÍJ 7");
  long read = 0, found = 0;
  for (auto _ : state) {
    read = found = 0;
    framework::OwnerScope tables("NAPLOBENCH.SCAN");
    rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
    framework::area_index(tetel).set_order(0);
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      found += rt::core::upper(tetel.get("SZOVEG").as_text()).find(words) != std::string::npos;
      ++read;
    }
  }
  benchmark::DoNotOptimize(found);
  if (read != kEntries) state.SkipWithError("not every entry read");
}
BENCHMARK(BM_NaturalScanOfTheSameEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

// The keys of the browse, each timed from its wait to the next: twenty rounds of End, five
// PgUp, Home, five PgDn. Counters: the 99th percentile and the median of the keys, in ms.
void BM_KeysInTheBrowse(benchmark::State& state) {
  Company c;
  std::vector<int> keys;
  for (int round = 0; round < 20; ++round) {
    keys.push_back(rt::term::K_END);
    keys.insert(keys.end(), 5, rt::term::K_PGUP);
    keys.push_back(rt::term::K_HOME);
    keys.insert(keys.end(), 5, rt::term::K_PGDN);
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto waits = bench::run_journal_keys(keys);
    for (std::size_t k = 0; k < keys.size(); ++k)
      ms.push_back(std::chrono::duration<double, std::milli>(waits.wall.at(5 + k) - waits.wall.at(4 + k)).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p99_ms"] = ms.at(std::min(ms.size() - 1, ms.size() * 99 / 100));
  state.counters["p50_ms"] = ms.at(ms.size() / 2);
}
BENCHMARK(BM_KeysInTheBrowse)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
