// A list of 10,000 rows of eight cells printed to a PDF through TABLA: the widths measured
// over every row, each row measured on the twin and drawn, pages with heading and footing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "docout/tprinterbase.h"
#include "report_list.h"
#include "reports/fokwnyomt.h"
#include "runtime/core/codepage.h"

namespace {

using rt::core::Value;

constexpr int kRows = 10'000;

// The whole document, from the printer's creation to the written file (the target is under
// 5 s on one core).
void BM_ListToPdf(benchmark::State& state) {
  bench::List list(kRows);
  list.fill();
  reports::end_fill();  // as the list viewer has it before F2 or the print (ListRun::show)
  docout::SETPDFPATH(Value(rt::core::utf8_to_cp852(list.dir.string())));
  for (auto _ : state) {
    auto printer = docout::TPrinterBase::New(std::string("PDF"), "lista");
    printer->SetMargin(12, 12, 12, 12);
    printer->pageHeader = reports::TABLAHEADER;
    printer->pageFooter = reports::TABLAFOOTER;
    printer->StartPage();
    reports::TABLA(*printer);
    if (!printer->EndDoc()) state.SkipWithError("the PDF was not written");
    state.counters["pages"] = printer->hPrinterDc->pages();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(list.dir / "lista.pdf"));
  // VORN_BENCH_KEEP names a folder the document is copied to (as lista.pdf), for comparing
  // the outputs of two builds (pdftotext -bbox).
  if (const char* keep = std::getenv("VORN_BENCH_KEEP"))
    std::filesystem::copy_file(list.dir / "lista.pdf", std::filesystem::path(keep) / "lista.pdf",
                               std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_ListToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
