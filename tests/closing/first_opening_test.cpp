// The first opening balance through posttool on the posting test company without business
// years: the start year made and changed with its postings, the header's refusals and
// warning, the exit check of the lines, and the leaving rules on the 491 and 492 accounts and
// NYITAS.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "year_end_fixture.h"

namespace closing {
namespace {

// Drives the opening commands of posttool and reads the tables back after each run. The tests hand
// over state only through those tables, so a run sees just what earlier runs stored.
class FirstOpeningTest : public closing::testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  FirstOpeningTest() {
    // With both tables emptied a test has no business year until it runs "start" or calls years();
    // the start year tests need this blank state.
    clear("evek");
    clear("ev_azon");
    add("szamla", {{{"KOD", "113"}, {"NEV", "Gépek"}}, {{"KOD", "413"}, {"NEV", "Lekötött tartalék"}}});
    // The last id counts as taken: the first posting a test makes becomes 000101 and the second
    // 000102, which the expectations below spell out.
    parameter("TAZON", "000100");
  }
  // With no row or several the result is an empty map, so at() on it throws and the test fails
  // instead of reading an arbitrary year.
  std::map<std::string, std::string> only_year() {
    const auto all = rows("evek");
    return all.size() == 1 ? all.front() : std::map<std::string, std::string>{};
  }
  // "(none)" keeps a missing account apart from one whose flag is merely blank.
  std::string torles(const std::string& code) {
    for (const auto& r : rows("szamla"))
      if (r.at("KOD") == code) return r.at("TORLES");
    return "(none)";
  }
  // One string per row, such as "2025/1/000101", in the order rows() gives them; the comparisons
  // below depend on that order.
  std::vector<std::string> years_listed() {
    std::vector<std::string> out;
    for (const auto& r : rows("ev_azon")) out.push_back(r.at("EV") + "/" + r.at("JEL") + "/" + r.at("TAZON"));
    return out;
  }
  posting::testing::ToolRun add_opening(const std::string& args) { return posttool("opening " + co() + " add " + args); }
};

TEST_F(FirstOpeningTest, StartYearIsMadeOnceAndAFutureOrMalformedYearIsRefused) {
  // A year ahead of the calendar, two too low and one with a letter. The table is checked besides
  // the exit code, since a refusal must also leave no row.
  for (const std::string bad : {"2099", "0000", "1899", "20x5"}) {
    EXPECT_EQ(posttool("start " + co() + " " + bad).code, 1) << bad;
    EXPECT_TRUE(rows("evek").empty()) << bad;
  }
  const posting::testing::ToolRun r = posttool("start " + co() + " 2025");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "2025 20250101\n");
  EXPECT_EQ(only_year().at("EV"), "2025");
  EXPECT_EQ(only_year().at("NYITAS"), "20250101");
  // Repeating the stored year succeeds and must not add a second row.
  EXPECT_EQ(posttool("start " + co() + " 2025").code, 0);
  EXPECT_EQ(rows("evek").size(), 1u);
}

TEST_F(FirstOpeningTest, OnlyOneOpenYearMayBeStarted) {
  // The year can be started only while its row stands alone with an empty third value. The first
  // two cases fill that value, with question marks or a date; the third has an open 2025 but an
  // earlier year beside it.
  const std::vector<std::vector<std::vector<std::string>>> cases = {
      {{"2025", "20250101", "????????"}},
      {{"2025", "20250101", "20260110"}},
      {{"2024", "20240101", "20250110"}, {"2025", "20250101", ""}},
  };
  for (const auto& c : cases) {
    years(c);
    EXPECT_EQ(posttool("start " + co() + " 2025").code, 1);
    EXPECT_NE(errors().find("Ebben a menüpontban csak a rendszert indító nyitó mérleg vehető fel."), std::string::npos)
        << errors();
    // Listing is held to the same condition as starting, not just the command that writes.
    EXPECT_EQ(posttool("opening " + co() + " list").code, 1);
  }
}

TEST_F(FirstOpeningTest, ChangingTheYearMovesItsOpeningPostings) {
  ASSERT_EQ(posttool("start " + co() + " 2025").code, 0);
  ASSERT_EQ(add_opening("--kelte 20250101 --journal V00 --t 113=1000 --k 491=1000").code, 0) << errors();
  ASSERT_EQ(add_opening("--kelte 20250102 --journal V00 --t 491=1000 --k 413=1000").code, 0) << errors();
  EXPECT_EQ(years_listed(), (std::vector<std::string>{"2025/1/000101", "2025/1/000102"}));
  // The first day of 2026 lies after both posting dates.
  EXPECT_EQ(posttool("start " + co() + " 2026").code, 1);
  EXPECT_NE(errors().find("A könyvelés dátuma nem lehet korábbi az induló üzleti év első napjánál."), std::string::npos);
  // 20240101 precedes both posting dates, 20250101 and 20250102, so this change passes. The year
  // row and both "ev_azon" rows must move together, while the postings keep their ids and dates.
  ASSERT_EQ(posttool("start " + co() + " 2024").code, 0) << errors();
  EXPECT_EQ(only_year().at("EV"), "2024");
  EXPECT_EQ(only_year().at("NYITAS"), "20240101");
  EXPECT_EQ(years_listed(), (std::vector<std::string>{"2024/1/000101", "2024/1/000102"}));
  const posting::testing::ToolRun list = posttool("opening " + co() + " list");
  // Without --konyveles the posting date equals the document date, and the two text columns stay
  // empty because neither option was given.
  EXPECT_EQ(list.out,
            "Azon.,Kelte,Könyvelés,Esemény,Bizonylat szám\n000101,20250101,20250101,,\n000102,20250102,20250102,,\n");
  // An ordinary posting ends the changes.
  entry("000050", "V00", {{"KONYVTIPUS", "S"}, {"KELTE", "20250301"}});
  // 20230101 would pass the date check as well, so the refusal can only come from the ordinary
  // posting entered just before.
  EXPECT_EQ(posttool("start " + co() + " 2023").code, 1);
  EXPECT_EQ(only_year().at("EV"), "2024");
}

TEST_F(FirstOpeningTest, AKillBetweenTheTwoWritesOfAChangeIsMendedAtTheNextVisit) {
  years({{"2024", "20240101", ""}});
  // The half-done state: the year row already says 2024 while the posting is still listed under
  // 2025.
  listed("000007", "2025", 1, "113", "491", 500);
  // The list takes only postings of the started year, so this one stays hidden until the next
  // start.
  EXPECT_EQ(posttool("opening " + co() + " list").out, "Azon.,Kelte,Könyvelés,Esemény,Bizonylat szám\n");
  // Starting the year already stored is therefore not a no-op: it also pulls stray opening
  // postings over to that year.
  ASSERT_EQ(posttool("start " + co() + " 2024").code, 0) << errors();
  EXPECT_EQ(years_listed(), (std::vector<std::string>{"2024/1/000007"}));
}

TEST_F(FirstOpeningTest, HeaderRefusalsWriteNothingAndAnotherBusinessYearIsOnlyWarned) {
  ASSERT_EQ(posttool("start " + co() + " 2025").code, 0);
  struct Case {
    std::string args, message;
  };
  // Posting date one day before the document date; a document one day before 20250101, the first
  // day of the year; a date with seven digits. The lines balance at 10 each, so only the header
  // can be refused.
  const std::vector<Case> refused = {
      {"--kelte 20250105 --konyveles 20250104", "nem lehet korábbi a bizonylat kelténél"},
      {"--kelte 20241231", "nem lehet korábbi az induló üzleti év első napjánál"},
      {"--kelte 2025013", "Hibás dátum"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(add_opening(c.args + " --journal V00 --t 113=10 --k 491=10").code, 1) << c.args;
    EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
    EXPECT_TRUE(rows("ev_azon").empty());
    EXPECT_EQ(count("tetel", "KONYVTIPUS", "N"), 0);
  }
  // The posting date falls in 2026 while the start year is 2025: the message appears, yet the exit
  // code is 0 and the posting is stored.
  const posting::testing::ToolRun r =
      add_opening("--kelte 20250101 --konyveles 20260115 --journal V00 --szoveg Nyitás --bizszam NY-1 --t 113=10 --k 491=10");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(errors().find("Induló nyitó év és könyvelés éve nem egyezik."), std::string::npos);
  // The table holds other headers too; the new one is taken as the last row, and the id checked
  // next confirms it.
  const auto header = rows("tetel").back();
  EXPECT_EQ(header.at("TAZON"), "000101");
  EXPECT_EQ(header.at("KONYVTIPUS"), "N");
  EXPECT_EQ(header.at("DNEM"), "HUF");
  EXPECT_EQ(header.at("NAPLO"), "V00");
  EXPECT_EQ(header.at("BIZSZAM"), "NY-1");
  EXPECT_EQ(header.at("KONYVELES"), "20260115");
}

TEST_F(FirstOpeningTest, TheExitCheckRefusesTheLinesAndDeletesTheNewPostingAgain) {
  ASSERT_EQ(posttool("start " + co() + " 2025").code, 0);
  struct Case {
    std::string lines;
    std::vector<std::string> messages;
  };
  // Each case isolates its fault. Zero on both sides counts as no lines at all, whereas a zero
  // beside a real amount is reported as such. In the third case 1000 equals 500 + 500, so the sums
  // agree and only the zero line and the repeated 491 remain.
  const std::vector<Case> cases = {
      {"--t 113=1000 --k 491=999", {"Tartozik - Követel fő összeg nem egyezik!"}},
      {"--t 113=0 --k 491=0", {"the posting has no lines"}},
      {"--t 113=1000 --t 311=0 --k 491=500 --k 491=500",
       {"A T oldal 0 értékkel könyvelt főkönyvi számlát tartalmaz.",
        "Kontirozás hiba, egy számla többször szerepel a  K  oldalon."}},
      {"--t 521=1000 --k 49*=1000",
       {"A T oldal alábontott számlát tartalmaz vagy '*' szerepel benne.",
        "A K oldal alábontott számlát tartalmaz vagy '*' szerepel benne."}},
      {"--t 999=1000 --k 491=1000", {"A(z) 999 főkönyvi számla nem létezik vagy nem aktív."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(add_opening("--kelte 20250101 --journal V00 " + c.lines).code, 1) << c.lines;
    // Several messages are expected from a single run, so the check has to go through both sides
    // rather than stop at its first finding.
    for (const std::string& m : c.messages) EXPECT_NE(errors().find(m), std::string::npos) << c.lines << "\n" << errors();
    EXPECT_TRUE(rows("ev_azon").empty()) << c.lines;
    EXPECT_EQ(count("tetel", "KONYVTIPUS", "N"), 0) << c.lines;
    EXPECT_TRUE(rows("tart").empty() || lines("tart", "000101").empty());
    // A refused run must close the opening account too, not only a successful one.
    EXPECT_EQ(torles("491"), "T");
  }
  EXPECT_TRUE(turnover_mismatches().empty());
}

TEST_F(FirstOpeningTest, BalancedLinesOnTheOpeningAccountAreWrittenAndTheAccountsCloseAgain) {
  ASSERT_EQ(posttool("start " + co() + " 2025").code, 0);
  ASSERT_EQ(add_opening("--kelte 20250101 --journal V00 --t 113=1000 --t 311=500 --k 491=1500").code, 0) << errors();
  ASSERT_EQ(add_opening("--kelte 20250101 --journal V00 --t 491=1500 --k 413=1500").code, 0) << errors();
  EXPECT_EQ(lines("tart", "000101"), (std::vector<posting::testing::Line>{{"113", 1000}, {"311", 500}}));
  EXPECT_EQ(lines("kov", "000102"), (std::vector<posting::testing::Line>{{"413", 1500}}));
  // Debit 1500 comes from 000102 and credit 1500 from 000101, so the opening account evens out
  // across the two postings.
  EXPECT_EQ(turnover("491"), (std::pair<double, double>{1500, 1500}));
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_EQ(torles("491"), "T");
  EXPECT_EQ(torles("492"), "T");
  // The lines again, then a deletion with its "ev_azon" row.
  ASSERT_EQ(posttool("opening " + co() + " lines 000102 --t 491=1500 --k 413=1400 --k 311=100").code, 0) << errors();
  // The new lines replace the old ones: 1400 + 100 still matches the debit of 1500, and nothing of
  // the former 1500 on 413 is left.
  EXPECT_EQ(lines("kov", "000102"), (std::vector<posting::testing::Line>{{"413", 1400}, {"311", 100}}));
  ASSERT_EQ(posttool("opening " + co() + " delete 000102").code, 0) << errors();
  EXPECT_EQ(years_listed(), (std::vector<std::string>{"2025/1/000101"}));
  // Deleting 000102 takes its debit back out of the turnover; the credit of 000101 stays.
  EXPECT_EQ(turnover("491"), (std::pair<double, double>{0, 1500}));
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_EQ(posttool("opening " + co() + " delete 000102").code, 1);
}

TEST_F(FirstOpeningTest, NyitasTakesTheFirstCreatedDocumentDateUnlessItWasDeletedAgain) {
  ASSERT_EQ(posttool("start " + co() + " 2025").code, 0);
  ASSERT_EQ(add_opening("--kelte 20250103 --journal V00 --t 113=10 --k 491=10").code, 0) << errors();
  // NYITAS moves from 20250101 to 20250103 with the first posting, then to 20250102 with the
  // second. Deleting the second brings back 20250103, the date of the one remaining, and with none
  // left it returns to the first day of the year.
  EXPECT_EQ(only_year().at("NYITAS"), "20250103");
  ASSERT_EQ(add_opening("--kelte 20250102 --journal V00 --t 113=10 --k 491=10").code, 0) << errors();
  EXPECT_EQ(only_year().at("NYITAS"), "20250102");
  ASSERT_EQ(posttool("opening " + co() + " delete 000102").code, 0);
  EXPECT_EQ(only_year().at("NYITAS"), "20250103");
  ASSERT_EQ(posttool("opening " + co() + " delete 000101").code, 0);
  EXPECT_EQ(only_year().at("NYITAS"), "20250101");
}

// posttool add lists an opening entry for the business year of its posting date; a folder
// outside the register, whose balance day cannot be read, stops before the first write.
TEST_F(FirstOpeningTest, AnOpeningEntryByAddIsListedOrNothingIsWritten) {
  const std::string add = " --journal V00 --kelte 20250110 --konyvtipus N --t 113=10 --k 491=10";
  const std::filesystem::path outside = std::filesystem::path(co()).parent_path() / "OUTSIDE";
  // The link leads to the same tables under another path, so the refusal rests on the path alone
  // and the row counts below would reveal any write made through it.
  std::filesystem::create_directory_symlink(dir(), outside);
  const auto before = rows("tetel").size();
  EXPECT_EQ(posttool("add " + outside.string() + add).code, 1);
  EXPECT_EQ(rows("tetel").size(), before) << errors();
  EXPECT_TRUE(rows("ev_azon").empty());
  ASSERT_EQ(posttool("add " + co() + add).code, 0) << errors();
  // No year was started here, yet the row gets 2025 from the posting date. The id 000101 shows
  // that the refused attempt used none up.
  EXPECT_EQ(years_listed(), (std::vector<std::string>{"2025/1/000101"}));
}

}  // namespace
}  // namespace closing
