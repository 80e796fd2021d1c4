// posttool: the year list's changes and the year end's repair (yearend_list.h).
#include "yearend_list.h"

#include <iostream>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "command.h"
#include "currency/rendbera.h"
#include "runtime/core/codepage.h"

namespace posttool {

std::string year_end_text(const std::string& cp852) {
  std::string text = rt::core::cp852_to_utf8(cp852);
  for (char& c : text)
    if (c == ';') c = '\n';
  return text;
}

namespace {

//! A refusal of the year list's code ends the run with its text (rule 1).
void refuse_unless_empty(const std::string& refusal) {
  if (!refusal.empty()) throw Refused(year_end_text(refusal));
}

//! The last year's closing is made and not locked ("????????").
bool last_year_closed_unlocked() {
  const std::vector<closing::BusinessYear> years = closing::business_years();
  return !years.empty() && closing::year_closing(years.back().zaras) == closing::YearClosing::posted;
}

}  // namespace

int year_command(const std::vector<std::string>& args) {
  if (args.size() < 3) throw UsageError("year CO YEAR lock yyyymmdd|unlock|delete-opening|leave");
  const std::string& year = args[1];
  const std::string& action = args[2];
  if (action == "lock" ? args.size() != 4 : args.size() != 3)
    throw UsageError("year CO YEAR lock yyyymmdd|unlock|delete-opening|leave");
  if (action != "lock" && action != "unlock" && action != "delete-opening" && action != "leave")
    throw UsageError("unknown year action " + action);
  return on_company(args[0], [&] {
    // The list that is left was open before its closing run, so a last year closed and not
    // locked is not refused here: removing that closing is what leaving is for (the repair of
    // a closing left unlocked does the same). Any other cut-short year end is refused.
    if (action != "leave" || !last_year_closed_unlocked()) refuse_unless_empty(closing::interrupted_year_end());
    if (action == "leave") {
      closing::leave_year_list();
    } else if (action == "lock") {
      refuse_unless_empty(closing::lock_closing(year, args[3]));
    } else if (action == "unlock") {
      refuse_unless_empty(closing::unlock_refusal(year));
      closing::unlock_closing(year);
    } else {
      refuse_unless_empty(closing::delete_opening_refusal(year));
      closing::delete_opening(year);
    }
    return 0;
  });
}

int repair_command(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("repair CO");
  return on_company(args[0], [] {
    for (const std::string& finding : currency::repair_interrupted_year_end()) std::cout << year_end_text(finding) << '\n';
    return 0;
  });
}

}  // namespace posttool
