// The periodic cash report run by keys on the posting test company: the cash account marked,
// the period typed, the rows in the viewer; Esc in the account choice ends it with nothing left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "posting_company.h"
#include "reports/hpjel.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

// Builds a small company with one cash entry before the report period and one inside it, then runs
// the report on queued keys and reads back what appeared on the screen. The keys are queued before
// the call because the report takes them while it runs. Each test compares the file names in the
// company folder before and after, so a table left behind shows up as an extra name.
class CashReportScreenTest : public PostingCompanyTest {
 protected:
  CashReportScreenTest() {
    program_folder_and_company_record();
    list_templates();
    std::ofstream(dir() / "PARAM.INI") << "[global]\r\nverzio=2024-1.0\r\n";  // no list languages
    add("vsz", {{{"KOD", "P1"}, {"NEV", "Pénztáros Bt."}}});
    // Dated 20241220, ahead of the typed period 20250101 to 20250131, so its 500 belongs to the
    // opening, while the entry of 20250110 is listed as an item.
    entry("000001", "P00", {{"KELTE", "20241220"}, {"BIZSZAM", "BE-0"}});
    line("tart", "000001", "381", 500);
    line("kov", "000001", "911", 500);
    entry("000002", "P00", {{"KELTE", "20250110"}, {"BIZSZAM", "BE-1"}, {"KOD", "P1"}});
    line("tart", "000002", "381", 300);
    line("kov", "000002", "911", 300);
  }
  std::set<std::string> company_files() {
    std::set<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir())) out.insert(f.path().filename().string());
    return out;
  }
};

TEST_F(CashReportScreenTest, TheMarkedCashAccountsOpeningAndItemsReachTheViewer) {
  // Taken after the constructor has made its tables, so a difference at the end comes from the
  // report alone.
  const std::set<std::string> before = company_files();
  backend().keys({rt::term::K_ENTER, rt::term::K_F10});  // 381 marked
  backend().type("20250101");
  backend().keys({rt::term::K_ENTER});
  backend().type("20250131");
  backend().keys({rt::term::K_ENTER});
  backend().keys({rt::term::K_ESC});  // the viewer
  reports::HPJELENTES();
  EXPECT_TRUE(backend().ever_showed("Pénztárjelentés"));
  EXPECT_TRUE(backend().ever_showed("Jelölje ki az egy listába kerülő pénztár számlákat."));
  EXPECT_TRUE(backend().ever_showed("Nyitó:"));
  EXPECT_TRUE(backend().ever_showed("BE-1"));
  EXPECT_TRUE(backend().ever_showed("Pénztáros Bt."));
  EXPECT_FALSE(backend().ever_showed("BE-0")) << "before the period: in the opening";
  // A key left over would mean that an expected prompt never came.
  EXPECT_EQ(backend().remaining(), 0u);
  EXPECT_EQ(company_files(), before) << "the work and report tables are gone";
}

TEST_F(CashReportScreenTest, EscInTheAccountChoiceEndsWithNothingLeft) {
  const std::set<std::string> before = company_files();
  backend().keys({rt::term::K_ESC});
  reports::HPJELENTES();
  EXPECT_FALSE(backend().ever_showed("Nyitó:"));
  EXPECT_EQ(backend().remaining(), 0u);
  EXPECT_EQ(company_files(), before);
}

}  // namespace
}  // namespace posting::testing
