// posttool: the small conversions several command families share, written once: text between
// UTF-8 and code page 852, an amount rounded as stored, a field as stored or trimmed, the seconds since a
// moment. Each file takes the ones it uses into its own file scope.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace posttool::helpers {

inline std::string to852(const std::string& utf8) { return rt::core::utf8_to_cp852(utf8); }
inline std::string utf8(const std::string& cp852) { return rt::core::cp852_to_utf8(cp852); }
//! The field as stored (padded to its width).
inline std::string text_of(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_text(); }
inline double round2(double v) { return rt::core::round_half_away(v, 2); }
//! The field without its leading and trailing blanks.
inline std::string field(rt::dbf::WorkArea& area, std::string_view name) {
  return rt::core::alltrim(area.get(name).as_text());
}
inline double seconds_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace posttool::helpers
