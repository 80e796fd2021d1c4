// The code-table picker over the shipped postcode table: opening the list, searching a typed
// postcode under the table's key prefix and answering it with Enter, run headless through
// the real picker with keys from a script.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_program.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "masterdata/kodtabla.h"
#include "runtime/dbf/table.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "shell/index.h"

namespace {

namespace fsys = std::filesystem;

//! A program folder holding the shipped etalon.
struct Program : bench::BenchProgram {
  Program() : BenchProgram("kodtablabench") {
    bench::install_shipped_program(dir, fsys::path(VORN_ETALON_OUT) / "etalon");
  }
  ~Program() { framework::DBCLOSE(); }
};

// Opens the picker on "IRSZ", types "1118" and takes the postcode found with Enter.
void BM_PostcodePickerOpensAndAnswersATypedKey(benchmark::State& state) {
  Program p;
  std::string chosen;
  for (auto _ : state) {
    p.backend->type("1118");
    p.backend->keys({rt::term::K_ENTER});
    chosen = masterdata::KODKIV("IRSZ", 3, 0, "B").value_or("");
  }
  if (chosen != "1118") state.SkipWithError("the typed postcode was not found");
}
BENCHMARK(BM_PostcodePickerOpensAndAnswersATypedKey)->Unit(benchmark::kMillisecond);

}  // namespace
