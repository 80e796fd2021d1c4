// The database check of a company that is already up to date, as every open of the company
// runs it: 100,000 entries with their debit and credit lines, every other table from the
// shipped templates. Nothing is rebuilt or written; the figure is the cost of the tests alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "services/meglet.h"

namespace {

namespace fs = std::filesystem;
using rt::core::Value;

constexpr int kEntries = 100'000;

struct Company : bench::BenchProgram {
  Company() : BenchProgram("megletbench") {
    rt::dbf::set_deleted_hidden(true);
    fs::copy(fs::path(VORN_ETALON_OUT) / "etalon", dir / "etalon", fs::copy_options::recursive);
    const std::set<std::string> shared = {"forditas", "rtf_form", "demo",   "bevsorok", "kodtfej", "kodtabla", "tablafej",
                                          "tabfej",   "cellak",   "tabla",  "afapar",   "anyk",    "dbverzio", "afahatar"};
    fs::create_directories(company);
    for (const auto& e : fs::directory_iterator(dir / "etalon"))
      if (!shared.count(e.path().stem().string())) fs::copy_file(e.path(), company / e.path().filename());
    framework::set_program_folder(dir);
    data.PATH1 = company;
    data.search_path = company;
    fill("tetel", [](rt::dbf::WorkArea& a, const std::string& id, int i) {
      a.put("TAZON", Value(id));
      a.put("NAPLO", Value(i % 2 ? "V00" : "E00"));
      a.put("KONYVTIPUS", Value("S"));
      a.put("KONYVELES", Value("20240115"));
      a.put("AFAKULCS", Value("27"));
      a.put("AFASOR1", Value("B"));
    }, {{"tazon", "tazon"}});
    for (const char* lines : {"tart", "kov"})
      fill(lines, [](rt::dbf::WorkArea& a, const std::string& id, int) {
        a.put("TAZON", Value(id));
        a.put("SZAMLA", Value("381"));
        a.put("ERTEK", Value::number(1000, 2));
      }, {{"tazon", "tazon"}});
    fill("ceginfo", nullptr, {{"ceginfo", "upper(nev)"}});
  }
  ~Company() { framework::DBCLOSE(); }

  template <class Fill>
  void fill(const std::string& name, Fill row, const std::vector<std::pair<std::string, std::string>>& tags) {
    rt::dbf::WorkArea& area = framework::NET_USE(company / name, true, "BUILD_");
    if constexpr (!std::is_same_v<Fill, std::nullptr_t>) {
      char id[8];
      for (int i = 0; i < kEntries; ++i) {
        std::snprintf(id, sizeof id, "%06d", i + 1);
        area.append_blank();
        row(area, id, i);
      }
    }
    for (const auto& [tag, key] : tags) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }

  const fs::path company = dir / "CEG";
};

void BM_CheckUpToDateCompany(benchmark::State& state) {
  static Company c;
  int reindexes = 0;
  for (auto _ : state) services::MEGLET({.rows = {}, .reindex = [&] { ++reindexes; }, .check_database = {}}, false);
  if (reindexes != 0) state.SkipWithError("an up-to-date company was re-indexed");
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_CheckUpToDateCompany)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
