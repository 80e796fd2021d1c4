// The small readers the year-end modules share: the company folder, a trimmed field, an amount
// rounded as stored, the test of an 8-digit date and its display, and the message of a missing
// right, written once.
//
//   Rule 1: a date is valid only as yyyymmdd of a real day; "" and "20250230" are not.
#pragma once

#include <string>
#include <string_view>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_jog.h"

namespace closing::mezo {

inline const rt::core::fs::Path& company() { return framework::data_state().PATH1; }
inline std::string text(rt::dbf::WorkArea& area, std::string_view name) { return rt::core::alltrim(area.get(name).as_text()); }
inline double round2(double v) { return rt::core::round_half_away(v, 2); }
inline bool is_date(std::string_view d) {
  if (d.size() != 8) return false;
  const rt::core::DayNumber day = rt::core::stod(d);
  return day != 0 && rt::core::dtos(day) == d;
}

//! Tells "Hiányzó jogosultság a programrész használatára." (the year-end screens' answer to a
//! key their right level does not reach).
inline void tell_missing_right() { framework::W_UZENET(rt::core::utf8_to_cp852("Hiányzó jogosultság a programrész használatára.")); }
//! Whether level 1 of right 12, which every write of the year end needs, is held; told when not.
inline bool year_end_right() {
  if (services::JOGKI(12) == 1) return true;
  tell_missing_right();
  return false;
}

//! A yyyymmdd date as "@R 9999.99.99"; an empty one stays empty.
inline std::string date_text(std::string_view yyyymmdd) {
  if (rt::core::alltrim(yyyymmdd).empty()) return {};
  return rt::core::transform(rt::core::Value(std::string(yyyymmdd)), "@R 9999.99.99");
}

}  // namespace closing::mezo
