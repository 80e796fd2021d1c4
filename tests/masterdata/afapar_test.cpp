// The VAT-return parameters, opened from the company menu's VAT rows: the frequency's pick
// list, the threshold that comes with a new frequency, and the checks of the two fields.
#include "masterdata/afapar.h"

#include "codes_fixture.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

class VatParametersTest : public CodesTest {
 protected:
  void set_parameters(const std::string& frequency, const std::string& threshold, const std::string& flag) {
    with_razon = {{"BEVALLAS", frequency}, {"EHATAR", threshold}, {"MEGSZUN", flag}};
    add_rows("razon", {with_razon}, true);
  }
  Fields stored() { return table_rows("razon", {"BEVALLAS", "EHATAR", "MEGSZUN"}).at(0); }
  Fields with_razon;
};

TEST_F(VatParametersTest, ANewFrequencyBringsItsThresholdAndTheSameOneKeepsTheUsersThreshold) {
  struct Case {
    std::string frequency;
    std::string threshold;
    int rows_down;  //!< from the preselected row to the choice
    std::string after_frequency;
    std::string after_threshold;
  };
  const std::vector<Case> cases = {
      {"1", "1000000", 1, "2", "250000.00"},  // monthly to quarterly
      {"2", "123456", 0, "2", "123456.00"},   // quarterly kept: the user's threshold stays
      {"2", "250000", 1, "3", "50000.00"},
      {"3", "50000", -2, "1", "1000000.00"},
  };
  for (const Case& c : cases) {
    set_parameters(c.frequency, c.threshold, "N");
    open_menu_row("3", "3");
    for (int i = 0; i < std::abs(c.rows_down); ++i) keys({c.rows_down > 0 ? K_DOWN : K_UP});
    keys({K_ENTER, K_ENTER, K_ENTER});  // the choice, then both fields as they stand
    leave_menus();
    EXPECT_EQ(run(), 0);
    const Fields after = stored();
    EXPECT_EQ(after.at("BEVALLAS"), c.after_frequency) << c.frequency << " " << c.rows_down;
    EXPECT_EQ(after.at("EHATAR"), c.after_threshold) << c.frequency << " " << c.rows_down;
  }
}

TEST_F(VatParametersTest, AZeroThresholdAndAFlagOtherThanIOrNAreRefused) {
  set_parameters("2", "250000", "N");
  open_menu_row("3", "3");
  keys({K_ENTER});   // quarterly, as set
  type("0");
  keys({K_ENTER});   // refused: the cursor stays
  type("300000");
  keys({K_ENTER});
  type("X");
  keys({K_ENTER});   // refused
  type("I");
  keys({K_ENTER});
  leave_menus();
  EXPECT_EQ(run(), 0);
  const Fields after = stored();
  EXPECT_EQ(after.at("EHATAR"), "300000.00");
  EXPECT_EQ(after.at("MEGSZUN"), "I");
  EXPECT_TRUE(ever_showed("ÁFA elszámolás paraméterek"));
  EXPECT_TRUE(ever_showed("negyedéves"));
}

TEST_F(VatParametersTest, EscLeavesEverythingAsItWas) {
  set_parameters("1", "1000000", "N");
  open_menu_row("3", "3");
  keys({K_ESC});  // the pick list: back in the VAT menu
  type("3");
  keys({K_ENTER, K_ENTER});
  type("5");
  keys({K_ESC});  // the form
  leave_menus();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(stored(), (Fields{{"BEVALLAS", "1"}, {"EHATAR", "1000000.00"}, {"MEGSZUN", "N"}}));
}

}  // namespace
}  // namespace masterdata::testing
