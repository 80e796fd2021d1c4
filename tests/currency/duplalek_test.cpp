// The duplicate-entry list: which postings of a period pair up, in which order, and the rows
// of "DUPLA".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ledger/trial_balance_fixture.h"
#include "currency/duplalek.h"

namespace currency {
namespace {

using posting::testing::Row;

class DuplalekTest : public ledger::testing::TrialBalanceTest {
 protected:
  //! A bank posting of 100 from 311 to 384 (or as given), with header fields over the defaults.
  void bank(const std::string& id, Row fields = {}, const std::vector<std::pair<std::string, double>>& debit = {{"384", 100}},
            const std::vector<std::pair<std::string, double>>& credit = {{"311", 100}}) {
    if (!fields.count("HIVSZAM")) fields["HIVSZAM"] = "E-1";
    if (!fields.count("BIZSZAM")) fields["BIZSZAM"] = "B1";
    entry(id, "B00", fields);
    for (const auto& [acc, v] : debit) line("tart", id, acc, v);
    for (const auto& [acc, v] : credit) line("kov", id, acc, v);
  }
  static std::vector<std::string> ids(const std::vector<DuplaPair>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) out.push_back(p.first + "-" + p.second);
    return out;
  }
};

TEST_F(DuplalekTest, PairsFollowTheComparedFieldsAndTheLinesOneToOne) {
  struct Case {
    const char* what;
    Row second;
    std::vector<std::pair<std::string, double>> debit, credit;
    bool pair;
  };
  const std::vector<Case> cases = {
      {"differs in posting date, sequence number and note only",
       {{"KONYVELES", "20250120"}, {"SORSZAM", "7"}, {"NOTESZ", "másodszor"}}, {{"384", 100}}, {{"311", 100}}, true},
      {"differs in the text", {{"SZOVEG", "más"}}, {{"384", 100}}, {{"311", 100}}, false},
      {"sides swapped", {}, {{"311", 100}}, {{"384", 100}}, false},
      {"another amount", {}, {{"384", 100.5}}, {{"311", 100.5}}, false},
      {"reversed", {{"STORNO", "000009"}}, {{"384", 100}}, {{"311", 100}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear("tetel"), clear("tart"), clear("kov");
    bank("000001");
    bank("000002", c.second, c.debit, c.credit);
    EXPECT_EQ(dupla_pairs("20250101", "20250131").size(), c.pair ? 1u : 0u);
  }
}

TEST_F(DuplalekTest, LinesAreMatchedAsMultisets) {
  // X 100, X 100 against Y 100, Y 100 is no pair of X 100 against Y 100, though each line of
  // one has an equal line in the other.
  bank("000001", {}, {{"384", 100}, {"384", 100}}, {{"311", 100}, {"311", 100}});
  bank("000002", {}, {{"384", 100}}, {{"311", 100}});
  bank("000003", {}, {{"384", 100}, {"384", 100}}, {{"311", 100}, {"311", 100}});
  EXPECT_EQ(ids(dupla_pairs("20250101", "20250131")), std::vector<std::string>{"000001-000003"});
}

TEST_F(DuplalekTest, ThreeEqualPostingsGiveThreePairsInWalkOrderAndTheRowsShowThem) {
  bank("000005", {{"KELTE", "20250112"}});
  bank("000003", {{"KELTE", "20250112"}, {"KONYVELES", "20250113"}});
  bank("000004", {{"KELTE", "20250112"}});
  bank("000001", {{"KELTE", "20250105"}, {"BIZSZAM", "B0"}});
  bank("000002", {{"KELTE", "20250105"}, {"BIZSZAM", "B0"}});
  bank("000006", {{"KELTE", "20250201"}, {"BIZSZAM", "B0"}});  // after the period
  const std::vector<DuplaPair> pairs = dupla_pairs("20250101", "20250131");
  // Equal document dates stand in record order on the tag.
  EXPECT_EQ(ids(pairs), (std::vector<std::string>{"000001-000002", "000005-000003", "000005-000004", "000003-000004"}));
  services::clear_list_lines();
  reports::ListRun run("DUPLATEST", "DUPLA", reports::ListRun::Begin::kTablesOnly);
  dupla_rows("20250101", "20250131", pairs);
  EXPECT_EQ(utf8(services::lista_state().HEADER2), "Időszak: 2025.01.01 - 2025.01.31 (Bizonylat kelte)");
  const std::vector<std::string> rows = report_rows('E');
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].substr(rows[1].find(' ') + 1), "000005|20250112|<-->|000003|20250113");
}

}  // namespace
}  // namespace currency
