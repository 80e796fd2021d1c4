// The small field readers the report designer's screens and lists share.
//
//  1. Each reads the record the area stands on, as it stands: a text untrimmed unless the name
//     says so, a number cut to its whole part.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace reports {

inline std::string text(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_text(); }
inline int whole(rt::dbf::WorkArea& a, std::string_view name) { return static_cast<int>(a.get(name).as_number()); }
//! A design's code (field KOD), trimmed.
inline std::string kod_of(rt::dbf::WorkArea& a) { return rt::core::alltrim(a.get("KOD").as_text()); }

}  // namespace reports
