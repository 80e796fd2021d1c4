// VAT periods: keys by frequency, their kinds, days and payment periods, the VAT date of a
// posting, and the shipped layouts of the four VAT tables.
#include "vat/afakigy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../etalon/shipped_layout.h"
#include "framework/procedfok.h"
#include "runtime/core/error.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace vat {
namespace {

TEST(PeriodKey, FollowsTheReturnFrequency) {
  struct Case {
    const char* bevallas;
    const char* date;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"1", "20240131", "202401"}, {"1", "20241201", "202412"}, {"2", "20240101", "20241n"},
      {"2", "20240331", "20241n"}, {"2", "20240401", "20242n"}, {"2", "20240930", "20243n"},
      {"2", "20241231", "20244n"}, {"", "20240515", "20242n"},  {"3", "20240515", "2024ev"},
      {"1", "", "      "},         {"2", "2024", "      "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(period_key(c.date, frequency_of(c.bevallas)), c.key) << c.bevallas << " " << c.date;
}

TEST(PeriodKey, KindIsReadFromTheLastLetterWithoutCase) {
  EXPECT_EQ(period_kind("202403"), PeriodKind::month);
  EXPECT_EQ(period_kind("20242n"), PeriodKind::quarter);
  EXPECT_EQ(period_kind("20242N"), PeriodKind::quarter);
  EXPECT_EQ(period_kind("2024ev"), PeriodKind::year);
  EXPECT_EQ(period_kind("2024EV"), PeriodKind::year);
}

TEST(PeriodKey, DaysOfAPeriod) {
  struct Case {
    const char* key;
    const char* first;
    const char* last;
  };
  const std::vector<Case> cases = {
      {"202402", "20240201", "20240229"}, {"202302", "20230201", "20230228"}, {"20241n", "20240101", "20240331"},
      {"20244N", "20241001", "20241231"}, {"2024ev", "20240101", "20241231"},
  };
  for (const Case& c : cases) {
    const PeriodDays days = period_days(c.key);
    EXPECT_EQ(days.first, c.first) << c.key;
    EXPECT_EQ(days.last, c.last) << c.key;
  }
  for (const char* bad : {"", "2024", "202413", "20245n", "abcd01"})
    EXPECT_THROW(period_days(bad), rt::core::RuntimeError) << bad;
}

TEST(PeriodKey, PaymentPeriodIsThePeriodAfter) {
  struct Case {
    const char* key;
    const char* payment;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"202403", "202404", "2024.04"}, {"202412", "202501", "2025.01"}, {"20242n", "20243n", "2024.3n"},
      {"20244n", "20251n", "2025.1n"}, {"2024ev", "202501", "2025.01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(payment_period(c.key), c.payment) << c.key;
    EXPECT_EQ(payment_period_caption(payment_period(c.key)), c.caption) << c.key;
  }
}

class VatDate : public ::testing::Test {
 protected:
  VatDate() {
    dir_ = std::filesystem::temp_directory_path() / ("afadat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    rt::dbf::Table::create(dir_ / "tetel.dbf", rt::dbf::Structure({rt::dbf::parse_field_spec("TELJDAT:C:8:0"),
                                                                   rt::dbf::parse_field_spec("AFADAT:C:8:0")}));
  }
  ~VatDate() override {
    framework::DBCLOSE();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(VatDate, IsTheVatDateElseThePerformanceDate) {
  EXPECT_THROW(AFADATUM(), rt::core::RuntimeError);
  framework::DBOPEN("TEST", "tetel", dir_, "tetel", true);
  rt::dbf::WorkArea& area = framework::current_area();
  area.append_blank();
  area.put("TELJDAT", rt::core::Value(std::string("20240315")));
  EXPECT_EQ(AFADATUM(), "20240315");
  area.put("AFADAT", rt::core::Value(std::string("20240402")));
  EXPECT_EQ(AFADATUM(), "20240402");
}

// ---- The shipped layouts ------------------------------------------------------------------

using etalon::testing::shipped_fields;

using Fields = std::vector<std::string>;

TEST(VatTables, ShippedLayouts) {
  // Text widths as the tables' descriptions give them; amounts in forints with two decimals,
  // thousand-forint values whole.
  EXPECT_EQ(shipped_fields("afazar"),
            (Fields{"SORREND N 5 0", "AFAHONAP C 6 0", "ZARAS C 8 0", "BEF N 15 2", "VISSZ N 15 2", "O_BEF N 15 2",
                    "O_VISSZ N 15 2", "S22 N 12 0", "S21 N 12 0", "S23 N 12 0", "S24 N 12 0", "S25 N 12 0",
                    "VJOGCIM C 1 0", "UTALAS C 1 0", "NOTESZ M 10 0"}));
  EXPECT_EQ(shipped_fields("afabev"), (Fields{"AFAHONAP C 6 0", "AFASOR C 4 0", "AFAKULCS C 2 0", "ONREV C 1 0",
                                         "NETTO N 12 0", "AFA N 12 0"}));
  EXPECT_EQ(shipped_fields("afaan"),
            (Fields{"AFAHONAP C 6 0", "TAZON C 6 0", "ONRHONAP C 6 0", "ERTEK N 15 2", "PF_TAZON C 6 0",
                    "PF_NETTO N 15 2", "PF_AFA N 15 2", "NY_FEJAZON C 6 0", "NY_TETAZON C 3 0"}));
  EXPECT_EQ(shipped_fields("bevsorok"),
            (Fields{"NYOMTATV C 10 0", "SORREND N 5 0", "AFASOR C 4 0", "AFAKULCS C 2 0", "SORSZAM C 7 0",
                    "NEV C 100 0", "JELLEG C 4 0", "FOSOR C 1 0", "APASOR C 60 0", "BELFOLDI C 1 0", "KEPLET M 10 0",
                    "ADOALAP_O C 1 0", "ADO_O C 1 0"}));
}

}  // namespace
}  // namespace vat
