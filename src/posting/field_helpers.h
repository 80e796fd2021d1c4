// The small readers and texts the posting screens share: a field's text or number, cents
// rounding, the journal's kind letter and the pictures of accounts, amounts and dates.
//
//  1. Each reads the record the area stands on, as it stands: no trimming unless the name says
//     so, and a number field's value as the table holds it.
//  2. Amounts are rounded half away from zero to whole cents, as the books keep them.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace posting {

inline constexpr const char* kAmountPicture = "@R 99,999,999,999.99";
inline constexpr const char* kAccountPicture = "@R 9XXXXXXXXX";
inline constexpr const char* kDatePicture = "@R 9999.99.99";

inline std::string text(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_text(); }
inline double number(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_number(); }
inline double round2(double value) { return rt::core::round_half_away(value, 2); }
inline bool blank(std::string_view s) { return rt::core::alltrim(s).empty(); }
inline std::string upper_trim(std::string_view s) { return rt::core::upper(rt::core::alltrim(s)); }

//! The position of field `name`, found once for a walk that reads it on every record (a
//! character field's stored bytes, `raw`, are its text); a missing field throws the error that
//! reading it by name gives.
inline int field_at(rt::dbf::WorkArea& area, std::string_view name) {
  const int pos = area.field_pos(name);
  if (pos < 0) (void)area.get(name);
  return pos;
}

//! The kind of a journal: its code's first letter in capitals, a blank for no journal.
inline char kind_of(std::string_view naplo) {
  const std::string code = upper_trim(naplo);
  return code.empty() ? ' ' : code[0];
}

}  // namespace posting
