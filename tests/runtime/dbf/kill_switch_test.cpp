// The kill switch of crash tests: a load killed before each of its writes in turn dies there
// (naming the write), and leaves a table whose every record is whole and whose index, once a
// writer has opened it, equals a rebuild.
#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace rt::dbf {
namespace {

using testing::dbftool;
using testing::TempDir;
using testing::ToolRun;

TEST(KillSwitch, ALoadKilledBeforeEachWriteLeavesWholeRecordsAndAnIndexThatHeals) {
  if (!std::filesystem::exists(std::string(VORN_BIN_DIR) + "/dbftool")) GTEST_FAIL() << "dbftool is not built";
  TempDir dir;
  const std::string t = (dir / "t.dbf").string();
  const std::string base = (dir / "base.dbf").string();
  ASSERT_EQ(dbftool("create " + base + " NEV:C:20 N:N:5 MEGJ:M").status, 0);
  testing::spit(dir / "first.csv", "NEV,N,MEGJ\r\nalma,1,egy\r\nkorte,2,\r\n");
  testing::spit(dir / "more.csv", "NEV,N,MEGJ\r\nszilva,3,harom\r\nbarack,4,negy\r\n");
  testing::spit(dir / "none.csv", "NEV,N,MEGJ\r\n");
  ASSERT_EQ(dbftool("load " + base + " " + (dir / "first.csv").string()).status, 0);
  ASSERT_EQ(dbftool("index " + base + " NEV \"NEV\"").status, 0);
  const std::string whole = "NEV,N,MEGJ\r\nalma,1,egy\r\nkorte,2,\r\nszilva,3,harom\r\nbarack,4,negy\r\n";

  int writes = 0;
  for (int n = 1; n < 200; ++n) {
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
      std::filesystem::copy_file(dir / ("base" + std::string(ext)), dir / ("t" + std::string(ext)),
                                 std::filesystem::copy_options::overwrite_existing);
    const std::string env = "VORN_KILL_BEFORE_WRITE=" + std::to_string(n) + " ";
    FILE* pipe = ::popen((env + VORN_BIN_DIR + "/dbftool load " + t + " " + (dir / "more.csv").string() + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
    const int status = ::pclose(pipe);
    const bool killed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!killed) {
      writes = n - 1;
      EXPECT_EQ(dbftool("dump " + t).out, whole);
      break;
    }
    SCOPED_TRACE("killed before write " + std::to_string(n));
    EXPECT_NE(out.find("killed before write " + std::to_string(n) + " to "), std::string::npos) << out;
    // A writer's open finds an interrupted index change and rebuilds the index.
    ASSERT_EQ(dbftool("load " + t + " " + (dir / "none.csv").string()).status, 0);
    const ToolRun check = dbftool("check " + t);
    EXPECT_EQ(check.status, 0) << check.out;
    // Every record is whole: the dump is the first rows and a prefix of the new ones.
    const std::string dump = dbftool("dump " + t).out;
    EXPECT_EQ(whole.compare(0, dump.size(), dump), 0) << dump;
    EXPECT_GE(dump.size(), std::string("NEV,N,MEGJ\r\nalma,1,egy\r\nkorte,2,\r\n").size());
  }
  EXPECT_GT(writes, 2);
}

}  // namespace
}  // namespace rt::dbf
