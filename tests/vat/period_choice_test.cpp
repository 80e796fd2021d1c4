// The choice of the next VAT period: by the filer's frequency, the last period and its lock,
// today and the answers of the period window, the new key and months or the exact refusal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "vat/afakigy.h"

namespace vat {
namespace {

using Outcome = PeriodChoice::Outcome;

constexpr const char* kOpen = " befizetési időszak nincs lezárva, az összesítés nem futtatható.";
constexpr const char* kQuarterNotOver =
    "Tárgy időszak ÁFA összesítés lezárva.;Következő időszakot még nem lehet összesíteni.";
constexpr const char* kMonthNotOver = "Tárgy hónap AFA összesítés lezárva.; Következő hónapot még nem lehet összesíteni.";
constexpr const char* kMonthlyToQuarterly =
    "Az utolsó AFA zárás havi bevallásra utal.;Negyedéves bevallásra csak negyedév váltáskor lehet áttérni.";

struct Case {
  const char* name;
  Frequency frequency;
  const char* last_key;  //!< "" for none
  bool locked;
  const char* today;
  std::optional<std::string> first, last;  //!< the window's answers
  Outcome outcome;
  const char* key_or_message;  //!< the key chosen, or the refusal (UTF-8)
  const char* first_month = "";
  const char* last_month = "";
};

PeriodChoice choose(const Case& c) {
  std::optional<StoredPeriod> last;
  if (*c.last_key) last = StoredPeriod{c.last_key, c.locked ? "20250120" : "", 4};
  return choose_period(c.frequency, last, 2024, c.today, PeriodAnswers{c.first, c.last});
}

TEST(PeriodChoice, ByFrequencyLastPeriodAndToday) {
  const Frequency M = Frequency::monthly, Q = Frequency::quarterly, Y = Frequency::yearly;
  const std::vector<Case> cases = {
      // No period yet: the first month or quarter of the first open year, nothing asked.
      {"quarterly first", Q, "", false, "20250315", {}, {}, Outcome::chosen, "20241n", "202401", "202403"},
      {"monthly first", M, "", false, "20250315", {}, {}, Outcome::chosen, "202401", "202401", "202401"},
      // An open last period refuses for every frequency, a yearly filer's too.
      {"quarter open", Q, "20244n", false, "20250315", {}, {}, Outcome::refused,
       "2025.1n befizetési időszak nincs lezárva, az összesítés nem futtatható."},
      {"month open", M, "202405", false, "20240715", {}, {}, Outcome::refused,
       "2024.06 befizetési időszak nincs lezárva, az összesítés nem futtatható."},
      {"year open", Y, "2024ev", false, "20250315", std::string("202501"), std::string("202512"), Outcome::refused,
       "2025.01 befizetési időszak nincs lezárva, az összesítés nem futtatható."},
      // After a quarter: not before the month the next quarter begins.
      {"Q4 in December", Q, "20244n", true, "20241231", {}, {}, Outcome::refused, kQuarterNotOver},
      {"Q4 in January", Q, "20244n", true, "20250101", {}, {}, Outcome::chosen, "20251n", "202501", "202503"},
      {"Q4 monthly in January", M, "20244n", true, "20250110", {}, {}, Outcome::chosen, "202501", "202501", "202501"},
      {"Q2 in June", Q, "20242n", true, "20240630", {}, {}, Outcome::refused, kQuarterNotOver},
      {"Q2 in July", Q, "20242n", true, "20240701", {}, {}, Outcome::chosen, "20243n", "202407", "202409"},
      {"Q2 to monthly", M, "20242n", true, "20240915", {}, {}, Outcome::chosen, "202407", "202407", "202407"},
      // After a month: not while it is the current month.
      {"May in May", M, "202405", true, "20240531", {}, {}, Outcome::refused, kMonthNotOver},
      {"May in June", M, "202405", true, "20240601", {}, {}, Outcome::chosen, "202406", "202406", "202406"},
      {"December monthly", M, "202412", true, "20250105", {}, {}, Outcome::chosen, "202501", "202501", "202501"},
      {"December quarterly", Q, "202412", true, "20250105", {}, {}, Outcome::chosen, "20251n", "202501", "202503"},
      {"March to quarterly", Q, "202403", true, "20240405", {}, {}, Outcome::chosen, "20242n", "202404", "202406"},
      {"May to quarterly", Q, "202405", true, "20240605", {}, {}, Outcome::refused, kMonthlyToQuarterly},
      // A yearly filer is asked January and December of the proposed year.
      {"yearly first", Y, "", false, "20250315", std::string("202401"), std::string("202412"), Outcome::chosen,
       "2024ev", "202401", "202412"},
      {"yearly next", Y, "2024ev", true, "20250315", std::string("202501"), std::string("202512"), Outcome::chosen,
       "2025ev", "202501", "202512"},
      {"yearly one month", Y, "2024ev", true, "20250315", std::string("202501"), std::string("202501"), Outcome::chosen,
       "202501", "202501", "202501"},
      {"yearly Esc", Y, "2024ev", true, "20250315", {}, {}, Outcome::cancelled, ""},
      {"yearly before proposed", Y, "2024ev", true, "20250315", std::string("202401"), std::string("202412"),
       Outcome::rejected, "Hibás időszak."},
      {"yearly not January", Y, "2024ev", true, "20250315", std::string("202502"), std::string("202512"),
       Outcome::rejected, "Hibás időszak."},
      {"yearly other year", Y, "2024ev", true, "20250315", std::string("202501"), std::string("202612"),
       Outcome::rejected, "Hibás időszak."},
      // After a yearly period, a monthly filer picks a month, a quarterly filer a quarter.
      {"year to monthly", M, "2024ev", true, "20250315", std::string("202502"), {}, Outcome::chosen, "202502", "202502",
       "202502"},
      {"year to monthly Esc", M, "2024ev", true, "20250315", {}, {}, Outcome::cancelled, ""},
      {"year to quarterly", Q, "2024ev", true, "20250315", std::string("202504"), std::string("202506"),
       Outcome::chosen, "20252n", "202504", "202506"},
      {"year to quarterly half", Q, "2024ev", true, "20250315", std::string("202501"), std::string("202506"),
       Outcome::rejected, "Hibás időszak."},
      {"year to monthly earlier", M, "2024ev", true, "20250315", std::string("202312"), {}, Outcome::rejected,
       "Hibás időszak."},
  };
  for (const Case& c : cases) {
    const PeriodChoice choice = choose(c);
    EXPECT_EQ(choice.outcome, c.outcome) << c.name;
    if (c.outcome == Outcome::chosen) {
      EXPECT_EQ(choice.key, c.key_or_message) << c.name;
      EXPECT_EQ(choice.first_month, c.first_month) << c.name;
      EXPECT_EQ(choice.last_month, c.last_month) << c.name;
    } else {
      EXPECT_EQ(rt::core::cp852_to_utf8(choice.message), c.key_or_message) << c.name;
    }
  }
}

TEST(PeriodChoice, RemembersTheLastPeriodItWasMadeFrom) {
  const StoredPeriod last{"20244n", "20250120", 7};
  const PeriodChoice choice = choose_period(Frequency::quarterly, last, 2024, "20250201");
  ASSERT_TRUE(choice.chosen_after);
  EXPECT_EQ(choice.chosen_after->key, "20244n");
  EXPECT_EQ(choice.chosen_after->sorrend, 7);
  EXPECT_FALSE(choose_period(Frequency::quarterly, std::nullopt, 2024, "20250201").chosen_after);
}

TEST(PeriodChoice, WindowsAndTheirDefaults) {
  const StoredPeriod year{"2024ev", "20250120", 1};
  const StoredPeriod quarter{"20244n", "20250120", 1};
  const std::optional<PeriodWindow> yearly_first = period_window(Frequency::yearly, std::nullopt, 2023, "20250315");
  ASSERT_TRUE(yearly_first);
  EXPECT_EQ(yearly_first->fields, 2);
  EXPECT_EQ(yearly_first->first_default, "202301");
  EXPECT_EQ(yearly_first->last_default, "202312");
  const std::optional<PeriodWindow> monthly = period_window(Frequency::monthly, year, 2023, "20250315");
  ASSERT_TRUE(monthly);
  EXPECT_EQ(monthly->fields, 1);
  EXPECT_EQ(monthly->first_default, "202501");
  EXPECT_EQ(period_window(Frequency::quarterly, year, 2023, "20250315")->last_default, "202503");
  // Nothing is asked when the choice needs no answer, or refuses.
  EXPECT_FALSE(period_window(Frequency::quarterly, quarter, 2023, "20250315"));
  EXPECT_FALSE(period_window(Frequency::quarterly, std::nullopt, 2023, "20250315"));
  EXPECT_FALSE(period_window(Frequency::yearly, StoredPeriod{"2024ev", "", 1}, 2023, "20250315"));
}

TEST(PeriodChoice, StartQuestion) {
  PeriodChoice month;
  month.key = month.first_month = month.last_month = "202406";
  EXPECT_EQ(rt::core::cp852_to_utf8(start_question(month)),
            "Befizetés hónapja: 2024.07.   ÁFA összesítés hónapja: 2024.06;Indítja az összesítést?");
  PeriodChoice quarter;
  quarter.key = "20243n";
  quarter.first_month = "202407";
  quarter.last_month = "202409";
  EXPECT_EQ(rt::core::cp852_to_utf8(start_question(quarter)),
            "ÁFA összesítés időszaka : 2024.07 - 2024.09;Indítja az összesítést?");
}

}  // namespace
}  // namespace vat
