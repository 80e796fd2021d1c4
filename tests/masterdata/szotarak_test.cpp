// The VAT-rate and VAT-category lists, opened from the company menu's master-data rows.
#include "masterdata/szotarak.h"

#include "codes_fixture.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

const char* const kRefusals[] = {"ÁFA bevallás nyomtatvány tartalma miatt közvetlenül Ön nem bővítheti.",
                                 "ÁFA bevallás nyomtatvány tartalma miatt közvetlenül Ön nem módosíthatja.",
                                 "ÁFA bevallás nyomtatvány tartalma miatt közvetlenül Ön nem törölheti."};

TEST_F(CodesTest, TheRatesListShowsThePercentagesAndRefusesEveryChangeWithItsReason) {
  open_menu_row("4", "0");
  keys({K_END});
  keys({K_INS, K_ENTER, K_ENTER, K_ENTER, K_DEL, K_ENTER});  // each refusal, then its message away
  type("2");  // no search: the list stays where it is
  keys({K_ESC});
  leave_menus();
  EXPECT_EQ(run(), 0);
  std::size_t n = first_wait_showing("ÁFA kulcsok szótára");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "27%-os adókulcs"));
  EXPECT_TRUE(shows(n, "27.00"));
  EXPECT_TRUE(shows(n, " 5.00"));
  EXPECT_TRUE(shows(n, "[Segít(F1)]"));
  EXPECT_FALSE(shows(n, "Belföldi értékesítés")) << "only the rates' rows";
  for (const char* message : kRefusals) EXPECT_TRUE(ever_showed(message)) << message;
  EXPECT_FALSE(ever_showed("Kód 1. poz"));
  // The rows are as shipped.
  EXPECT_TRUE(ever_showed("Áfa hatályán kívüli"));
}

TEST_F(CodesTest, TheCategoriesListNotesTheFirstLetterAndWithoutRightFourTheEditKeysDoNothing) {
  log_in_without_window("1110");
  open_menu_row("4", "9");
  keys({K_INS, K_ENTER, K_DEL});
  keys({K_ESC});
  leave_menus();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("ÁFA kategóriák"));
  EXPECT_TRUE(ever_showed("Fordított adózású beszerzés"));
  EXPECT_TRUE(ever_showed("[Kód 1. poz: B-Beszerzés, E-Értékesítés, I-Import]"));
  for (const char* message : kRefusals) EXPECT_FALSE(ever_showed(message)) << message;
}

}  // namespace
}  // namespace masterdata::testing
