// The totals footer of a line view in both views and the check-result window, on the
// headless screen of the posting test company.
#include <gtest/gtest.h>

#include <string>

#include "framework/browse_helpers.h"
#include "posting/entry_points.h"
#include "posting/konyvel.h"
#include "posting_company.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_megnez.h"

namespace posting::testing {
namespace {

// Draws rows and totals through the posting code and compares the cells of the headless screen. In
// the first fixture the cell texts come from KONTIR_SHOWBLOCK; a test fills state().KONTIR, stands
// on a stored entry and calls FOOSSZEGKIIR, which combines the totals with the rate rows of that
// entry. Another test starts from stored lines and reaches the same functions through the
// installed entry points. The second fixture checks the word KILEPELLKEZEL returns, with its keys
// queued before the call.
class LineScreenTest : public PostingCompanyTest {
 protected:
  LineScreenTest() : browse_(23, 5, 32, 67) {
    for (int column = 1; column <= 5; ++column) {
      rt::widgets::BrowseColumn c;
      c.width = kWidths[column - 1];
      // The column is captured by value because the loop changes it, while browse_ and currency_
      // are read through this whenever a cell is drawn.
      c.value = [this, column] { return rt::core::Value(KONTIR_SHOWBLOCK(browse_, column, currency_)); };
      browse_.add_column(std::move(c));
    }
    browse_.set_column_separator(" ");
    browse_.cargo = framework::BrowseCargo::for_array(1);
    framework::attach_array(browse_);
  }

  std::string text(int row, int col, int n) {
    // The cut is made in CP852, where one byte is one screen column, and converted afterwards. In
    // UTF-8 the ten columns of "Kalkulált:" take 11 bytes.
    rt::term::screen().refresh();
    return rt::core::cp852_to_utf8(backend().raw_line(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
  }
  //! The footer rows under the browse, trimmed on the right.
  std::string footer(int n) {
    // n counts from 0, so footer(2) is the third row under the browse, the one for the calculated
    // value.
    const std::string s = text(browse_.bottom() + 1 + n, 0, 100);
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
  }

  static constexpr int kWidths[] = {10, 17, 5, 10, 17};
  rt::widgets::Browse browse_;
  std::string currency_ = "HUF";
};

TEST_F(LineScreenTest, FooterShowsTotalsByViewAndTheCalculatedForintValue) {
  entry("000200", "B01", {{"DNEM", "EUR"}, {"TELJDAT", "20250110"}});
  // 60 at 400 is 24,000 and 40 at 410 is 16,400, together the 40,400 forints expected in the third
  // row.
  add("arfolyam", {{{"TAZON", "000200"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"ARF", "400"}, {"OSSZEG", "60"}},
                   {{"TAZON", "000200"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"ARF", "410"}, {"OSSZEG", "40"}}});
  entry("000201", "B01", {{"DNEM", "JPY"}, {"TELJDAT", "20250110"}});
  add("arfolyam", {{{"TAZON", "000201"}, {"FORMA", "1"}, {"DNEM", "JPY"}, {"ARF", "252.3"}}});
  entry("000202", "B01", {{"DNEM", "JPY"}, {"TELJDAT", "20250110"}});
  state().KONTIR = {KontirSor{"385", 40400, 100, 0, 0, "311", 40400, 100, 0, 0}};
  browse_.stabilize();
  // Positions count from 0 here: 1 is the debit amount and 4 the credit amount, which the cell
  // blocks number 2 and 5.
  const int debit = browse_.column_screen_col(1);
  const int credit = browse_.column_screen_col(4);

  // Forint view: totals and labels, the third row cleared.
  stand_on("000200");
  rt::term::screen().say(browse_.bottom() + 3, browse_.column_screen_col(0), "leftover text");
  FOOSSZEGKIIR(browse_, "HUF");
  EXPECT_EQ(text(browse_.bottom() + 1, debit, 17), std::string(17, '-'));
  EXPECT_EQ(text(browse_.bottom() + 1, credit, 17), std::string(17, '-'));
  EXPECT_EQ(text(browse_.bottom() + 2, debit, 21), "        40,400.00 HUF");
  EXPECT_EQ(text(browse_.bottom() + 2, credit, 21), "        40,400.00 HUF");
  EXPECT_EQ(footer(2), "");

  // Currency view with batches: their forint sum.
  FOOSSZEGKIIR(browse_, "EUR");
  EXPECT_EQ(text(browse_.bottom() + 2, debit, 21), "           100.00 EUR");
  EXPECT_EQ(text(browse_.bottom() + 3, browse_.column_screen_col(0), 10), "Kalkulált:");
  EXPECT_EQ(text(browse_.bottom() + 3, debit, 21), "        40,400.00 HUF");

  // Currency view with a rate: the debit total at that rate over the unit of 100.
  framework::DBCLOSE("TEST");
  stand_on("000201");
  FOOSSZEGKIIR(browse_, "JPY");
  // 100 yen at 252.3 for 100 units: 100 * 252.3 / 100 = 252.30.
  EXPECT_EQ(text(browse_.bottom() + 3, debit, 21), "           252.30 HUF");

  // Without a booking rate of its own the third row stays empty.
  framework::DBCLOSE("TEST");
  stand_on("000202");
  FOOSSZEGKIIR(browse_, "JPY");
  EXPECT_EQ(footer(2), "");
}

// The read-only line view of the services shows a stored entry through what posting installs.
TEST_F(LineScreenTest, EntryViewShowsTheStoredLinesAndTotals) {
  entry("000210", "V00");
  line("tart", "000210", "521", 1000);
  line("tart", "000210", "466", 270);
  line("kov", "000210", "454", 1270);
  install_entry_points();
  stand_on("000210");
  backend().keys({rt::term::K_ESC});
  EXPECT_EQ(services::KONTIRMEGNEZ(1, false), "KILEP");
  // The hooks stand at namespace scope and outlive the test object, so they are taken out again
  // before the next test runs.
  services::FELTOLT.uninstall();
  services::URESKONTIR.uninstall();
  services::KONTIR_SHOWBLOCK.uninstall();
  services::FOOSSZEGKIIR.uninstall();
  EXPECT_TRUE(backend().ever_showed("521"));
  EXPECT_TRUE(backend().ever_showed("1,270.00 HUF"));
  // Two debit lines and one credit line make two rows, as the credit shares the first row.
  EXPECT_EQ(state().KONTIR.size(), 2u);
}

class CheckResultTest : public PostingCompanyTest {};

TEST_F(CheckResultTest, EmptyTextsAreOkWithoutAWindow) {
  rt::term::screen().refresh();
  const auto before = backend().lines();
  EXPECT_EQ(KILEPELLKEZEL("", ""), "ok");
  rt::term::screen().refresh();
  EXPECT_EQ(backend().lines(), before);
}

TEST_F(CheckResultTest, WarningsAskWhetherToChangeAndErrorsRefuse) {
  struct Case {
    std::string errors, warnings, answer, result;
  };
  const std::vector<Case> cases = {
      {"", "Figyelj!\r\n", "I", "tovabb"},
      {"", "Figyelj!\r\n", "N", "ok"},
      {"Nem egyezik.\r\n", "Figyelj!\r\n", "", "hibas"},
  };
  for (const Case& c : cases) {
    // Keys are read in the order queued: Esc for the text, then the answer. With errors no answer
    // is queued, because the result is "hibas" without a question.
    backend().keys({rt::term::K_ESC});  // leaves the text window
    if (!c.answer.empty()) backend().type(c.answer);
    EXPECT_EQ(KILEPELLKEZEL(c.errors, c.warnings), c.result) << c.answer;
  }
  EXPECT_TRUE(backend().ever_showed("Figyelmeztetés:"));
  EXPECT_TRUE(backend().ever_showed("Hiba:"));
  EXPECT_TRUE(backend().ever_showed("(Hiba esetén a könyvelési tétel nem vehető fel"));
  EXPECT_TRUE(backend().ever_showed("Módosít ?"));
}

}  // namespace
}  // namespace posting::testing
