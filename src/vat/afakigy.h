// VAT periods: the six-character period keys by the company's return frequency, their payment
// periods and days, and the VAT date of a posting that every VAT rule of the system uses.
#pragma once

#include <string>
#include <string_view>

namespace vat {

//! How often the company files its VAT return (BEVALLAS of razon).
enum class Frequency { monthly, quarterly, yearly };

//! BEVALLAS "1" monthly, "3" yearly; "2", empty or anything else quarterly.
Frequency frequency_of(std::string_view bevallas);

//! The kind of a period key, read from its last letter without regard to case: "N" a quarter
//! ("2024" + "1n".."4n"), "V" a year ("2024ev"), anything else a month ("202403").
enum class PeriodKind { month, quarter, year };
PeriodKind period_kind(std::string_view key);

//! The period key (AFAHONAP) of a date "yyyymmdd": yyyymm, the year and "1n".."4n" (lower-case
//! "n"), or the year and "ev". An empty or invalid date gives six blanks.
std::string period_key(std::string_view date, Frequency frequency);

//! The first and last day ("yyyymmdd") of the period a key names.
struct PeriodDays {
  std::string first;
  std::string last;
};
PeriodDays period_days(std::string_view key);

//! The payment period of a VAT period: the next month (December goes to January of the next
//! year), the next quarter ("4n" goes to "1n" of the next year), and for a year January of
//! the next year.
std::string payment_period(std::string_view key);

//! A payment period as the screens show it: the year, a point and the key's last two
//! characters ("2024.03", "2024.2n").
std::string payment_period_caption(std::string_view key);

//! The VAT date of the current "tetel" record, "yyyymmdd": AFADAT when not empty, else TELJDAT.
std::string AFADATUM();

}  // namespace vat
