// The year end's changes killed before each of their writes, through posttool, on fresh copies
// of a small company: an unlock that removes an open next year, deleting the opening of a year
// after a locked year, and the repair of a closing a dead workstation left unlocked. After every
// kill the year list refuses exactly when verify names an interrupted year end, the repair
// leaves the books as before or after the change, verify finds nothing and every index equals
// a rebuild.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../closing/year_end_fixture.h"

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

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class YearEndSweepTest : public testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  struct Run {
    bool killed = false;
    int code = -1;
    std::string out;
  };
  Run tool(const std::string& args, int kill_at = 0) {
    framework::DBCLOSE();
    const std::string env = kill_at > 0 ? "VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at) + " " : "";
    const std::string command = env + std::string(VORN_BIN_DIR) + "/" + args + " 2>" + (program_ / "err.txt").string();
    FILE* pipe = ::popen(command.c_str(), "r");
    Run r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    // The shell reports a child killed by a signal as 128 + the signal.
    r.killed = WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
  //! Sweeps `change` (posttool arguments after the company) over every write it makes; the
  //! states a repaired company may be in are `allowed`.
  void sweep(const std::string& change, const std::vector<Books>& allowed) {
    // The postings were written by hand: the counter stands above them, as if they were issued.
    parameter("TAZON", "000100");
    framework::DBCLOSE();
    const fs::path pristine = program_ / "pristine";
    fs::remove_all(pristine);
    fs::copy(dir(), pristine, fs::copy_options::recursive);
    int writes = 0;
    for (int kill_at = 1; kill_at < 500; ++kill_at) {
      restore(pristine);
      const Run changed = tool("posttool " + change, kill_at);
      if (!changed.killed) {
        EXPECT_EQ(changed.code, 0) << change;
        writes = kill_at - 1;
        break;
      }
      const Run verified = tool("posttool verify " + co());
      const bool named = verified.out.find("interrupted year end") != std::string::npos;
      // A change of the year list that refuses before it writes: only the year end's own
      // refusal names the interrupted year end.
      tool("posttool year " + co() + " 1900 lock 0");
      const bool refused = slurp(program_ / "err.txt").find("nem futott le teljesen") != std::string::npos;
      EXPECT_EQ(named, refused) << "kill before write " << kill_at << ": " << verified.out;
      EXPECT_EQ(tool("posttool repair " + co()).code, 0);
      const Run clean = tool("posttool verify " + co());
      EXPECT_EQ(clean.out, "") << "kill before write " << kill_at;
      const Books after = books();
      bool known = false;
      for (const Books& b : allowed) known = known || b == after;
      EXPECT_TRUE(known) << "kill before write " << kill_at << ": " << describe(after);
      std::string check = "dbftool check";
      for (const auto& e : fs::directory_iterator(dir()))
        if (e.path().extension() == ".cdx") check += " " + (dir() / e.path().stem()).string() + ".dbf";
      EXPECT_EQ(tool(check).code, 0) << "kill before write " << kill_at;
    }
    EXPECT_GT(writes, 0) << change;
  }
};

TEST_F(YearEndSweepTest, UnlockWithAnOpenNextYear) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  listed("000008", "2024", 1, "311", "491", 200);
  add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "384"}}});
  const Books before = books();
  Books unlocked = before;
  unlocked.years = {"2023/20230101/????????"};
  unlocked.listed.clear();
  unlocked.devnyito.clear();
  unlocked.entries.erase(std::remove(unlocked.entries.begin(), unlocked.entries.end(), "000007"), unlocked.entries.end());
  unlocked.entries.erase(std::remove(unlocked.entries.begin(), unlocked.entries.end(), "000008"), unlocked.entries.end());
  std::vector<std::string> kept;
  for (const std::string& l : unlocked.lines)
    if (l.find("/000007/") == std::string::npos && l.find("/000008/") == std::string::npos) kept.push_back(l);
  unlocked.lines = kept;
  Books cut = unlocked;  // an unlock cut after the next year's row went: still locked
  cut.years = {"2023/20230101/20240115"};
  sweep("year " + co() + " 2023 unlock", {before, unlocked, cut});
}

TEST_F(YearEndSweepTest, DeletingTheOpeningAfterALockedYear) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  listed("000007", "2024", 1, "384", "491", 300);
  const Books before = books();
  Books removed = before;
  removed.years = {"2023/20230101/20240115"};
  removed.listed.clear();
  removed.entries.erase(std::remove(removed.entries.begin(), removed.entries.end(), "000007"), removed.entries.end());
  std::vector<std::string> kept;
  for (const std::string& l : removed.lines)
    if (l.find("/000007/") == std::string::npos) kept.push_back(l);
  removed.lines = kept;
  sweep("year " + co() + " 2024 delete-opening", {before, removed});
}

TEST_F(YearEndSweepTest, TheRepairOfAClosingLeftUnlocked) {
  years({{"2024", "20240101", "????????"}});
  listed("000007", "2024", 2, "5211", "493", 500);
  listed("000008", "2024", 2, "493", "911", 700);
  Books repaired = books();
  repaired.years = {"2024/20240101/"};
  repaired.listed.clear();
  std::vector<std::string> entries, lines;
  for (const std::string& e : repaired.entries)
    if (e != "000007" && e != "000008") entries.push_back(e);
  for (const std::string& l : repaired.lines)
    if (l.find("/000007/") == std::string::npos && l.find("/000008/") == std::string::npos) lines.push_back(l);
  repaired.entries = entries;
  repaired.lines = lines;
  sweep("repair " + co(), {repaired});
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
  const std::string open = "open " + co() + " 2025 --date 20250105 --journal V00";
  framework::DBCLOSE();
  const fs::path unopened = program_ / "unopened";
  fs::remove_all(unopened);
  fs::copy(dir(), unopened, fs::copy_options::recursive);
  ASSERT_EQ(tool("posttool " + open).code, 0) << slurp(program_ / "err.txt");
  const Books opened = books();
  ASSERT_EQ(opened.years, (std::vector<std::string>{"2024/20240101/20250115", "2025/20250105/"}));
  ASSERT_EQ(opened.entries.size(), before.entries.size() + 2);
  ASSERT_EQ(opened.devnyito, (std::vector<std::string>{"2024/385", "2025/385"}));
  restore(unopened);
  sweep(open, {before, opened});
}

}  // namespace
}  // namespace closing
