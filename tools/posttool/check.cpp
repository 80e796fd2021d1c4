// posttool: the database check of a company without a screen (check.h).
#include "check.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "command.h"
#include "currency/rendbera.h"
#include "framework/procedfok.h"
#include "helpers.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_lista.h"
#include "shell/index.h"
#include "verify.h"

namespace posttool {

namespace {

using Clock = std::chrono::steady_clock;

using helpers::seconds_since;

}  // namespace

int check_command(const std::vector<std::string>& args) {
  bool version = false, times = false;
  if (args.empty()) throw UsageError("check CO [--version] [--times]");
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--version") version = true;
    else if (args[i] == "--times") times = true;
    else throw UsageError("check CO [--version] [--times]");
  }
  return on_company(args[0], [&] {
    run_check(version, times);
    return 0;
  });
}

void run_check(bool version, bool times) {
  // The re-index the check runs before and after its work: the company's own tables, as the
  // tool has no program folder with the shared ones. Each is timed for --times.
  std::vector<double> rebuilds;
  services::INDEXEK.install([&] {
    const Clock::time_point start = Clock::now();
    shell::reindex_company_tables(framework::data_state().PATH1);
    rebuilds.push_back(seconds_since(start));
  });
  services::lista_state().LNYELV = 0;
  const Clock::time_point start = Clock::now();
  const std::vector<currency::CheckRow> rows = currency::check_company(!version);
  const double whole = seconds_since(start);
  services::INDEXEK.uninstall();
  for (const currency::CheckRow& row : rows) std::cout << csv(row.a) << ',' << csv(row.b) << ',' << csv(row.c) << '\n';
  if (times && rebuilds.size() == 2) {
    std::fprintf(stderr, "index rebuild before: %.3f s\nchecks and repairs:   %.3f s\nindex rebuild after:  %.3f s\n",
                 rebuilds[0], whole - rebuilds[0] - rebuilds[1], rebuilds[1]);
  }
}

}  // namespace posttool
