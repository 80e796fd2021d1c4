// The first books' writes killed before each of them, through posttool, on fresh copies of a
// small company: making the start year and changing it, storing an opening posting with its
// lines, saving an opening invoice and its second line, changing a euro invoice to forints
// and deleting an invoice with its lines. After every kill the opening screens open on the
// headless screen, every opening posting stands in the list, and `posttool verify` names
// nothing but what the written order allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../closing/year_end_fixture.h"
#include "../support/kill_sweep.h"
#include "killed_run.h"
#include "closing/zaras_indulo.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"

namespace closing {
namespace {

namespace fs = std::filesystem;

class FirstBooksSweepTest : public testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  FirstBooksSweepTest() : login_scope_(login_) {
    // The VAT rates and the invoices' code tables are shared tables of the program folder.
    const fs::path etalon = fs::path(VORN_ETALON_OUT) / "etalon";
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (fs::exists(etalon / (std::string("kodtabla") + ext)))
        fs::copy_file(etalon / (std::string("kodtabla") + ext), program_ / "etalon" / (std::string("kodtabla") + ext),
                      fs::copy_options::overwrite_existing);
    clear("evek");
    clear("ev_azon");
    clear("anal_fej");
    clear("anal_tet");
    add("szamla", {{{"KOD", "113"}, {"NEV", "Gépek"}}});
    parameter("TAZON", "000100");
    login_.DKOD = "01";
    login_.DJOG = std::string(30, '1');
    login_.kind = services::LoginKind::user;
  }
  using Run = crash_testing::KilledRun;
  //! posttool with `args` ("{co}" for the company), killed before write `kill_at` when above 0.
  Run tool(const std::string& args, int kill_at = 0) {
    framework::DBCLOSE();
    return crash_testing::run_killed("posttool " + crash_testing::with_company(args, co()), program_ / "err.txt", kill_at);
  }
  //! The first line posttool printed (an id).
  std::string printed(const std::string& args) {
    const Run r = tool(args);
    EXPECT_EQ(r.code, 0) << args << ": " << errors();
    return r.out.substr(0, r.out.find('\n'));
  }
  //! The opening postings: every "N" entry, and whether the year end's list names it.
  std::vector<std::string> unlisted_openings() {
    std::vector<std::string> listed, out;
    for (const auto& r : rows("ev_azon"))
      if (r.at("JEL") == "1") listed.push_back(r.at("TAZON"));
    for (const auto& r : rows("tetel"))
      if (r.at("KONYVTIPUS") == "N" && std::find(listed.begin(), listed.end(), r.at("TAZON")) == listed.end())
        out.push_back(r.at("TAZON"));
    return out;
  }
  //! The opening screens on the company as the kill left it: with a start year its list, the
  //! customers' and the suppliers' invoices; without one the year's field, left by Esc. Whether
  //! every listed opening posting was shown.
  bool screens_show_every_opening() {
    framework::DBCLOSE();
    const bool has_year = !rows("evek").empty();
    std::vector<std::string> listed;
    for (const auto& r : rows("ev_azon"))
      for (const auto& t : rows("tetel"))
        if (r.at("JEL") == "1" && t.at("TAZON") == r.at("TAZON")) listed.push_back(r.at("TAZON"));
    framework::DBCLOSE();
    const std::size_t from = backend().frame_count();
    if (has_year)
      backend().keys({rt::term::K_ENTER, rt::term::K_F2, rt::term::K_ESC, rt::term::K_F4, rt::term::K_ESC, rt::term::K_ESC});
    else
      backend().keys({rt::term::K_ESC});
    INDULOMERLEG();
    framework::DBCLOSE();
    bool all = true;
    for (const std::string& id : listed) all = all && backend().showed_since(from, id);
    if (has_year) all = all && backend().showed_since(from, "Nyitó analitika rögzítése - SZÁLLÍTÓ");
    return all;
  }
  //! Sweeps `change` over every write it makes. After each kill no opening posting is missing
  //! from the list, each line `posttool verify` prints contains one of `allowed`, the screens
  //! open and show every opening posting, and after them verify finds nothing when `mended`
  //! (what the screens repair on entering). The count of writes, for the suite's budget.
  int sweep(const std::string& change, const std::vector<std::string>& allowed, bool mended = false) {
    framework::DBCLOSE();
    const fs::path scratch = dir().parent_path() / (dir().filename().string() + "-sweep");
    // The change run once on a copy, a snapshot taken before each write (killed_run.h rule 3).
    const crash_testing::Snapshots snapshots = crash_testing::take_snapshots("posttool " + change, program_, scratch);
    EXPECT_EQ(snapshots.code, 0) << change << ": the run taking snapshots";
    const support::testing::SweepResult result =
        support::testing::sweep_kill_points(scratch, 199, [&](support::testing::KillRun& kill) {
          const int kill_at = kill.n();
          move_to_copy(kill.folder() / "co");
          framework::DBCLOSE();
          // The test's own file of the run's messages aside, which only the killed run has.
          std::string difference;
          const Run changed = crash_testing::killed_or_snapshot("posttool " + crash_testing::with_company(change, co()),
                                                                program_ / "err.txt",
                                                                kill_at, snapshots, program_, {"err.txt"}, difference);
          kill.ended(changed.killed);
          ASSERT_EQ(difference, "") << "kill before write " << kill_at << " and its snapshot";
          if (!changed.killed) {
            EXPECT_EQ(changed.code, 0) << change << ": " << errors();
            return;
          }
          EXPECT_TRUE(unlisted_openings().empty()) << "kill before write " << kill_at;
          const Run verified = tool("verify {co}");
          std::size_t at = 0;
          for (std::size_t end; at < verified.out.size(); at = end + 1) {
            end = verified.out.find('\n', at);
            if (end == std::string::npos) end = verified.out.size();
            const std::string line = verified.out.substr(at, end - at);
            const bool known = std::any_of(allowed.begin(), allowed.end(),
                                           [&](const std::string& a) { return line.find(a) != std::string::npos; });
            EXPECT_TRUE(known) << "kill before write " << kill_at << ": " << line;
          }
          EXPECT_TRUE(screens_show_every_opening()) << "kill before write " << kill_at;
          if (mended) {
            EXPECT_EQ(tool("verify {co}").out, "") << "kill before write " << kill_at;
          }
          TearDown();
        });
    EXPECT_GT(result.writes(), 0) << change;
    EXPECT_EQ(result.writes(), snapshots.writes) << change << ": the kills and the run taking snapshots count otherwise";
    fs::remove_all(snapshots.into);
    return result.writes();
  }

  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

TEST_F(FirstBooksSweepTest, MakingAndChangingTheStartYear) {
  RecordProperty("writes_make", sweep("start {co} 2025", {}));
  ASSERT_EQ(tool("start {co} 2025").code, 0) << errors();
  ASSERT_EQ(tool("opening {co} add --kelte 20250101 --t 113=1000 --k 491=1000").code, 0) << errors();
  // The listed rows move first, then the year's row: a kill between leaves rows of a year
  // without its row, which the screen moves on entering.
  RecordProperty("writes_change", sweep("start {co} 2024", {"year-end row of a year without business year"}, true));
}

TEST_F(FirstBooksSweepTest, StoringAnOpeningPostingWithItsLines) {
  ASSERT_EQ(tool("start {co} 2025").code, 0) << errors();
  // The id, the listed row, the header whole, then the lines: a kill leaves a listed row whose
  // entry is not yet written (left out of the list), a header without lines, as the screen's
  // own header stands before its lines are typed, or what the line writer leaves half done
  // (its own sweep's findings, which the database check repairs or lists).
  RecordProperty("writes", sweep("opening {co} add --kelte 20250101 --t 113=1000 --k 491=1000",
                                 {"year-end row naming no entry", "entry without lines", "turnover unequal to lines",
                                  "blank line", "unbalanced in forints"}));
}

TEST_F(FirstBooksSweepTest, AnInvoiceAndItsSecondLine) {
  ASSERT_EQ(tool("start {co} 2025").code, 0) << errors();
  RecordProperty("writes_invoice", sweep("nyitoanal {co} add E --kelte 20241215 --hivszam R1 --partner ADOS --szamla 311", {}));
  const std::string id = printed("nyitoanal {co} add E --kelte 20241215 --hivszam R1 --partner ADOS --szamla 311");
  printed("nyitoanal {co} line " + id + " --afamod EB --afakulcs 27 --netto 1000 --afa 270");
  RecordProperty("writes_line", sweep("nyitoanal {co} line " + id + " --afamod EB --afakulcs 27 --netto 2000 --afa 540", {}));
}

TEST_F(FirstBooksSweepTest, AEuroInvoiceToForintsAndADeletion) {
  ASSERT_EQ(tool("start {co} 2025").code, 0) << errors();
  const std::string id =
      printed("nyitoanal {co} add E --kelte 20241215 --hivszam EUR1 --partner ADOS --szamla 311 --dnem EUR --arf 400");
  // One line reaches every kind of write the change and the deletion make.
  printed("nyitoanal {co} line " + id + " --afamod EB --afakulcs 27 --netto 40000 --afa 10800 --dnetto 100 --dafa 27");
  // The header first, then the lines: a kill between leaves currency amounts on a forint
  // invoice's lines, never a currency invoice whose currency gross reads 0.
  RecordProperty("writes_forints", sweep("nyitoanal {co} change " + id + " --dnem HUF", {}));
  // The header first, then its lines: a kill between leaves lines nobody reads.
  RecordProperty("writes_delete", sweep("nyitoanal {co} delete " + id, {"opening line without invoice"}));
}

}  // namespace
}  // namespace closing
