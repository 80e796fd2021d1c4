// bench_reindex_company COMPANY: the re-index of a company's own tables alone, as the restore
// runs it after the swap (INDEXEK: every table of the catalogue in the company folder), in a
// process of its own. restore.sh sets the whole restore against `unzip -q` plus this.
//   Rule 1: the company folder's parent is its program folder, as for the restore.
//   Rule 2: the seconds of the re-index alone go to standard output; the process is timed whole
//           by the script, as the restore is.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "headless_viewer.h"
#include "shell/index.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_reindex_company COMPANY\n");
    return 2;
  }
  const std::filesystem::path company = std::filesystem::absolute(argv[1]);
  bench::Station station(company);
  const auto start = std::chrono::steady_clock::now();
  shell::reindex_company_tables(company);
  std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}
