// The general journal and the custom-filter list from the company menu by keys: the journal
// picker with its rights and its subdivided main journal, the period, the column dialogue with
// its keys and refusals, and the report each viewer shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reports/report_reading_backend.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "shell_fixture.h"

namespace ledger::testing {
namespace {

using reports::testing::ReportReadingBackend;
using reports::testing::ShownReport;
using rt::term::K_DEL;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_INS;

//! Text typed, then keys.
struct FnaploMenuStep {
  // Typed before the keys; when empty, run_keys types nothing and sends the keys alone.
  std::string text;
  // Sent in this order after the text, so one step can also dismiss a message or leave a picker.
  std::vector<int> keys;
};

// Each test scripts a whole session through run_keys and compares the report its viewer showed,
// the messages seen on screen, or the filter's columns read back by stored_columns. The company's
// rows are chosen so that the order by posting date and the order by document date differ.
class FnaploMenuTest : public shell::testing::ShellTest {
 protected:
  FnaploMenuTest() {
    add_company("NAP", "Napló Kft.");
    add_company_rows("NAP", "evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}}});
    // B01 is the sub-journal that makes B00 a subdivided main journal: the tests list B01 by its
    // own name and expect B00 to be refused.
    add_company_rows("NAP", "naplo", {{{"KOD", "B01"}, {"NEV", "Második bank"}}});
    // The filter starts with the single column "A"; the refusal cases expect to find exactly this
    // value again when nothing was stored.
    add_company_rows("NAP", "szurok", {{{"KOD", "0001"}, {"NEV", "Ellenőrzendő"}, {"MEZO", "A"}}});
    struct Entry {
      const char *id, *naplo, *kelte, *konyveles, *szoveg, *debit, *credit;
      double amount;
    };
    // By posting date (konyveles) March runs 000002, 000003, 000001, and by document date (kelte)
    // 000003, 000002, 000001. Within E00 the entry 000003 therefore becomes number 1 and 000001
    // number 2, against the order of their ids. 000004 falls on 1 April, just outside the period
    // the tests ask for.
    for (const Entry& e : {Entry{"000001", "E00", "20240305", "20240306", "Eladás", "311", "911", 200},
                           Entry{"000002", "B01", "20240302", "20240302", "Utalás", "384", "311", 50},
                           Entry{"000003", "E00", "20240301", "20240304", "Korábbi", "311", "911", 80},
                           Entry{"000004", "E00", "20240401", "20240401", "Április", "311", "911", 1}}) {
      add_company_rows("NAP", "tetel", {{{"TAZON", e.id}, {"NAPLO", e.naplo}, {"KONYVTIPUS", "S"}, {"KELTE", e.kelte},
                                         {"KONYVELES", e.konyveles}, {"DNEM", "HUF"}, {"SZOVEG", e.szoveg}}});
      // One debit and one credit line of the same amount keep each entry balanced and on a single
      // row of the journal, with no further pair rows to expect.
      add_company_rows("NAP", "tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", std::to_string(e.amount)}}});
      add_company_rows("NAP", "kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", std::to_string(e.amount)}}});
    }
    // The April entry 000004 is not a member of the filter, so the filter list has three
    // candidates.
    add_company_rows("NAP", "tetszuro", {{{"TAZON", "000001"}, {"KOD", "0001"}}, {{"TAZON", "000002"}, {"KOD", "0001"}},
                                         {{"TAZON", "000003"}, {"KOD", "0001"}}});
  }

  //! Runs the program from the company menu through `into`, then `out` back to the lists menu
  //! and out of the program, logged in with `rights`; the report its viewer showed lands in
  //! `shown`. The exit code.
  int run_keys(ShownReport& shown, reports::testing::RowShape shape, const std::vector<FnaploMenuStep>& into,
               const std::vector<int>& out, const std::string& rights = std::string(30, '1')) {
    // The login, the backend that captures the report and the company come first, then the whole
    // key script, and run() last. Since the script is fixed in advance, one key too many or too
    // few in a step shifts everything after it into the wrong dialogue.
    log_in_without_window(rights);
    adopt(new ReportReadingBackend(shown, shape));
    open_company("NAP");
    for (const FnaploMenuStep& step : into) {
      if (!step.text.empty()) type(step.text);
      keys(step.keys);
    }
    // What is still open after the last step: a single Esc for a viewer, or nothing when the
    // dialogue has already ended by itself.
    keys(out);
    keys({K_ESC, K_ESC});  // the lists menu and the company menu
    leave();
    return run();
  }

  //! szurok.MEZO of the filter "0001" as the company's table holds it, trimmed.
  std::string stored_columns() const {
    // The table is read through a work area of its own, and the area that was current is selected
    // again at the end, so the check does not disturb the program's own selection.
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "NAP" / "szurok.dbf", "FNAPLO_MENU", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    // Stays empty when the filter has no row, which a comparison with the expected columns then
    // reports.
    std::string mezo;
    for (area.go_top(); !area.eof(); area.skip())
      if (rt::core::alltrim(area.get("KOD").as_text()) == "0001") mezo = rt::core::alltrim(area.get("MEZO").as_text());
    ws.close(ws.current_number());
    ws.select(previous);
    return mezo;
  }

  // Holds the program's date at 15 April 2024 while the fixture lives, so the outcome does not
  // depend on the day the test is run.
  rt::core::FixedToday today_{rt::core::stod("20240415")};
};

// The first step opens the journal submenu from the company menu; the other two choose a row
// inside that submenu and so must follow it.
const FnaploMenuStep kFnaploJournalRow{"2", {K_ENTER}}, kFnaploRow{"4", {K_ENTER}}, kFilterListRow{"7", {K_ENTER}};
const FnaploMenuStep kFnaploMarchFrom{"20240301", {K_ENTER}}, kFnaploMarchTo{"20240331", {K_ENTER}};

//! The n-th text (1-based) of the column dialogue's pick list chosen.
FnaploMenuStep fnaplo_pick(int n) {
  // Ins opens the pick list on its first text, so the n-th needs n - 1 steps down: fnaplo_pick(10)
  // is Ins, nine times Down, Enter. Fields already listed keep their place in it, so the positions
  // do not move between picks: 10 gives column J and 12 gives L whatever was added before.
  FnaploMenuStep step{"", {K_INS}};
  for (int i = 1; i < n; ++i) step.keys.push_back(K_DOWN);
  step.keys.push_back(K_ENTER);
  return step;
}

// Every case runs a new session on the same company. The journals leave the filter's columns
// alone, so the value checked after the loop comes from the last case.
TEST_F(FnaploMenuTest, EachListsDialogueReachesItsReport) {
  struct Case {
    const char* what;
    std::vector<FnaploMenuStep> into;
    char last;
    std::string title, header2, header3;
    std::vector<std::string> rows;
  };
  // Three characters for each cell, ten cells in all; the layout of every journal has one more
  // cell, for the journal's code, hence the extra "TF5" put before it in the rows.
  const std::string top = "TF5TF5TF5TF5TF5TF92F91F9TF9TF9";
  // B01 and E00 both have a number 1; 000002 comes before 000003 because its record is the earlier
  // one. The filter list goes by document date instead and begins with 000003 of 1 March.
  const std::vector<Case> cases = {
      {"every journal, by the technical journal: numbered per journal, equal numbers in record order",
       {kFnaploJournalRow, kFnaploRow, {"X00", {K_ENTER}}, kFnaploMarchFrom, kFnaploMarchTo},
       'K',
       "Főkönyvi napló - összes napló",
       "Időszak: 2024.03.01 - 2024.03.31 (Könyvelés dátuma)",
       "Napló: Technikai",
       {"CCDCDCCZCZC 0 [TF5" + top + "]|1|B01|2024.03.02||2024.03.02|Utalás|384|50|311|50|000002", "-",
        "CCDCDCCZCZC 0 [TF5" + top + "]|1|E00|2024.03.04||2024.03.01|Korábbi|311|80|911|80|000003", "-",
        "CCDCDCCZCZC 0 [TF5" + top + "]|2|E00|2024.03.06||2024.03.05|Eladás|311|200|911|200|000001", "-"}},
      {"one journal, the sub-journal of a subdivided kind",
       {kFnaploJournalRow, kFnaploRow, {"B01", {K_ENTER}}, kFnaploMarchFrom, kFnaploMarchTo},
       'J',
       "Főkönyvi napló",
       "Időszak: 2024.03.01 - 2024.03.31 (Könyvelés dátuma)",
       "Napló: Második bank",
       {"CDCDCCZCZC 0 [" + top + "]|1|2024.03.02||2024.03.02|Utalás|384|50|311|50|000002", "-"}},
      {"the filter list by the stored document date, then the gross and the id added",
       {kFnaploJournalRow, kFilterListRow, {"", {K_ENTER}}, kFnaploMarchFrom, kFnaploMarchTo, fnaplo_pick(10),
        fnaplo_pick(12), {"", {K_ESC}}},
       'C',
       "Egyéni szűrő lista",
       "Ellenőrzendő",
       "Időszak: 2024.03.01 - 2024.03.31",
       {"DNC 0|2024.03.01|80|000003", "DNC 0|2024.03.02|50|000002", "DNC 0|2024.03.05|200|000001"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownReport shown;
    // The last column read is K for eleven cells, J for ten and C for the filter list's three.
    // Frames are asked for with the two journals, while the filter list's expected rows carry
    // none.
    ASSERT_EQ(run_keys(shown, {.last = c.last, .borders = c.last != 'C'}, c.into, {K_ESC}), 0) << read("hiba.log");
    EXPECT_EQ(reports::testing::joined(shown.rows), reports::testing::joined(c.rows));
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.header2, c.header2);
    EXPECT_EQ(shown.header3, c.header3);
  }
  // The "A" stored at the start, followed by the two picks in the order they were made.
  EXPECT_EQ(stored_columns(), "AJL") << "the columns stay with the filter";
}

// The right digit of the journal's kind: "0" refuses it and the picker opens again; "1" and
// "2" (query only) list it. Positions 14 ("E") and 20 ("X").
TEST_F(FnaploMenuTest, OnlyARightDigitZeroRefusesAJournal) {
  struct Case {
    const char* journal;
    int position;
    char digit;
    bool listed;
  };
  for (const Case& c : {Case{"E00", 14, '0', false}, Case{"E00", 14, '1', true}, Case{"E00", 14, '2', true},
                        Case{"X00", 20, '0', false}, Case{"X00", 20, '1', true}, Case{"X00", 20, '2', true}}) {
    SCOPED_TRACE(std::string(c.journal) + " " + c.digit);
    std::string rights(30, '1');
    // The position counts from 1 and the string from 0: position 14 is rights[13]. The other
    // digits stay "1", so the outcome hangs on this one.
    rights[static_cast<std::size_t>(c.position - 1)] = c.digit;
    ShownReport shown;
    std::vector<FnaploMenuStep> into = {kFnaploJournalRow, kFnaploRow, {c.journal, {K_ENTER}}};
    // An accepted journal goes on to the period's two dates; a refused one never reaches them, so
    // typing them would end up in the picker.
    if (c.listed) into.insert(into.end(), {kFnaploMarchFrom, kFnaploMarchTo});
    else into.push_back({"", {K_ENTER, K_ESC}});  // the message, then Esc in the picker again
    ASSERT_EQ(run_keys(shown, {.last = 'B'}, into, c.listed ? std::vector<int>{K_ESC} : std::vector<int>{}, rights), 0)
        << read("hiba.log");
    EXPECT_EQ(shown.read, c.listed);
    // The message has to be judged for each run by itself: the accepted "1" comes right after the
    // refused "0" and expects it to be absent.
    EXPECT_EQ(ever_showed("A kiválasztott naplóra nincs jogosultsága."), !c.listed);
  }
}

// Dialogues that end without a list, each with its message, and what they leave stored.
TEST_F(FnaploMenuTest, RefusalsEndTheDialogueWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<FnaploMenuStep> into;  //!< from the company menu until the dialogue ends
    std::vector<const char*> messages;
    const char* mezo;  //!< szurok.MEZO afterwards
  };
  // The empty X00 and the empty V00 end with different messages. Deleting every column leaves the
  // stored "A" untouched, but replacing it by the 13th field stores "M" even though February has
  // no entries: the columns are saved before the list turns out empty. That case has to stay last,
  // since the others expect "A" in the same table.
  const std::vector<Case> cases = {
      {"the subdivided main journal B00",
       {kFnaploJournalRow, kFnaploRow, {"B00", {K_ENTER, K_ENTER, K_ESC}}},
       {"A napló alábontott, nem választható."},
       "A"},
      {"no entry of the journal in the period",
       {kFnaploJournalRow, kFnaploRow, {"V00", {K_ENTER}}, kFnaploMarchFrom, kFnaploMarchTo, {"", {K_ENTER}}},
       {"Üres főkönyvi napló"},
       "A"},
      {"no entry at all in the period",
       {kFnaploJournalRow, kFnaploRow, {"X00", {K_ENTER}}, {"20240201", {K_ENTER}}, {"20240229", {K_ENTER, K_ENTER}}},
       {"Üres állomány."},
       "A"},
      {"no filter chosen",
       {kFnaploJournalRow, kFilterListRow, {"", {K_ESC, K_ENTER}}},
       {"Nem választott egyéni szűrőt a listához."},
       "A"},
      {"a listed field added again, then every column deleted",
       {kFnaploJournalRow, kFilterListRow, {"", {K_ENTER}}, kFnaploMarchFrom, kFnaploMarchTo, fnaplo_pick(1),
        {"", {K_ENTER, K_DEL, K_ESC, K_ENTER}}},
       {"A mező már szerepel a listán.", "Nem választott listamezőt."},
       "A"},
      {"an empty list stores its columns all the same",
       {kFnaploJournalRow, kFilterListRow, {"", {K_ENTER}}, {"20240201", {K_ENTER}}, {"20240229", {K_ENTER}},
        {"", {K_DEL}}, fnaplo_pick(13), {"", {K_ESC, K_ENTER}}},
       {"Üres lista."},
       "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownReport shown;
    // No keys are needed to get out, because each script already dismisses its messages and ends
    // the dialogue; the default rights allow every journal.
    ASSERT_EQ(run_keys(shown, {.last = 'B'}, c.into, {}), 0) << read("hiba.log");
    EXPECT_TRUE(shown.rows.empty()) << reports::testing::joined(shown.rows);
    for (const char* m : c.messages) EXPECT_TRUE(ever_showed(m)) << m;
    EXPECT_EQ(stored_columns(), c.mezo);
  }
}

}  // namespace
}  // namespace ledger::testing
