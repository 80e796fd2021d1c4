// Business years of the open company: the balance day turned into year bounds, whether a
// year is open, the journal sequence numbers of each business year, the VAT-return period
// codes, and the ids of new records.
//
//   Rule 1: a date is text yyyymmdd; the balance day is FORDNAP (mmdd, the last day of the
//           business year) of the current `partner` row, which the shell keeps on the open
//           company. A business year is named by the calendar year in which it starts.
//   Rule 2: a balance day that is no date in some year ("0231", "0229" outside a leap year)
//           stands for the last day of its month in that year; a month outside 1-12 or a
//           blank balance day counts as "1231". No helper fails on one.
//   Rule 3: RAZON_FG is the only issuer of ids. It reads, adds 1 and stores under one record
//           lock of `razon`, so no two workstations ever get one id; a `razon` without its
//           record or a counter that cannot grow is an error, never a counter started anew.
//   Rule 4: SORSZAMOZ holds each `tetel` record lock only for its own write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/date.h"

namespace rt::dbf {
class WorkArea;
}

namespace services {

//! The balance day in force for `year`: FORDNAP of the current `partner` row (rule 2).
std::string balance_day(int year);

//! The `evek` row of a business year: found and closed; without a row, whether the year lies
//! before the first year the company keeps.
struct YearRow {
  bool found = false;
  bool closed = false;
  bool before_first = false;
};
YearRow year_row(const std::string& year);
//! The same read through `evek`, an area of the company's `evek` the caller holds open for a run
//! of lookups (its order and record are moved), at the cost of no scope per lookup.
YearRow year_row(rt::dbf::WorkArea& evek, const std::string& year);

//! The business year (yyyy) of a date.
std::string UZLETIEV(std::string_view date);
//! The last day (yyyymmdd) of the business year of `date`: the `to` of BESZIDO.
std::string year_end(std::string_view date);
//! The mmdd of the first day of a business year (default: the current calendar year's).
std::string UZLEVELSONAP(std::optional<std::string_view> year = std::nullopt);
//! Sets from and to (yyyymmdd) to the bounds of the business year of `date`.
void BESZIDO(std::string_view date, std::string& from, std::string& to);
//! The period dialog of the lists at (row, column): proposes the current business year up to
//! today whatever from and to held, and returns true with from and to (yyyymmdd) once the
//! period passes; false on Esc. `year_check` 1 keeps the period inside one business year
//! unless the year of from is open; `first_day_check` 1 wants from on a business year's first
//! day. The bottom four screen rows and the colour are as before on return.
bool IDOINT(std::string& from, std::string& to, int row, int column, int year_check, int first_day_check);
//! The business year of the date is open; before the first year of `evek` it is not.
bool NYITOTT_EV(std::string_view date);
//! The same read through `evek`, as year_row's second form.
bool NYITOTT_EV(rt::dbf::WorkArea& evek, std::string_view date);
//! "I" when the date ends a closed business year and the user wants its closing postings
//! in the list, else "N".
std::string ZAROKERDES(std::string_view date);

//! The next VAT-return period code (month yyyymm, quarter yyyyqn, year yyyy?V); with
//! `picture` formatted "@R XXXX.XX". An empty code gives an empty text.
std::string BEVIDO(std::string_view code, bool picture);

//! A new id from the `razon` counter of that name ("tazon", "szazon", "ny_fejazon").
std::string RAZON_FG(std::string_view name);

//! Numbers the entries of `tetel` (SORSZAM) from 1 in each business year in posting-date
//! order, per journal or across journals as `razon`.SORSZAM says, from the business year
//! of `from` up to `to` (default: the end of that business year).
void SORSZAMOZ(std::string_view from, std::optional<std::string_view> to = std::nullopt);

}  // namespace services
