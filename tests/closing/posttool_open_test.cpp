// posttool open on the posting test company: the year list's F2 without a screen, its
// refusals before any write, and an opening that verify finds sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "year_end_fixture.h"

namespace closing {
namespace {

// Runs the opening from the command line over two closing postings of 2024, once where it has to
// refuse and once where it has to succeed. The constructor lays down the postings and the id
// counter, and each test then sets its own business years. Results are read from the exit code and
// the output, and from the tables afterwards.
class PosttoolOpenTest : public closing::testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  // Only 000007 touches 492, so a successful opening mirrors that posting alone and passes over
  // the transfer 000008. With the counter at 000100 the new entry becomes 000101.
  PosttoolOpenTest() {
    listed("000007", "2024", 2, "492", "384", 500);
    listed("000008", "2024", 2, "911", "493", 300);
    parameter("TAZON", "000100");
  }
};

TEST_F(PosttoolOpenTest, RefusalsExitOneAndWriteNothing) {
  struct Case {
    std::vector<std::vector<std::string>> years;
    std::string args, refusal;
  };
  const std::vector<Case> cases = {
      {{{"2024", "20240101", ""}}, "2025 --date 20250101", "Nem lehet nyitó mérleget készíteni."},
      {{{"2024", "20240101", "????????"}}, "2025 --date 20250101", "kérem előbb zárja le a záró mérleget"},
      {{{"2024", "20240101", "20250110"}}, "2026 --date 20260101", "only the year after the last one"},
      {{{"2024", "20240101", "20250110"}}, "2025 --date 20231231", "nem lehet korábbi a lezárt évnél"},
      {{{"2023", "20230101", "20240110"}, {"2024", "", ""}}, "2025 --date 20250101",
       "A nyitó mérleg készítése nem futott le teljesen."},
  };
  for (const Case& c : cases) {
    years(c.years);
    // An unlocked closing with listed postings is an interrupted one: these two are not.
    clear("ev_azon");
    // The length alone can't tell a lock date such as 20250110 from the eight question marks, so
    // the first digit decides; only a locked year gets its rows back.
    if (c.years.back()[2].size() == 8 && c.years.back()[2][0] == '2') {
      add("ev_azon", {{{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000007"}}, {{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000008"}}});
    }
    EXPECT_EQ(posttool("open " + co() + " " + c.args).code, 1) << c.args;
    EXPECT_NE(errors().find(c.refusal), std::string::npos) << errors();
    EXPECT_EQ(ids("tetel"), (std::vector<std::string>{"000007", "000008"}));
    EXPECT_EQ(zaras("2025"), "(no row)");
  }
  // A missing option exits with 2, a refused opening with 1.
  EXPECT_EQ(posttool("open " + co() + " 2025").code, 2) << "the date is wanted";
}

TEST_F(PosttoolOpenTest, OpensAndPrintsTheOpeningIds) {
  years({{"2024", "20240101", "20250110"}});
  const posting::testing::ToolRun r = posttool("open " + co() + " 2025 --date 20250105 --journal v00");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "000101\n");
  EXPECT_EQ(ids("tetel"), (std::vector<std::string>{"000007", "000008", "000101"}));
  for (const auto& y : rows("evek"))
    if (y.at("EV") == "2025") {
      EXPECT_EQ(y.at("NYITAS"), "20250105");
    }
  // Verify reports year-end entries missing from "ev_azon", so empty output also shows that 000101
  // was listed.
  EXPECT_EQ(posttool("verify " + co()).out, "");
  EXPECT_EQ(posttool("open " + co() + " 2026 --date 20260105").code, 1) << "2025 is not closed";
}

}  // namespace
}  // namespace closing
