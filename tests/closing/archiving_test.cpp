// Archiving the oldest business year through posttool archive, on the posting test company with
// 2023 locked and 2024 opened: what the archive copy keeps, what the live data keeps, how the
// open invoices are carried into the opening analytics, and the refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "year_end_fixture.h"

namespace closing {
namespace {

using posting::testing::Row;

class ArchivingTest : public closing::testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  //! The two years, the books of 2023 with invoices in every state, and a little of 2024.
  void books() {
    years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
    parameter("TAZON", "000011");
    parameter("NY_FEJAZON", "000002");
    // A sales invoice in two postings, paid in part within the year: carried, KIEGY the part.
    // Under cash accounting: the VAT its payment accounted goes with it.
    entry("000001", "E00", {{"KELTE", "20230510"}, {"HIVSZAM", "SZ1"}, {"BIZSZAM", "SZ1"}, {"SZOVEG", "Áru"},
                            {"AFAKULCS", "27"}, {"AFAMOD", "EE"}, {"KOD", "ADOS"}, {"PFORG", "I"}});
    line("tart", "000001", "311", 1270);
    line("kov", "000001", "911", 1000);
    line("kov", "000001", "467", 270);
    entry("000002", "E00", {{"KELTE", "20230515"}, {"HIVSZAM", "SZ1"}, {"AFAKULCS", "27"}});
    line("tart", "000002", "311", 127);
    line("kov", "000002", "911", 100);
    line("kov", "000002", "467", 27);
    entry("000003", "B00", {{"KELTE", "20230610"}, {"HIVSZAM", "SZ1"}});
    line("tart", "000003", "384", 500);
    line("kov", "000003", "311", 500);
    // A purchase invoice paid in full within the year: not carried.
    entry("000004", "S00", {{"KELTE", "20230301"}, {"HIVSZAM", "BE1"}});
    line("tart", "000004", "5211", 800);
    line("tart", "000004", "466", 216);
    line("kov", "000004", "454", 1016);
    entry("000005", "B00", {{"KELTE", "20230401"}, {"HIVSZAM", "BE1"}});
    line("tart", "000005", "454", 1016);
    line("kov", "000005", "384", 1016);
    // A sales invoice paid only in the next year: carried with nothing settled.
    entry("000006", "E00", {{"KELTE", "20231201"}, {"HIVSZAM", "SZ2"}});
    line("tart", "000006", "311", 254);
    line("kov", "000006", "911", 200);
    line("kov", "000006", "467", 54);
    entry("000007", "B00", {{"KELTE", "20240110"}, {"HIVSZAM", "SZ2"}});
    line("tart", "000007", "384", 254);
    line("kov", "000007", "311", 254);
    // Opening invoices of an earlier year, one paid in part, one in full, within 2023.
    add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"DNEM", "HUF"}, {"KIEGY", "100"}},
                     {{"NY_FEJAZON", "000002"}, {"V_SZ", "E"}, {"HIVSZAM", "NY2"}, {"DNEM", "HUF"}}});
    add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "  1"}, {"NETTO", "1000"}, {"AFA", "270"}},
                     {{"NY_FEJAZON", "000002"}, {"NY_TETAZON", "  1"}, {"NETTO", "500"}}});
    entry("000008", "B00", {{"KELTE", "20230705"}, {"HIVSZAM", "NY1"}});
    line("tart", "000008", "384", 300);
    line("kov", "000008", "311", 300);
    entry("000009", "P00", {{"KELTE", "20230706"}, {"HIVSZAM", "NY2"}});
    line("tart", "000009", "381", 500);
    line("kov", "000009", "311", 500);
    // The closing of 2023 and the opening of 2024, listed as the year end lists them.
    listed("000010", "2023", 2, "492", "384", 100);
    listed("000011", "2024", 1, "384", "491", 100);
    for (const char* id : {"000010", "000011"}) {
      const std::string day = std::string(id) == "000010" ? "20231231" : "20240101";
      update("tetel", id, "KONYVELES", day);
    }
    // Ties of the year's postings and rows of both years in the small tables.
    add("tema", {{{"TAZON", "000004"}, {"SZAMLA", "5211"}, {"TEMASZAM", "T001"}}});
    add("afaan", {{{"AFAHONAP", "202305"}, {"TAZON", "000001"}},
                  {{"AFAHONAP", "202306"}, {"PF_TAZON", "000003"}, {"PF_AFA", "106"}},
                  // Opening invoices' rows in a period of the live year, which the check after
                  // the removal keeps (a row of an archived period goes with its period).
                  {{"AFAHONAP", "202401"}, {"NY_FEJAZON", "000001"}, {"NY_TETAZON", "  1"}},
                  {{"AFAHONAP", "202401"}, {"NY_FEJAZON", "000002"}, {"NY_TETAZON", "  1"}}});
    add("afazar", {{{"AFAHONAP", "202312"}}, {{"AFAHONAP", "202401"}}});
    add("afabev", {{{"AFAHONAP", "202312"}, {"AFASOR", "02"}}, {{"AFAHONAP", "202401"}, {"AFASOR", "02"}}});
    add("k_szla", {{{"BIZSZAM", "R1"}, {"KELTE", "20230301"}}, {{"BIZSZAM", "R2"}, {"KELTE", "20240301"}}});
    add("devnyito", {{{"EV", "2022"}, {"SZAMLA", "385"}}, {{"EV", "2023"}, {"SZAMLA", "385"}}});
  }
  void update(const std::string& table, const std::string& id, const std::string& field, const std::string& value) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / table, false, "FIXTURE_");
    for (area.go_top(); !area.eof(); area.skip()) {
      if (rt::core::alltrim(area.get("TAZON").as_text()) != id) continue;
      area.lock_record();
      area.put(field, rt::core::Value(value));
      area.unlock();
    }
    framework::close_area(area.number());
  }
  std::filesystem::path temp() const { return program_ / "TEMP"; }
  //! The live rows of a table of the archive copy.
  std::vector<Row> archived(const std::string& table) {
    const std::filesystem::path live = dir() / (table + ".dbf");
    const std::filesystem::path keep = dir() / (table + "_live.dbf");
    std::filesystem::rename(live, keep);
    std::filesystem::copy_file(temp() / (table + ".dbf"), live);
    std::vector<Row> out = rows(table);
    std::filesystem::remove(live);
    std::filesystem::rename(keep, live);
    return out;
  }
  std::set<std::string> column(const std::vector<Row>& rows, const std::string& field) {
    std::set<std::string> out;
    for (const Row& r : rows) out.insert(r.at(field));
    return out;
  }
  const Row* with(const std::vector<Row>& rows, const std::string& field, const std::string& value) {
    for (const Row& r : rows)
      if (r.at(field) == value) return &r;
    return nullptr;
  }
};

TEST_F(ArchivingTest, TheYearGoesIntoItsArchiveAndItsOpenInvoicesForward) {
  books();
  const posting::testing::ToolRun run = posttool("archive " + co() + " 2023 --without-backup");
  ASSERT_EQ(run.code, 0) << errors();
  EXPECT_EQ(run.out,
            "postings removed: 9\nopen invoices carried forward: 2\nopening invoices paid in full: 1\n"
            "VAT periods removed: 1\n");

  // The live data: nothing on or before the year's last day, the turnovers those of the rest.
  EXPECT_EQ(column(rows("tetel"), "TAZON"), (std::set<std::string>{"000007", "000011"}));
  EXPECT_EQ(column(rows("tart"), "TAZON"), (std::set<std::string>{"000007", "000011"}));
  EXPECT_TRUE(turnover_mismatches().empty()) << turnover_mismatches().front();
  EXPECT_EQ(turnover("311"), (std::pair<double, double>{0, 254}));
  EXPECT_EQ(column(rows("evek"), "EV"), (std::set<std::string>{"2024"}));
  EXPECT_EQ(column(rows("ev_azon"), "TAZON"), (std::set<std::string>{"000011"}));
  EXPECT_EQ(column(rows("afazar"), "AFAHONAP"), (std::set<std::string>{"202401"}));
  EXPECT_EQ(column(rows("afabev"), "AFAHONAP"), (std::set<std::string>{"202401"}));
  EXPECT_EQ(column(rows("k_szla"), "BIZSZAM"), (std::set<std::string>{"R2"}));
  EXPECT_EQ(column(rows("devnyito"), "EV"), (std::set<std::string>{"2023"}));
  EXPECT_TRUE(rows("tema").empty());
  // The rows tied to removed postings and to the opening invoice paid in full are gone.
  EXPECT_EQ(column(rows("afaan"), "NY_FEJAZON"), (std::set<std::string>{"000001"}));
  EXPECT_FALSE(std::filesystem::exists(dir() / "archivalas"));

  // The opening analytics: the earlier invoice paid in part raised, the one paid in full
  // gone, the open invoices of the year carried with what was paid on them in the year.
  const std::vector<Row> fej = rows("anal_fej");
  ASSERT_EQ(column(fej, "HIVSZAM"), (std::set<std::string>{"NY1", "SZ1", "SZ2"}));
  EXPECT_EQ(with(fej, "HIVSZAM", "NY1")->at("KIEGY"), "400.00");
  const Row& sz1 = *with(fej, "HIVSZAM", "SZ1");
  EXPECT_EQ(sz1.at("KIEGY"), "500.00");
  EXPECT_EQ(sz1.at("V_SZ"), "E");
  EXPECT_EQ(sz1.at("SZAMLA"), "311");
  EXPECT_EQ(sz1.at("BIZSZAM"), "SZ1");
  EXPECT_EQ(sz1.at("KELTE"), "20230510");
  EXPECT_EQ(sz1.at("KOD"), "ADOS");
  EXPECT_EQ(sz1.at("PFORG"), "I");
  EXPECT_EQ(sz1.at("PF_AFA"), "106");
  EXPECT_EQ(with(fej, "HIVSZAM", "SZ2")->at("KIEGY"), "0.00");
  std::map<std::string, std::vector<std::string>> lines;  // id -> "line netto afa"
  for (const Row& r : rows("anal_tet")) lines[r.at("NY_FEJAZON")].push_back(r.at("NY_TETAZON") + " " + r.at("NETTO") + " " + r.at("AFA"));
  EXPECT_EQ(lines[sz1.at("NY_FEJAZON")], (std::vector<std::string>{"1 1000.00 270", "2 100.00 27"}));
  EXPECT_EQ(lines["000001"], (std::vector<std::string>{"1 1000.00 270"}));
  EXPECT_EQ(lines.count("000002"), 0u);
  EXPECT_EQ(posttool("verify " + co()).out, "");

  // The archive copy: the year and nothing after it.
  EXPECT_EQ(column(archived("tetel"), "TAZON"),
            (std::set<std::string>{"000001", "000002", "000003", "000004", "000005", "000006", "000008", "000009",
                                   "000010"}));
  EXPECT_EQ(column(archived("evek"), "EV"), (std::set<std::string>{"2023"}));
  EXPECT_EQ(column(archived("ev_azon"), "TAZON"), (std::set<std::string>{"000010"}));
  EXPECT_EQ(column(archived("afazar"), "AFAHONAP"), (std::set<std::string>{"202312"}));
  EXPECT_EQ(column(archived("k_szla"), "BIZSZAM"), (std::set<std::string>{"R1"}));
  EXPECT_EQ(column(archived("anal_fej"), "HIVSZAM"), (std::set<std::string>{"NY1", "NY2"})) << "as it was";
}

// The whole road through posttool: 2023 closed, locked and opened into 2024, then archived.
// What stays is the opening of 2024 and what was posted after 2023, its turnovers those lines.
TEST_F(ArchivingTest, AfterTheClosingAndTheOpeningOfTheTool) {
  years({{"2023", "20230101", ""}});
  parameter("TAZON", "000003");
  entry("000001", "E00", {{"KELTE", "20230510"}, {"HIVSZAM", "SZ1"}});
  line("tart", "000001", "311", 1270);
  line("kov", "000001", "911", 1000);
  line("kov", "000001", "467", 270);
  entry("000002", "B00", {{"KELTE", "20230610"}, {"HIVSZAM", "SZ1"}});
  line("tart", "000002", "384", 270);
  line("kov", "000002", "311", 270);
  entry("000003", "B00", {{"KELTE", "20240210"}, {"HIVSZAM", "SZ1"}});
  line("tart", "000003", "384", 1000);
  line("kov", "000003", "311", 1000);
  ASSERT_EQ(posttool("close " + co() + " 2023 --kelte 20240110 --method 1 --lock 20240115").code, 0) << errors();
  ASSERT_EQ(posttool("open " + co() + " 2024 --date 20240101").code, 0) << errors();
  const std::set<std::string> opening = column(rows("ev_azon"), "TAZON");  // with the closing's
  ASSERT_EQ(posttool("archive " + co() + " 2023 --without-backup").code, 0) << errors();

  for (const Row& r : rows("tetel")) EXPECT_GT(r.at("KONYVELES"), "20231231") << r.at("TAZON");
  const std::set<std::string> listed = column(rows("ev_azon"), "TAZON");
  EXPECT_FALSE(listed.empty());
  EXPECT_TRUE(std::includes(opening.begin(), opening.end(), listed.begin(), listed.end()));
  std::set<std::string> left = listed;
  left.insert("000003");
  EXPECT_EQ(column(rows("tetel"), "TAZON"), left);
  EXPECT_TRUE(turnover_mismatches().empty()) << turnover_mismatches().front();
  EXPECT_EQ(column(rows("ev_azon"), "EV"), std::set<std::string>{"2024"});
  const std::vector<Row> fej = rows("anal_fej");
  const Row* sz1 = with(fej, "HIVSZAM", "SZ1");
  ASSERT_NE(sz1, nullptr);
  EXPECT_EQ(sz1->at("KIEGY"), "270.00");
  EXPECT_EQ(posttool("verify " + co()).out, "");
}

// Refused before the first write, with the message on standard error.
struct PosttoolRefusal {
  std::vector<std::vector<std::string>> years;
  bool marker;
  std::string year;
  std::string message;
};
class ArchivingRefusalTest : public ArchivingTest, public ::testing::WithParamInterface<PosttoolRefusal> {};

TEST_P(ArchivingRefusalTest, WritesNothing) {
  const PosttoolRefusal& c = GetParam();
  books();
  years(c.years);
  if (c.marker) std::ofstream(dir() / "archivalas").put('\n');
  const posting::testing::ToolRun run = posttool("archive " + co() + " " + c.year + " --without-backup");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
  EXPECT_EQ(rows("tetel").size(), 11u);
  EXPECT_EQ(rows("anal_fej").size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(temp() / "tetel.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchivingRefusalTest,
    ::testing::Values(
        PosttoolRefusal{{{"2023", "20230101", ""}, {"2024", "", ""}}, false, "2023", "Az archiválható év nincs lezárva."},
        PosttoolRefusal{{{"2023", "20230101", "????????"}, {"2024", "20240101", ""}}, false, "2023",
                        "Az archiválható év nincs lezárva."},
        PosttoolRefusal{{{"2023", "20230101", "20240115"}}, false, "2023",
                        "Nincs archiválható év, mert nincs nyitva a következő év."},
        PosttoolRefusal{{{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}}, true, "2023",
                        "Az archiválás nem futott le teljesen.\nKérem töltse vissza az archiválás előtti biztonsági mentést!"},
        PosttoolRefusal{{{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}}, false, "2024",
                        "the oldest business year is 2023, not 2024"}));

// A business year off the calendar: 2023 runs from 1 July 2023 to 30 June 2024. The VAT
// periods that end by its last day go, those reaching past it stay with the live year.
TEST_F(ArchivingTest, ABusinessYearOffTheCalendarKeepsThePeriodsOfTheLiveYear) {
  make_table(program_, "partner", {"KOD:C:8:0", "FORDNAP:C:4:0"},
             {{rt::core::Value(std::string("CO")), rt::core::Value(std::string("0630"))}});
  years({{"2023", "20230701", "20240115"}, {"2024", "20240701", ""}});
  parameter("TAZON", "000002");
  entry("000001", "V00", {{"KELTE", "20240630"}});
  line("tart", "000001", "384", 100);
  line("kov", "000001", "911", 100);
  entry("000002", "V00", {{"KELTE", "20240701"}});
  line("tart", "000002", "384", 50);
  line("kov", "000002", "911", 50);
  add("afazar", {{{"AFAHONAP", "202306"}}, {{"AFAHONAP", "202406"}}, {{"AFAHONAP", "20242n"}},
                 {{"AFAHONAP", "202407"}}, {{"AFAHONAP", "20243n"}}, {{"AFAHONAP", "2024ev"}}, {{"AFAHONAP", "202501"}}});
  add("k_szla", {{{"BIZSZAM", "R1"}, {"KELTE", "20230630"}}, {{"BIZSZAM", "R2"}, {"KELTE", "20230701"}},
                 {{"BIZSZAM", "R3"}, {"KELTE", "20240630"}}, {{"BIZSZAM", "R4"}, {"KELTE", "20240701"}}});
  ASSERT_EQ(posttool("archive " + co() + " 2023 --without-backup").code, 0) << errors();
  EXPECT_EQ(column(rows("tetel"), "TAZON"), std::set<std::string>{"000002"});
  EXPECT_EQ(turnover("384"), (std::pair<double, double>{50, 0}));
  EXPECT_EQ(column(rows("afazar"), "AFAHONAP"), (std::set<std::string>{"202407", "20243n", "2024ev", "202501"}));
  EXPECT_EQ(column(rows("k_szla"), "BIZSZAM"), (std::set<std::string>{"R1", "R4"}));
  EXPECT_EQ(column(archived("tetel"), "TAZON"), std::set<std::string>{"000001"});
  EXPECT_EQ(column(archived("k_szla"), "BIZSZAM"), (std::set<std::string>{"R2", "R3"}));
  EXPECT_EQ(column(archived("afazar"), "AFAHONAP"),
            (std::set<std::string>{"202306", "202406", "20242n", "202407", "20243n", "2024ev"}));
}

// A kill in the middle of taking the year out of the live data leaves the marker, and with it
// every later archiving and the year list refuse until the backup is restored.
TEST_F(ArchivingTest, AKillWhileRemovingTheYearLeavesTheMarker) {
  books();
  framework::DBCLOSE();
  const std::filesystem::path pristine = program_ / "pristine";
  std::filesystem::copy(dir(), pristine, std::filesystem::copy_options::recursive);
  bool marked = false;
  for (int kill_at = 16; kill_at < 100000 && !marked; kill_at *= 2) {
    framework::DBCLOSE();
    for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
    std::filesystem::copy(pristine, dir(), std::filesystem::copy_options::recursive);
    const std::string command = "VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at) + " " + VORN_BIN_DIR +
                                "/posttool archive " + co() + " 2023 --without-backup 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9) << "the run ended before write " << kill_at;
    marked = std::filesystem::exists(dir() / "archivalas");
  }
  ASSERT_TRUE(marked);
  const posting::testing::ToolRun again = posttool("archive " + co() + " 2023 --without-backup");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(errors().find("Az archiválás nem futott le teljesen."), std::string::npos) << errors();
  EXPECT_TRUE(std::filesystem::exists(dir() / "archivalas"));
}

}  // namespace
}  // namespace closing
