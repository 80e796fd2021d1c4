// A closing with its lock killed before each of its writes, through posttool, until a run
// completes: after every kill the year list refuses exactly when the closing is half made, and
// the repair of an interrupted year end gives back the books as they were before the run (the
// id counter aside), with the turnovers equal to the lines. The closing runs once with a snapshot
// before each write; the kill points read those, a sample of them killed for real and held to
// their snapshots byte for byte (killed_run.h rule 3).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../posting/posttool_fixture.h"
#include "killed_run.h"
#include "../support/kill_sweep.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_zar.h"
#include "currency/rendbera.h"

namespace closing {
namespace {

namespace fs = std::filesystem;

class ClosingCrashTest : public posting::testing::PosttoolTest {
 protected:
  ClosingCrashTest() {
    add("szamla", {{{"KOD", "812"}, {"NEV", "Ráfordítás"}}, {{"KOD", "113"}, {"NEV", "Gépek"}}});
    for (const char* cost : {"5211", "5212"}) set_target(cost);
    clear("evek");
    add("evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}, {"ZARMOD", "1"}}});
    posted("000001", "5211", "454", 1000);
    posted("000002", "5212", "384", 300);
    posted("000003", "311", "911", 5000);
    posted("000004", "113", "491", 2000);
    parameter("TAZON", "000004");
  }
  void set_target(const std::string& account) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "szamla", false, "FIXTURE_");
    for (area.go_top(); !area.eof(); area.skip())
      if (rt::core::alltrim(area.get("KOD").as_text()) == account) {
        area.lock_record();
        area.put("ZARAS_SZLA", rt::core::Value(std::string("812")));
        area.unlock();
      }
    framework::close_area(area.number());
  }
  void posted(const std::string& id, const std::string& debit, const std::string& credit, double amount) {
    entry(id, "V00", {{"KELTE", "20240615"}});
    line("tart", id, debit, amount);
    line("kov", id, credit, amount);
  }
  //! The books as the comparison sees them: every live row of the tables a closing touches.
  std::map<std::string, std::vector<posting::testing::Row>> books() {
    std::map<std::string, std::vector<posting::testing::Row>> out;
    for (const char* table : {"tetel", "tart", "kov", "ev_azon", "evek", "szamla"}) out[table] = rows(table);
    return out;
  }
  std::map<std::string, std::string> files() { return posting::testing::file_bytes(dir()); }
};

TEST_F(ClosingCrashTest, EveryKillIsSeenAndRepairedToTheBooksBeforeTheRun) {
  framework::DBCLOSE();
  const auto before_files = files();
  const auto before = books();
  // The company as it was before reading it, which each kill point copies.
  framework::DBCLOSE();
  for (const auto& [name, bytes] : before_files) std::ofstream(dir() / name, std::ios::binary) << bytes;
  const fs::path scratch = dir().parent_path() / (dir().filename().string() + "-sweep");
  const std::string close_command = "posttool close {co} 2024 --kelte 20250115 --journal V00 --lock 20250131";
  // The one run with snapshots, on a copy of the program folder with its company.
  const crash_testing::Snapshots snapshots = crash_testing::take_snapshots(close_command, program_, scratch);
  ASSERT_EQ(snapshots.code, 0) << "the closing taking snapshots failed";
  const support::testing::SweepResult sweep =
      support::testing::sweep_kill_points(scratch, 499, [&](support::testing::KillRun& kill) {
        const int n = kill.n();
        SCOPED_TRACE("killed before write " + std::to_string(n));
        move_to_copy(kill.folder() / "co");
        framework::DBCLOSE();
        // The test's own file of the run's messages aside, which only the killed run has.
        std::string difference;
        const crash_testing::KilledRun r = crash_testing::killed_or_snapshot(
            crash_testing::with_company(close_command, co()), dir() / "err.txt", n, snapshots,
            program_, {"co/err.txt"}, difference);
        const bool killed = r.code != 0;
        kill.ended(killed);
        ASSERT_EQ(difference, "") << "the kill and its snapshot";
        if (killed && crash_testing::killed_for_real(n, snapshots.writes)) {
          ASSERT_NE(errors().find("killed before write"), std::string::npos) << errors();
        }
        if (!killed) {
          // The run that was not killed: the closing stands, locked.
          EXPECT_EQ(interrupted_year_end(), "");
          EXPECT_EQ(rows("evek").at(0).at("ZARAS"), "20250131");
          EXPECT_EQ(count("ev_azon", "JEL", "2"), 6);
          EXPECT_TRUE(turnover_mismatches().empty());
          return;
        }
        if (rows("evek").at(0).at("ZARAS") == "20250131") {
          // Killed after the lock, in the index writes that follow it: the closing is done.
          ASSERT_EQ(interrupted_year_end(), "");
          ASSERT_EQ(count("ev_azon", "JEL", "2"), 6);
          ASSERT_TRUE(turnover_mismatches().empty());
          return;
        }
        const bool half_made = count("ev_azon", "JEL", "2") > 0;
        ASSERT_EQ(!interrupted_year_end().empty(), half_made);
        const std::vector<std::string> findings = currency::repair_interrupted_year_end();
        ASSERT_EQ(findings.size(), half_made ? 1u : 0u);
        const auto after = books();
        for (const auto& [table, rows_before] : before) {
          ASSERT_EQ(after.at(table).size(), rows_before.size())
              << table << " " << errors() << ::testing::PrintToString(after.at(table)) << " " << findings.at(0);
          for (std::size_t i = 0; i < rows_before.size(); ++i)
            ASSERT_EQ(after.at(table)[i], rows_before[i]) << table << " " << i;
        }
        ASSERT_EQ(interrupted_year_end(), "");
      });
  ASSERT_NE(sweep.completed_at, 0) << "the closing never completed";
  EXPECT_GT(sweep.writes(), 5);  // each write is the last of a killed run
  EXPECT_EQ(sweep.writes(), snapshots.writes) << "the kills and the run taking snapshots count otherwise";
  fs::remove_all(snapshots.into);
}

}  // namespace
}  // namespace closing
