// The turnover of a designed table's account term over the posting test company: the prefix,
// the value kinds, the basis date, closing entries and the months of the period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posting_company.h"
#include "reports/tabla.h"

namespace posting::testing {
namespace {

class TablaForgalomTest : public PostingCompanyTest {
 protected:
  TablaForgalomTest() {
    // 454 and 4541 on the credit side, 5211 against them; one entry's document date lies in
    // the month before its posting date; a closing entry on the balance day.
    entry("000001", "V00", {{"KELTE", "20250110"}});
    line("tart", "000001", "5211", 1000);
    line("kov", "000001", "454", 1000);
    entry("000002", "V00", {{"KELTE", "20250131"}, {"KONYVELES", "20250203"}});
    line("tart", "000002", "454", 300);
    line("kov", "000002", "4541", 800);
    line("tart", "000002", "5211", 500);
    entry("000003", "V00", {{"KELTE", "20251231"}, {"KONYVTIPUS", "Z"}});
    line("tart", "000003", "454", 1700);
    line("kov", "000003", "5211", 1700);
  }
};

TEST_F(TablaForgalomTest, ATermTakesItsPrefixKindBasisAndClosingEntries) {
  struct Case {
    const char* name;
    reports::TablaIdoszak p;
    const char* szamla;
    int ertek;
    double want;
  };
  const reports::TablaIdoszak year{"20250101", "20251231"};
  const reports::TablaIdoszak january{"20250101", "20250131"};
  reports::TablaIdoszak january_by_document = january;
  january_by_document.kelte = true;
  reports::TablaIdoszak closed = year;
  closed.zaro = true;
  const std::vector<Case> cases = {
      {"the normal balance of 45 is credit less debit", year, "45", 3, 1800 - 300},
      {"debit only", year, "45", 1, 300},
      {"credit only", year, "4", 2, 1800},
      {"debit less credit", year, "454", 4, 300 - 1800},
      {"the normal balance of 52 is debit less credit", year, "52", 3, 1500},
      {"the posting date leaves the February entry out", january, "52", 1, 1000},
      {"the document date takes it in", january_by_document, "52", 1, 1500},
      {"a closing entry counts only when asked", closed, "5211", 5, 1700 - 1500},
      {"an empty account counts nothing", year, " ", 1, 0},
      {"a code no account has counts nothing", year, "39", 4, 0},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = reports::tag_forgalom(c.p, c.szamla, c.ertek);
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(got[0], c.want) << c.name;
  }
}

TEST_F(TablaForgalomTest, ByMonthsALineGoesToItsPostingMonth) {
  // A business year from July: its months run 2024.07 to 2025.06.
  const reports::TablaIdoszak p{"20240701", "20250630", false, false, 12};
  const std::vector<double> got = reports::tag_forgalom(p, "5211", 1);
  std::vector<double> want(12, 0.0);
  want[6] = 1000;  // 2025.01
  want[7] = 500;   // 2025.02
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace posting::testing
