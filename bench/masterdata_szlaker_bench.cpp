// The chart of accounts on a company made from the shipped tables: the account picker opening
// on 10,000 accounts and answering a typed key, and the subdivision of an account that carries
// 100,000 lines, both run headless through the real screens with keys from a script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/szlaker.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "shell/index.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;

constexpr int kAccounts = 10'000;
constexpr int kLines = 100'000;

//! A program folder with the shipped etalon and one company whose tables come from it.
struct Company : bench::BenchProgram {
  Company() : BenchProgram("szlakerbench") {
    bench::install_shipped_program(dir, fsys::path(VORN_ETALON_OUT) / "etalon");
    const fsys::path etalon = dir / "etalon";
    fsys::create_directories(company);
    for (const char* table : {"szamla", "tart", "kov", "g_tart", "g_kov", "tema", "anal_fej", "devnyito", "razon"})
      fsys::copy_file(etalon / (std::string(table) + ".dbf"), company / (std::string(table) + ".dbf"));
    data.PATH1 = company;
    data.search_path = company;
  }
  ~Company() { framework::DBCLOSE(); }

  //! Appends rows, then opens the table as the program does, which builds its index.
  template <class Fill>
  void fill(const std::string& table, int rows, Fill fill_row) {
    bench::fill_table(company, table, rows, fill_row);
  }

  const fsys::path company = dir / "CEG";
};

std::string number(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", 1000000 + i * 7);
  return buf;
}

// Opens the picker on 10,000 active accounts, types "104" (a seek into the middle of the list)
// and takes the account found with Enter.
void BM_PickerOpensAndAnswersATypedKey(benchmark::State& state) {
  Company c;
  c.fill("szamla", kAccounts, [](rt::dbf::WorkArea& a, int i) {
    a.put("KOD", Value(number(i)));
    a.put("NEV", Value("Szamla " + std::to_string(i)));
  });
  std::string chosen;
  for (auto _ : state) {
    c.backend->type("104");
    c.backend->keys({rt::term::K_ENTER});
    chosen = masterdata::KODKIV_SZAMLA(3, 0, "B").value_or("");
  }
  if (chosen.rfind("104", 0) != 0) state.SkipWithError("the typed key found nothing");
}
BENCHMARK(BM_PickerOpensAndAnswersATypedKey)->Unit(benchmark::kMillisecond);

// A new account 3841 under 384, whose turnover and 100,000 lines (half debit, half credit)
// move onto it through the account form.
void BM_SubdivideAnAccountOf100000Lines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Company>();
    c->fill("szamla", 1, [](rt::dbf::WorkArea& a, int) {
      a.put("KOD", Value("384"));
      a.put("NEV", Value("Bank"));
      a.put("T_FT", Value::number(1000, 2));
      a.put("K_FT", Value::number(500, 2));
    });
    for (const char* table : {"tart", "kov"})
      c->fill(table, kLines / 2, [](rt::dbf::WorkArea& a, int i) {
        char id[8];
        std::snprintf(id, sizeof id, "%06d", i + 1);
        a.put("TAZON", Value(std::string(id)));
        a.put("SZAMLA", Value("384"));
      });
    framework::OwnerScope tables("BENCH.SZAMLA");
    tables.open("szamla", c->company);
    // The number, the message naming the parent, the name, the kind.
    c->backend->type("3841");
    c->backend->keys({rt::term::K_ENTER, rt::term::K_ENTER});
    c->backend->type("Alszámla");
    c->backend->keys({rt::term::K_ENTER, rt::term::K_ENTER});
    state.ResumeTiming();
    if (!masterdata::SZKMOD(1)) state.SkipWithError("the account was not stored");
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SubdivideAnAccountOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
