// posttool: the next business year's opening as the year list's F2 runs it: the last year
// locked, the journal chosen, the chart's duplicates repaired, then the opening with the date
// given instead of the window's. The opening's ids go to standard output, one a line.
//
//   Rule 1: every refusal exits 1 before the opening's first write; a company with an
//           interrupted year end is refused as the year list refuses it.
#include "yearend_open.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_nyit.h"
#include "command.h"
#include "currency/rendbera.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/term/headless.h"
#include "station.h"
#include "yearend_close.h"

namespace posttool {

int open_year(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("open needs CO YEAR");
  const std::string year = args[1];
  const Options o = parse(args, 2);
  const std::string date = o.get("date");
  if (!is_date(date)) throw UsageError("open needs --date yyyymmdd");

  HeadlessStation station(args[0], std::make_unique<rt::term::HeadlessBackend>(), {});
  if (const std::string refusal = closing::interrupted_year_end(); !refusal.empty()) throw Refused(message_utf8(refusal));
  const std::vector<closing::BusinessYear> years = closing::business_years();
  if (years.empty()) throw Refused("the company has no business year");
  if (const std::string refusal = closing::last_year_refusal(); !refusal.empty()) throw Refused(message_utf8(refusal));
  const int next = std::atoi(years.back().ev.c_str()) + 1;
  if (std::atoi(year.c_str()) != next || year != std::to_string(next))
    throw Refused("only the year after the last one can be opened: " + std::to_string(next));

  if (o.single.count("journal")) closing::ev_vege().naplo = rt::core::utf8_to_cp852(rt::core::upper(o.get("journal")));
  else if (!closing::MERLEG_NAPLO()) throw Refused("Nem választott Vegyes naplót!");
  currency::SZLAKERET_RENDBERAK(true);
  if (const std::string refusal = closing::opening_refusal(next, date); !refusal.empty()) throw Refused(message_utf8(refusal));
  for (const std::string& id : closing::run_opening(next, date)) std::cout << id << '\n';
  return 0;
}

}  // namespace posttool
