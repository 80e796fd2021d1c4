// Browse page moves over a million-row list in memory, drawn on the headless
// screen: the cost of one PgDn + stabilize of a full-screen browse.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace {

using rt::core::Value;
using namespace rt::widgets;

struct Source {
  std::vector<std::string> names;
  std::vector<double> amounts;
  ListCursor cursor;

  explicit Source(long long n) : cursor{0, n} {
    names.reserve(n);
    amounts.reserve(n);
    for (long long i = 0; i < n; ++i) {
      names.push_back("Partner " + std::to_string(i));
      amounts.push_back(static_cast<double>(i % 100000) * 1.25 - 5000);
    }
  }
};

void BM_BrowsePageDown(benchmark::State& state) {
  static Source source(1'000'000);
  rt::term::Terminal terminal(std::make_unique<rt::term::HeadlessBackend>());
  rt::term::TerminalScope scope(terminal);

  Browse b(2, 1, 42, 97);
  source.cursor.go_top();
  source.cursor.attach(b);
  b.set_colour_spec("W/B,N/W,R/B");
  b.set_heading_separator("\xC4\xC2\xC4");
  b.set_column_separator(" \xB3 ");
  auto& c = source.cursor;
  b.add_column({"Sor", "", [&] { return Value::number(static_cast<double>(c.index + 1)); }, 8});
  b.add_column({"Partner", "", [&] { return Value(source.names[c.index]); }, 30});
  BrowseColumn amount{"Amount", "", [&] { return Value::number(source.amounts[c.index], 2); }, 0, "@R 99,999,999.99"};
  amount.colour = [](const Value& v) { return v.as_number() < 0 ? ColourPairs{3, 2} : ColourPairs{1, 2}; };
  b.add_column(amount);
  b.add_column({"Date", "", [&] { return Value::date(2460000 + static_cast<int>(c.index % 3000)); }, 10});
  b.stabilize();

  for (auto _ : state) {
    b.page_down();
    if (b.hit_bottom()) b.go_top();
    b.stabilize();
  }
  state.SetItemsProcessed(state.iterations() * b.row_count());
}
BENCHMARK(BM_BrowsePageDown)->Unit(benchmark::kMicrosecond);

}  // namespace
