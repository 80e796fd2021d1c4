// Rows of the company tables as the master-data tests write and read them: {field: UTF-8
// text}, numbers written as text, logicals as "T" or "F"; and the check of every index tag against a fresh build.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

//! A field as the tests of whole-program runs compare it: trimmed UTF-8 text, or a number
//! with two decimals.
inline std::string shown_2dp(rt::dbf::WorkArea& area, const std::string& field) {
  const rt::core::Value v = area.get(field);
  if (v.is_text()) return rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v.as_number());
  return buf;
}

//! Opens a table file in a work area of its own, its index left alone, for `use`; then closes
//! it and selects the area that was current, so a running program's areas are not disturbed.
inline void with_table_file(const std::filesystem::path& dbf, bool exclusive,
                            const std::function<void(rt::dbf::WorkArea&)>& use) {
  auto& ws = rt::dbf::workspace();
  const int previous = ws.current_number();
  ws.select(0);
  rt::dbf::WorkArea& area =
      ws.open(dbf, "TESTROWS",
              rt::dbf::OpenOptions{exclusive ? rt::dbf::OpenMode::exclusive : rt::dbf::OpenMode::shared},
              rt::dbf::IndexOptions{false});
  use(area);
  ws.close(ws.current_number());
  ws.select(previous);
}

//! Replaces (with `keep_old`: adds to) the rows of `table` in `folder`; its index is removed,
//! so the program builds it again when it next opens the table.
inline void write_table_rows(const std::filesystem::path& folder, const std::string& table,
                             const std::vector<Row>& rows, bool keep_old) {
  with_table_file(folder / (table + ".dbf"), true, [&](rt::dbf::WorkArea& area) {
    if (!keep_old)
      for (area.go_top(); !area.eof(); area.skip()) area.blank_and_delete();
    for (const Row& r : rows) {
      area.append_blank();
      put_row(area, r);
    }
    area.unlock();
  });
  std::filesystem::remove(folder / (table + ".cdx"));
}

//! The live rows of a table file in physical order, the named fields as `show` gives them.
inline std::vector<Row> read_table_rows(const std::filesystem::path& dbf, const std::vector<std::string>& fields,
                                        std::string (*show)(rt::dbf::WorkArea&, const std::string&)) {
  std::vector<Row> out;
  with_table_file(dbf, false, [&](rt::dbf::WorkArea& area) {
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      Row row;
      for (const auto& f : fields) row[f] = show(area, f);
      out.push_back(row);
    }
  });
  return out;
}

//! One field of every row, in the rows' order.
inline std::vector<std::string> column_of(const std::vector<Row>& rows, const std::string& field) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.at(field));
  return out;
}

//! The difference between every tag of the table's index and a fresh build ("" when equal).
inline std::string tag_faults(const std::filesystem::path& dbf) {
  auto file = rt::dbf::Table::open(dbf);
  rt::dbf::TableIndex index(*file);
  if (!index.opened()) return dbf.filename().string() + " has no index";
  return index.check();
}

}  // namespace masterdata::testing
