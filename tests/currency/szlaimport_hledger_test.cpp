// The invoice import against hledger and python: a made-up export of 200 forint invoices, all
// under the journal's import template (311 / 911 + 467), posted with posttool import, the books
// exported and balanced by hledger, which knows nothing of our tables; python's own XML reader
// (expat, not libxml2) sums the file's invoice totals. 311 takes the gross totals, 911 the nets,
// 467 the VAT, credit notes and cancellations with their own signs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../ledger/ledger_tool_fixture.h"
#include "szlaimport_fixture.h"

namespace currency {
namespace {

using ledger::testing::csv_fields;
using ledger::testing::text_lines;

class SzlaimportHledgerTest : public ledger::testing::LedgerToolTest {
 protected:
  SzlaimportHledgerTest() {
    currency::testing::szlaimport_sablonok(
        [this](const std::string& table, const std::vector<posting::testing::Row>& rows) { add(table, rows); });
    framework::DBCLOSE();
  }
};

//! The file's totals as python reads them: net, VAT and gross summed over every invoice's
//! `vegosszeg`, each printed with two decimals on its own line.
constexpr const char* kSzlaimportHledgerTotals = R"(
import sys, xml.etree.ElementTree as ET
sums = [0, 0, 0]
for szamla in ET.parse(sys.argv[1]).getroot().iter('szamla'):
    v = szamla.find('vegosszeg')
    for i, tag in enumerate(('nettoarossz', 'afaertekossz', 'bruttoarossz')):
        sums[i] += round(float(v.find(tag).text) * 100)
for s in sums:
    print('%.2f' % (s / 100))
)";

TEST_F(SzlaimportHledgerTest, TheImportedInvoicesBalanceAsTheFileSumsThem) {
  if (!has_hledger()) GTEST_SKIP() << "hledger is not installed (scripts/install-deps.sh)";
  const std::filesystem::path file = dir() / "szamlak.xml", script = dir() / "totals.py";
  ASSERT_EQ(posttool("invoices " + file.string() + " --count 200 --seed 5 --currency-share 0 --credit-share 15").code, 0)
      << errors();
  if (currency::testing::has_xmllint()) {
    EXPECT_EQ(currency::testing::xmllint_says(file.string()), "");
  }
  const std::map<std::string, double> before = hledger_balances(exported("before.journal"), "");

  const posting::testing::ToolRun imported = posttool("import " + co() + " " + file.string() + " --journal E00");
  ASSERT_EQ(imported.code, 0) << errors();
  const std::vector<std::string> results = text_lines(imported.out);
  ASSERT_EQ(results.size(), 200u);
  for (const std::string& line : results) ASSERT_EQ(csv_fields(line).at(4), "konyvelve") << line;
  EXPECT_EQ(posttool("verify " + co()).code, 0) << posttool("verify " + co()).out;

  std::map<std::string, double> after = hledger_balances(exported("after.journal"), "");
  for (const auto& [account, balance] : before) after[account] -= balance;
  std::ofstream(script) << kSzlaimportHledgerTotals;
  std::string out;
  ASSERT_TRUE(shell("/usr/bin/python3 " + script.string() + " " + file.string(), out)) << out;
  const std::vector<std::string> totals = text_lines(out);
  ASSERT_EQ(totals.size(), 3u) << out;
  const double net = std::stod(totals[0]), vat = std::stod(totals[1]), gross = std::stod(totals[2]);
  ASSERT_NE(net, 0);
  EXPECT_NEAR(after["311"], gross, 0.005);
  EXPECT_NEAR(after["911"], -net, 0.005);
  EXPECT_NEAR(after["467"], -vat, 0.005);
  for (const auto& [account, balance] : after) {
    if (account != "311" && account != "911" && account != "467") {
      EXPECT_NEAR(balance, 0, 0.005) << account;
    }
  }
}

}  // namespace
}  // namespace currency
