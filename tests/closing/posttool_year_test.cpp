// posttool year and repair on the posting test company: the year list's changes and refusals
// without a screen, the repair of a year end a kill left half done, and verify naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "year_end_fixture.h"

namespace closing {
namespace {

// Drives the year list's commands and the repair through the exit code, the messages and the
// tables they leave. The tests turn on ZARAS: empty for a year not closed, question marks for a
// closing not yet locked, a date for a locked one. Rows in "ev_azon" tie a year to its postings,
// and their agreement with ZARAS decides whether a command runs or refuses. Commands within a test
// build on each other, so their order matters.
class PosttoolYearTest : public closing::testing::YearEndTestOf<posting::testing::PosttoolTest> {};

// One year walks through its states: question marks, locked by a date, question marks again after
// unlock, empty after leave. The last unlock is refused because leave has already taken the
// closing away.
TEST_F(PosttoolYearTest, LockUnlockAndTheirRefusals) {
  years({{"2023", "20230101", "????????"}});
  EXPECT_EQ(posttool("year " + co() + " 2023 lock 20220101").code, 1) << "a date before the business year";
  // Eight characters long, but the last is no digit; the refused lock has to leave ZARAS as it
  // was.
  EXPECT_EQ(posttool("year " + co() + " 2023 lock 2024013x").code, 1);
  EXPECT_EQ(zaras("2023"), "????????");
  EXPECT_EQ(posttool("year " + co() + " 2023 lock 20240115").code, 0) << errors();
  EXPECT_EQ(zaras("2023"), "20240115");
  EXPECT_EQ(posttool("year " + co() + " 2023 unlock").code, 0) << errors();
  EXPECT_EQ(zaras("2023"), "????????");
  EXPECT_EQ(posttool("year " + co() + " 2023 leave").code, 0) << errors();
  EXPECT_EQ(zaras("2023"), "");
  EXPECT_EQ(posttool("year " + co() + " 2023 unlock").code, 1);
  EXPECT_NE(errors().find("Az adott évre nem készült záró mérleg."), std::string::npos) << errors();
}

// Unlocking 2023 undoes the opening that was built on it: the 2024 row, its listed posting and its
// currency balance all go. Once 2024 is closed itself, the same command refuses and 2023 keeps its
// lock date.
TEST_F(PosttoolYearTest, UnlockWithAnOpenNextYearRemovesItAndRefusesAClosedOne) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "384"}}});
  EXPECT_EQ(posttool("year " + co() + " 2023 unlock").code, 0) << errors();
  EXPECT_EQ(zaras("2023"), "????????");
  EXPECT_EQ(zaras("2024"), "(no row)");
  EXPECT_TRUE(ids("tetel").empty());
  EXPECT_TRUE(rows("devnyito").empty());
  EXPECT_EQ(posttool("verify " + co()).out, "") << "turnovers taken off with the lines";

  // Replaces both rows, since the first unlock removed 2024 and took the date off 2023.
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", "20250110"}});
  EXPECT_EQ(posttool("year " + co() + " 2023 unlock").code, 1);
  EXPECT_NE(errors().find("mert a következő év lezárt."), std::string::npos) << errors();
  EXPECT_EQ(zaras("2023"), "20240115");
}

// The year decides the outcome: 2023 is locked and refused, while 2024 has an empty ZARAS and
// loses its row and its listed posting.
TEST_F(PosttoolYearTest, DeleteOpeningRemovesAnOpenYearOnly) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  EXPECT_EQ(posttool("year " + co() + " 2023 delete-opening").code, 1);
  EXPECT_NE(errors().find("a  nyitó mérleg nem törölhető."), std::string::npos) << errors();
  EXPECT_EQ(posttool("year " + co() + " 2024 delete-opening").code, 0) << errors();
  EXPECT_EQ(zaras("2024"), "(no row)");
  EXPECT_TRUE(ids("ev_azon").empty());
  EXPECT_EQ(posttool("verify " + co()).out, "");
}

// The marker of a cut-short year end: verify names it, year refuses, repair undoes it.
TEST_F(PosttoolYearTest, AnInterruptedClosingIsNamedRefusedAndRepaired) {
  years({{"2024", "20240101", ""}});
  // A listed closing posting (JEL 2) beside an empty ZARAS is the state that counts as
  // interrupted.
  listed("000007", "2024", 2, "5211", "493", 500);
  const posting::testing::ToolRun verified = posttool("verify " + co());
  EXPECT_EQ(verified.code, 1);
  EXPECT_NE(verified.out.find("interrupted year end,2024"), std::string::npos) << verified.out;
  // Leave must fail here, before the repair, as it would otherwise run on a half-made closing.
  EXPECT_EQ(posttool("year " + co() + " 2024 leave").code, 1);
  EXPECT_NE(errors().find("Az évvégi zárás folyamata nem futott le teljesen."), std::string::npos) << errors();
  const posting::testing::ToolRun repaired = posttool("repair " + co());
  EXPECT_EQ(repaired.code, 0);
  EXPECT_EQ(repaired.out, "Megszakított évzárás törlésre került. Év: 2024\n");
  EXPECT_EQ(posttool("verify " + co()).out, "");
  EXPECT_EQ(posttool("repair " + co()).out, "") << "nothing left to do";
}

// Leaving the list removes the closing its own run left unlocked, though the list would not
// open on it again: the list was open before the run.
TEST_F(PosttoolYearTest, LeaveRemovesAClosingNotLockedWithItsPostings) {
  // Question marks with a posting listed: the lock is refused here, though the first test locks
  // the same ZARAS when nothing is listed.
  years({{"2024", "20240101", "????????"}});
  listed("000007", "2024", 2, "5211", "493", 500);
  EXPECT_EQ(posttool("year " + co() + " 2024 lock 20250110").code, 1) << "the list would refuse it";
  EXPECT_EQ(posttool("year " + co() + " 2024 leave").code, 0) << errors();
  // The year's row stays and only its ZARAS is emptied, unlike a deleted opening, which takes the
  // row with it.
  EXPECT_EQ(zaras("2024"), "");
  EXPECT_TRUE(ids("ev_azon").empty());
  const std::vector<std::string> entries = ids("tetel");
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "000007"), 0);
  EXPECT_EQ(posttool("verify " + co()).out, "");
}

// Sets up the two mismatches in opposite directions: entry 000005 has no row in "ev_azon", and row
// 000009 has no entry. The entry is written directly because listed() would add its row as well.
TEST_F(PosttoolYearTest, VerifyNamesUnlistedYearEndEntriesAndRowsWithoutEntries) {
  years({{"2024", "20240101", ""}});
  entry("000005", "V00", {{"KONYVTIPUS", "N"}, {"KELTE", "20240101"}});
  line("tart", "000005", "384", 100);
  line("kov", "000005", "491", 100);
  add("ev_azon", {{{"EV", "2024"}, {"JEL", "1"}, {"TAZON", "000009"}}});
  const std::string out = posttool("verify " + co()).out;
  EXPECT_NE(out.find("year-end entry not listed,000005,N"), std::string::npos) << out;
  EXPECT_NE(out.find("year-end row naming no entry,000009,2024"), std::string::npos) << out;
}

}  // namespace
}  // namespace closing
