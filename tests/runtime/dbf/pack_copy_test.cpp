// Packing by way of a copy: the packed table, its memo and its index take the original's place,
// the index still answers for a FOR condition that names the table, and no work folder stays.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "runtime/dbf/pack_copy.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace {

using rt::dbf::testing::dbftool;

TEST(PackByCopy, KeepsTheLiveRowsTheirMemosAndAnIndexThatChecks) {
  if (!std::filesystem::exists(std::string(VORN_BIN_DIR) + "/dbftool")) GTEST_SKIP() << "dbftool is not built";
  rt::dbf::testing::TempDir dir;
  const std::string t = (dir / "p.dbf").string(), csv = (dir / "r.csv").string();
  std::ofstream(csv) << "NEV,KOD,MEGJ\nŐri,45,első\nalma,40,második\nÁcs,35,harmadik\nBíró,30,negyedik\n";
  ASSERT_EQ(dbftool("create " + t + " NEV:C:12 KOD:N:5 MEGJ:M").status, 0);
  ASSERT_EQ(dbftool("load " + t + " " + csv).status, 0);
  ASSERT_EQ(dbftool("index " + t + " NEV \"UPPER(NEV)\"").status, 0);
  ASSERT_EQ(dbftool("index " + t + " KOD KOD --for \"p->KOD > 31\"").status, 0);
  {
    rt::dbf::Workspace& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(dir / "p.dbf", "P", rt::dbf::OpenOptions{rt::dbf::OpenMode::exclusive});
    for (const std::uint32_t recno : {1u, 3u}) {
      area.go_to(recno);
      area.delete_record();
    }
    ws.close(area.number());
  }

  rt::dbf::pack_by_copy(dir / "p.dbf");

  EXPECT_EQ(dbftool("check " + t).status, 0) << dbftool("check " + t).out;
  EXPECT_EQ(dbftool("dump " + t).out, "NEV,KOD,MEGJ\r\nalma,40,második\r\nBíró,30,negyedik\r\n");
  EXPECT_EQ(dbftool("dump " + t + " --tag KOD").out, "NEV,KOD,MEGJ\r\nalma,40,második\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / rt::dbf::kPackFolder));
}

TEST(PackByCopy, AMissingTableIsNothingToDo) {
  rt::dbf::testing::TempDir dir;
  EXPECT_NO_THROW(rt::dbf::pack_by_copy(dir / "nincs.dbf"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
