// The year end's changes killed before each of their writes, through posttool, on fresh copies
// of a small company: an unlock that removes an open next year, deleting the opening of a year
// after a locked year, leaving the year list with a closing not locked, and the repair of a
// closing a dead workstation left unlocked. After every kill the year list on the headless
// screen refuses exactly when verify names an interrupted year end, the repair leaves the books
// as before or after the change, verify finds nothing and every index equals a rebuild.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../closing/year_end_fixture.h"
#include "dbfread_print.h"
#include "killed_run.h"
#include "../support/kill_sweep.h"
#include "closing/zaras.h"
#include "runtime/term/keys.h"

namespace closing {
namespace {

namespace fs = std::filesystem;

//! What the sweep compares: the years with their states, the listed ids, the entries and lines.
struct Books {
  std::vector<std::string> years, listed, entries, lines, devnyito;
  bool operator==(const Books&) const = default;
};

std::string describe(const Books& b) {
  std::string out;
  for (const auto* part : {&b.years, &b.listed, &b.entries, &b.lines, &b.devnyito}) {
    for (const std::string& s : *part) out += s + " ";
    out += "| ";
  }
  return out;
}

//! `b` without the postings `gone`: their listed rows, entries and lines.
Books without(Books b, const std::vector<std::string>& gone) {
  const auto named = [&](const std::string& s) {
    return std::any_of(gone.begin(), gone.end(), [&](const std::string& id) { return s.find(id) != std::string::npos; });
  };
  for (auto* part : {&b.listed, &b.entries, &b.lines}) part->erase(std::remove_if(part->begin(), part->end(), named), part->end());
  return b;
}

class YearEndSweepTest : public testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  using Run = crash_testing::KilledRun;
  Run tool(const std::string& args, int kill_at = 0) {
    framework::DBCLOSE();
    return crash_testing::run_killed(args, program_ / "err.txt", kill_at);
  }
  Books books() {
    Books b;
    for (const auto& r : rows("evek")) b.years.push_back(r.at("EV") + "/" + r.at("NYITAS") + "/" + r.at("ZARAS"));
    for (const auto& r : rows("ev_azon")) b.listed.push_back(r.at("EV") + "/" + r.at("TAZON"));
    b.entries = ids("tetel");
    for (const char* t : {"tart", "kov"})
      for (const auto& r : rows(t)) b.lines.push_back(std::string(t) + "/" + r.at("TAZON") + "/" + r.at("SZAMLA"));
    for (const auto& r : rows("devnyito")) b.devnyito.push_back(r.at("EV") + "/" + r.at("SZAMLA"));
    return b;
  }
  void restore(const fs::path& pristine) {
    framework::DBCLOSE();
    for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
    fs::copy(pristine, dir(), fs::copy_options::recursive);
  }
  //! Enters the year list on the headless screen and leaves it with Esc, on a copy of the
  //! company as the kill left it (leaving the list may write); whether the list refused.
  bool year_list_refuses() {
    framework::DBCLOSE();
    const fs::path look = program_ / "look";
    fs::remove_all(look);
    fs::copy(dir(), look, fs::copy_options::recursive);
    data().PATH1 = look;
    const std::size_t from = backend().frame_count();
    backend().keys({rt::term::K_ESC});  // the refusal's message, or the list itself
    NYITZAR();
    framework::DBCLOSE();
    data().PATH1 = dir();
    fs::remove_all(look);
    return backend().showed_since(from, "nem futott le teljesen");
  }
  //! Where each kill point leaves its repaired tables, beside those of the company before the
  //! change ("before") and after a run that was not killed ("done"), for one python run at the
  //! end of the sweep (support::testing::keep_tables).
  fs::path dbfread_batch() const { return program_.parent_path() / (program_.filename().string() + "-dbfread"); }
  //! The one python run over every folder of `batch`: each must read, and the tables of a kill
  //! point kept as "N-before" or "N-done" must hold record for record what that state holds, as
  //! python3-dbfread reads them (sorted, as a record may be reused elsewhere in its table), the
  //! id counter aside. A difference fails naming the kill point.
  void compare_dbfread(const fs::path& batch) {
    framework::DBCLOSE();
    const fs::path script = batch.string() + ".py";
    std::ofstream(script) << crash_testing::kDbfreadPrint;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& e : fs::directory_iterator(batch)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    std::string command = "/usr/bin/python3 " + script.string() + " --each --aside=razon.TAZON";
    for (const fs::path& f : folders) command += " " + f.string();
    command += " 2>" + (batch.string() + ".err");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    const int status = ::pclose(pipe);
    std::ifstream err(batch.string() + ".err");
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(err), {});
    std::map<std::string, std::string> read;  // folder name -> its lines, sorted
    for (const auto& [folder, lines] : crash_testing::split_each(out)) {
      std::vector<std::string> sorted;
      std::istringstream in(lines);
      for (std::string line; std::getline(in, line);) sorted.push_back(line);
      std::sort(sorted.begin(), sorted.end());
      std::string& text = read[fs::path(folder).filename().string()];
      for (const std::string& l : sorted) text += l + "\n";
    }
    for (const fs::path& f : folders) {
      const std::string name = f.filename().string();
      const std::size_t dash = name.find('-');
      const std::string state = dash == std::string::npos ? std::string() : name.substr(dash + 1);
      if (!read.count(name)) {
        ADD_FAILURE() << "dbfread did not read " << name;
      } else if (state == "before" || state == "done") {
        EXPECT_EQ(read.at(name), read[state]) << "kill before write " << name.substr(0, dash);
      }
    }
    fs::remove_all(batch);
    fs::remove(script);
    fs::remove(batch.string() + ".err");
  }
  //! posttool's arguments `args` with "{co}" standing for the company as posttool reaches it,
  //! which moves with the test onto the copies of each kill point.
  std::string at_co(const std::string& args) const { return crash_testing::with_company(args, co()); }
  //! Sweeps `change` (posttool arguments, "{co}" for the company) over every write it makes;
  //! the states a repaired company may be in are `allowed`. A company repaired to the books
  //! before or after the change must also hold, record for record as dbfread reads it, what the
  //! company before the change or after a run that was not killed holds.
  void sweep(const std::string& change, const std::vector<Books>& allowed) {
    // The postings were written by hand: the counter stands above them, as if they were issued.
    parameter("TAZON", "000100");
    framework::DBCLOSE();
    const fs::path pristine = program_ / "pristine";
    fs::remove_all(pristine);
    fs::copy(dir(), pristine, fs::copy_options::recursive);
    const Books before = books();
    const fs::path batch = dbfread_batch();
    fs::remove_all(batch);
    support::testing::keep_tables(pristine, batch / "before");
    // The change left to complete, first: each kill point compares its repaired books with it.
    restore(pristine);
    const Run completed = tool("posttool " + at_co(change));
    EXPECT_EQ(completed.code, 0) << change;
    const Books done = books();
    framework::DBCLOSE();
    support::testing::keep_tables(dir(), batch / "done");
    restore(pristine);
    fs::remove_all(pristine);
    const fs::path scratch = dir().parent_path() / (dir().filename().string() + "-sweep");
    // The change run once more, on a copy, a snapshot taken before each write (killed_run.h rule 3).
    framework::DBCLOSE();
    const crash_testing::Snapshots snapshots = crash_testing::take_snapshots("posttool " + change, program_, scratch);
    ASSERT_EQ(snapshots.code, 0) << change << ": the run taking snapshots";
    const support::testing::SweepResult result =
        support::testing::sweep_kill_points(scratch, 499, [&](support::testing::KillRun& kill) {
          const int kill_at = kill.n();
          move_to_copy(kill.folder() / "co");
          framework::DBCLOSE();
          // The test's own file of the run's messages aside, which only the killed run has.
          std::string difference;
          const Run changed = crash_testing::killed_or_snapshot("posttool " + at_co(change), program_ / "err.txt", kill_at,
                                                                snapshots, program_, {"err.txt"}, difference);
          kill.ended(changed.killed);
          ASSERT_EQ(difference, "") << "kill before write " << kill_at << " and its snapshot";
          if (!changed.killed) {
            EXPECT_EQ(changed.code, 0) << change;
            return;
          }
          const Run verified = tool("posttool verify " + co());
          const bool named = verified.out.find("interrupted year end") != std::string::npos;
          const bool refused = year_list_refuses();
          EXPECT_EQ(named, refused) << "kill before write " << kill_at << ": " << verified.out;
          EXPECT_EQ(tool("posttool repair " + co()).code, 0);
          const Run clean = tool("posttool verify " + co());
          EXPECT_EQ(clean.out, "") << "kill before write " << kill_at;
          const Books after = books();
          bool known = false;
          for (const Books& b : allowed) known = known || b == after;
          EXPECT_TRUE(known) << "kill before write " << kill_at << ": " << describe(after);
          // A state neither before nor after (an unlock cut short) has only the books compared,
          // but its tables must still read.
          framework::DBCLOSE();
          support::testing::keep_tables(dir(), batch / (std::to_string(kill_at) + (after == before ? "-before"
                                                                                : after == done ? "-done"
                                                                                                : "-neither")));
          std::string check = "dbftool check";
          for (const auto& e : fs::directory_iterator(dir()))
            if (e.path().extension() == ".cdx") check += " " + (dir() / e.path().stem()).string() + ".dbf";
          EXPECT_EQ(tool(check).code, 0) << "kill before write " << kill_at;
          // The checks of the test's end, which this child process never reaches: every key
          // given to the year list was read.
          TearDown();
        });
    EXPECT_GT(result.writes(), 0) << change;
    EXPECT_EQ(result.writes(), snapshots.writes) << change << ": the kills and the run taking snapshots count otherwise";
    fs::remove_all(snapshots.into);
    compare_dbfread(batch);
  }
};

TEST_F(YearEndSweepTest, UnlockWithAnOpenNextYear) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  listed("000008", "2024", 1, "311", "491", 200);
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "384"}}});
  const Books before = books();
  Books unlocked = without(before, {"000007", "000008"});
  unlocked.years = {"2023/20230101/????????"};
  unlocked.devnyito.clear();
  Books cut = unlocked;  // an unlock cut after the next year's row went: still locked
  cut.years = {"2023/20230101/20240115"};
  sweep("year {co} 2023 unlock", {before, unlocked, cut});
}

TEST_F(YearEndSweepTest, DeletingTheOpeningAfterALockedYear) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  const Books before = books();
  Books removed = without(before, {"000007"});
  removed.years = {"2023/20230101/20240115"};
  sweep("year {co} 2024 delete-opening", {before, removed});
}

// Esc out of the list after a closing run without the lock: ZARAS is blanked first, then the
// closing goes, so every kill leaves the marker of an interrupted closing until the last write.
TEST_F(YearEndSweepTest, LeavingTheListWithAClosingNotLocked) {
  years({{"2024", "20240101", "????????"}});
  listed("000007", "2024", 2, "5211", "493", 500);
  listed("000008", "2024", 2, "493", "911", 700);
  const Books before = books();
  Books left = without(before, {"000007", "000008"});
  left.years = {"2024/20240101/"};
  sweep("year {co} 2024 leave", {before, left});
}

TEST_F(YearEndSweepTest, TheRepairOfAClosingLeftUnlocked) {
  years({{"2024", "20240101", "????????"}});
  listed("000007", "2024", 2, "5211", "493", 500);
  listed("000008", "2024", 2, "493", "911", 700);
  Books repaired = without(books(), {"000007", "000008"});
  repaired.years = {"2024/20240101/"};
  sweep("repair {co}", {repaired});
}

}  // namespace
}  // namespace closing

namespace closing {
namespace {

// The opening of the year after a locked closing, with a currency bank account that gets its
// balance for the new year: every kill leaves the books as before the opening once repaired,
// or the opening whole.
TEST_F(YearEndSweepTest, AnOpening) {
  years({{"2024", "20240101", "20250115"}});
  listed("000007", "2024", 2, "492", "311", 300);
  listed("000008", "2024", 2, "454", "492", 200);
  listed("000009", "2024", 2, "911", "493", 100);  // a transfer: not mirrored
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "40"}}});
  parameter("TAZON", "000100");
  const Books before = books();
  const std::string open = "open {co} 2025 --date 20250105 --journal V00";
  framework::DBCLOSE();
  const fs::path unopened = program_ / "unopened";
  fs::remove_all(unopened);
  fs::copy(dir(), unopened, fs::copy_options::recursive);
  std::ifstream err(program_ / "err.txt");
  ASSERT_EQ(tool("posttool " + at_co(open)).code, 0) << std::string(std::istreambuf_iterator<char>(err), {});
  const Books opened = books();
  ASSERT_EQ(opened.years, (std::vector<std::string>{"2024/20240101/20250115", "2025/20250105/"}));
  ASSERT_EQ(opened.entries.size(), before.entries.size() + 2);
  ASSERT_EQ(opened.devnyito, (std::vector<std::string>{"2024/385", "2025/385"}));
  restore(unopened);
  fs::remove_all(unopened);
  sweep(open, {before, opened});
}

}  // namespace
}  // namespace closing
