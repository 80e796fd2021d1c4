// The project-number reports' middle stages on the posting test company, over one table of
// shares: the itemised list, the project trial balance with and without the result rows, and
// the trial balance per project with its totals.
#include "ledger/temakigy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

// Fills one table of project shares, each tied to an entry by TAZON, and checks what three report
// stages make of it. The dates come from the entry, not the share, so the same share moves between
// opening, period and nowhere as the date basis changes. march() builds the answers, and run()
// opens the list, calls the stage given to it, keeps the header lines and returns the rows as
// text. The itemised list takes an account code exactly, while both trial balances also count the
// longer accounts under it.
class TemaKigyTest : public TrialBalanceTest {
 protected:
  TemaKigyTest() {
    add("temaszam", {{{"KOD", "T002"}, {"NEV", "Iroda"}}, {{"KOD", "T003"}, {"NEV", "Üres"}}});
    struct Entry {
      const char* id;
      const char* naplo;
      const char* kelte;
      const char* konyveles;
      const char* text;
    };
    // The dates sort the entries into opening, period and later. Entry 000003 is the one that
    // depends on the basis: opening by document date, a March item by posting date. Entry 000010
    // has no date, and its share of 7 appears in no figure below.
    const Entry entries[] = {
        {"000001", "V00", "20230610", "20230610", "Tavalyi"},       // an earlier year: opening
        {"000002", "S00", "20240305", "20240305", "Fuvar"},
        {"000003", "S00", "20240228", "20240302", "Februári fuvar"},  // document date before March
        {"000004", "E00", "20240310", "20240310", "Eladás"},
        {"000005", "V00", "20240304", "20240320", "Jóváírás"},      // posted after 000002, dated before
        {"000006", "V00", "20240401", "20240401", "Később"},        // after the period
        {"000007", "V00", "20240105", "20240105", "Fillér 1"},
        {"000008", "V00", "20240106", "20240106", "Fillér 2"},
        {"000009", "V00", "20240107", "20240107", "Fillér 3"},
        {"000010", "V00", "", "", "Dátum nélkül"},
    };
    // The voucher number is made by pointer arithmetic on the id: adding 4 skips four characters,
    // so 000005 gives B-05. An id must therefore have at least four characters.
    for (const Entry& e : entries)
      entry(e.id, e.naplo, {{"KELTE", e.kelte}, {"KONYVELES", e.konyveles}, {"SZOVEG", e.text},
                            {"BIZSZAM", std::string("B-") + (e.id + 4)}});
    struct Share {
      const char* id;
      const char* szamla;
      const char* t_k;
      const char* project;
      const char* ertek;
    };
    // Three shares on 811 add up to zero. In binary doubles 0.10 + 0.20 - 0.30 leaves about
    // 5.6e-17, so an unrounded sum would make the account look as if it had a balance. The
    // negative amount is on the T side like the other two.
    const Share shares[] = {
        {"000001", "521", "T", "T001", "1000"},  {"000002", "5211", "T", "T001", "300"},
        {"000003", "5211", "T", "T001", "200"},  {"000004", "911", "K", "T001", "800"},
        {"000005", "5211", "K", "T001", "50"},   {"000006", "521", "T", "T001", "999"},
        {"000007", "811", "T", "T001", "0.10"},  {"000008", "811", "T", "T001", "0.20"},
        {"000009", "811", "T", "T001", "-0.30"}, {"000010", "5211", "T", "T001", "7"},
        {"000099", "5212", "T", "T001", "5"},    // no entry
        {"000002", "521", "T", "Y", "77"},       // no project
        {"000002", "5212", "T", "T002", "40"},
    };
    for (const Share& s : shares)
      add("tema", {{{"TAZON", s.id}, {"SZAMLA", s.szamla}, {"T_K", s.t_k}, {"TEMASZAM", s.project}, {"ERTEK", s.ertek}}});
  }

  //! The rows of the report the middle stage `rows` filled; the itemised list's dates read
  //! through the report tables' shared reader.
  template <class Rows>
  std::vector<std::string> run(const char* report, char last, Rows rows) {
    // The stage writes into the tables this object opens, so it has to be alive before rows() is
    // called and until the rows are read.
    reports::ListRun list("TEST", report, reports::ListRun::Begin::kTablesOnly);
    rows();
    // Copied into members because the tests check the headers after run() has returned and the
    // list is gone.
    header2_ = utf8(services::lista_state().HEADER2);
    header3_ = utf8(services::lista_state().HEADER3);
    // The two readers print a row's leading part differently, so the expected strings of TEMATET
    // and TEMAKIV cannot be exchanged.
    if (std::string(report) == "TEMATET") return reports::testing::report_rows({.last = last, .cell_info = true});
    return report_rows(last);
  }

  // Project T001 in March 2024, by document date unless the caller passes false; tests that need
  // other projects replace the field afterwards.
  TemaAnswers march(std::vector<std::string> accounts, bool document_basis = true) const {
    return {.projects = {"T001"}, .from = "20240301", .to = "20240331", .document_basis = document_basis,
            .accounts = std::move(accounts)};
  }

  std::string header2_, header3_;
};

TEST_F(TemaKigyTest, TheItemisedListShowsOpeningItemsTotalAndClosingPerAccount) {
  struct Case {
    const char* what;
    TemaAnswers answers;
    std::vector<std::string> rows;
    const char* header2;
  };
  // In the first two cases 5211 closes at 450 either way: 200 + 300 - 50 by document date, 500 -
  // 50 by posting date, since the basis only moves the 200 from opening to turnover. Accounts come
  // out in code order although 911 is asked for first. In the third, 521 opens at 1000 without the
  // 200 of 5211, which shows the exact match on the code.
  const std::vector<Case> cases = {
      {"document date: February's share is opening; 811's fillérs make a zero opening and no item, "
       "5212's share has no entry",
       march({"911", "5211", "811", "5212"}),
       {"CCCCCNZ 4 55555555|5211|Szállítás belföld|||Nyitó:|200",
        "DCCCCZZ 0 |2024.03.04|Jóváírás|V00|000005|B-05|0|50",
        "DCCCCZZ 0 |2024.03.05|Fuvar|S00|000002|B-02|300",
        "CCCCCNN 0 44444444|||||Forgalom:|300|50",
        "CCCCCNZ 0 55555555|||||Záró:|450",
        "-",
        "CCCCCZN 4 55555555|911|Belföldi értékesítés árbevétele|||Nyitó:",
        "DCCCCZZ 0 |2024.03.10|Eladás|E00|000004|B-04|0|800",
        "CCCCCNN 0 44444444|||||Forgalom:|0|800",
        "CCCCCZN 0 55555555|||||Záró:|0|800"},
       "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)"},
      {"posting date: February's share is a period item, still ordered by document date",
       march({"5211"}, false),
       {"CCCCCNZ 4 55555555|5211|Szállítás belföld|||Nyitó:",
        "DCCCCZZ 0 |2024.02.28|Februári fuvar|S00|000003|B-03|200",
        "DCCCCZZ 0 |2024.03.04|Jóváírás|V00|000005|B-05|0|50",
        "DCCCCZZ 0 |2024.03.05|Fuvar|S00|000002|B-02|300",
        "CCCCCNN 0 44444444|||||Forgalom:|500|50",
        "CCCCCNZ 0 55555555|||||Záró:|450"},
       "Időszak: 2024.03.01 - 2024.03.31 (Könyvelés dátuma)"},
      {"an earlier year's share is opening; the later one counts nowhere",
       march({"521"}),
       {"CCCCCNZ 4 55555555|521|Szállítási költség|||Nyitó:|1000", "CCCCCNN 0 44444444|||||Forgalom:",
        "CCCCCNZ 0 55555555|||||Záró:|1000"},
       "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run("TEMATET", 'G', [&] { tematet_rows(c.answers); }), c.rows);
    EXPECT_EQ(header2_, c.header2);
    EXPECT_EQ(header3_, "Témaszám: T001  Raktárépítés");
  }
}

// Code 5 gathers 521 and 5211, so its closing is 1200 + 300 - 50 = 1450 on the debit side. Codes
// come out in order whatever order they are given in, and a code with no balance still gets its
// row.
TEST_F(TemaKigyTest, TheProjectTrialBalanceSumsEveryAccountOfTheCodeAndItsResult) {
  // 5: 521's 1000 opening, 5211's 200 opening, 300 debit and 50 credit; 5212's share has no
  // entry. 8: the fillérs make zero, shown "T" 0. 9: 800 credit.
  EXPECT_EQ(run("TEMAKIV", 'H', [&] { temakiv_rows(march({"9", "5", "8"}), false); }),
            (std::vector<std::string>{"CCCNNNZZ/0/ 5|KÖLTSÉGNEMEK|T|1200|300|50|1450|0",
                                      "CCCNNNNZ/0/ 8||T|0|0|0|0|0",
                                      "CCCNNNZZ/0/ 9||K|0|0|800|0|800"}));
  // With the result: the class rows named after their class where the chart lacks the code,
  // the period result 800 + 50 - 300, the result with the opening 800 - 1450.
  EXPECT_EQ(run("TEMAKIV", 'H', [&] { temakiv_rows(march(result_classes()), true); }),
            (std::vector<std::string>{"CCCNNNZZ/0/ 5|KÖLTSÉGNEMEK|T|1200|300|50|1450|0",
                                      "CCCNNNNZ/0/ 8|8 - számlaosztály|T|0|0|0|0|0",
                                      "CCCNNNZZ/0/ 9|9 - Árbevétel|K|0|0|800|0|800",
                                      "CCCNZZZZ/0/55555555 |Időszak eredménye:||550|0|0|0|0",
                                      "CCCNZZZZ/0/55555555 |Eredmény nyitóval:||-650|0|0|0|0"}));
  // A project without shares: zero rows, and both result rows over them.
  TemaAnswers empty = march(result_classes());
  // T003 is in the project table but has no shares. Code 9 still shows K, so the side does not
  // depend on there being any amount.
  empty.projects = {"T003"};
  EXPECT_EQ(run("TEMAKIV", 'H', [&] { temakiv_rows(empty, true); }),
            (std::vector<std::string>{"CCCNNNNZ/0/ 5|KÖLTSÉGNEMEK|T|0|0|0|0|0",
                                      "CCCNNNNZ/0/ 8|8 - számlaosztály|T|0|0|0|0|0",
                                      "CCCNNNZN/0/ 9|9 - Árbevétel|K|0|0|0|0|0",
                                      "CCCNZZZZ/0/55555555 |Időszak eredménye:||0|0|0|0|0",
                                      "CCCNZZZZ/0/55555555 |Eredmény nyitóval:||0|0|0|0|0"}));
}

// An account is left out of the total when a longer one under it is listed too, or the same share
// would count twice: for T002 both 521 and 5212 show 40, and the total is 40.
TEST_F(TemaKigyTest, TheTrialBalancePerProjectLeavesSubdividedAccountsOutOfItsTotals) {
  TemaAnswers answers = march({"521", "5211", "5212", "911"});
  // Deliberately out of code order: the blocks follow the order of the answers, unlike the
  // accounts inside each block.
  answers.projects = {"T002", "T003", "T001"};
  // Starts false so that the check below proves temafok_rows reported a subdivided account; the
  // lambda sets it by reference while run() is working.
  bool subdivided = false;
  const std::vector<std::string> rows = run("TEMAKIV", 'H', [&] { subdivided = temafok_rows(answers); });
  EXPECT_TRUE(subdivided);
  // Accounts without a countable share in the project get no row here, so T003 has just its
  // heading and a zero total. In T001 the total takes 5211 and 911: debit 300, credit 50 + 800 =
  // 850, closing 450 and 800. Its opening cell is 0 and not a sum.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "CCCCCCCC/0/55555555 T002|Iroda||||||",
                      "CCCNNNZZ/0/ 521|Szállítási költség|T|0|40|0|40|0",
                      "CCCNNNZZ/0/ 5212|Szállítás külföld|T|0|40|0|40|0",
                      "CCCZNNNN/0/55555555 |Összesen:||0|40|0|40|0",
                      "CCCCCCCC/1/55555555 T003|Üres||||||",
                      "CCCZNNNN/0/55555555 |Összesen:||0|0|0|0|0",
                      "CCCCCCCC/1/55555555 T001|Raktárépítés||||||",
                      "CCCNNNZZ/0/ 521|Szállítási költség|T|1200|300|50|1450|0",
                      "CCCNNNZZ/0/ 5211|Szállítás belföld|T|200|300|50|450|0",
                      "CCCNNNZZ/0/ 911|Belföldi értékesítés árbevétele|K|0|0|800|0|800",
                      "CCCZNNNN/0/55555555 |Összesen:||0|300|850|450|800",
                  }))
      << ::testing::PrintToString(rows);
  EXPECT_EQ(header2_, "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)");
}

}  // namespace
}  // namespace ledger::testing
