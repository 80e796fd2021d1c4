// posttool: the database check of a company without a screen (check.h).
#include "check.h"

#include <iostream>

#include "command.h"
#include "currency/rendbera.h"
#include "framework/procedfok.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_lista.h"
#include "shell/index.h"
#include "verify.h"

namespace posttool {

int check_command(const std::vector<std::string>& args) {
  const bool version = args.size() == 2 && args[1] == "--version";
  if (args.size() != 1 && !version) throw UsageError("check CO [--version]");
  return on_company(args[0], [&] {
    // The re-index the check runs before and after its work: the company's own tables, as the
    // tool has no program folder with the shared ones.
    services::INDEXEK.install([] { shell::reindex_company_tables(framework::data_state().PATH1); });
    services::lista_state().LNYELV = 0;
    for (const currency::CheckRow& row : currency::check_company(!version))
      std::cout << csv(row.a) << ',' << csv(row.b) << ',' << csv(row.c) << '\n';
    services::INDEXEK.uninstall();
    return 0;
  });
}

}  // namespace posttool
