// posttool: exchange-rate differences of currency payments without a screen.
//
//   posttool fx CO rows --journal J [--view osszes|konyvelt|nemkonyvelt] [--opening-journal J]
//   posttool fx CO post PAYMENT [--opening-journal J] [--biztip T --kelte D --konyveles D
//                                --szoveg S --bizszam B --debit ACC --credit ACC --amount A]
//   posttool fx CO bulk --journal J [--opening-journal J]
//
//   Rule 1: rows prints one CSV line per currency payment of the journal in id order: the 22
//           values of the payment's row (dates yyyymmdd, rates with 4 decimals or "fifo",
//           amounts with 2), then what the screen's panel says of a row that cannot be posted.
//   Rule 2: post stores the proposal, or the values given over it, with every check of the
//           form; a refusal is its message on standard error and exit 1, nothing written. Then
//           the residue run of that reference: "residue REF ID BEFORE AFTER" per change.
//   Rule 3: bulk is F6 of the screen: per payment "ID posted AMOUNT", "ID none" or
//           "ID failed MESSAGE", the residue run's changes, then "not posted N".
//   Rule 4: --opening-journal answers the question of the journal for an opening invoice's
//           difference when its kind has several journals; without it no journal is chosen.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool devny CO set|delete --year YYYY --account ACC [--amount X --rate R] [--row N]`:
//! the opening form's store with its account test, without --row a new row, with it the Nth
//! row of that year and account; a refusal is its message on standard error and exit 1.
int devny_command(const std::vector<std::string>& args);

//! `posttool fx` (rules 1 to 4).
int fx_command(const std::vector<std::string>& args);

}  // namespace posttool
