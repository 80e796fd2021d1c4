// Dates as Julian day numbers (0 is the empty date), their text forms yyyymmdd
// and yyyy.mm.dd, the calendar rules, and the time of day as hh:mm[:ss].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::core {

//! Julian day number of a date: date arithmetic is day-number arithmetic.
//! 0 is the empty date; valid dates run from 0001.01.01 to 9999.12.31.
using DayNumber = std::int32_t;

struct Ymd {
  int year = 0;   //!< 0 for the empty date
  int month = 0;  //!< 1-12
  int day = 0;    //!< 1-31
};

bool is_leap_year(int year);
//! Days in a month of a year; 0 for a month outside 1-12.
int days_in_month(int year, int month);

//! The day number of a date; 0 when the date does not exist or lies outside 1-9999.
DayNumber date_from_ymd(int year, int month, int day);
//! Year, month and day of a day number; all zero for the empty date.
Ymd ymd(DayNumber day);
inline int year_of(DayNumber day) { return ymd(day).year; }
inline int month_of(DayNumber day) { return ymd(day).month; }
inline int day_of(DayNumber day) { return ymd(day).day; }
//! DOW(): 1 = Sunday ... 7 = Saturday; 0 for the empty date.
int day_of_week(DayNumber day);

//! The same day `months` later (or earlier), the day clamped to the month's end.
DayNumber add_months(DayNumber day, int months);

//! DTOS(): "yyyymmdd", eight blanks for the empty date.
std::string dtos(DayNumber day);
//! STOD(): the day of "yyyymmdd"; 0 for blank or invalid text. Call it as
//! core::stod: unqualified, a std::string argument makes ADL pick std::stod.
DayNumber stod(std::string_view text);
//! The display form "yyyy.mm.dd"; "    .  .  " for the empty date.
std::string date_to_display(DayNumber day);
//! CTOD() of the display form: year, month and day as three groups of digits
//! (leading and trailing blanks allowed); 0 for blank or invalid text.
DayNumber ctod(std::string_view text);

//! DATE(): today by the local clock, or the day a FixedToday in force gives.
DayNumber today();

//! Makes today() answer `day` for the scope's lifetime, so that checks against today (a
//! date after today, the proposals of today) give the same result on every run of a test
//! or a tool. Scopes nest; the previous day (or the clock) comes back at the end.
class FixedToday {
 public:
  explicit FixedToday(DayNumber day);
  ~FixedToday();
  FixedToday(const FixedToday&) = delete;
  FixedToday& operator=(const FixedToday&) = delete;

 private:
  DayNumber previous_;
};

//! Seconds since local midnight, now.
int seconds_of_day();
//! "hh:mm:ss" and "hh:mm" of a count of seconds since midnight.
std::string time_hhmmss(int seconds);
std::string time_hhmm(int seconds);
//! TIME(): now as "hh:mm:ss".
inline std::string time_now() { return time_hhmmss(seconds_of_day()); }

}  // namespace rt::core
