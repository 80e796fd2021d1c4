// The readers of a record's fields that the VAT files share, written once: a field as stored,
// trimmed, or as a number. Each file takes the ones it uses into its own file scope.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace vat::field_read {

//! The field as stored (padded to its width).
inline std::string text(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_text(); }
//! The field without its leading and trailing blanks.
inline std::string trimmed(rt::dbf::WorkArea& area, std::string_view field) {
  return rt::core::alltrim(area.get(field).as_text());
}
inline double number(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_number(); }

}  // namespace vat::field_read
