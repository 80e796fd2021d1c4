// Reading a 50 MB invoice export and walking every node of it with FindNext, the way the
// invoice import goes through a large file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_dir.h"
#include "docout/txml.h"

namespace {

bench::BenchDir g_dir("txmlbench");

// An export of invoices with a few items each, indented as exporters write it; made once
// before any benchmark runs, so no timing holds its making.
const std::string g_file = [] {
  const std::string p = (g_dir.path / "export.xml").string();
  std::ofstream out(p, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<szamlak>\n";
  std::size_t size = 0;
  for (int i = 0; size < 50'000'000; ++i) {
    std::string invoice = "  <szamla sorszam=\"" + std::to_string(i) + "\">\n    <szlasorszam>A-" + std::to_string(i) +
                          "</szlasorszam>\n    <vevo><nev>Árvíztűrő Kft.</nev><adoszam>12345678-2-42</adoszam>"
                          "</vevo>\n";
    for (int t = 0; t < 3; ++t)
      invoice += "    <termek_szolgaltatas_tetelek><termeknev>Tükörfúrógép &amp; tartozék</termeknev>"
                 "<nettoar>1000.50</nettoar><adokulcs>27</adokulcs></termek_szolgaltatas_tetelek>\n";
    invoice += "  </szamla>\n";
    out << invoice;
    size += invoice.size();
  }
  out << "</szamlak>\n";
  return p;
}();

const std::string& big_file() { return g_file; }

void BM_XmlRead50MB(benchmark::State& state) {
  const std::string& path = big_file();
  for (auto _ : state) {
    docout::TXmlDocument doc(path);
    if (doc.nStatus() != 1) state.SkipWithError("not read");
    benchmark::DoNotOptimize(doc.nNodeCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_XmlRead50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every node matches the name pattern, so FindNext stops at each one.
void BM_XmlReadAndFindNextEveryNode(benchmark::State& state) {
  const std::string& path = big_file();
  long nodes = 0;
  for (auto _ : state) {
    docout::TXmlDocument doc(path);
    nodes = 0;
    for (auto n = doc.FindFirstRegex(".+"); n; n = doc.FindNext()) ++nodes;
    if (nodes != doc.nNodeCount()) state.SkipWithError("not every node was found");
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_XmlReadAndFindNextEveryNode)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's own searches: a literal name tested on every node, found on few.
void BM_XmlReadAndFindEveryInvoiceNumber(benchmark::State& state) {
  const std::string& path = big_file();
  for (auto _ : state) {
    docout::TXmlDocument doc(path);
    long found = 0;
    for (auto n = doc.FindFirst("szlasorszam"); n; n = doc.FindNext()) found += !n.cData().empty();
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_XmlReadAndFindEveryInvoiceNumber)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
