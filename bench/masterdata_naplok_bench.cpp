// The journals on a company made from the shipped tables: subdividing the sales journal when
// it carries 100,000 postings, run headless through the real subdivision with its question
// and form answered from a script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "masterdata/naplok.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"

namespace {

using rt::core::Value;
namespace fsys = std::filesystem;

constexpr int kPostings = 100'000;

//! A company whose journal tables come from the shipped ones, E00 holding every posting.
struct Company : bench::BenchProgram {
  Company() : BenchProgram("naplobench"), login_scope(login) {
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    for (const char* file : {"naplo.dbf", "tetel.dbf", "tetel.fpt", "gazdesem.dbf", "g_tart.dbf", "g_kov.dbf"})
      fsys::copy_file(etalon / file, dir / file);
    bench::use_program_indexes();
    login.DJOG = std::string(30, '1');
    // The program's open builds every tag of the postings.
    bench::fill_table(dir, "tetel", kPostings, [](rt::dbf::WorkArea& tetel, int i) {
      char id[8];
      std::snprintf(id, sizeof id, "%06d", i + 1);
      tetel.put("TAZON", Value(std::string(id)));
      tetel.put("NAPLO", Value("E00"));
      tetel.put("KONYVELES", Value("20240105"));
    });
  }
  ~Company() { framework::DBCLOSE(); }

  services::LoginState login;
  services::LoginStateScope login_scope;
};

// E00 subdivided: the warning, yes, the name; every posting moves to E01, one lock each.
void BM_SubdivideAJournalOf100000Postings(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto c = std::make_unique<Company>();
    framework::OwnerScope tables("BENCH.NAPLO");
    rt::dbf::WorkArea& naplo = tables.open("naplo", c->dir);
    framework::area_index(naplo).set_order("n1");
    framework::area_index(naplo).seek("E00");
    c->backend->keys({rt::term::K_ENTER});
    c->backend->type("I");
    c->backend->type("Belföld");
    c->backend->keys({rt::term::K_ENTER});
    state.ResumeTiming();
    if (!masterdata::ALABONTAS()) state.SkipWithError("no sub-journal was made");
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPostings);
}
BENCHMARK(BM_SubdivideAJournalOf100000Postings)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
