// The exchange differences of generated books: posttool gen --fx settles generated euro
// invoices in full and in part, into the daily-rate account and out of the FIFO account, and
// the bulk run over both bank journals posts their differences. The books stay consistent, the
// loss and gain accounts grow by exactly what the bulk run printed, a second run posts nothing,
// the euro books as hledger balances them are those of before the run, and trial balance I of
// the second business year, differences included, is hledger's balances of the forint export.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ledger/ledger_tool_fixture.h"
#include "../support/program_run.h"
#include "runtime/core/numfmt.h"

namespace currency {
namespace {

class PosttoolGenFxTest : public ledger::testing::LedgerToolTest {
 protected:
  //! hledger's balances of a journal file, account to the amount text it prints.
  std::map<std::string, std::string> gen_fx_balances(const std::string& journal) {
    std::string out;
    EXPECT_TRUE(support::shell_output("hledger -f " + journal + " bal -O csv --no-total 2>&1", &out)) << out;
    std::map<std::string, std::string> balances;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const auto comma = line.find("\",\"");
      if (comma == std::string::npos || line.rfind("\"account\"", 0) == 0) continue;
      balances[line.substr(1, comma - 1)] = line.substr(comma + 3, line.size() - comma - 4);
    }
    return balances;
  }
  //! The forint balance (debit minus credit) of an account from the lines as stored.
  double gen_fx_balance(const std::string& account) {
    double sum = 0;
    for (const char* table : {"tart", "kov"})
      for (const auto& r : rows(table))
        if (r.at("SZAMLA") == account) sum += (table[0] == 't' ? 1 : -1) * std::stod(r.at("ERTEK"));
    return rt::core::round_half_away(sum, 2);
  }
};

TEST_F(PosttoolGenFxTest, TheBulkRunOverGeneratedSettlementsKeepsTheBooksAndPostsOnce) {
  const auto gen = posttool("gen " + co() + " --lines 20000 --fx 300 --seed 5");
  ASSERT_EQ(gen.code, 0) << errors();
  EXPECT_NE(gen.out.find(", euro settlements 300"), std::string::npos) << gen.out;
  const auto verified = posttool("verify " + co());
  ASSERT_EQ(verified.code, 0) << verified.out << errors();
  const std::string before = (dir() / "before.journal").string();
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + before + " --currency EUR").code, 0) << errors();
  const double loss = gen_fx_balance("876"), gain = gen_fx_balance("976");
  const std::string euro_trial_balance =
      "report " + co() + " fkivdev --accounts 385,3861 --from 20240101 --to 20241231 --dnem EUR --opening N";
  const auto trial_before = posttool(euro_trial_balance);
  ASSERT_EQ(trial_before.code, 0) << errors();

  // Each posted difference's amount goes to 876 or 976; each residue change moves one of them
  // from the amount before to the amount after.
  double moved = 0;
  long posted = 0, residues = 0;
  for (const char* journal : {"B00", "B01"}) {
    const auto bulk = posttool("fx " + co() + " bulk --journal " + journal);
    ASSERT_EQ(bulk.code, 0) << errors();
    std::istringstream lines(bulk.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string id, what;
      double amount = 0;
      words >> id >> what;
      std::string difference;
      double before_residue = 0, after_residue = 0;
      if (id == "residue" && words >> difference >> before_residue >> after_residue) {
        ++residues;
        moved += after_residue - before_residue;
      }
      if (id != "not" && what == "posted" && words >> amount) {
        moved += amount;
        ++posted;
      }
    }
  }
  EXPECT_GT(posted, 100);
  const auto after = posttool("verify " + co());
  EXPECT_EQ(after.code, 0) << after.out << errors();
  EXPECT_NEAR(gen_fx_balance("876") - loss + gain - gen_fx_balance("976"), moved, 0.005);
  EXPECT_GT(residues, 0) << "the generated settlements meet the residue run";

  // The differences are forint entries: the euro trial balance of the first year, where the
  // settlements lie, is that of before.
  const auto trial_after = posttool(euro_trial_balance);
  EXPECT_EQ(trial_after.out, trial_before.out);

  // Every payment is linked now: a second run counts them posted, with nothing new.
  const std::size_t entries = rows("tetel").size();
  for (const char* journal : {"B00", "B01"}) {
    const auto again = posttool("fx " + co() + " bulk --journal " + journal);
    ASSERT_EQ(again.code, 0) << errors();
    std::istringstream lines(again.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.rfind("not posted ", 0) == 0 || line.find(" posted ") == std::string::npos ||
                  line.find(" posted 0.00") != std::string::npos)
          << line;
    EXPECT_EQ(again.out.find("residue "), std::string::npos) << again.out;
  }
  EXPECT_EQ(rows("tetel").size(), entries);

  if (!has_hledger()) GTEST_SKIP() << "hledger is not installed (scripts/install-deps.sh): its cross-checks are left out";
  // The euro books as hledger balances them are those of before.
  const std::string later = (dir() / "after.journal").string();
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + later + " --currency EUR").code, 0) << errors();
  const auto euro = gen_fx_balances(later);
  EXPECT_FALSE(euro.empty());
  EXPECT_EQ(euro, gen_fx_balances(before));
  // The euro trial balance of the first year, where the settlements lie, has its period
  // columns hledger's.
  const auto year = gen_fx_balances(later + " -b 2024-01-01 -e 2025-01-01");
  int compared = 0;
  std::istringstream rows_of_list(trial_after.out);
  for (std::string line; std::getline(rows_of_list, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() < 8 || (cells[4] != "385" && cells[4] != "3861")) continue;
    const double net = std::stod(cells[6].empty() ? "0" : cells[6]) - std::stod(cells[7].empty() ? "0" : cells[7]);
    ASSERT_TRUE(year.count(cells[4])) << cells[4] << " has no euro movement in the year";
    EXPECT_NEAR(net, std::stod(year.at(cells[4])), 0.005) << line;
    ++compared;
  }
  EXPECT_EQ(compared, 2) << trial_after.out;

  // Trial balance I of the second business year, account by account: the opening, the year's
  // debits and credits and the closing are hledger's over the whole export.
  const auto year_two = hledger_sums(exported("books.journal"), "2025-01-01", "2026-01-01");
  const auto year_two_rows = report_rows("fkiv --accounts all --opening I --from 20250101 --to 20251231");
  std::set<std::string> listed;
  for (const ReportRow& row : year_two_rows) {
    if (row.sorinfo == 4) continue;  // the total row
    const std::string code = row.text('A');
    listed.insert(code);
    const Sums s = year_two.count(code) ? year_two.at(code) : Sums{};
    EXPECT_NEAR(trial_balance_opening(row), s.opening, 0.005) << code << " opening";
    EXPECT_NEAR(row.number('E'), s.debit, 0.005) << code << " debits of the year";
    EXPECT_NEAR(row.number('F'), s.credit, 0.005) << code << " credits of the year";
    EXPECT_NEAR(row.number('G') - row.number('H'), s.closing(), 0.005) << code << " closing";
  }
  for (const char* account : {"876", "976", "311", "454"}) EXPECT_TRUE(listed.count(account)) << account;
  for (const auto& [account, sums] : year_two) EXPECT_TRUE(listed.count(account)) << account << " is not listed";
  // The differences of the first year reach the second through its opening.
  for (const char* account : {"876", "976"}) {
    ASSERT_TRUE(year_two.count(account)) << account;
    EXPECT_NEAR(year_two.at(account).closing(), gen_fx_balance(account), 0.005) << account;
    EXPECT_GT(std::fabs(year_two.at(account).opening), 0.005) << account;
  }
}

}  // namespace
}  // namespace currency
