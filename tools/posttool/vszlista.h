// posttool: the customer and supplier invoice list without a screen, for tests and benchmarks.
//
//   posttool report CO vszlista --kind V|S --basis 1|2|3 --from yyyymmdd [--to yyyymmdd]
//                   --cutoff period|today --by partners|accounts [--select CODE,...|all]
//                   [--opening I|N] [--currency] [--group 1-6] [--narrow CODE] [--print 1|2
//                   [--order 1|2|3]] [--today yyyymmdd]
//
//   Rule 1: the answers go to the list's middle stage as its dialogue hands them over; the
//           opening analytics are taken only when asked for and the dialogue would ask.
//   Rule 2: it prints, as CSV, the `szla` rows in the browse's order (tag "kelte", under the
//           grouping and narrowing): "row", owner, reference, invoice date, due date, document
//           number, currency, ERTEK1 to ERTEK3, class, history ("H" correcting, "S" reversed),
//           the forint and the currency settled sums, the balance; then per row its settlement
//           records ("settlement", reference, journal, forints, id, document, date, currency)
//           and its posting list ("posting", reference, id); then "left out" and the text.
//   Rule 3: amounts carry 2 decimals; texts are UTF-8 and trimmed.
//   Rule 4: with --print the print's report tables instead, as report prints them,
//           after a line "HEADER1" and its text.
//
//   posttool report CO hidol --kind V|S --cutoff yyyymmdd --band 1-7 --by partners|accounts
//                   [--select CODE,...|all] [--print 1|2] [--today yyyymmdd]
//
//   Rule 5: the aging list's rows, settlements and postings as rule 2 prints them, on tag
//           "hivszam"; there is no left-out text.
//   Rule 6: with --print layout 1 ("HILIST1") or 2 ("HILIST2") as report prints them.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool report CO vszlista` (rules 1 to 3); throws UsageError as main.cpp expects.
int invoice_list(const std::vector<std::string>& args);
//! `posttool report CO hidol` (rules 5 and 6).
int aging_list(const std::vector<std::string>& args);

}  // namespace posttool
