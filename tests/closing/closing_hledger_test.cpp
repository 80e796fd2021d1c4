// The closing against hledger: a generated company's first business year closed with
// posttool, its books exported before and after and balanced by hledger, which knows nothing of
// our tables. Without the closing postings (code Z) the year is as before the run; with them
// every account a step closes is zero and the closing balance account holds the rest. Opened
// into the next year, every balance-sheet account starts it with its closing balance.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../ledger/ledger_tool_fixture.h"

namespace closing {
namespace {

using ledger::testing::text_lines;

class ClosingHledgerTest : public ledger::testing::LedgerToolTest {
 protected:
  //! The balance of every account up to the end of 2024 (or over `period`) as hledger gives
  //! it, for `query`.
  std::map<std::string, double> balances(const std::string& journal, const std::string& query,
                                         const std::string& period = "-e 2025-01-01") {
    return hledger_balances(journal, period + " " + query);
  }
};

TEST_F(ClosingHledgerTest, TheClosedYearBalancesToZeroOutsideTheAccountsNoStepCloses) {
  if (!has_hledger()) GTEST_SKIP() << "hledger is not installed (scripts/install-deps.sh)";
  // About 2,000 entries over 2024 and 2025.
  auto r = posttool("gen " + co() + " --lines 7000 --accounts 120 --seed 11");
  ASSERT_EQ(r.code, 0) << errors();
  const std::map<std::string, double> before = balances(exported("before.journal"), "");
  ASSERT_GT(before.size(), 60u);

  r = posttool("close " + co() + " 2024 --kelte 20250115 --method 1 --journal V00 --lock 20250131");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_GE(text_lines(r.out).size(), 5u) << r.out;
  const std::string after = exported("after.journal");
  EXPECT_EQ(balances(after, "not:code:Z"), before);

  const std::map<std::string, double> closed = balances(after, "");
  ASSERT_TRUE(closed.count("492"));
  EXPECT_LT(closed.size(), before.size() / 2) << "most accounts are closed to zero";
  double total = 0;
  for (const auto& [account, balance] : closed) {
    total += balance;
    // Method "1" leaves 59 and the classes 6 and 7; 492 takes what the others held.
    const bool stays = account.starts_with("59") || account[0] == '6' || account[0] == '7' || account == "492";
    EXPECT_TRUE(stays) << account << " " << balance;
    if (account != "492") {
      EXPECT_NEAR(balance, before.at(account), 0.005) << account;
    }
  }
  EXPECT_NEAR(total, 0, 0.005);
  EXPECT_EQ(posttool("verify " + co()).code, 0) << errors();
  for (const auto& y : rows("evek"))
    if (y.at("EV") == "2024") {
      EXPECT_EQ(y.at("ZARAS"), "20250131");
    }

  // The opening of 2025: classes 1 to 4 but 491 and 492 open with the balances the closing's
  // balance-sheet steps closed (493 with the result), and 491 takes the other side.
  // The test company keeps a row for 2025 already: the year opens as one without a row does.
  std::vector<posting::testing::Row> kept;
  for (const auto& y : rows("evek"))
    if (y.at("EV") != "2025") kept.push_back({{"EV", y.at("EV")}, {"NYITAS", y.at("NYITAS")}, {"ZARAS", y.at("ZARAS")}});
  clear("evek");
  add("evek", kept);
  r = posttool("open " + co() + " 2025 --date 20250105 --journal V00");
  ASSERT_EQ(r.code, 0) << errors();
  const std::string opened = exported("opened.journal");
  EXPECT_EQ(balances(opened, "not:code:N"), closed) << "the closed year stays as it was";
  std::map<std::string, double> want;
  for (const auto& [account, balance] : balances(opened, "'not:desc:Záró mérleg'"))
    if (account[0] >= '1' && account[0] <= '4' && account != "491" && account != "492") want[account] = balance;
  ASSERT_TRUE(want.count("493")) << "the year's result";
  std::map<std::string, double> got = balances(opened, "code:N", "-b 2025-01-01 -e 2025-01-02");
  ASSERT_TRUE(got.count("491"));
  const double opening_account = got["491"];
  got.erase("491");
  double opening_total = 0;
  for (const auto& [account, balance] : got) opening_total += balance;
  EXPECT_NEAR(opening_account, -opening_total, 0.005);
  ASSERT_EQ(got.size(), want.size());
  for (const auto& [account, balance] : want) EXPECT_NEAR(got[account], balance, 0.005) << account;
  EXPECT_EQ(posttool("verify " + co()).code, 0) << errors();
}

}  // namespace
}  // namespace closing
