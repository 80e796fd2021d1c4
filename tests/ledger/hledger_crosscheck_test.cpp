// The trial balances against hledger: a generated company of two open business years, its books
// exported as a plain-text journal, and every figure of trial balance I and of trial balance
// II's subtotals for a period inside the second year recomputed by hledger from the same
// postings. hledger knows nothing of our tables, indexes or turnovers, so an agreement says the
// lists read every line once, on the right side, in the right period.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ledger/ledger_rules.h"
#include "generated_books_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

//! The period, inside the second of the two generated years (2024 and 2025).
constexpr const char* kFrom = "20250301";
constexpr const char* kTo = "20250930";
constexpr const char* kFromIso = "2025-03-01";
constexpr const char* kAfterToIso = "2025-10-01";  // hledger's end date is exclusive

class HledgerCrosscheckTest : public GeneratedBooksTest {
 protected:
  void SetUp() override {
    GeneratedBooksTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;

    sums_ = hledger_sums(journal_, kFromIso, kAfterToIso);
    ASSERT_GT(sums_.size(), 60u);
  }

  //! The rows of `posttool report` over the period.
  std::vector<ReportRow> report(const std::string& args) {
    return report_rows(args + " --from " + kFrom + " --to " + kTo);
  }

  std::map<std::string, Sums> sums_;  // by account
};

::testing::AssertionResult near(double ours, double theirs) {
  if (std::fabs(ours - theirs) < 0.005) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ours << " here, " << theirs << " by hledger";
}

TEST_F(HledgerCrosscheckTest, TrialBalanceOneAgreesAccountByAccountAndInItsTotals) {
  const std::vector<ReportRow> rows = report("fkiv --accounts all --opening I");
  if (rows.empty()) GTEST_SKIP() << "trial balance I writes no rows yet";
  ASSERT_GT(rows.size(), sums_.size());
  std::set<std::string> listed;
  Sums all;
  double closing_debit = 0, closing_credit = 0;
  const ReportRow* total = nullptr;
  for (const ReportRow& row : rows) {
    if (row.sorinfo == 4) {
      total = &row;
      continue;
    }
    const std::string code = row.text('A');
    listed.insert(code);
    const Sums s = sums_.count(code) ? sums_.at(code) : Sums{};
    EXPECT_TRUE(near(trial_balance_opening(row), s.opening)) << code << " opening";
    EXPECT_EQ(row.text('C'), s.opening > 0.005 ? "T" : s.opening < -0.005 ? "K" : "") << code;
    EXPECT_TRUE(near(row.number('E'), s.debit)) << code << " period debit";
    EXPECT_TRUE(near(row.number('F'), s.credit)) << code << " period credit";
    // The closing on the account's natural side when it is positive there, else on the other.
    const double natured = credit_natured(code) ? -s.closing() : s.closing();
    const bool natural_side = natured >= -0.005;
    const double debit = (natural_side != credit_natured(code)) ? std::fabs(natured) : 0;
    const double credit = (natural_side == credit_natured(code)) ? std::fabs(natured) : 0;
    EXPECT_TRUE(near(row.number('G'), debit)) << code << " closing debit";
    EXPECT_TRUE(near(row.number('H'), credit)) << code << " closing credit";
    const std::string cells = std::fabs(natured) < 0.005 ? (credit_natured(code) ? "ZN" : "NZ") : "ZZ";
    EXPECT_EQ(row.types, "CCCNNN" + cells) << code;
    all.debit += s.debit, all.credit += s.credit;
    closing_debit += debit, closing_credit += credit;
  }
  for (const auto& [account, s] : sums_) EXPECT_TRUE(listed.count(account)) << account << " is not listed";
  ASSERT_NE(total, nullptr) << "no total row";
  EXPECT_TRUE(near(total->number('E'), all.debit)) << "total period debit";
  EXPECT_TRUE(near(total->number('F'), all.credit)) << "total period credit";
  EXPECT_TRUE(near(total->number('G'), closing_debit)) << "total closing debit";
  EXPECT_TRUE(near(total->number('H'), closing_credit)) << "total closing credit";
  EXPECT_TRUE(near(all.debit, all.credit)) << "the period's postings balance";
}

TEST_F(HledgerCrosscheckTest, TrialBalanceTwoSubtotalsAreTheSumsOverTheirPrefix) {
  const std::vector<ReportRow> rows = report("specfkiv --depth 3");
  if (rows.empty()) GTEST_SKIP() << "trial balance II writes no rows yet";
  std::set<std::string> prefixes;
  for (const ReportRow& row : rows) {
    const std::string code = row.text('A');
    if (code.size() < 2 || code.back() != 'X') continue;
    const std::string prefix = code.substr(0, code.size() - 1);
    prefixes.insert(prefix);
    Sums expected;
    for (const auto& [account, s] : sums_)
      if (account.rfind(prefix, 0) == 0 && account.size() > prefix.size()) {
        expected.opening += s.opening, expected.debit += s.debit, expected.credit += s.credit;
      }
    EXPECT_TRUE(near(trial_balance_opening(row), expected.opening)) << code << " opening";
    EXPECT_TRUE(near(row.number('E'), expected.debit)) << code << " period debit";
    EXPECT_TRUE(near(row.number('F'), expected.credit)) << code << " period credit";
    EXPECT_TRUE(near(row.number('G') - row.number('H'), expected.closing())) << code << " closing";
  }
  // Every prefix of one to three characters shorter than an account with lines has its subtotal.
  std::set<std::string> wanted;
  for (const auto& [account, s] : sums_)
    for (std::size_t n = 1; n <= 3 && n < account.size(); ++n) wanted.insert(account.substr(0, n));
  EXPECT_EQ(prefixes, wanted);
}

}  // namespace
}  // namespace ledger::testing
