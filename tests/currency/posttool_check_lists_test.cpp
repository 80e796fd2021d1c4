// posttool report dupla|szlanelk|szlakony: the check lists and the invoice book without a
// screen, their rows as CSV; a list that its dialogue ends with a message prints the message on
// standard error, no rows, and exits 0.
#include <gtest/gtest.h>

#include <string>

#include "../ledger/ledger_tool_fixture.h"

namespace currency {
namespace {

// Runs posttool against a small January company and looks for pieces of its CSV rows or of its
// messages. The constructor plants one finding for each list, and the second test goes on to edit
// the register of spoiled invoices, which the invoice book then reads back. Exit codes carry the
// outcome: 0 for a list, even an empty one, 1 for a refused change, 2 for an unknown kind or
// command.
class PosttoolCheckListsTest : public ledger::testing::LedgerToolTest {
 protected:
  PosttoolCheckListsTest() {
    // The two postings agree in journal, date, document number, accounts and amounts and differ
    // only in NOTESZ, so the duplicate list has to pair them.
    for (const char* id : {"000001", "000002"}) {
      entry(id, "V00", {{"KELTE", "20250110"}, {"BIZSZAM", "V-1"}, {"NOTESZ", id}});
      line("tart", id, "521", 300);
      line("kov", id, "454", 300);
    }
    // The bank posting refers to invoice E-3, which no posting carries as its own number; szlanelk
    // reports it. The k_szla row of the same number is what szlakony shows.
    entry("000003", "B00", {{"KELTE", "20250112"}, {"HIVSZAM", "E-3"}, {"BIZSZAM", "BK-1"}});
    line("tart", "000003", "384", 500);
    line("kov", "000003", "311", 500);
    add("k_szla", {{{"BIZSZAM", "E-3"}, {"KELTE", "20250111"}, {"PARTNER", "Rontott Bt."}}});
    // Closes the tables written above before posttool works on the same company.
    framework::DBCLOSE();
  }
  static bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(PosttoolCheckListsTest, EachListPrintsItsFindingAndAnEmptyOneItsMessage) {
  const std::string january = " --from 20250101 --to 20250131";
  auto run = posttool("report " + co() + " dupla" + january);
  ASSERT_EQ(run.code, 0) << errors();
  // Commas around the piece make the cells match whole, while the cells before and after it stay
  // open.
  EXPECT_TRUE(has(run.out, ",000001,20250110,<-->,000002,20250110,")) << run.out;

  run = posttool("report " + co() + " szlanelk" + january + " --kind V");
  ASSERT_EQ(run.code, 0) << errors();
  EXPECT_TRUE(has(run.out, ",000003,B00,BK-1,20250112,E-3,")) << run.out;

  run = posttool("report " + co() + " szlakony" + january + " --kind out");
  ASSERT_EQ(run.code, 0) << errors();
  EXPECT_TRUE(has(run.out, ",E-3,Rontott Bt.,20250111,")) << run.out;

  // February holds nothing: the dialogues' messages, no rows.
  const std::string february = " --from 20250201 --to 20250228";
  run = posttool("report " + co() + " dupla" + february);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(has(errors(), "Nincs dupla könyvelési tétel az adott időszakban.")) << errors();
  run = posttool("report " + co() + " szlanelk" + february + " --kind S");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(has(errors(), "Üres lista.")) << errors();

  EXPECT_EQ(posttool("report " + co() + " szlanelk" + january + " --kind X").code, 2);
}

TEST_F(PosttoolCheckListsTest, TheRegisterStoresChangesAndDeletesWithTheFormsChecks) {
  const std::string register_ = "spoiled " + co();
  // Given as "e-5" but found as E-5 in the list below, so the number is stored in capitals.
  // --today fixes the day that the issue date is checked against, which keeps the test independent
  // of the clock.
  EXPECT_EQ(posttool(register_ + " add --bizszam e-5 --kelte 20250114 --partner Vevo --today 20250115").code, 0)
      << errors();
  // A number held already, an issue date after today, an empty one: refused, nothing written.
  EXPECT_EQ(posttool(register_ + " add --bizszam E-3 --kelte 20250114 --today 20250115").code, 1);
  EXPECT_TRUE(has(errors(), "Ez a számlaszám már szerepel a rontott számlák között.")) << errors();
  EXPECT_EQ(posttool(register_ + " add --bizszam E-6 --kelte 20250116 --today 20250115").code, 1);
  EXPECT_TRUE(has(errors(), "A megadott dátum nagyobb, mint a napi dátum.")) << errors();
  EXPECT_EQ(posttool(register_ + " change E-5 --kelte \"\" --today 20250115").code, 1);
  EXPECT_TRUE(has(errors(), "A kelte nem lehet üres.")) << errors();
  // A change of number meets the same duplicate test as an addition: E-3 is still held by the
  // constructor's row.
  EXPECT_EQ(posttool(register_ + " change e-5 --bizszam E-3 --today 20250115").code, 1);
  EXPECT_EQ(posttool(register_ + " change E-5 --hivszam H-5 --today 20250115").code, 0) << errors();
  EXPECT_EQ(posttool(register_ + " delete E-3").code, 0) << errors();
  // The second delete finds no E-3 any more and must say so with exit code 1.
  EXPECT_EQ(posttool(register_ + " delete E-3").code, 1);

  const auto run = posttool("report " + co() + " szlakony --from 20250101 --to 20250131 --kind out");
  ASSERT_EQ(run.code, 0) << errors();
  // Partner and issue date are still those of the addition, so changing only --hivszam left the
  // other fields alone, and the refused changes wrote nothing.
  EXPECT_TRUE(has(run.out, ",E-5,Vevo,20250114,")) << run.out;
  EXPECT_FALSE(has(run.out, ",E-3,")) << run.out;
  EXPECT_EQ(posttool(register_ + " frob").code, 2);
}

}  // namespace
}  // namespace currency
