// The small readers the first-books modules share: the company folder, a trimmed field, an
// amount rounded as stored, and the test of an 8-digit date, written once.
//
//   Rule 1: a date is valid only as yyyymmdd of a real day; "" and "20250230" are not.
#pragma once

#include <string>
#include <string_view>

#include "framework/procedfok.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace closing::mezo {

inline const rt::core::fs::Path& company() { return framework::data_state().PATH1; }
inline std::string text(rt::dbf::WorkArea& area, std::string_view name) { return rt::core::alltrim(area.get(name).as_text()); }
inline double round2(double v) { return rt::core::round_half_away(v, 2); }
inline bool is_date(std::string_view d) {
  if (d.size() != 8) return false;
  const rt::core::DayNumber day = rt::core::stod(d);
  return day != 0 && rt::core::dtos(day) == d;
}

}  // namespace closing::mezo
