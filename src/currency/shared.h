// The small helpers the currency files share, written once: the width of an account code, a
// trimmed field, an amount rounded as stored, and a list of ids as one line. Each file takes the
// ones it uses into its own file scope.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace currency::shared {

//! The width of an account code: szamla KOD, devnyito, tart and kov SZAMLA.
inline constexpr int kAccountWidth = 10;

//! The field without its leading and trailing blanks.
inline std::string trimmed(rt::dbf::WorkArea& area, std::string_view field) {
  return rt::core::alltrim(area.get(field).as_text());
}
inline double round2(double v) { return rt::core::round_half_away(v, 2); }

//! Ids as "a, b, c", each trimmed.
inline std::string ids_text(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ", ") + rt::core::alltrim(id);
  return out;
}

}  // namespace currency::shared
