// posttool check: the program's database check without a screen, its report as CSV lines; and a
// damaged company table stopping it before it writes anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "../posting/posttool_fixture.h"
#include "framework/kvtables.h"

namespace currency {
namespace {

class PosttoolCheckTest : public posting::testing::PosttoolTest {
 protected:
  PosttoolCheckTest() {
    framework::CEGINFOKEZEL("ver_3.2", "20240101");
    entry("000001", "B00", {{"BIZTIP", "N"}});
    line("tart", "000001", "384", 1000);
    line("kov", "000001", "311", 999);
    line("kov", "000009", "454", 1000.5);  // a line whose posting never came
    framework::DBCLOSE();
  }
  std::string bytes(const std::string& file) {
    std::ifstream in(dir() / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PosttoolCheckTest, PrintsTheReportRowsAsCsvAndRepairs) {
  const auto run = posttool("check " + co());
  ASSERT_EQ(run.code, 0) << errors();
  EXPECT_EQ(run.out,
            "000009,\"Hiányzó tétel rekord. Számlaszám : K -454       1,000.50\",\n"
            "000001,T és K oldal öszege nem egyezik.,\n");
  EXPECT_TRUE(lines("kov", "000009").empty());
  EXPECT_TRUE(turnover_mismatches().empty());
  // The version run of a company whose version step ran lists nothing; emptied, it lists the
  // bank posting of a difference type, and only once.
  EXPECT_EQ(posttool("check " + co() + " --version").out, "");
  framework::CEGINFOKEZEL("ver_3.2", "");
  framework::DBCLOSE();
  EXPECT_EQ(posttool("check " + co() + " --version").out,
            "000001,\"Ezt a banki tételt ellenőrizze (bizonylat típus, esemény)\",\n");
  EXPECT_EQ(posttool("check " + co() + " --version").out, "");
  EXPECT_EQ(posttool("check " + co() + " --full").code, 2);
}

TEST_F(PosttoolCheckTest, ADamagedTableStopsTheCheckBeforeItWritesAnything) {
  // A project-share table cut inside its header: the check holds every table before its first
  // repair, so the orphan line and the turnovers stay as they were.
  std::filesystem::resize_file(dir() / "tema.dbf", 20);
  const std::string kov = bytes("kov.dbf"), szamla = bytes("szamla.dbf"), tetel = bytes("tetel.dbf");
  const auto run = posttool("check " + co());
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(errors().find("tema"), std::string::npos) << errors();
  EXPECT_TRUE(bytes("kov.dbf") == kov);
  EXPECT_TRUE(bytes("szamla.dbf") == szamla);
  EXPECT_TRUE(bytes("tetel.dbf") == tetel);
}

}  // namespace
}  // namespace currency
