// The layout of a shipped table as its .tbl source gives it, one "NAME T W D" line per field,
// for the tests that hold a table's layout against its description.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "etalon.h"

namespace etalon::testing {

//! The fields of etalon/<folder>/<table>.tbl in table order.
inline std::vector<std::string> shipped_fields(const std::string& table, const std::string& folder = "etalon") {
  const auto source = read_tbl(std::filesystem::path(VORN_SOURCE_DIR) / "etalon" / folder / (table + ".tbl"));
  std::vector<std::string> out;
  for (const auto& f : source.fields)
    out.push_back(f.name + " " + f.type + " " + std::to_string(f.width) + " " + std::to_string(f.decimals));
  return out;
}

}  // namespace etalon::testing
