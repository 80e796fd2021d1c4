/*
 * Checks calendar arithmetic on day numbers, where 0 is the empty date and also the answer for a
 * date or text that is not valid. The first tests pin date_from_ymd to known values and limits;
 * the later ones use it as the yardstick for the text forms, the month steps and the clock. Tables
 * of cases cover the edges, and one test walks day by day through two centuries. The tests that
 * read the real clock allow for midnight passing between two readings.
 */
#include "runtime/core/date.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace rt::core;
namespace core = rt::core;

namespace {

TEST(Date, LeapYearsAndMonthEnds) {
  struct Case {
    int year;
    bool leap;
  };
  // A century year is a leap year only when 400 divides it: 2000 and 2400 are, 1900 and 2100 are
  // not.
  constexpr Case cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}, {2400, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
    EXPECT_EQ(days_in_month(c.year, 2), c.leap ? 29 : 28) << c.year;
    EXPECT_EQ(date_from_ymd(c.year, 2, 29) != 0, c.leap) << c.year;
  }
  constexpr int kEnds[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(days_in_month(2023, m), kEnds[m - 1]) << m;
    EXPECT_NE(date_from_ymd(2023, m, kEnds[m - 1]), 0) << m;
    // One day past the month's end must be refused with 0, not carried into the next month.
    EXPECT_EQ(date_from_ymd(2023, m, kEnds[m - 1] + 1), 0) << m;
  }
  // A month outside 1 to 12 has no days, so a caller can pass an unchecked month.
  EXPECT_EQ(days_in_month(2023, 0), 0);
  EXPECT_EQ(days_in_month(2023, 13), 0);
}

TEST(Date, DayNumbersAreJulianDays) {
  // The absolute number matters, not only differences between days: 2451545 is the Julian day of 1
  // January 2000.
  EXPECT_EQ(date_from_ymd(2000, 1, 1), 2451545);
  EXPECT_EQ(date_from_ymd(1970, 1, 1), 2440588);
  // 2024 has a 29 February between the two days, hence 2; in 2023 they are neighbours.
  EXPECT_EQ(date_from_ymd(2024, 3, 1) - date_from_ymd(2024, 2, 28), 2);
  EXPECT_EQ(date_from_ymd(2023, 3, 1) - date_from_ymd(2023, 2, 28), 1);
  EXPECT_EQ(date_from_ymd(2024, 12, 31) + 1, date_from_ymd(2025, 1, 1));
  // Weekdays count from Sunday as 1 to Saturday as 7, and 0 is kept for the empty date.
  EXPECT_EQ(day_of_week(date_from_ymd(2026, 12, 14)), 2);  // a Monday
  EXPECT_EQ(day_of_week(date_from_ymd(2000, 1, 1)), 7);    // a Saturday
  EXPECT_EQ(day_of_week(date_from_ymd(2000, 1, 2)), 1);    // a Sunday
  EXPECT_EQ(day_of_week(0), 0);
}

TEST(Date, InvalidDatesAreZero) {
  struct Case {
    int y, m, d;
  };
  // Years run from 1 to 9999; the two checks after the loop show that both ends are still valid.
  constexpr Case cases[] = {{2023, 2, 29}, {2024, 4, 31}, {2024, 0, 1}, {2024, 13, 1}, {2024, 1, 0},
                            {2024, 1, 32}, {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1},   {1900, 2, 29}};
  for (const auto& c : cases) EXPECT_EQ(date_from_ymd(c.y, c.m, c.d), 0) << c.y << "." << c.m << "." << c.d;
  EXPECT_NE(date_from_ymd(1, 1, 1), 0);
  EXPECT_NE(date_from_ymd(9999, 12, 31), 0);
}

TEST(Date, EveryDayRoundTripsThroughItsTexts) {
  // The span takes in February of 1900 and 2100, which have no 29th, and of 2000, which has one.
  const DayNumber first = date_from_ymd(1899, 12, 1), last = date_from_ymd(2101, 3, 1);
  // The weekday is taken once and then counted on by hand, so a slip in day_of_week at any later
  // day shows.
  int expected_weekday = day_of_week(first);
  for (DayNumber day = first; day <= last; ++day) {
    const Ymd d = ymd(day);
    ASSERT_EQ(date_from_ymd(d.year, d.month, d.day), day);
    // The qualified name matters: with a std::string argument, a plain stod would also bring in
    // std::stod, which reads a floating-point number.
    ASSERT_EQ(core::stod(dtos(day)), day) << dtos(day);
    ASSERT_EQ(ctod(date_to_display(day)), day) << date_to_display(day);
    ASSERT_EQ(day_of_week(day), expected_weekday);
    // Steps 1 to 2 and so on, and 7 back to 1, since 7 % 7 + 1 = 1.
    expected_weekday = expected_weekday % 7 + 1;
  }
}

TEST(Date, TextForms) {
  const DayNumber d = date_from_ymd(2024, 2, 9);
  EXPECT_EQ(dtos(d), "20240209");
  EXPECT_EQ(date_to_display(d), "2024.02.09");
  EXPECT_EQ(dtos(date_from_ymd(1, 1, 1)), "00010101");
  // The empty date keeps the width of a filled one in both forms, and the display form keeps its
  // dots too.
  EXPECT_EQ(dtos(0), "        ");
  EXPECT_EQ(date_to_display(0), "    .  .  ");
  const Ymd parts = ymd(d);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.month, 2);
  EXPECT_EQ(parts.day, 9);
  EXPECT_EQ(ymd(0).year, 0);
}

TEST(Date, BadTextGivesTheEmptyDate) {
  // The stored form is exactly eight digits of a real day: seven, nine, a blank inside or
  // separators give 0.
  constexpr const char* bad_dtos[] = {"", "        ", "20230229", "20241301", "2024010", "202401011",
                                      "2024-1-1", "2024 101", "abcdefgh", "00000000"};
  for (const char* t : bad_dtos) EXPECT_EQ(core::stod(t), 0) << '"' << t << '"';
  constexpr const char* bad_ctod[] = {"",           "    .  .  ", "2023.02.29", "2024.13.01", "2024.00.10",
                                      "2024.01",    "2024.01.01.", "2024..01",  "x2024.01.01", "20240101",
                                      "2024.01.1x", "12345.1.1"};
  for (const char* t : bad_ctod) EXPECT_EQ(ctod(t), 0) << '"' << t << '"';
  // The display form is read more loosely: blanks around it, one-digit parts and dashes are
  // accepted.
  EXPECT_EQ(ctod(" 2024.1.5 "), date_from_ymd(2024, 1, 5));
  EXPECT_EQ(ctod("2024-01-05"), date_from_ymd(2024, 1, 5));
}

TEST(Date, AddMonthsClampsTheDay) {
  struct Case {
    Ymd from;
    int months;
    Ymd to;
  };
  // The day is cut to the length of the target month: 31 January 2024 plus one month is 29
  // February. Going back 13 months from January 2024 crosses two year ends, to December 2022.
  const Case cases[] = {
      {{2024, 1, 31}, 1, {2024, 2, 29}},  {{2023, 1, 31}, 1, {2023, 2, 28}},   {{2024, 3, 31}, -1, {2024, 2, 29}},
      {{2024, 1, 15}, -13, {2022, 12, 15}}, {{2024, 2, 29}, 12, {2025, 2, 28}}, {{2024, 11, 30}, 3, {2025, 2, 28}},
      {{2024, 5, 22}, 0, {2024, 5, 22}},  {{2024, 12, 22}, 1, {2025, 1, 22}},  {{2025, 1, 10}, -1, {2024, 12, 10}},
  };
  for (const auto& c : cases) {
    const DayNumber got = add_months(date_from_ymd(c.from.year, c.from.month, c.from.day), c.months);
    EXPECT_EQ(dtos(got), dtos(date_from_ymd(c.to.year, c.to.month, c.to.day)))
        << dtos(date_from_ymd(c.from.year, c.from.month, c.from.day)) << " + " << c.months;
  }
  EXPECT_EQ(add_months(0, 1), 0);
  // A step past the year 9999 leaves the valid range and gives the empty date.
  EXPECT_EQ(add_months(date_from_ymd(9999, 12, 1), 1), 0);
}

TEST(Date, TimeOfDay) {
  EXPECT_EQ(time_hhmmss(0), "00:00:00");
  EXPECT_EQ(time_hhmmss(13 * 3600 + 5 * 60 + 9), "13:05:09");
  EXPECT_EQ(time_hhmm(23 * 3600 + 59 * 60 + 59), "23:59");
  // Seconds beyond a day wrap round: 86461 is 61 seconds past midnight.
  EXPECT_EQ(time_hhmmss(86400 + 61), "00:01:01");
  const std::string now = time_now();
  ASSERT_EQ(now.size(), 8u);
  EXPECT_EQ(now[2], ':');
  EXPECT_EQ(now[5], ':');
}

TEST(Date, TodayIsTheLocalDate) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  const DayNumber expected = date_from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  const DayNumber got = today();
  EXPECT_TRUE(got == expected || got == expected + 1);  // midnight may pass in between
}

// A fixed day holds for its scope, nests, and gives the clock back at the end.
TEST(Today, FixedDayHoldsForItsScopeAndNests) {
  const DayNumber clock = today();
  const DayNumber day = core::stod("20250115");
  {
    FixedToday fixed(day);
    EXPECT_EQ(today(), day);
    {
      FixedToday inner(day + 3);
      EXPECT_EQ(today(), day + 3);
    }
    // Leaving the inner scope brings back the outer fixed day, not the clock.
    EXPECT_EQ(today(), day);
  }
  EXPECT_TRUE(today() == clock || today() == clock + 1);
}

}  // namespace
