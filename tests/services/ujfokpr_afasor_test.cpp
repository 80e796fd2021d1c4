// The VAT-return forms over a `bevsorok` of two editions in the etalon folder of a temporary
// program folder: which form a date or period picks, and the row list of a form.
#include "services/ujfokpr_afasor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"

namespace services::testing {
namespace {

using rt::core::Value;

// Points the global program folder at the test's own directory for each test, so the lookups read
// the `bevsorok` that `forms` writes under `etalon`. A test must call `forms` before it asks for a
// form or row list; `lines` then flattens a list for comparison.
class ReturnRowsTest : public framework::testing::DataTest {
 protected:
  // The old folder is captured in the initializer, before the body replaces it; otherwise the
  // destructor would have nothing to restore.
  ReturnRowsTest() : previous_(framework::program_folder()) {
    std::filesystem::create_directories(dir() / "etalon");
    framework::set_program_folder(dir());
  }
  ~ReturnRowsTest() override { framework::set_program_folder(previous_); }

  //! `bevsorok` with rows {form, order, line, rate, number, kind}, written out of order.
  void forms(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<Value>> values;
    // Values follow the column order given to `make_table`. Each row needs all six strings, and
    // the order must parse as a number or `std::stod` throws.
    for (const auto& r : rows)
      values.push_back({Value(r[0]), Value::number(std::stod(r[1])), Value(r[2]), Value(r[3]), Value(r[4]),
                        Value("Sor " + r[4]), Value(r[5]), Value(""), Value("")});
    make_table(dir() / "etalon", "bevsorok",
               {"NYOMTATV:C:10:0", "SORREND:N:5:0", "AFASOR:C:4:0", "AFAKULCS:C:2:0", "SORSZAM:C:7:0", "NEV:C:100:0",
                "JELLEG:C:4:0", "FOSOR:C:1:0", "APASOR:C:60:0"},
               values);
  }
  // Trimming removes fixed-width padding, so an empty rate leaves a bare slash, as in "BT/".
  static std::vector<std::string> lines(const std::vector<AfaSor>& list) {
    std::vector<std::string> out;
    for (const AfaSor& row : list) {
      EXPECT_EQ(row.mark, " ") << "no row starts marked";
      out.push_back(rt::core::alltrim(row.AFASOR) + "/" + rt::core::alltrim(row.AFAKULCS));
    }
    return out;
  }

 private:
  std::filesystem::path previous_;
};

TEST_F(ReturnRowsTest, TheFormOfADateOrPeriodAndTheNewestForTheRest) {
  forms({{"2465", "2", "B", "27", "02", "K"}, {"1765", "1", "A", "", "01", "K"}, {"2365", "1", "A", "", "01", "K"}});
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "2465"}, {"2023", "2365"}, {"20230315", "2365"}, {"23", "2365"},
      {"2015", "1765"},       {"15", "1765"},   {"2021", "2465"},     {"2099", "2465"}};
  // No form starts with 15, yet 2015 expects 1765, while 2021 and 2099 expect the newest, 2465.
  for (const auto& [when, form] : cases) EXPECT_EQ(AZ_65(when), form) << when.value_or("none");
  // With `true` the number keeps the full ten-character width of NYOMTATV.
  EXPECT_EQ(AZ_65("2023", true), "2365      ");
}

TEST_F(ReturnRowsTest, RowListsKeepTheKindsAskedForInPrintedOrder) {
  forms({{"2465", "4", "BT", "", "04", "T"},
         {"2465", "2", "B", "27", "02", "K"},
         {"2465", "1", "F1", "", "01", "F"},
         {"2465", "3", "BK", "5", "03", "KT"},
         {"2365", "1", "A", "", "01", "K"}});
  // By default K and KT rows stay, sorted by SORREND (2, 3) although written as 4, 2, 1, 3.
  EXPECT_EQ(lines(AFASOROK_FELTOLT()), (std::vector<std::string>{"B/27", "BK/5"}));
  // Passing 1 keeps T and KT instead, so BK is in both lists and the F row in neither.
  EXPECT_EQ(lines(AFASOROK_FELTOLT(std::nullopt, 1)), (std::vector<std::string>{"BK/5", "BT/"}));
  EXPECT_EQ(lines(AFASOROK_FELTOLT("20230101")), (std::vector<std::string>{"A/"}));
}

// The table exists but has no rows.
TEST_F(ReturnRowsTest, NoShippedFormGivesAnEmptyList) {
  forms({});
  EXPECT_EQ(AZ_65(), "");
  EXPECT_TRUE(AFASOROK_FELTOLT().empty());
}

}  // namespace
}  // namespace services::testing
