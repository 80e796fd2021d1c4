// The account card of one account over the two business years of a company that
// `posttool gen --account-lines` made, from the card's answers to the viewer's first screen on
// the headless backend; and its reference, the engine's ordered scan of the same lines by the
// card's tag. `report_path.sh` times the two against each other.
//
//   bench_account_card COMPANY ACCOUNT           the card; prints its seconds to the viewer
//   bench_account_card COMPANY ACCOUNT --scan    the scan; prints the lines read and their sum
//
//   Rule 1: the card covers the first day of the earlier year to the last day of the later one,
//           so every line of the account is an item of it, as every line is read by the scan.
//   Rule 2: the scan reads what the card reads of a line (its entry id, account and amount) in
//           the account tag's order, through the tables opened as the program opens them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/procedfok.h"
#include "headless_viewer.h"
#include "ledger/fkarton.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace {

namespace fsys = std::filesystem;

//! The earliest and latest year of the company's `evek` (the later one may have no row: it
//! opens from the earlier one's closing).
std::pair<std::string, std::string> years_of(const fsys::path& company) {
  std::string first = "9999", last;
  rt::dbf::Workspace ws;
  rt::dbf::WorkArea& evek = ws.open(company / "evek.dbf", "EVEK", {rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false});
  for (evek.go_top(); !evek.eof(); evek.skip()) {
    if (evek.deleted()) continue;
    const std::string year = rt::core::alltrim(evek.get("NYITAS").as_text()).substr(0, 4);
    first = std::min(first, year);
    last = std::max(last, year);
  }
  return {first, std::to_string(std::stoi(last) + 1)};
}

int scan(const std::string& account) {
  framework::OwnerScope tables("ACCOUNTCARD.SCAN");
  long lines = 0;
  double sum = 0;
  for (const char* name : {"tart", "kov"}) {
    rt::dbf::WorkArea& side = tables.open(name, framework::data_state().PATH1);
    rt::dbf::AreaIndex& index = framework::area_index(side);
    index.set_order("szamla");
    index.seek(account, false, true);
    for (; !side.eof(); side.skip()) {
      if (rt::core::alltrim(side.get("SZAMLA").as_text()) != account) break;
      lines += !side.get("TAZON").as_text().empty();
      sum += side.get("ERTEK").as_number();
    }
  }
  std::printf("lines %ld, sum %.2f\n", lines, sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_account_card COMPANY ACCOUNT [--scan]\n");
    return 2;
  }
  const fsys::path company = fsys::absolute(argv[1]);
  const std::string account = argv[2];
  const auto [first, last] = years_of(company);
  bench::Station station(company);
  if (argc > 3 && std::string(argv[3]) == "--scan") return scan(account);
  ledger::KartonAnswers answers;
  answers.accounts = {account};
  answers.period = {first + "0101", last + "1231", ledger::DateBasis::kPosting};
  std::string error;
  const double seconds = bench::account_card_to_viewer(answers, error);
  if (!error.empty()) {
    std::fprintf(stderr, "bench_account_card: %s\n", error.c_str());
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}
