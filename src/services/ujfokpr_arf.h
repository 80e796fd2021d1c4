// The company's exchange rates as posting, the currency screens and the lists read them: the
// rate mode, the booking and central-bank rate of a currency on a date or of a stored entry,
// a currency amount in forints, the total of an entry's FIFO batches and the exchange-
// difference document types.
//
//   Rule 1: the setting lives only in ARFALKALM of the company's `razon` record; nothing keeps
//           a copy, so a change made on one workstation holds on every other at its next call.
//   Rule 2: only "I" means central-bank rates are kept. A blank field, a `razon` without its
//           record, or any other letter means the central-bank rate is the booking rate: the
//           safe reading, which never asks for a second rate list that was never kept.
//   Rule 3: a daily rate stands until the next one: a date without a row of its own takes the
//           nearest earlier row, a date before the first row takes the first. The nearest row
//           is found with one seek, never by walking the calendar, so a rate twenty years back
//           costs what yesterday's does.
//   Rule 4: booking rates older than 2000-01-01 are not looked back to (the lists of that age
//           were never kept in this table's form); central-bank rates have no such floor.
//   Rule 5: every lookup opens `arfolyam` and `devtabla` in its own name and leaves the
//           caller's work areas and selection as they were; the forms that take an area read
//           through one the caller holds open for a run of lookups (an area of its own, whose
//           order and record they move), at the cost of no scope per lookup.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace rt::dbf {
class WorkArea;
}

namespace services {

//! ARFALKALM of the open company's `razon` as stored (one character; blank without a record).
std::string ARF_FORMA();

//! How a rate is asked for: nothing (no rate), a search (0 the latest on or before the date,
//! 1 that exact date), or the id of a stored entry whose own rate row answers.
using RateQuery = std::variant<std::monostate, int, std::string>;

//! The booking rate of `currency` (none: DNEM of the current TETEL row) on `date`
//! ("yyyymmdd") in valuation mode `mode` (0 daily, 3 the rate of 1 January). 0 for forints
//! (also a blank currency) or when no rate is found; -1 for mode 1 and for an entry whose
//! rate rows are FIFO batches.
double MIAZARF(std::optional<std::string_view> currency, std::string_view date, int mode = 0,
               const RateQuery& query = RateQuery{});
//! The same read through `arfolyam`, an area of the company's `arfolyam` (rule 5).
double MIAZARF(rt::dbf::WorkArea& arfolyam, std::optional<std::string_view> currency, std::string_view date,
               int mode, const RateQuery& query);

//! The central-bank rate of `currency` on `date` or of a stored entry. 0 for a blank currency,
//! forints or none found; with `check` 1, -1 when the company keeps no central-bank rates.
double MNBARF(std::string_view currency, std::string_view date, const RateQuery& query, int check = 0);

//! The forint value of a currency amount at `rate`: amount x rate / the currency's unit
//! (EGYSEG of `devtabla`; 0 or missing counts as 1), rounded to 2 decimals. Currency none:
//! DNEM of the current TETEL row.
double DEVIZA_FORINTRA(double amount, double rate, std::optional<std::string_view> currency = std::nullopt);
//! The same with the unit read through `devtabla`, an area of the company's `devtabla` (rule 5).
double DEVIZA_FORINTRA(rt::dbf::WorkArea& devtabla, double amount, double rate, std::string_view currency);

//! The total of entry `id`'s FIFO batches, in forints (rate / unit x batch) or in the
//! currency, rounded to 2 decimals.
double FIFO_OSSZEG(std::string_view id, std::string_view currency, bool in_forints = true);

//! Whether a document type (none: BIZTIP of the current TETEL row) is one of the exchange-
//! difference types "V", "N", "X", "Y".
bool ARF_KUL_TETEL(std::optional<std::string_view> document_type = std::nullopt);

}  // namespace services
