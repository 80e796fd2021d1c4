/*
 * Turns calendar dates into Julian day numbers and back, and builds the text forms, month
 * arithmetic and clock readings on that pair of conversions. Dates made from parts go through
 * date_from_ymd, which answers 0 for one that does not exist, so the parsers only split text and
 * leave the calendar to it. The single piece of shared state is the fixed day, which today()
 * consults before the clock.
 */
#include "runtime/core/date.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

namespace rt::core {
namespace {

// Julian day number of 1970.01.01: the day counts below are relative to it.
constexpr DayNumber kJulianOf1970 = 2440588;

// Days from 1970.01.01 in the proleptic Gregorian calendar, counted in 400-year
// eras that start on 1 March so that the leap day ends each era's year.
constexpr long days_from_civil(int y, int m, int d) {
  // January and February count as the end of the year before: 2000.02.29 is the last day of year
  // 1999.
  y -= m <= 2;
  // Division truncates toward zero; the shift by 399 makes it round down, so year -1 falls in era
  // -1 and yoe stays within 0-399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Ymd civil_from_days(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes the leap days out before dividing. The era's last day, 146096, becomes 146096 - 100 + 4
  // - 1 = 145999, hence year 399 and not 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

constexpr DayNumber kFirstDay = days_from_civil(1, 1, 1) + kJulianOf1970;
constexpr DayNumber kLastDay = days_from_civil(9999, 12, 31) + kJulianOf1970;

bool in_range(DayNumber day) { return day >= kFirstDay && day <= kLastDay; }

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int to_int(std::string_view digits) {
  int n = 0;
  // No overflow check: callers pass at most four digits.
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

DayNumber date_from_ymd(int year, int month, int day) {
  // A month outside 1-12 has 0 days, so the day test rejects it too.
  if (year < 1 || year > 9999 || day < 1 || day > days_in_month(year, month)) return 0;
  return static_cast<DayNumber>(days_from_civil(year, month, day) + kJulianOf1970);
}

Ymd ymd(DayNumber day) {
  // The formulas would turn 0 into a real, far earlier date.
  if (day == 0) return {};
  return civil_from_days(static_cast<long>(day) - kJulianOf1970);
}

int day_of_week(DayNumber day) {
  if (day == 0) return 0;
  return (day + 1) % 7 + 1;  // Julian day 0 was a Monday
}

DayNumber add_months(DayNumber day, int months) {
  if (day == 0) return 0;
  const Ymd d = ymd(day);
  // Months counted from 0 in one number: 2024.01.31 plus 1 gives 24289, which is 2024 and month 2,
  // and the day is clamped to 29.
  const long total = static_cast<long>(d.year) * 12 + (d.month - 1) + months;
  // Rounds down for negative totals, keeping the month within 1-12; date_from_ymd then answers 0
  // for such a year.
  const int year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
  const int month = static_cast<int>(total - static_cast<long>(year) * 12) + 1;
  return date_from_ymd(year, month, std::min(d.day, days_in_month(year, month)));
}

std::string dtos(DayNumber day) {
  if (!in_range(day)) return std::string(8, ' ');
  const Ymd d = ymd(day);
  // Digit by digit: every record write that carries a date field comes here.
  std::string out(8, '0');
  const auto digits = [&out](int value, std::size_t at, std::size_t width) {
    // Fills from the right, so short values keep their leading zeros.
    for (std::size_t i = at + width; i > at; value /= 10) out[--i] = static_cast<char>('0' + value % 10);
  };
  digits(d.year, 0, 4);
  digits(d.month, 4, 2);
  digits(d.day, 6, 2);
  return out;
}

DayNumber stod(std::string_view text) {
  if (text.size() != 8 || !is_digits(text)) return 0;
  return date_from_ymd(to_int(text.substr(0, 4)), to_int(text.substr(4, 2)), to_int(text.substr(6, 2)));
}

std::string date_to_display(DayNumber day) {
  if (!in_range(day)) return "    .  .  ";
  const Ymd d = ymd(day);
  return fmt::format("{:04}.{:02}.{:02}", d.year, d.month, d.day);
}

DayNumber ctod(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Three runs of digits, each pair parted by one other character.
  std::string_view groups[3];
  for (int g = 0; g < 3; ++g) {
    if (g > 0) {
      if (text.empty()) return 0;
      // The run before took every digit, so this drops a non-digit, whichever it is: "2024-1-5"
      // reads as 2024.01.05.
      text.remove_prefix(1);
    }
    std::size_t len = 0;
    while (len < text.size() && text[len] >= '0' && text[len] <= '9') ++len;
    // Years are taken as written: "24.01.05" lies in year 24.
    if (len == 0 || len > 4) return 0;
    groups[g] = text.substr(0, len);
    text.remove_prefix(len);
  }
  if (!text.empty()) return 0;
  return date_from_ymd(to_int(groups[0]), to_int(groups[1]), to_int(groups[2]));
}

namespace {
// 0: the clock.
DayNumber g_fixed_today = 0;
}  // namespace

// A day of 0 puts the clock back in force for the scope.
FixedToday::FixedToday(DayNumber day) : previous_(g_fixed_today) { g_fixed_today = day; }
FixedToday::~FixedToday() { g_fixed_today = previous_; }

DayNumber today() {
  if (g_fixed_today != 0) return g_fixed_today;
  const std::tm tm = local_now();
  return date_from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int seconds_of_day() {
  const std::tm tm = local_now();
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

std::string time_hhmmss(int seconds) {
  // Wraps into one day, negatives included: -1 becomes 86399, shown as 23:59:59.
  seconds = ((seconds % 86400) + 86400) % 86400;
  return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Cuts the seconds off without rounding.
std::string time_hhmm(int seconds) { return time_hhmmss(seconds).substr(0, 5); }

}  // namespace rt::core
