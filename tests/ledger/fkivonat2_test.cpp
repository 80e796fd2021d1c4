// Trial balance II's middle stage: every leaf account of the chart, the subtotal rows of the code
// prefixes up to the depth, the class totals between rule rows and the three total rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/fkivonat.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

class TrialBalanceIITest : public TrialBalanceTest {
 protected:
  //! A chart of the given codes (names "Számla <code>") with no lines.
  void chart(const std::vector<std::string>& codes) {
    for (const char* table : {"szamla", "tetel", "tart", "kov"}) clear(table);
    std::vector<posting::testing::Row> rows;
    for (const std::string& code : codes) rows.push_back({{"KOD", code}, {"NEV", "Számla " + code}});
    add("szamla", rows);
  }
  //! Entry `id` posted on `posted` of one debit and one credit line.
  void post(const std::string& id, const std::string& posted, const std::string& debit, const std::string& credit,
            double amount, const std::string& type = "S") {
    entry(id, "V00", {{"KONYVTIPUS", type}, {"KELTE", posted}, {"KONYVELES", posted}});
    line("tart", id, debit, amount);
    line("kov", id, credit, amount);
  }
  std::vector<std::string> run(const SpecAnswers& answers) {
    reports::ListRun list("TEST", "FKIV", reports::ListRun::Begin::kTablesOnly);
    services::lista_state().LISTAVEGE = "from an earlier list";
    specfkiv_rows(answers);
    EXPECT_EQ(services::lista_state().LISTAVEGE, "");
    EXPECT_NE(utf8(services::lista_state().HEADER2).find(answers.from.substr(0, 4) + "."), std::string::npos);
    return report_rows('H');
  }
  //! Column A of each row, "----" for a rule row.
  static std::vector<std::string> codes(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& r : rows) {
      const std::size_t blank = r.find(' ');
      out.push_back(r == "----" ? r : r.substr(blank + 1, r.find('|') - blank - 1));
    }
    return out;
  }
};

TEST_F(TrialBalanceIITest, SubtotalRowsFollowTheDepthAndStopBelowTheCodesLength) {
  struct Case {
    std::vector<std::string> chart;
    int depth;
    std::vector<std::string> listed;
  };
  const std::vector<std::string> totals = {"----", "1 - 4", "5 - 9", "1 - 9"};
  auto with_totals = [&](std::vector<std::string> rows) {
    rows.insert(rows.end(), totals.begin(), totals.end());
    return rows;
  };
  const std::vector<Case> cases = {
      {{"381", "3821", "454"}, 0, with_totals({"381", "3821", "454"})},
      {{"381", "3821", "454"}, 1, with_totals({"381", "3821", "----", "3X", "----", "454", "----", "4X", "----"})},
      {{"381", "3821", "454"},
       2,
       with_totals({"381", "3821", "38X", "----", "3X", "----", "454", "45X", "----", "4X", "----"})},
      {{"38", "454"}, 2, with_totals({"38", "----", "3X", "----", "454", "45X", "----", "4X", "----"})},
      // 38 is subdivided by 381: only the leaves are summed, and an account without lines is left out.
      {{"38", "381", "384", "454"}, 9, with_totals({"381", "38X", "----", "3X", "----", "454", "45X", "----", "4X", "----"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.chart) + " depth " + std::to_string(c.depth));
    chart(c.chart);
    int n = 0;
    for (const std::string& code : c.chart)
      if (code != "384") post("00000" + std::to_string(++n), "20240310", code, "999", 100);
    EXPECT_EQ(codes(run({.depth = c.depth, .from = "20240301", .to = "20240331"})), c.listed);
  }
}

TEST_F(TrialBalanceIITest, NamesStylesPageBreaksAndTotalsOfTheWholeChart) {
  // The posting company's chart: 5 and 521 are subdivided; 811 has only an orphan line.
  post("000001", "20230601", "311", "911", 1000);  // a closed year
  post("000002", "20240101", "311", "491", 500, "N");
  post("000003", "20240305", "5211", "454", 300);
  post("000004", "20240306", "5212", "454", 100);
  post("000005", "20240310", "454", "384", 150);
  post("000006", "20240320", "311", "911", 2000);
  post("000007", "20240321", "5211", "454", 3000);
  post("000008", "20240331", "492", "311", 9000, "Z");  // left out of the turnover
  line("tart", "000099", "811", 77);

  const std::string heading = "555555555555555";
  const std::vector<std::string> expected = {
      "CCCNNNZZ/0/ 311|Belföldi vevők|T|500|2000|0|2500|0",
      "CCCNNNZZ/0/" + heading + " 31X|Összesen:|T|500|2000|0|2500|0",
      "CCCNNNZZ/0/ 384|Elszámolási betétszámla||0|0|150|0|150",
      "CCCNNNZZ/0/" + heading + " 38X|Összesen:||0|0|150|0|150",
      "----",
      "CCCNNNZZ/0/" + heading + " 3X|Összesen:|T|500|2000|150|2350|0",
      "----",
      "CCCNNNZZ/1/ 454|Belföldi szállítók||0|150|3400|0|3250",
      "CCCNNNZZ/0/" + heading + " 45X|Összesen:||0|150|3400|0|3250",
      "CCCNNNZZ/0/ 491|Nyitómérleg számla|K|500|0|0|0|500",
      "CCCNNNZZ/0/" + heading + " 49X|Összesen:|K|500|0|0|0|500",
      "----",
      "CCCNNNZZ/0/" + heading + " 4X|Összesen:|K|500|150|3400|0|3750",
      "----",
      "CCCNNNZZ/1/ 5211|Szállítás belföld||0|3300|0|3300|0",
      "CCCNNNZZ/0/ 5212|Szállítás külföld||0|100|0|100|0",
      "CCCNNNZZ/0/" + heading + " 521X|Szállítási költség||0|3400|0|3400|0",
      "CCCNNNZZ/0/" + heading + " 52X|Összesen:||0|3400|0|3400|0",
      "----",
      "CCCNNNZZ/0/" + heading + " 5X|KÖLTSÉGNEMEK||0|3400|0|3400|0",
      "----",
      "CCCNNNZZ/1/ 911|Belföldi értékesítés árbevétele||0|0|2000|0|2000",
      "CCCNNNZZ/0/" + heading + " 91X|Összesen:||0|0|2000|0|2000",
      "----",
      "CCCNNNZZ/0/" + heading + " 9X|Összesen:||0|0|2000|0|2000",
      "----",
      "----",
      // Classes 1 to 4 close on the credit side: the total row puts it in H whatever the nature.
      "CCCNNNNN/0/4 1 - 4|Összesen:||0|2150|3550|0|1400",
      "CCCNNNNN/0/4 5 - 9|Összesen:||0|3400|2000|1400|0",
      "CCCNNNNN/0/4 1 - 9|Összesen:||0|5550|5550|0|0",
  };
  EXPECT_EQ(run({.depth = 3, .class_page_break = true, .from = "20240301", .to = "20240331"}), expected);
}

TEST_F(TrialBalanceIITest, ACodeHoldingAnXIsTakenForASubtotal) {
  chart({"381", "3X5", "911"});
  post("000001", "20240310", "381", "911", 100);
  post("000002", "20240311", "3X5", "911", 50);
  const std::vector<std::string> expected = {
      "CCCNNNZZ/0/ 381|Számla 381||0|100|0|100|0",
      // Named by its code without the "X", which is no account.
      "CCCNNNZZ/0/555555555555555 3X5|Összesen:||0|50|0|50|0",
      "CCCNNNZZ/0/ 911|Számla 911||0|0|150|0|150",
      "----",
      "CCCNNNNN/0/4 1 - 4|Összesen:||0|100|0|100|0",
      "CCCNNNNN/0/4 5 - 9|Összesen:||0|0|150|0|150",
      "CCCNNNNN/0/4 1 - 9|Összesen:||0|100|150|0|50",
  };
  EXPECT_EQ(run({.depth = 0, .from = "20240301", .to = "20240331"}), expected);
}

// The lines' rows and headers, found by hash rather than by a seek, as the seeks found them: of a
// header twice the first in record order counts; an id stored with a leading blank is sought trimmed, so it finds the header of
// the trimmed id; a line of an account outside the chart or without a header counts nowhere.
TEST_F(TrialBalanceIITest, EachLineFindsTheRowAndTheHeaderItsSeeksFound) {
  chart({"381", "454", "911"});
  post("000001", "20240310", "381", "911", 100);
  entry("000002", "V00", {{"KELTE", "20240312"}, {"KONYVELES", "20240312"}});
  entry("000002", "V00", {{"KELTE", "20230105"}, {"KONYVELES", "20230105"}});
  line("tart", "000002", "454", 20);
  line("kov", "000002", "911", 20);
  entry("00003", "V00", {{"KELTE", "20240313"}, {"KONYVELES", "20240313"}});
  entry(" 00003", "V00", {{"KELTE", "20230105"}, {"KONYVELES", "20230105"}});
  line("tart", " 00003", "381", 4);
  line("kov", " 00003", "454", 4);
  line("tart", "000009", "381", 9);  // no header
  line("kov", "000009", "911", 9);
  line("tart", "000001", "999", 7);  // outside the chart
  const std::vector<std::string> expected = {
      "CCCNNNZZ/0/ 381|Számla 381||0|104|0|104|0",
      "CCCNNNZZ/0/ 454|Számla 454||0|20|4|16|0",
      "CCCNNNZZ/0/ 911|Számla 911||0|0|120|0|120",
      "----",
      "CCCNNNNN/0/4 1 - 4|Összesen:||0|124|4|120|0",
      "CCCNNNNN/0/4 5 - 9|Összesen:||0|0|120|0|120",
      "CCCNNNNN/0/4 1 - 9|Összesen:||0|124|124|0|0",
  };
  EXPECT_EQ(run({.depth = 0, .from = "20240301", .to = "20240331"}), expected);
}

}  // namespace
}  // namespace ledger::testing
