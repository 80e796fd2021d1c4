// Two workstations (forked processes) saving and deleting the lines of the same entries on
// shared accounts: afterwards the turnovers equal the lines, and each entry holds exactly the
// lines of one save.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "posting/konyvel.h"
#include "posting_company.h"

namespace posting::testing {
namespace {

class LineSoakTest : public PostingCompanyTest {};

constexpr int kRounds = 1000;
const std::vector<std::string> kEntries = {"000301", "000302", "000303"};

//! The lines of save `n` of a process: their amounts all carry the save's mark, so a mix of two
//! saves in one entry shows. Every third save is a deletion of all lines.
std::vector<KontirSor> save_lines(int process, int n) {
  if (n % 3 == 2) return {};
  const double mark = process * 10000 + n + 1;
  KontirSor first{"311", mark, 0, 0, 0, "911", mark, 0, 0, 0};
  KontirSor second{"384", mark, 0, 0, 0, "911", mark, 0, 0, 0};
  if (n % 2 == 0) return {first};
  return {first, second};
}

TEST_F(LineSoakTest, TwoWorkstationsSavingTheSameEntriesKeepTurnoversAndWholeSaves) {
  for (const std::string& id : kEntries) entry(id, "V00");
  framework::DBCLOSE();
  // Locks belong to open files: the children open their own, nothing is shared by the fork.
  std::vector<pid_t> children;
  for (int process = 1; process <= 2; ++process) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failed = 0;
      try {
        for (int n = 0; n < kRounds; ++n) {
          const std::string& id = kEntries[static_cast<std::size_t>(n + process) % kEntries.size()];
          stand_on(id);
          posting_state().KONTIR = save_lines(process, n);
          if (!KONTIRFELIR()) ++failed;
          framework::DBCLOSE("TEST");
        }
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  for (const std::string& id : kEntries) {
    const std::vector<Line> tart = lines("tart", id);
    const std::vector<Line> kov = lines("kov", id);
    ASSERT_EQ(tart.size(), kov.size()) << id;
    ASSERT_LE(tart.size(), 2u) << id;
    if (tart.empty()) continue;
    const double mark = tart[0].ertek;
    for (const Line& l : tart) EXPECT_EQ(l.ertek, mark) << id;
    for (const Line& l : kov) EXPECT_EQ(l.ertek, mark) << id;
    // A save of one line has an even round number, of two lines an odd one.
    const int n = static_cast<int>(mark) % 10000 - 1;
    EXPECT_EQ(tart.size(), n % 2 == 0 ? 1u : 2u) << id << " mark " << mark;
  }
  int all = 0;
  for (const std::string& id : kEntries) all += static_cast<int>(lines("tart", id).size());
  EXPECT_EQ(static_cast<int>(rows("tart").size()), all) << "a line of no entry is left";
}

}  // namespace
}  // namespace posting::testing
