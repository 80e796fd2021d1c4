// posttool reverse and move: the same checks, warnings and writes as F3 and F4 of the journal
// browse, refusals ending with exit 1 and nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posttool_fixture.h"

namespace posting::testing {
namespace {

TEST_F(PosttoolTest, ReverseMakesOneCorrectingEntryAndRefusesASecond) {
  entry("000001", "V00", {{"BIZSZAM", "V-1"}, {"HIVSZAM", "REF-1"}});
  line("tart", "000001", "384", 1000);
  line("kov", "000001", "311", 1000);
  parameter("TAZON", "000001");

  // Before the reversed entry's posting date: refused, nothing taken.
  ToolRun r = posttool("reverse " + co() + " 000001 --kelte 20250301 --konyveles 20250109");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("--konyveles is not accepted"), std::string::npos) << errors();
  EXPECT_EQ(count("razon", "TAZON", "000001"), 1);

  // Another number with the same reference warns and goes on.
  r = posttool("reverse " + co() + " 000001 --kelte 20250301 --konyveles 20250302 --bizszam V-1/S");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "000002\n");
  EXPECT_NE(errors().find("Eltérő bizonylatszám és azonos hivatkozás???"), std::string::npos) << errors();
  EXPECT_EQ(lines("kov", "000002"), (std::vector<Line>{{"384", 1000}}));
  EXPECT_EQ(lines("tart", "000002"), (std::vector<Line>{{"311", 1000}}));
  EXPECT_EQ(turnover("384"), std::make_pair(1000.0, 1000.0));
  EXPECT_EQ(posttool("verify " + co()).out, "");

  r = posttool("reverse " + co() + " 000001 --kelte 20250301 --konyveles 20250302");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("A bizonylat stornozott, nem módosítható."), std::string::npos) << errors();
  EXPECT_EQ(rows("tetel").size(), 2u);
  // The correcting entry is not reversed either.
  EXPECT_EQ(posttool("reverse " + co() + " 000002 --kelte 20250301 --konyveles 20250302").code, 1);
  EXPECT_NE(errors().find("Javító bizonylat"), std::string::npos) << errors();
}

TEST_F(PosttoolTest, MoveWithinAKindAndRefusedAcrossTheCategory) {
  entry("000001", "B00");
  entry("000002", "E00", {{"AFAMOD", "EB"}, {"HIVSZAM", "R-1"}});
  entry("000003", "E00", {{"HIVSZAM", "R-1"}});
  ToolRun r = posttool("move " + co() + " 000001 B01");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(count("tetel", "NAPLO", "B01"), 1);

  r = posttool("move " + co() + " 000002 S00");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("Az áthelyezés nem kérhető az ÁFA kategória miatt."), std::string::npos) << errors();
  EXPECT_EQ(count("tetel", "NAPLO", "E00"), 2);

  // Allowed, with the warning of the reference left behind.
  r = posttool("move " + co() + " 000002 V00");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(errors().find("a forrás naplóban (E00) több könyvelési tétel szerepel."), std::string::npos) << errors();
  EXPECT_EQ(posttool("move " + co() + " 000002 V00").code, 1) << "already there";
}

}  // namespace
}  // namespace posting::testing
