// The report rows of several lists on the posting test company compared, row by row and cell by
// cell, with rows recorded before the report tables' fill changed its way of writing: what a list
// shows must not depend on how its rows reach the disk.
//
// The recorded rows are in recorded_report_rows.txt beside this file: a "## name" line per list,
// then its rows. They were made once from the code as it stood (VORN_RECORD_REPORT_ROWS=1 writes
// the file instead of comparing); a difference is a fault of the fill, not a reason to record again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "ledger/fkarton.h"
#include "ledger/fkivonat.h"
#include "ledger/fnaplo.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

const std::filesystem::path kRecorded = std::filesystem::path(__FILE__).parent_path() / "recorded_report_rows.txt";

std::map<std::string, std::vector<std::string>> read_recorded() {
  std::map<std::string, std::vector<std::string>> out;
  std::ifstream in(kRecorded, std::ios::binary);
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      name = line.substr(3);
      out[name];
    } else if (!name.empty()) {
      out[name].push_back(line);
    }
  }
  return out;
}

class RecordedReportRowsTest : public TrialBalanceTest {
 protected:
  RecordedReportRowsTest() {
    // 2023 closed, 2024 and 2025 open; an orphan line pair, a split entry, a closing entry, a
    // line netting to nothing and entries of several journals, so each list meets its cases.
    entry("000001", "E00", {{"KONYVELES", "20231110"}, {"KELTE", "20231110"}, {"TELJDAT", "20231110"}});
    line("tart", "000001", "311", 1000);
    line("kov", "000001", "911", 1000);
    entry("000002", "V00", {{"KONYVTIPUS", "N"}, {"KONYVELES", "20240101"}, {"KELTE", "20240101"}, {"TELJDAT", "20240101"}});
    line("tart", "000002", "311", 1000);
    line("kov", "000002", "491", 1000);
    entry("000003", "P00", {{"KONYVELES", "20240115"}, {"KELTE", "20240114"}, {"TELJDAT", "20240114"}, {"SZOVEG", "Pénztár"}});
    line("tart", "000003", "381", 200);
    line("kov", "000003", "311", 200);
    entry("000004", "B00", {{"KONYVELES", "20240120"}, {"KELTE", "20240105"}, {"TELJDAT", "20240105"}, {"SZOVEG", "Befizetés"}});
    line("tart", "000004", "384", 500);
    line("kov", "000004", "311", 500);
    entry("000005", "E00", {{"KONYVELES", "20240115"}, {"KELTE", "20240114"}, {"BIZTIP", "E"}, {"BIZSZAM", "SZ-1"},
                            {"HIVSZAM", "H1"}, {"SZOVEG", "Eladás"}});
    line("tart", "000005", "311", 1270);
    line("kov", "000005", "911", 1000);
    line("kov", "000005", "467", 200);
    line("kov", "000005", "468", 70);
    entry("000006", "P00", {{"KONYVELES", "20240125"}, {"KELTE", "20240125"}, {"TELJDAT", "20240125"}});
    line("tart", "000006", "454", 500);
    line("kov", "000006", "381", 500);
    entry("000007", "S00", {{"KONYVELES", "20240210"}, {"KELTE", "20240210"}, {"TELJDAT", "20240210"}, {"SZOVEG", "Vétel"}});
    line("tart", "000007", "5211", 100);
    line("tart", "000007", "5212", 50);
    line("tart", "000007", "466", 40);
    line("kov", "000007", "454", 190);
    entry("000008", "P00", {{"KONYVELES", "20240312"}, {"KELTE", "20240312"}, {"TELJDAT", "20240312"}});
    line("tart", "000008", "381", 40);
    line("kov", "000008", "454", 40);
    entry("000009", "P00", {{"KONYVELES", "20240315"}, {"KELTE", "20240315"}, {"TELJDAT", "20240315"}});
    line("tart", "000009", "454", -40);
    line("kov", "000009", "381", -40);
    entry("000010", "V00", {{"KONYVTIPUS", "Z"}, {"KONYVELES", "20241231"}, {"KELTE", "20241231"}, {"TELJDAT", "20241231"}});
    line("tart", "000010", "492", 500);
    line("kov", "000010", "311", 500);
    line("tart", "000099", "311", 99);
    line("kov", "000099", "911", 99);
  }

  //! One list run on its own report tables, its rows read back with every cell through O.
  std::vector<std::string> rows_of(const std::string& code, const std::function<void()>& fill) {
    services::clear_list_lines();
    reports::ListRun list("TEST", code, reports::ListRun::Begin::kTablesOnly);
    fill();
    return reports::testing::report_rows({.last = 'O', .cell_info = true, .borders = true});
  }
};

TEST_F(RecordedReportRowsTest, EveryListKeepsItsRecordedRows) {
  const Period first_quarter{"20240101", "20240331", DateBasis::kPosting};
  const std::vector<std::string> accounts = {"311", "381", "454", "466", "911"};
  struct Case {
    const char* name;
    std::string code;
    std::function<void()> fill;
  };
  const std::vector<Case> cases = {
      {"trial balance I with the opening", fkiv_report_id(true),
       [&] { fkiv_rows({.accounts = accounts, .period = first_quarter}); }},
      {"trial balance I without the opening, turnover only", fkiv_report_id(false),
       [&] { fkiv_rows({.accounts = accounts, .period = first_quarter, .opening = false, .turnover_only = true}); }},
      {"trial balance II to depth 3", "FKIV",
       [&] { specfkiv_rows({.depth = 3, .from = "20240101", .to = "20240331"}); }},
      {"trial balance II with closing entries", "FKIV",
       [&] { specfkiv_rows({.depth = 1, .from = "20240101", .to = "20241231", .closing = true}); }},
      {"account cards of four accounts by posting day", "FKARTON",
       [&] { fkarton_rows({.accounts = {"311", "381", "454", "5211"}, .period = first_quarter, .order = "konyveles"}); }},
      {"account card by performance date, turnover only", "FKARTON",
       [&] {
         fkarton_rows({.accounts = {"311", "911"}, .period = {"20240101", "20240331", DateBasis::kPerformance},
                       .order = "bizkelte", .page_break = true, .turnover_only = true});
       }},
      {"journal list of one journal", fnaplo_report_id("P00"),
       [&] { fnaplo_rows({"P00", "20240101", "20240331"}); }},
      {"journal list of every journal", fnaplo_report_id("X"),
       [&] { fnaplo_rows({"X", "20240101", "20241231"}); }},
  };
  std::map<std::string, std::vector<std::string>> made;
  for (const Case& c : cases) made[c.name] = rows_of(c.code, c.fill);

  if (std::getenv("VORN_RECORD_REPORT_ROWS") != nullptr) {
    std::ofstream out(kRecorded, std::ios::binary);
    for (const Case& c : cases) {
      out << "## " << c.name << "\n";
      for (const std::string& r : made[c.name]) out << r << "\n";
    }
    GTEST_SKIP() << "recorded into " << kRecorded;
  }
  const auto recorded = read_recorded();
  ASSERT_EQ(recorded.size(), cases.size()) << "the recorded rows lack a list: " << kRecorded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(recorded.count(c.name));
    EXPECT_FALSE(made[c.name].empty());
    EXPECT_EQ(reports::testing::joined(made[c.name]), reports::testing::joined(recorded.at(c.name)));
  }
}

}  // namespace
}  // namespace ledger::testing
