// posttool: the register of spoiled outgoing invoices without a screen.
//
//   posttool spoiled CO add --bizszam N --kelte yyyymmdd [--teljdat yyyymmdd] [--partner TEXT]
//                           [--hivszam REF] [--today yyyymmdd]
//   posttool spoiled CO change NUMBER [the same options; a missing one keeps its value]
//   posttool spoiled CO delete NUMBER
//
//   Rule 1: each stores as the register's form and keys do (vat::store_spoiled,
//           vat::delete_spoiled), with their checks: a refusal's message goes to standard error
//           and exits 1 with nothing written. --today stands in for the day the dates may not
//           pass.
//   Rule 2: change and delete find the record by its number, upper-cased and trimmed; a number
//           the register does not hold is refused.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool spoiled` (rules 1 and 2).
int spoiled_command(const std::vector<std::string>& args);

}  // namespace posttool
