// The VAT-return forms shipped in the etalon folder: which form a date or period uses, and
// the program-wide row list of a form that the screens picking return lines browse.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace services {

//! The form code of a date, year or period text ("2024", "20240315", "24"): its two-digit
//! year (below "17" counts as "17") + "65"; a form without rows, or no argument, gives the
//! newest shipped form. "" when no form is shipped at all. With `pad` padded to 10.
std::string AZ_65(std::optional<std::string_view> when = std::nullopt, bool pad = false);

//! The rows of the form valid at `when` in their printed order, as arrays {AFASOR, SORSZAM,
//! NEV, JELLEG, mark (" "), FOSOR, AFAKULCS, APASOR}. Selection 0 keeps the rows whose kind
//! holds "K"; 1 the rows whose trimmed kind is not just "K" but holds "K" or "T".
std::vector<rt::core::Value> AFASOROK_FELTOLT(std::optional<std::string_view> when = std::nullopt, int selection = 0);

}  // namespace services
