// A list of 100,000 rows of eight cells: filled through the row and cell writers, then shown in
// the list viewer answering Down, PgDn and End, headless with keys from a script.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "reports/foktablakez.h"
#include "reports/foktablakez_nezo.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;

constexpr int kRows = 100'000;
constexpr const char* kOwner = "BENCH.LIST";

//! The four report tables of one list, copied from the shipped templates and opened as a list
//! opens them, with a layout of eight columns (text, six amounts, a date).
struct List : bench::BenchProgram {
  List() : BenchProgram("listbench") {
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    const struct {
      const char* table;
      const char* suffix;
      std::vector<std::pair<std::string, std::string>> tags;
    } copies[] = {{"tablafej", "TT", {{"tablafej", "tabla"}}},
                  {"tabfej", "TF", {{"tabfej", "tabla+fejcella"}}},
                  {"tabla", "TA", {{"egyediaz", "tabla + soraz"}, {"sorrend", "tabla + strzero(sorrend,6)"}}},
                  {"cellak", "CC", {{"cellak", "tabla + soraz + cella"}}}};
    for (const auto& c : copies) {
      const std::string name = std::string("LI0001") + c.suffix;
      for (const char* ext : {".dbf", ".fpt"})
        if (fsys::exists(etalon / (std::string(c.table) + ext)))
          fsys::copy_file(etalon / (std::string(c.table) + ext), dir / (name + ext));
      rt::dbf::WorkArea& area = framework::NET_USE(dir / name, true, "FILL");
      area.table().zap();
      for (const auto& [tag, key] : c.tags) framework::area_index(area).index().create_tag(tag, key);
      if (std::string(c.table) == "tablafej") {
        area.append_blank();
        area.put("TABLA", Value("BENCH"));
        area.put("TIPUS", Value("CNNNNNND"));
        area.put("HOSSZ", Value("020010010010010010010008"));
        area.put("TIZEDES", Value("02222220"));
        area.put("MERET", Value("020012012012012012012010"));
        area.put("FIXAL", Value::number(1));
        area.unlock();
      }
      framework::close_area(area.number());
    }
    for (const auto& c : copies) framework::DBOPEN(kOwner, std::string("LI0001") + c.suffix, dir, c.table, true);
    framework::area_index("TABLAFEJ").seek(rt::core::padr("BENCH", 8), true);
  }
  ~List() { framework::DBCLOSE(); }

  void fill() {
    for (int i = 1; i <= kRows; ++i) {
      reports::TABLASOR();
      reports::ADATBEIR("A", Value("Tétel " + std::to_string(i)));
      for (int c = 2; c <= 7; ++c) reports::ADATBEIR(c, Value::number(i * 10.25 + c, 2));
      reports::ADATBEIR("H", Value::date(738000 + i % 365));
    }
  }
};

// 100,000 rows of eight cells through TABLASOR and ADATBEIR (the target is under 3 s).
void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    List list;
    list.fill();
  }
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->Iterations(1);

// The viewer over the filled list: opening it, one key, and Esc (the target is 50 ms a key;
// the time includes opening the viewer).
void BM_ViewerKey(benchmark::State& state) {
  List list;
  list.fill();
  const int key = static_cast<int>(state.range(0));
  for (auto _ : state) {
    list.backend->keys({key, rt::term::K_ESC});
    reports::TABLANYOMTATAS("BENCH");
  }
}
BENCHMARK(BM_ViewerKey)
    ->Arg(rt::term::K_DOWN)
    ->Arg(rt::term::K_PGDN)
    ->Arg(rt::term::K_END)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
