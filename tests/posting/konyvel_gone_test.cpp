// An entry deleted by another workstation while this one has it open: the writers of the entry
// know it by the id it had, never by what its record holds now.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "posting/konyvel.h"
#include "posttool_fixture.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

class GoneEntryTest : public PosttoolTest {};

TEST_F(GoneEntryTest, LinesForAnEntryDeletedMeanwhileAreNotWrittenToABlankHeader) {
  entry("000101", "V00");
  line("tart", "000101", "384", 100);
  line("kov", "000101", "311", 100);
  rt::dbf::WorkArea& tetel = stand_on("000101");
  // Another workstation deletes the entry (its header record is blanked), and a blank live
  // header stands in the table, as a header store cut off before its first field leaves one.
  const std::string other = std::string(VORN_BIN_DIR) + "/posttool delete " + co() + " 000101";
  ASSERT_EQ(std::system(other.c_str()), 0);
  add("tetel", {{}});
  tetel.refresh();  // as the line editor reads its entry again after the header form
  posting_state().KONTIR = {KontirSor{"384", 250, 0, 0, 2, "311", 250, 0, 0, 2}};

  backend().keys({rt::term::K_ENTER});  // the note that the entry was deleted meanwhile
  EXPECT_FALSE(KONTIRFELIR());
  framework::DBCLOSE("TEST");
  EXPECT_TRUE(rows("tart").empty());
  EXPECT_TRUE(rows("kov").empty());
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

}  // namespace
}  // namespace posting::testing
