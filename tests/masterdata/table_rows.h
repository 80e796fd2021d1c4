// Rows of the company tables as the master-data tests write and read them: {field: UTF-8
// text}, numbers written as text, logicals as "T" or "F"; and the check of every index tag against a fresh build.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace masterdata::testing {

using Row = std::map<std::string, std::string>;

//! Writes the row's fields into the current record of `area` (locked by the caller).
inline void put_row(rt::dbf::WorkArea& area, const Row& row) {
  for (const auto& [field, value] : row) {
    const rt::dbf::Field& f = area.structure().field(static_cast<std::size_t>(area.field_pos(field)));
    if (f.type == 'N')
      area.put(field, rt::core::Value::number(std::stod(value), f.decimals));
    else if (f.type == 'L')
      area.put(field, rt::core::Value(value == "T"));
    else
      area.put(field, rt::core::Value(rt::core::utf8_to_cp852(value)));
  }
}

//! A field of the current record as the tests compare it: trimmed UTF-8 text.
inline std::string shown(rt::dbf::WorkArea& area, const std::string& field) {
  const rt::core::Value v = area.get(field);
  return rt::core::cp852_to_utf8(rt::core::alltrim(v.is_text() ? v.as_text() : v.to_display()));
}

//! The difference between every tag of the table's index and a fresh build ("" when equal).
inline std::string tag_faults(const std::filesystem::path& dbf) {
  auto file = rt::dbf::Table::open(dbf);
  rt::dbf::TableIndex index(*file);
  if (!index.opened()) return dbf.filename().string() + " has no index";
  return index.check();
}

}  // namespace masterdata::testing
