// The partner picker in marking mode over 50,000 partners: Ins marks every partner and F10
// writes them to the caller's list table `szamlak` with its two tags, run headless through the
// real picker with keys from a script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "masterdata/vsz.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;

constexpr int kPartners = 50'000;

rt::dbf::Structure structure(std::initializer_list<const char*> fields) {
  std::vector<rt::dbf::Field> list;
  for (const char* f : fields) list.push_back(rt::dbf::parse_field_spec(f));
  return rt::dbf::Structure(std::move(list));
}

//! The company folder with `vsz` of 50,000 partners and its tags.
struct Partners : bench::BenchProgram {
  Partners() : BenchProgram("vszbench") {
    rt::dbf::set_deleted_hidden(true);
    rt::dbf::Table::create(dir / "vsz.dbf", structure({"KOD:C:10:0", "NEV:C:60:0"}));
    rt::dbf::WorkArea& vsz = framework::NET_USE(dir / "vsz", true, "FILL");
    for (int i = 0; i < kPartners; ++i) {
      char code[16];
      std::snprintf(code, sizeof code, "P%07d", i * 7 % kPartners);
      vsz.append_blank();
      vsz.put("KOD", Value(std::string(code)));
      vsz.put("NEV", Value("Partner " + std::to_string(kPartners - i)));
    }
    framework::area_index(vsz).index().create_tag("kod", "UPPER(KOD)");
    framework::area_index(vsz).index().create_tag("nev", "UPPER(NEV)");
    framework::close_area(vsz.number());
  }
  ~Partners() { framework::DBCLOSE(); }

  //! An empty list table, as a list makes it.
  void fresh_list() {
    fsys::remove(dir / "szamlak.cdx");
    fsys::remove(dir / "szamlak.dbf");
    rt::dbf::Table::create(dir / "szamlak.dbf", structure({"KOD1:C:10:0", "NEV:C:60:0", "NEV1:C:60:0"}));
  }
};

void BM_MarkAllPartnersAndWriteTheList(benchmark::State& state) {
  Partners p;
  std::size_t written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.fresh_list();
    framework::OwnerScope tables("BENCH.SZAMLAK");
    rt::dbf::WorkArea& szamlak = tables.open("szamlak", p.dir, "SZAMLAK", true, false);
    p.backend->keys({rt::term::K_INS, rt::term::K_F10});
    state.ResumeTiming();
    if (!masterdata::PARTNERVALASZT(0)) state.SkipWithError("nothing was marked");
    state.PauseTiming();
    written = szamlak.record_count();
    state.ResumeTiming();
  }
  if (written != static_cast<std::size_t>(kPartners)) state.SkipWithError("the list lacks partners");
  state.SetItemsProcessed(state.iterations() * kPartners);
}
BENCHMARK(BM_MarkAllPartnersAndWriteTheList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
