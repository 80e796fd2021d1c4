// A browse over a 1,000,000-record indexed table, drawn on the headless screen: the cost
// of one PgDn + stabilize, the table open shared (as the program opens it) and exclusive.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_dir.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace {

using rt::core::Value;
using namespace rt::widgets;
using namespace rt::dbf;

constexpr std::uint32_t kRows = 1'000'000;

bench::BenchDir g_dir("browsebench");

// Partner codes in an order unlike the record order, so the index order jumps about the file.
const std::filesystem::path& table_path() {
  static const std::filesystem::path p = [] {
    auto path = g_dir.path / "partner.dbf";
    Table::create(path, Structure({{"KOD", 'C', 10}, {"NEV", 'C', 30}, {"OSSZEG", 'N', 12, 2}}));
    Workspace ws;
    WorkArea& a = ws.open(path, {}, {OpenMode::exclusive});
    for (std::uint32_t i = 1; i <= kRows; ++i) {
      char kod[16];
      std::snprintf(kod, sizeof kod, "%010u", (i * 7919u) % 10'000'019u);
      a.append_blank();
      a.put(0, Value(kod));
      a.put(1, Value("Partner " + std::to_string(i)));
      a.put(2, Value::number(static_cast<double>(i % 100000) * 1.25 - 5000, 2));
    }
    a.commit();
    a.index()->index().create_tag("KOD", "KOD");
    return path;
  }();
  return p;
}

// The usual skipper of a table browse: steps one record at a time and stops at either end.
long long skip_rows(WorkArea& a, long long n) {
  long long moved = 0;
  if (n == 0) {
    a.skip(0);
  } else if (n > 0) {
    while (moved < n) {
      a.skip(1);
      if (a.eof()) {
        a.skip(-1);
        break;
      }
      ++moved;
    }
  } else {
    while (moved > n) {
      a.skip(-1);
      if (a.bof()) break;
      --moved;
    }
  }
  return moved;
}

void page_down(benchmark::State& state, OpenMode mode) {
  const auto& path = table_path();
  Workspace ws;
  WorkArea& a = ws.open(path, {}, {mode});
  rt::term::Terminal terminal(std::make_unique<rt::term::HeadlessBackend>());
  rt::term::TerminalScope scope(terminal);

  Browse b(2, 1, 42, 97);
  b.set_skipper([&](long long n) { return skip_rows(a, n); });
  b.set_go_top([&] { a.go_top(); });
  b.set_go_bottom([&] { a.go_bottom(); });
  b.set_colour_spec("W/B,N/W,R/B");
  b.set_heading_separator("\xC4\xC2\xC4");
  b.set_column_separator(" \xB3 ");
  b.add_column({"Kod", "", [&] { return a.get(0); }, 10});
  b.add_column({"Partner", "", [&] { return a.get(1); }, 30});
  BrowseColumn amount{"Amount", "", [&] { return a.get(2); }, 0, "@R 99,999,999.99"};
  amount.colour = [](const Value& v) { return v.as_number() < 0 ? ColourPairs{3, 2} : ColourPairs{1, 2}; };
  b.add_column(amount);
  b.add_column({"Rec", "", [&] { return Value::number(a.recno()); }, 8});
  b.stabilize();

  for (auto _ : state) {
    b.page_down();
    if (b.hit_bottom()) b.go_top();
    b.stabilize();
  }
  state.SetItemsProcessed(state.iterations() * b.row_count());
}

void BM_TableBrowsePageDownShared(benchmark::State& state) { page_down(state, OpenMode::shared); }
void BM_TableBrowsePageDownExclusive(benchmark::State& state) { page_down(state, OpenMode::exclusive); }
BENCHMARK(BM_TableBrowsePageDownShared)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableBrowsePageDownExclusive)->Unit(benchmark::kMicrosecond);

}  // namespace
