// VAT periods: the six-character period keys by the company's return frequency, their payment
// periods and days, and the VAT date of a posting that every VAT rule of the system uses.
#include "vat/afakigy.h"

#include <fmt/format.h>

#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/workarea.h"

namespace vat {

namespace {

int year_of_key(std::string_view key) {
  if (key.size() < 4) return 0;
  int year = 0;
  for (char c : key.substr(0, 4)) {
    if (c < '0' || c > '9') return 0;
    year = year * 10 + (c - '0');
  }
  return year;
}

//! The month (1-12) or quarter (1-4) written in characters 5 and 6, or the quarter's digit.
int number_in_key(std::string_view key, PeriodKind kind) {
  if (key.size() < 6) return 0;
  if (kind == PeriodKind::quarter) return key[4] - '0';
  return (key[4] - '0') * 10 + (key[5] - '0');
}

}  // namespace

Frequency frequency_of(std::string_view bevallas) {
  const std::string value = rt::core::alltrim(bevallas);
  if (value == "1") return Frequency::monthly;
  if (value == "3") return Frequency::yearly;
  return Frequency::quarterly;
}

PeriodKind period_kind(std::string_view key) {
  const std::string trimmed = rt::core::rtrim(key);
  if (trimmed.empty()) return PeriodKind::month;
  const char last = trimmed.back();
  if (last == 'n' || last == 'N') return PeriodKind::quarter;
  if (last == 'v' || last == 'V') return PeriodKind::year;
  return PeriodKind::month;
}

std::string period_key(std::string_view date, Frequency frequency) {
  const rt::core::DayNumber day = rt::core::stod(date);
  if (day == 0) return std::string(6, ' ');
  const rt::core::Ymd d = rt::core::ymd(day);
  switch (frequency) {
    case Frequency::monthly:
      return fmt::format("{:04}{:02}", d.year, d.month);
    case Frequency::quarterly:
      return fmt::format("{:04}{}n", d.year, (d.month + 2) / 3);
    case Frequency::yearly:
      break;
  }
  return fmt::format("{:04}ev", d.year);
}

PeriodDays period_days(std::string_view key) {
  const PeriodKind kind = period_kind(key);
  const int year = year_of_key(key);
  int first_month = 1;
  int last_month = 12;
  if (kind == PeriodKind::month) {
    first_month = last_month = number_in_key(key, kind);
  } else if (kind == PeriodKind::quarter) {
    last_month = number_in_key(key, kind) * 3;
    first_month = last_month - 2;
  }
  if (year == 0 || first_month < 1 || last_month > 12 || first_month > last_month)
    throw rt::core::RuntimeError(rt::core::Error{.code = rt::core::ErrorCode::argument,
                                                 .subsystem = "VAT",
                                                 .description = "Not a VAT period key: \"" + std::string(key) + "\""});
  return {fmt::format("{:04}{:02}01", year, first_month),
          fmt::format("{:04}{:02}{:02}", year, last_month, rt::core::days_in_month(year, last_month))};
}

std::string payment_period(std::string_view key) {
  const PeriodKind kind = period_kind(key);
  const int year = year_of_key(key);
  if (kind == PeriodKind::year) return fmt::format("{:04}01", year + 1);
  const int n = number_in_key(key, kind);
  if (kind == PeriodKind::quarter) return n >= 4 ? fmt::format("{:04}1n", year + 1) : fmt::format("{:04}{}n", year, n + 1);
  return n >= 12 ? fmt::format("{:04}01", year + 1) : fmt::format("{:04}{:02}", year, n + 1);
}

std::string payment_period_caption(std::string_view key) {
  if (key.size() < 6) return std::string(key);
  return std::string(key.substr(0, 4)) + "." + std::string(key.substr(4, 2));
}

std::string AFADATUM() {
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  const std::string afadat = tetel->get("AFADAT").as_text();
  if (!rt::core::alltrim(afadat).empty()) return afadat;
  return tetel->get("TELJDAT").as_text();
}

}  // namespace vat
