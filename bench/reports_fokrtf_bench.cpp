// A list of 10,000 and of 100,000 rows of eight cells written as an RTF document through
// RTF_TABLNY, the widths measured over every row (the eight columns do not fit a portrait
// page), from the head template to the renamed file. Built together with the PDF benchmark
// (reports_fokwnyomt_bench.cpp), so BM_ListToPdf of the same 10,000 rows runs in the same
// program. Targets: 10,000 RTF rows in a tenth of BM_ListToPdf's time; 100,000 rows within ten
// times the 10,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/inifile.h"
#include "report_list.h"
#include "reports/fokrtf.h"

namespace {

void BM_ListToRtf(benchmark::State& state) {
  namespace fsys = std::filesystem;
  bench::List list(static_cast<int>(state.range(0)));
  list.fill();
  reports::end_fill();  // as the list viewer has it before F2 or the print (ListRun::show)
  // The templates come from the program folder's shipped rtf_form.
  const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
  fsys::create_directories(list.dir / "etalon");
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    if (fsys::exists(etalon / (std::string("rtf_form") + ext)))
      fsys::copy_file(etalon / (std::string("rtf_form") + ext), list.dir / "etalon" / (std::string("rtf_form") + ext));
  framework::set_program_folder(list.dir);
  const fsys::path target = list.dir / "lista.rtf";
  for (auto _ : state) {
    const reports::RtfOutcome outcome = reports::write_rtf_document("BENCH", target);
    if (!outcome.ok()) state.SkipWithError(outcome.reason.c_str());
  }
  state.counters["bytes"] = static_cast<double>(fsys::file_size(target));
  // VORN_BENCH_KEEP names a folder the document is copied to, for comparing two builds.
  if (const char* keep = std::getenv("VORN_BENCH_KEEP"))
    fsys::copy_file(target, fsys::path(keep) / ("lista-" + std::to_string(state.range(0)) + ".rtf"),
                    fsys::copy_options::overwrite_existing);
}
BENCHMARK(BM_ListToRtf)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
