// The check lists and the project-number reports from the company menu by keys, on a company
// with a sound settlement, a settlement without invoice and one of another partner's invoice,
// and project shares: each dialogue's answers reach the report its viewer shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../reports/report_reading_backend.h"
#include "check_list_entry.h"
#include "runtime/core/date.h"
#include "shell_fixture.h"

namespace ledger::testing {
namespace {

using reports::testing::ReportReadingBackend;
using reports::testing::ShownReport;
using rt::term::K_DEL;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_INS;

// Plays the company menu by keystrokes on a small seeded company and compares what the report
// viewer was given with the expected rows, headers and messages. The fixture constructor books the
// entries; run_keys puts a report-reading backend in place, queues the way in, the way out and the
// exit, and runs the program once over them. One table of cases checks finished lists, the other
// dialogues that end without a list. Since the keys are queued blindly, a dialogue that gains or
// loses a step shifts the answers after it.
struct MenuStep;

class CheckListMenuTest : public shell::testing::ShellTest {
 protected:
  CheckListMenuTest() {
    log_in_without_window();
    add_company("CHK", "Ellenőrzés Kft.");
    add_company_rows("CHK", "szamla",
                     {{{"KOD", "521"}, {"NEV", "Szállítási költség"}}, {{"KOD", "5211"}, {"NEV", "Szállítás belföld"}},
                      {{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}}});
    add_company_rows("CHK", "evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}}});
    add_company_rows("CHK", "vsz", {{{"KOD", "ADOS"}, {"NEV", "Adós Kft."}}, {{"KOD", "MAGAN"}, {"NEV", "Magán"}}});
    add_company_rows("CHK", "temaszam", {{{"KOD", "T001"}, {"NEV", "Raktárépítés"}}});
    // 000010 settles SZ1 soundly, 000011 names an invoice that does not exist, and 000012 has ADOS
    // settle VSZ1, which was sold to MAGAN. 000013 has no reference, so the reference check passes
    // it by, yet it still yields MAGAN with 311 in the account clash. 000014 has no partner and
    // carries the March project shares.
    for (const CheckListEntry& e : {CheckListEntry{"000001", "S00", "20240201", "SZ1", "ADOS", "521", "454"},
                           CheckListEntry{"000002", "E00", "20240202", "VSZ1", "MAGAN", "311", "911"},
                           CheckListEntry{"000010", "B00", "20240301", "SZ1", "ADOS", "454", "384"},
                           CheckListEntry{"000011", "B00", "20240302", "NINCS", "ADOS", "454", "384"},
                           CheckListEntry{"000012", "B00", "20240303", "VSZ1", "ADOS", "384", "311"},
                           CheckListEntry{"000013", "B00", "20240304", "", "MAGAN", "384", "311"},
                           CheckListEntry{"000014", "V00", "20240310", "", "", "5211", "911"}}) {
      add_company_rows("CHK", "tetel", {{{"TAZON", e.id}, {"NAPLO", e.naplo}, {"KONYVTIPUS", "S"}, {"KELTE", e.kelte},
                                         {"KONYVELES", e.kelte}, {"HIVSZAM", e.hivszam}, {"KOD", e.kod},
                                         {"DNEM", "HUF"}, {"SZOVEG", std::string("Tétel ") + e.id}}});
      add_company_rows("CHK", "tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", "30"}}});
      add_company_rows("CHK", "kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", "30"}}});
    }
    // The share of 000001 is dated 1 February, so the March lists see it as an opening of 30 on
    // 521; the two shares of 000014 are the March turnover, 30 on each side.
    add_company_rows("CHK", "tema", {{{"TAZON", "000001"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "T001"},
                                      {"ERTEK", "30"}},
                                     {{"TAZON", "000014"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "T001"},
                                      {"ERTEK", "30"}},
                                     {{"TAZON", "000014"}, {"SZAMLA", "911"}, {"T_K", "K"}, {"TEMASZAM", "T001"},
                                      {"ERTEK", "30"}}});
  }

  //! Plays a case's steps: each types its text, then its keys.
  void play(const std::vector<MenuStep>& steps);
  //! Runs the program from the company menu through `into`, then `out` back to the sub-menu
  //! and out of the program; the report its viewer showed lands in `shown`. The exit code.
  int run_keys(ShownReport& shown, reports::testing::RowShape shape, const std::vector<MenuStep>& into,
               const std::vector<int>& out) {
    // The backend fills `shown`, so that object has to live until run() returns.
    adopt(new ReportReadingBackend(shown, shape));
    open_company("CHK");
    play(into);
    keys(out);
    keys({K_ESC, K_ESC});  // the sub-menu and the company menu
    leave();
    return run();
  }

  // Set before the constructor body runs, so both the seeding and the dialogues see 15 April 2024
  // whatever the day of the run.
  rt::core::FixedToday today_{rt::core::stod("20240415")};
};

//! Text typed, then keys.
struct MenuStep {
  std::string text;
  std::vector<int> keys;
};

void CheckListMenuTest::play(const std::vector<MenuStep>& steps) {
  for (const MenuStep& step : steps) {
    // An empty text means a step of keys alone.
    if (!step.text.empty()) type(step.text);
    keys(step.keys);
  }
}

//! March 2024 typed into the period.
const MenuStep kMarchFrom{"20240301", {K_ENTER}}, kMarchTo{"20240331", {K_ENTER}};

struct MenuCase {
  const char* what;
  std::vector<MenuStep> into;                    //!< from the company menu to the viewer
  std::vector<int> out;                          //!< from the viewer back to the sub-menu
  // Last column to read: 'B' gives two cell types in a row, 'G' seven and 'H' eight.
  char last;
  std::string title, header2, header3;
  // Cell types, row kind and cell info, then the cells, each led by a bar; empty cells at the end
  // of a row are dropped.
  std::vector<std::string> rows;
  std::vector<std::string> messages;
};

TEST_F(CheckListMenuTest, EachListsDialogueReachesItsReport) {
  // In the project's result class 5 opens with 30, adds 30 and closes at 60, and class 9 closes at
  // 30 credit, so the March result is 30 - 30 = 0, shown blank, and with the opening 30 - 60 =
  // -30. In the trial balance 521 already holds the 30 of 5211, so the total leaves 521 out: debit
  // 30 from 5211, credit 30 from 911. The itemised list takes leaves, so the February share on 521
  // does not appear in it.
  const std::vector<MenuCase> cases = {
      {"the reference check: the settlement without invoice and the one of another partner's invoice",
       {{"2", {K_ENTER}}, {"E", {K_ENTER, K_ENTER}}, kMarchFrom, kMarchTo},
       {K_ESC, K_ESC},
       'G',
       "Hivatkozás és főkönyvi számla egyeztetés",
       "Időszak: 2024.03.01 - 2024.03.31",
       "",
       {"CCCCCCC 0 |NINCS|000011|B00|<-->|||Nincs párja a vevő/szállító naplóban/nyító analitikában",
        "CCCCCCC 0 |VSZ1|000012|B00|<-->|000002|E00|Vevő/Szállító partner eltérés"},
       {}},
      {"the account clash after its note and question",
       {{"2", {K_ENTER}}, {"E", {K_ENTER, K_DOWN, K_ENTER}}, {"", {K_ENTER}}, {"I", {}}, kMarchFrom, kMarchTo},
       {K_ESC, K_ESC},
       'B',
       "Partner és főkönyvi számla ütköztetés",
       "Időszak: 2024.03.01 - 2024.03.31",
       "",
       {"CC 0 |ADOS|454", "CC 0 ||311", "CC 0 |MAGAN|311"},
       {"Ellenőrző lista -> egy céget milyen vevő illetve szállító számlákra könyveltek.", "Indítja?"}},
      {"the itemised project list over every leaf of classes 5, 8 and 9",
       {{"6", {K_ENTER}}, {"2", {K_ENTER}}, {"T001", {K_ENTER}}, kMarchFrom, kMarchTo, {"", {K_ENTER, K_ENTER}}, {"", {K_INS, K_F10}}},
       {K_ESC},
       'G',
       "Témaszámos kigyűjtés - tételes",
       "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)",
       "Témaszám: T001  Raktárépítés",
       {"CCCCCNZ 4 55555555|5211|Szállítás belföld|||Nyitó:",
        "DCCCCZZ 0 |2024.03.10|Tétel 000014|V00|000014||30",
        "CCCCCNN 0 44444444|||||Forgalom:|30",
        "CCCCCNZ 0 55555555|||||Záró:|30",
        "-",
        "CCCCCZN 4 55555555|911|Belföldi értékesítés|||Nyitó:",
        "DCCCCZZ 0 |2024.03.10|Tétel 000014|V00|000014||0|30",
        "CCCCCNN 0 44444444|||||Forgalom:|0|30",
        "CCCCCZN 0 55555555|||||Záró:|0|30"},
       {"Témaszám                     :", "Lista típusa                 :"}},
      {"the project's result over the three classes",
       {{"6", {K_ENTER}}, {"3", {K_ENTER}}, {"T001", {K_ENTER}}, kMarchFrom, kMarchTo, {"", {K_ENTER}}},
       {K_ESC},
       'H',
       "Témaszámos főkönyvi kivonat",
       "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)",
       "Témaszám: T001  Raktárépítés",
       {"CCCNNNZZ 0 |5|5 - számlaosztály|T|30|30|0|60",
        "CCCNNNNZ 0 |8|8 - számlaosztály|T",
        "CCCNNNZZ 0 |9|9 - Árbevétel|K|0|0|30|0|30",
        "CCCNZZZZ 0 55555555||Időszak eredménye:",
        "CCCNZZZZ 0 55555555||Eredmény nyitóval:||-30"},
       {}},
      {"the trial balance per project, the subdivided account out of the totals",
       {{"6", {K_ENTER}}, {"4", {K_ENTER}}, {"", {K_ENTER, K_F10}}, {"", {K_INS, K_F10}}, kMarchFrom, kMarchTo, {"", {K_ENTER}}, {"", {K_ENTER}}},
       {K_ESC},
       'H',
       "Témaszámos főkönyvi kivonat",
       "Időszak: 2024.03.01 - 2024.03.31 (Bizonylat kelte)",
       "",
       {"CCCCCCCC 0 55555555|T001|Raktárépítés",
        "CCCNNNZZ 0 |521|Szállítási költség|T|30|30|0|60",
        "CCCNNNZZ 0 |5211|Szállítás belföld|T|0|30|0|30",
        "CCCNNNZZ 0 |911|Belföldi értékesítés|K|0|0|30|0|30",
        "CCCZNNNN 0 55555555||Összesen:||0|30|30|30|30"},
       {"Listában résztvevő témaszámok",
        "Az összesen sorok nem tartalmazzák az alábontott (számlaosztály) számlák adatait!"}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh target for each case, so rows of an earlier list cannot pass for this one's.
    ShownReport shown;
    // A failed run ends the test here, with the error log in the message; the comparisons below
    // would have no report to look at.
    ASSERT_EQ(run_keys(shown, {.last = c.last, .cell_info = true}, c.into, c.out), 0) << read("hiba.log");
    EXPECT_EQ(reports::testing::joined(shown.rows), reports::testing::joined(c.rows));
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.header2, c.header2);
    EXPECT_EQ(shown.header3, c.header3);
    for (const std::string& m : c.messages) EXPECT_TRUE(ever_showed(m)) << m;
  }
}

// Esc at a step, "N" to the question, or the project list confirmed without a mark: the
// dialogue ends without a list and the menu is offered again.
TEST_F(CheckListMenuTest, EscAndAnEmptyMarkEndTheDialogueWithoutAList) {
  struct Case {
    const char* what;
    std::vector<MenuStep> into;  //!< from the company menu until the dialogue ends
    std::vector<int> out;        //!< back to the sub-menu
    // Text that must have been shown; empty when nothing is checked.
    const char* message;
  };
  // The path to the check lists stops before Enter, which the next step's keys supply.
  const MenuStep check_lists[] = {{"2", {K_ENTER}}, {"E", {}}};
  const MenuStep project_lists{"6", {K_ENTER}};
  // The project dialogues fall back straight to the sub-menu, so their `out` is empty, while the
  // check lists need one more Esc. In the last case Ins marks, Del clears and F10 confirms with
  // nothing marked; the final Enter answers the message.
  const std::vector<Case> cases = {
      {"Esc at the reference check's period", {check_lists[0], check_lists[1], {"", {K_ENTER, K_ENTER, K_ESC}}},
       {K_ESC}, ""},
      {"N to the account clash's question",
       {check_lists[0], check_lists[1], {"", {K_ENTER, K_DOWN, K_ENTER, K_ENTER}}, {"N", {}}}, {K_ESC}, ""},
      {"Esc at the project", {project_lists, {"2", {K_ENTER, K_ESC}}}, {}, ""},
      {"Esc at the project list", {project_lists, {"4", {K_ENTER, K_ESC}}}, {}, ""},
      {"every project marked, the marks cleared, then confirmed",
       {project_lists, {"4", {K_ENTER, K_INS, K_DEL, K_F10, K_ENTER}}}, {}, "Nem jelölt ki témáaszámot."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownReport shown;
    // No viewer should open, so the column chosen here has no effect on the outcome.
    ASSERT_EQ(run_keys(shown, {.last = 'B'}, c.into, c.out), 0) << read("hiba.log");
    // Exit code 0 alone would not tell a cancelled dialogue from a finished list, so the test asks
    // whether a report was read.
    EXPECT_FALSE(shown.read) << "a list was made";
    if (*c.message) {
      EXPECT_TRUE(ever_showed(c.message)) << c.message;
    }
  }
}

}  // namespace
}  // namespace ledger::testing
