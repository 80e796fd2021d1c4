// The shared code tables of the etalon folder (`kodtfej`, `kodtabla`): the lookups of a
// code's name that screens and checks use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace masterdata {

//! The trimmed name of `code` in the code table `table`, withdrawn rows included. A code
//! that is not text gives ""; a code that is not in the table gives "", or none when
//! `none_when_missing`. The work area selected before is selected again.
std::optional<std::string> KODNEV(std::string_view table, const rt::core::Value& code,
                                  bool none_when_missing = false);

}  // namespace masterdata
