// The index commands of dbftool as scripts use them: index, dump --tag, seek, check, and
// the table commands keeping the tags right (load, pack, zap).
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

using rt::dbf::testing::dbftool;

TEST(DbfToolIndex, IndexDumpSeekAndCheck) {
  if (!std::filesystem::exists(std::string(VORN_BIN_DIR) + "/dbftool")) GTEST_SKIP() << "dbftool is not built";
  rt::dbf::testing::TempDir dir;
  const std::string t = (dir / "p.dbf").string(), csv = (dir / "r.csv").string();
  std::ofstream(csv) << "NEV,KOD\nŐri,45\nalma,40\nÁcs,35\nBíró,30\n";
  ASSERT_EQ(dbftool("create " + t + " NEV:C:12 KOD:N:5").status, 0);
  ASSERT_EQ(dbftool("load " + t + " " + csv).status, 0);
  ASSERT_EQ(dbftool("index " + t + " NEV \"UPPER(NEV)\"").status, 0);
  ASSERT_EQ(dbftool("index " + t + " KOD KOD --for \"KOD > 31\"").status, 0);
  EXPECT_EQ(dbftool("dump " + t + " --tag nev").out, "NEV,KOD\r\nalma,40\r\nÁcs,35\r\nBíró,30\r\nŐri,45\r\n");
  EXPECT_EQ(dbftool("dump " + t + " --tag KOD").out, "NEV,KOD\r\nÁcs,35\r\nalma,40\r\nŐri,45\r\n");
  EXPECT_EQ(dbftool("seek " + t + " NEV Á").out, "NEV,KOD\r\nÁcs,35\r\n");  // a prefix seek
  EXPECT_EQ(dbftool("seek " + t + " KOD 40").out, "NEV,KOD\r\nalma,40\r\n");
  EXPECT_EQ(dbftool("seek " + t + " NEV Q").status, 1);
  EXPECT_NE(dbftool("dump " + t + " --tag NOPE").status, 0);

  // Loading, packing and zapping go through the index; check compares with a fresh build.
  ASSERT_EQ(dbftool("load " + t + " " + csv).status, 0);
  EXPECT_EQ(dbftool("check " + t).status, 0);
  ASSERT_EQ(dbftool("pack " + t).status, 0);
  EXPECT_EQ(dbftool("check " + t).status, 0);

  // A write the index did not see: check names the tag and the entry.
  std::filesystem::copy_file(dir / "p.cdx", dir / "saved.cdx");
  ASSERT_EQ(dbftool("zap " + t).status, 0);
  EXPECT_EQ(dbftool("dump " + t + " --tag NEV").out, "NEV,KOD\r\n");
  std::filesystem::copy_file(dir / "saved.cdx", dir / "p.cdx", std::filesystem::copy_options::overwrite_existing);
  const rt::dbf::testing::ToolRun stale = dbftool("check " + t);
  EXPECT_EQ(stale.status, 1);
  EXPECT_NE(stale.out.find("NEV: entry 1 is record"), std::string::npos) << stale.out;
}

}  // namespace
