// The general journal's middle stage on the posting test company: the two layouts with their
// cells and frames, the pair rows of an entry, the two ending messages, and the order across
// the end of a business year that does not end on 31 December.
#include "ledger/fnaplo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "framework/procedfok.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

// The tests call the middle stage directly with ready answers, without menu or tool, and read back
// the rows it leaves for the report.
class FnaploTest : public TrialBalanceTest {
 protected:
  FnaploTest() {
    // 000002: two debit lines against one credit line; 000003 has no lines at all.
    entry("000001", "E00", {{"KELTE", "20240305"}, {"KONYVELES", "20240306"}, {"BIZSZAM", "SZ-1"}, {"SZOVEG", "Eladás"}});
    // One debit line against two credit lines (1000 + 270 = 1270), the mirror image of 000002, so
    // that each side runs out first once.
    line("tart", "000001", "311", 1270);
    line("kov", "000001", "911", 1000);
    line("kov", "000001", "467", 270);
    entry("000002", "S00", {{"KELTE", "20240304"}, {"KONYVELES", "20240305"}, {"BIZSZAM", "B-7"}, {"SZOVEG", "Vétel"}});
    line("tart", "000002", "521", 100);
    line("tart", "000002", "466", 27);
    line("kov", "000002", "454", 127);
    entry("000003", "E00", {{"KELTE", "20240310"}, {"KONYVELES", "20240310"}, {"BIZSZAM", "SZ-2"}});
    entry("000004", "E00", {{"KELTE", "20240401"}, {"KONYVELES", "20240401"}});  // after the period
  }

  struct Result {
    std::string message;
    std::vector<std::string> rows;
    std::string header2, header3;
  };
  Result run(const JournalListAnswers& a, char last) {
    Result r;
    // The run opens the tables that fnaplo_rows reads, and it stays alive until the rows and
    // header lines have been copied into the result.
    reports::ListRun list("TEST", fnaplo_report_id(a.naplo), reports::ListRun::Begin::kTablesOnly);
    // The message is empty when there are rows to show; otherwise it tells why the list ended.
    r.message = utf8(fnaplo_rows(a));
    r.rows = reports::testing::report_rows({.last = last, .borders = true});
    // The header lines are in shared state that the next list sets again, so they are copied
    // before this run ends.
    r.header2 = utf8(services::lista_state().HEADER2);
    r.header3 = utf8(services::lista_state().HEADER3);
    return r;
  }

  //! Sets the company's balance day (FORDNAP of the open `partner` row).
  void balance_day(const std::string& mmdd) {
    // The pointer is used without a check: the partner table must already be open when this is
    // called.
    rt::dbf::WorkArea& partner = *rt::dbf::workspace().find("PARTNER");
    // The record is locked around the change and released right after it, as a write to a shared
    // table needs.
    partner.lock_record();
    partner.put("FORDNAP", rt::core::Value(mmdd));
    partner.unlock();
  }
};

TEST_F(FnaploTest, EachLayoutPutsTheHeaderAndThePairsInItsColumnsWithTheirFrames) {
  struct Case {
    const char* what;
    JournalListAnswers answers;
    char last;
    std::vector<std::string> rows;
  };
  const std::string top_x = "TF5TF5TF5TF5TF5TF5TF92F91F9TF9TF9", top_1 = "TF5TF5TF5TF5TF5TF92F91F9TF9TF9";
  // Each cell takes three characters: 21 spaces skip seven cells and 18 skip six, so in both
  // layouts the two frames fall on the debit amount and the credit account.
  const std::string pair_x = std::string(21, ' ') + "RF9LF9", pair_1 = std::string(18, ' ') + "RF9LF9";
  // 000001 comes before 000002 although it was posted a day later: both are number 1 in their
  // journals, and the earlier record goes first. Where the debit side has run out, the pair row
  // shows an empty account and 0 before 467 and 270; where the credit side has, the row read back
  // ends after 27.
  const std::vector<Case> cases = {
      {"every journal: journal in B, id in K, in tag order (numbered per journal here)",
       {"X00", "20240301", "20240331"},
       'K',
       {"CCDCDCCZCZC 0 [" + top_x + "]|1|E00|2024.03.06|SZ-1|2024.03.05|Eladás|311|1270|911|1000|000001",
        "CCDCDCCZCZC 0 [" + pair_x + "]||||||||0|467|270",
        "-",
        "CCDCDCCZCZC 0 [" + top_x + "]|1|S00|2024.03.05|B-7|2024.03.04|Vétel|521|100|454|127|000002",
        "CCDCDCCZCZC 0 [" + pair_x + "]|||||||466|27",
        "-",
        "CCDCDCCZCZC 0 [" + top_x + "]|2|E00|2024.03.10|SZ-2|2024.03.10|||0||0|000003",
        "-"}},
      {"one journal: id in J, an entry without lines on its header row alone",
       {"E00", "20240301", "20240331"},
       'J',
       {"CDCDCCZCZC 0 [" + top_1 + "]|1|2024.03.06|SZ-1|2024.03.05|Eladás|311|1270|911|1000|000001",
        "CDCDCCZCZC 0 [" + pair_1 + "]|||||||0|467|270",
        "-",
        "CDCDCCZCZC 0 [" + top_1 + "]|2|2024.03.10|SZ-2|2024.03.10|||0||0|000003",
        "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.answers, c.last);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(reports::testing::joined(r.rows), reports::testing::joined(c.rows));
    EXPECT_EQ(r.header2, "Időszak: 2024.03.01 - 2024.03.31 (Könyvelés dátuma)");
  }
}

TEST_F(FnaploTest, NothingInThePeriodEndsTheListWithTheMessageOfItsKind) {
  struct Case {
    JournalListAnswers answers;
    const char* message;
  };
  // Every journal together has its own message for an empty period. A single journal gives the
  // other one, whether it has no entries at all (B00) or just none in May (E00).
  for (const Case& c : {Case{{"X00", "20240501", "20240531"}, "Üres állomány."},
                        Case{{"B00", "20240301", "20240331"}, "Üres főkönyvi napló"},
                        Case{{"E00", "20240501", "20240531"}, "Üres főkönyvi napló"}}) {
    SCOPED_TRACE(c.answers.naplo);
    // Read up to K, the wider layout's last column, which covers the one-journal layout as well.
    const Result r = run(c.answers, 'K');
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(r.rows.empty()) << reports::testing::joined(r.rows);
  }
}

// With the balance day 30 June the tag holds 2024's entries of two business years: the old
// year's last entry (number 3) must come before the new year's first (number 1).
TEST_F(FnaploTest, ABusinessYearEndingInJuneListsItsLastEntriesBeforeTheNextYearsFirst) {
  // The business year now runs from 1 July to 30 June. The entry of October 2023 is number 1 of
  // the year ending in June 2024; it lies before the period, so the list starts with number 2.
  // 000014 is entered last but dated 20 June, which puts it ahead of 000012 of 25 June, and the
  // July entry starts again at 1.
  balance_day("0630");
  entry("000011", "V00", {{"KELTE", "20231015"}, {"KONYVELES", "20231015"}, {"SZOVEG", "Ősz"}});
  entry("000012", "V00", {{"KELTE", "20240625"}, {"KONYVELES", "20240625"}, {"SZOVEG", "Június"}});
  entry("000013", "V00", {{"KELTE", "20240705"}, {"KONYVELES", "20240705"}, {"SZOVEG", "Július"}});
  entry("000014", "V00", {{"KELTE", "20240620"}, {"KONYVELES", "20240620"}, {"SZOVEG", "Június eleje"}});
  for (const char* id : {"000011", "000012", "000013", "000014"}) {
    // One line on each side keeps every entry to its header row, so no pair rows appear among the
    // headers collected below.
    line("tart", id, "521", 1);
    line("kov", id, "454", 1);
  }
  // Reading stops at E, the text; the accounts and amounts do not matter for the order.
  const Result r = run({"V00", "20240601", "20240731"}, 'E');
  EXPECT_EQ(r.message, "");
  std::vector<std::string> headers;
  // Rule rows are skipped, and the cell types and frames up to the bracket are cut off, leaving
  // the cells alone.
  for (const std::string& row : r.rows)
    if (row != "-") headers.push_back(row.substr(row.find(']') + 1));
  EXPECT_EQ(headers, (std::vector<std::string>{"|2|2024.06.20||2024.06.20|Június eleje",
                                               "|3|2024.06.25||2024.06.25|Június",
                                               "|1|2024.07.05||2024.07.05|Július"}));
}

}  // namespace
}  // namespace ledger::testing
