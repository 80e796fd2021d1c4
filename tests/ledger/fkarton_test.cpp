// The forint account card's rows, made by its middle stage on the posting test company and
// read back from the report tables: one table of cases over the answers.
#include "ledger/fkarton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "posting_company.h"
#include "../reports/report_rows.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"

namespace ledger {
namespace {

using posting::testing::PostingCompanyTest;

class CardTest : public PostingCompanyTest {
 protected:
  CardTest() {
    program_folder_and_company_record();
    // The report templates and the captions are the program's, in its etalon folder.
    list_templates();
    books();
  }

  // Calendar business years: 2023 closed, 2024 and 2025 open.
  void books() {
    // 2023, a closed year: its lines are carried by the opening entry of 2024.
    entry("000001", "E00", {{"KONYVELES", "20231110"}, {"KELTE", "20231110"}, {"TELJDAT", "20231110"}});
    line("tart", "000001", "311", 1000);
    line("kov", "000001", "911", 1000);
    entry("000002", "V00", {{"KONYVTIPUS", "N"}, {"KONYVELES", "20240101"}, {"KELTE", "20240101"}, {"TELJDAT", "20240101"}});
    line("tart", "000002", "311", 1000);
    line("kov", "000002", "491", 1000);
    // Posted on the same day as 000005 with the same document date: equal keys on two orders.
    entry("000003", "P00", {{"KONYVELES", "20240115"}, {"KELTE", "20240114"}, {"TELJDAT", "20240114"}, {"SZOVEG", "Pénztár"}});
    line("tart", "000003", "381", 200);
    line("kov", "000003", "311", 200);
    entry("000004", "B00",
          {{"KONYVELES", "20240120"}, {"KELTE", "20240105"}, {"TELJDAT", "20240105"}, {"SZOVEG", "Befizetés"}});
    line("tart", "000004", "384", 500);
    line("kov", "000004", "311", 500);
    // One debit and three credit lines; no performance date.
    entry("000005", "E00",
          {{"KONYVELES", "20240115"}, {"KELTE", "20240114"}, {"BIZTIP", "E"}, {"BIZSZAM", "SZ-1"}, {"HIVSZAM", "H1"},
           {"SZOVEG", "Eladás"}});
    line("tart", "000005", "311", 1270);
    line("kov", "000005", "911", 1000);
    line("kov", "000005", "467", 200);
    line("kov", "000005", "468", 70);
    entry("000006", "P00", {{"KONYVELES", "20240125"}, {"KELTE", "20240125"}, {"TELJDAT", "20240125"}});
    line("tart", "000006", "454", 500);
    line("kov", "000006", "381", 500);
    entry("000007", "S00", {{"KONYVELES", "20240110"}, {"KELTE", "20240110"}, {"TELJDAT", "20240110"}});
    line("tart", "000007", "5211", 100);
    line("tart", "000007", "5212", 50);
    line("kov", "000007", "454", 150);
    // Lines whose entry header is missing.
    add("tart", {{{"TAZON", "000099"}, {"SZAMLA", "311"}, {"ERTEK", "7777"}}});
    add("kov", {{{"TAZON", "000099"}, {"SZAMLA", "311"}, {"ERTEK", "8888"}}});
  }

  //! The card's rows as "types sorinfo cellinfo|A|B|...", trailing empty cells left out; rule
  //! rows as "-".
  std::vector<std::string> card(const KartonAnswers& answers, std::string* memo = nullptr) {
    services::clear_list_lines();
    reports::ListRun list("TEST", "FKARTON", reports::ListRun::Begin::kTablesOnly);
    const std::string ids = fkarton_rows(answers);
    if (memo) *memo = ids;
    header3_ = rt::core::cp852_to_utf8(services::lista_state().HEADER3);
    header2_ = rt::core::cp852_to_utf8(services::lista_state().HEADER2);
    return reports::testing::report_rows({.cell_info = true});
  }

  std::string header2_, header3_;
};

using reports::testing::joined;

TEST_F(CardTest, RowsOfEachAccountFollowTheAnswers) {
  const Period january{"20240101", "20240131", DateBasis::kPosting};
  const Period february{"20240201", "20240229", DateBasis::kPosting};
  // Row shapes: H heading, O opening, I item, C contra, T total (cell "0" left out at the end).
  const std::string head = "CCCCCCCCCC 4 5555555555|";
  const std::string head_break = "CCCCCCCCCC 1 5555555555|";
  struct Case {
    const char* what;
    KartonAnswers answers;
    std::vector<std::string> rows;
    const char* header3;
  };
  const std::vector<Case> cases = {
      {"orphan lines and the closed year left out; an opening entry on the first day opens; three credit lines",
       {.accounts = {"311"}, .period = january, .order = "tazon"},
       {head + "311||||Belföldi vevők", "-",
        "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||1000",
        "SDCCCZZCZZ 0 | 000003|2024.01.14|||Pénztár|0|200|381|800",
        "SDCCCZZCZZ 0 | 000004|2024.01.05|||Befizetés|0|500|384|300",
        "SDCCCZZCZZ 0 |E000005|2024.01.14|SZ-1|H1|Eladás|1270|0|911|1570",
        "SDCCCCCCCC 0 ||||||||467", "SDCCCCCCCC 0 ||||||||468",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|1270|700||1570"},
       "Rendezettség: Könyvelési tétel azonosító"},
      {"posting date order keeps equal keys in collection order (debit lines first)",
       {.accounts = {"311"}, .period = january, .order = "konyveles"},
       {head + "311||||Belföldi vevők", "-", "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||1000",
        "SDCCCZZCZZ 0 |E000005|2024.01.14|SZ-1|H1|Eladás|1270|0|911|2270",
        "SDCCCCCCCC 0 ||||||||467", "SDCCCCCCCC 0 ||||||||468",
        "SDCCCZZCZZ 0 | 000003|2024.01.14|||Pénztár|0|200|381|2070",
        "SDCCCZZCZZ 0 | 000004|2024.01.05|||Befizetés|0|500|384|1570",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|1270|700||1570"},
       "Rendezettség: Könyvelés dátuma"},
      {"document date, then posting date",
       {.accounts = {"311"}, .period = january, .order = "bizkelte"},
       {head + "311||||Belföldi vevők", "-", "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||1000",
        "SDCCCZZCZZ 0 | 000004|2024.01.05|||Befizetés|0|500|384|500",
        "SDCCCZZCZZ 0 |E000005|2024.01.14|SZ-1|H1|Eladás|1270|0|911|1770",
        "SDCCCCCCCC 0 ||||||||467", "SDCCCCCCCC 0 ||||||||468",
        "SDCCCZZCZZ 0 | 000003|2024.01.14|||Pénztár|0|200|381|1570",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|1270|700||1570"},
       "Rendezettség: Bizonylat kelte"},
      {"journal sequence numbers in column A, numbered per journal, by document date",
       {.accounts = {"311"}, .period = january, .listmez = 1, .order = "bizkelte"},
       {head + "311||||Belföldi vevők", "-", "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||1000",
        "SDCCCZZCZZ 0 | 1|2024.01.05|||Befizetés|0|500|384|500",
        "SDCCCZZCZZ 0 |E1|2024.01.14|SZ-1|H1|Eladás|1270|0|911|1770",
        "SDCCCCCCCC 0 ||||||||467", "SDCCCCCCCC 0 ||||||||468",
        "SDCCCZZCZZ 0 | 1|2024.01.14|||Pénztár|0|200|381|1570",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|1270|700||1570"},
       "Rendezettség: Bizonylat kelte"},
      {"zero openings on the natural side; a negative balance on the other; breaks after the first",
       {.accounts = {"454", "381"}, .period = january, .page_break = true},
       {head + "381||||Pénztár", "-", "SDCCCZZCNZ 0 4444444444|||||Nyitó:",
        "SDCCCZZCZZ 0 | 000003|2024.01.14|||Pénztár|200|0|311|200",
        "SDCCCZZCZZ 0 | 000006|2024.01.25||||0|500|454|0|300",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|200|500||0|300", "-",
        head_break + "454||||Belföldi szállítók", "-", "SDCCCZZCZN 0 4444444444|||||Nyitó:",
        "SDCCCZZCZZ 0 | 000006|2024.01.25||||500|0|381|500",
        "SDCCCZZCZZ 0 | 000007|2024.01.10||||0|150|5211|350",
        "SDCCCCCCCC 0 ||||||||5212",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|500|150||350"},
       "Rendezettség: Könyvelési tétel azonosító"},
      {"an account with an opening but no turnover is listed with a zero total row",
       {.accounts = {"381"}, .period = february},
       {head + "381||||Pénztár", "-", "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||0|300",
        "SDCCCNNCZZ 4 5555555555|||||Forgalom:|0|0||0|300"},
       "Rendezettség: Könyvelési tétel azonosító"},
      {"and left out when only accounts with turnover are wanted; a subdivided account still shows",
       {.accounts = {"381", "521"}, .period = february, .page_break = true, .turnover_only = true},
       {head + "521||||Szállítási költség", "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||150",
        "SDCCCNNCZZ 0 4444444444|||||Forgalom:|0|0||150"},
       "Rendezettség: Könyvelési tétel azonosító"},
      {"a summary card sums the leaves",
       {.accounts = {"521"}, .period = january},
       {head + "521||||Szállítási költség", "SDCCCZZCNZ 0 4444444444|||||Nyitó:",
        "SDCCCNNCZZ 0 4444444444|||||Forgalom:|150|0||150"},
       "Rendezettség: Könyvelési tétel azonosító"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(joined(card(c.answers)), joined(c.rows));
    EXPECT_EQ(header3_, c.header3);
  }
  EXPECT_EQ(header2_, "Időszak: 2024.01.01 - 2024.01.31 (Könyvelés dátuma)");
}

TEST_F(CardTest, FewEntriesAmongManyAreReadBySeeksAndKeepTheirContrasInRecordOrder) {
  // Enough other entries that the card seeks the headers and contra lines of an account's few
  // entries by their ids instead of scanning the tables; 000202's credit line is met before
  // 000201's debit line (first met is not id order), and the lines of 000201 and 000203 on
  // the other side are interleaved in record order.
  for (int n = 300; n < 400; ++n) {
    const std::string id = "000" + std::to_string(n);
    entry(id, "V00", {{"KONYVELES", "20240201"}, {"KELTE", "20240201"}, {"TELJDAT", "20240201"}});
    line("tart", id, "5211", 1);
    line("kov", id, "454", 1);
  }
  entry("000201", "V00", {{"KONYVELES", "20240110"}, {"KELTE", "20240110"}, {"TELJDAT", "20240110"}});
  entry("000202", "V00", {{"KONYVELES", "20240111"}, {"KELTE", "20240111"}, {"TELJDAT", "20240111"}});
  entry("000203", "V00", {{"KONYVELES", "20240112"}, {"KELTE", "20240112"}, {"TELJDAT", "20240112"}});
  line("kov", "000202", "466", 40);
  line("tart", "000202", "911", 40);
  line("tart", "000201", "466", 300);
  line("kov", "000201", "311", 100);
  line("kov", "000203", "311", 60);
  line("kov", "000201", "454", 200);
  line("tart", "000203", "466", 60);
  line("kov", "000203", "381", 0);
  const std::vector<std::string> rows = card({.accounts = {"466"}, .period = {"20240101", "20240131", DateBasis::kPosting}});
  EXPECT_EQ(joined(rows), joined({"CCCCCCCCCC 4 5555555555|466||||Előzetesen felszámított ÁFA", "-",
                                  "SDCCCZZCZN 0 4444444444|||||Nyitó:",
                                  "SDCCCZZCZZ 0 | 000201|2024.01.10||||300|0|311|300",
                                  "SDCCCCCCCC 0 ||||||||454",
                                  "SDCCCZZCZZ 0 | 000202|2024.01.11||||0|40|911|260",
                                  "SDCCCZZCZZ 0 | 000203|2024.01.12||||60|0|311|320",
                                  "SDCCCCCCCC 0 ||||||||381",
                                  "SDCCCNNCZZ 4 5555555555|||||Forgalom:|360|40||320"}));
}

TEST_F(CardTest, TheHeadingRowCarriesTheWholeNameOfTheAccount) {
  // The shipped name of 466 (46 letters) and a name as long as the chart's name field (50);
  // the heading row takes it from the chosen accounts' name in the list language.
  for (const std::string name : {"Előzetesen felszámított általános forgalmi adó",
                                 "Előzetesen felszámított általános forgalmi adó EU."}) {
    SCOPED_TRACE(name);
    {
      framework::KeepSelection keep;
      rt::dbf::WorkArea& szamla = framework::NET_USE(dir() / "szamla", false, "FIXTURE_");
      for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
        if (rt::core::alltrim(szamla.get("KOD").as_text()) != "466") continue;
        ASSERT_TRUE(szamla.lock_record());
        szamla.put("NEV", rt::core::Value(rt::core::utf8_to_cp852(name)));
        szamla.unlock();
      }
      framework::close_area(szamla.number());
    }
    const std::vector<std::string> rows = card({.accounts = {"466"}, .period = {"20240101", "20240131", DateBasis::kPosting}});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "CCCCCCCCCC 4 5555555555|466||||" + name);
  }
}

TEST_F(CardTest, ThePerformanceDateBasisNamesTheEntriesWithoutOne) {
  std::string memo;
  const std::vector<std::string> rows =
      card({.accounts = {"911"}, .period = {"20240101", "20240131", DateBasis::kPerformance}}, &memo);
  // Every earlier line counts on this basis, the closed year's too.
  EXPECT_EQ(joined(rows), joined({"CCCCCCCCCC 4 5555555555|911||||Belföldi értékesítés árbevétele", "-",
                              "SDCCCZZCZZ 0 4444444444|||||Nyitó:|0|0||0|1000",
                              "SDCCCZZCZZ 0 |E000005|2024.01.14|SZ-1|H1|Eladás|0|1000|311|0|2000",
                              "SDCCCNNCZZ 4 5555555555|||||Forgalom:|0|1000||0|2000"}));
  EXPECT_EQ(memo, "000005,");
  EXPECT_EQ(header2_, "Időszak: 2024.01.01 - 2024.01.31 (Teljesítés dátuma)");
  // On the posting-date basis nobody is named.
  card({.accounts = {"911"}, .period = {"20240101", "20240131", DateBasis::kPosting}}, &memo);
  EXPECT_EQ(memo, "");
  // The work tables are gone with the list.
  for (const auto& e : std::filesystem::directory_iterator(dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with("MN")) << e.path();
}

}  // namespace
}  // namespace ledger
