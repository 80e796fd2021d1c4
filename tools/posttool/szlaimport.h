// posttool: the invoice import without a screen, and the invoice-data exports it reads made up
// for tests and benchmarks.
//
//   posttool invoices FILE --count N [--seed S] [--items MIN-MAX] [--buyers B]
//                          [--currency-share P] [--credit-share P]
//   posttool import CO FILE --journal J [--date yyyymmdd] [--list] [--only POS,...] [--kkod CODE]
//                          [--afamod CAT] [--rate R] [--mnbrate R] [--fizmod C]
//
//   Rule 1: invoices writes the export through the program's XML document (libxml2 escapes);
//           the same arguments make the same bytes. Buyers come from a pool of B: Hungarian and
//           foreign tax numbers, group ids, accented names; every date form the reader takes,
//           types "3" and "4", credit notes, exempt and public-service items, EUR invoices,
//           optional elements left out at random. Shares are percentages.
//   Rule 2: import reads the file and marks its invoices as the screen does. --list prints the
//           invoice list as CSV (position, the 19 values, then one line per item) and stops.
//           Else each chosen invoice (--only, else all) is reviewed as a user who accepts
//           every default would (a partner form saved as shown; the options set code,
//           category, rates and payment method), checked as F10 checks it and written; its
//           line says position, number, issue date, the mark before and the result:
//           "konyvelve,SZAZON,IDS", "mar_konyvelt" (a "*" whose question is answered "N"),
//           "megszakadt,IDS" (a "!"), or the message that stopped it. The review of the new
//           entries is not run.
//   Rule 3: a refused file: its message on standard error, exit 1.
#pragma once

#include <string>
#include <vector>

namespace posttool {

int invoices_command(const std::vector<std::string>& args);
int import_command(const std::vector<std::string>& args);

}  // namespace posttool
