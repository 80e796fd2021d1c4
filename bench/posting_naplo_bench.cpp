// The journal browse and the compound search on a company made from the shipped tables whose
// general journal holds 100,000 entries: opening the browse, each page of PgDn through it
// (the time from one wait for a key to the next, the row information included), and the
// compound search by text over every entry.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "journal_browse.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"

namespace {

using bench::Clock;
using Company = bench::JournalCompany;
constexpr int kEntries = bench::kJournalEntries;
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
    if (hits.size() != kEntries / 1000) state.SkipWithError("wrong hit count");
  }
}
BENCHMARK(BM_SearchByTextOver100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
