// The opening currency balances of the foreign-currency bank and cash accounts (`devnyito`):
// one opening amount and rate of an account for a business year, kept by hand and carried
// forward by the year opening. The currency usage lists read them as the year's first rows.
//
//   Rule 1: an opening belongs to a leaf account of the chart that has a currency other than
//           forints (DEVSZLA); an account of valuation mode 3 is accepted with a note, as the
//           lists of that mode do not count with it.
//   Rule 2: one account and year may hold several rows; each is its own opening.
//   Rule 3: a change or a deletion is written under the row's record lock, after finding the
//           row carrying the year and account it was read with; a row deleted or reused
//           meanwhile is not touched (the record may already be another workstation's row).
//   Rule 4: a row whose account is gone from the chart shows blank currency and mode and
//           never stops the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace currency {

//! One opening row of `devnyito` as the form edits it.
struct DevNyito {
  std::string szamla;  //!< the account, trimmed
  std::string ev;      //!< the business year, four digits
  double osszeg = 0;   //!< the opening currency balance, either sign
  double arf = 0;      //!< its rate, above 0
};

//! What the account test found of an account.
struct DevSzlaInfo {
  std::string message;  //!< "" accepted; else why it is refused
  std::string note;     //!< shown before an account of mode 3 is accepted
  std::string dnem;     //!< the account's currency
  int ertmod = 0;       //!< its valuation mode
};

//! A business year as the forms take it: four digits.
bool four_digit_year(std::string_view year);

//! The account test of the opening form (rule 1), without a screen: `code` must be in the chart.
DevSzlaInfo DEVSZLA(std::string_view code);

//! Why a row cannot be stored ("" it can): the account test, a year of four digits and a rate
//! above 0.
std::string devny_refusal(const DevNyito& row);

//! Stores `row` as a new row (no `recno`) or into record `recno` when that still carries
//! `year` + `account` (rule 3). False when the row was refused or is gone; `message` says why.
bool devny_store(const DevNyito& row, std::optional<std::uint32_t> recno, const DevNyito& found, std::string& message);

//! Deletes record `recno` when it still carries the year and account of `found` (rule 3).
bool devny_delete(std::uint32_t recno, const DevNyito& found);

//! The records of `devnyito` of `year` and `account`, in the screen's order (rule 2).
std::vector<std::uint32_t> devny_rows(std::string_view year, std::string_view account);

//! The opening balances screen ("5 - Nyitó pénzkészlet és árfolyam rögzítés").
void DEVNY();

}  // namespace currency
