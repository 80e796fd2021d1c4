// The missing-invoice list: which bank and cash postings name no invoice, and the rows of
// "SZLANELK".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ledger/trial_balance_fixture.h"
#include "currency/szlanelk.h"

namespace currency {
namespace {

using posting::testing::Row;

class SzlanelkTest : public ledger::testing::TrialBalanceTest {
 protected:
  void posting(const std::string& id, const std::string& naplo, Row fields, const std::string& debit,
               const std::string& credit, double amount) {
    entry(id, naplo, fields);
    line("tart", id, debit, amount);
    line("kov", id, credit, amount);
  }
  static std::vector<std::string> ids(const std::vector<MissingInvoice>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.tazon);
    return out;
  }
};

TEST_F(SzlanelkTest, OnlySettlementsWhoseReferenceNamesNoInvoiceAreListed) {
  posting("000001", "E00", {{"HIVSZAM", "VSZ-1"}}, "311", "911", 1270);
  posting("000002", "S00", {{"HIVSZAM", "SSZ-1"}}, "521", "454", 500);
  add("anal_fej", {{{"HIVSZAM", "NY-1"}, {"V_SZ", "E"}, {"SZAMLA", "311"}}});
  // Customer settlements: of a sales invoice (lower case), of a purchase invoice, of an
  // opening invoice, of nothing, a reversed one, a reversal, one in a general journal, one
  // without a customer line, one after the period.
  posting("000011", "B00", {{"HIVSZAM", "vsz-1"}}, "384", "311", 1270);
  posting("000012", "P00", {{"HIVSZAM", "SSZ-1"}}, "381", "311", 10);
  posting("000013", "B00", {{"HIVSZAM", "NY-1"}}, "384", "311", 20);
  posting("000014", "B00", {{"HIVSZAM", "VSZ-3"}, {"BIZSZAM", "BK-7"}, {"KELTE", "20250120"}}, "384", "311", 30);
  posting("000015", "B00", {{"HIVSZAM", "VSZ-4"}, {"STORNO", "000016"}}, "384", "311", 40);
  posting("000016", "B00", {{"HIVSZAM", "VSZ-4"}, {"ST_TT", "000015"}}, "311", "384", 40);
  posting("000017", "V00", {{"HIVSZAM", "VSZ-5"}}, "384", "311", 50);
  posting("000018", "B00", {{"HIVSZAM", "VSZ-6"}}, "384", "454", 60);
  posting("000019", "B00", {{"HIVSZAM", "VSZ-7"}, {"KELTE", "20250201"}}, "384", "311", 70);
  posting("000020", "P00", {{"HIVSZAM", "VSZ-8"}, {"KELTE", "20250105"}}, "381", "311", 80);
  const std::vector<MissingInvoice> list = szln_collect('V', "20250101", "20250131");
  EXPECT_EQ(ids(list), (std::vector<std::string>{"000020", "000014"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], (MissingInvoice{"000014", "B00", "BK-7", "20250120", "VSZ-3", 30}));
  // The supplier side finds the one on a supplier account.
  EXPECT_EQ(ids(szln_collect('S', "20250101", "20250131")), std::vector<std::string>{"000018"});

  services::clear_list_lines();
  reports::ListRun run("SZLANELKTEST", "SZLANELK", reports::ListRun::Begin::kTablesOnly);
  szln_rows("20250101", "20250131", list);
  EXPECT_EQ(utf8(services::lista_state().HEADER2), "Időszak: 2025.01.01 - 2025.01.31");
  const std::vector<std::string> rows = report_rows('F');
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[1].find("000014|B00|BK-7|"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("|VSZ-3|30"), std::string::npos) << rows[1];
}

TEST_F(SzlanelkTest, AChartWithoutTheKindRefusesTheList) {
  EXPECT_FALSE(szln_refusal('V'));
  clear("szamla");
  add("szamla", {{{"KOD", "384"}, {"NEV", "Bank"}, {"TIPUS", "B"}}});
  EXPECT_EQ(utf8(szln_refusal('S').value_or("")),
            "A lista csak akkor futtatható, ha a számlakeretben megjelöl szállító számlát.");
  EXPECT_TRUE(szln_collect('S', "20250101", "20250131").empty());
}

}  // namespace
}  // namespace currency
