// The rows of the open report tables read back as one line of text each, so a list's test
// compares a whole report against a table of expected rows. It may read while a list's viewer
// waits: the row order, record and selected area are put back as they were.
#pragma once

#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "reports/foktablakez.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_listabeall.h"

namespace reports::testing {

//! What a row's line shows besides its cells.
struct RowShape {
  char last = 'J';         //!< the last column read
  bool cell_info = false;  //!< CELLAINFO after the row info
  bool borders = false;    //!< CELLAKERET, right-trimmed, in brackets after that
};

//! The rows of the open report ("TABLA" alias) in their order: "types sorinfo[ cellinfo][
//! [borders]]|A|B|..." with the cells through `shape.last`, texts right-trimmed in UTF-8, numbers
//! as ERTEK_STRING gives them, an empty date and trailing empty or zero cells left out. A rule row
//! is "-".
inline std::vector<std::string> report_rows(const RowShape& shape = {}) {
  std::vector<std::string> out;
  rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
  rt::dbf::AreaIndex& index = framework::area_index(tabla);
  const std::string order = index.order_name();
  const std::uint32_t at = tabla.recno();
  const int selected = rt::dbf::workspace().current_number();
  rt::dbf::workspace().select(tabla.number());
  index.set_order("sorrend");
  for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
    if (reports::ELVVONAL(tabla.get("SORAZ").as_text())) {
      out.push_back("-");
      continue;
    }
    std::string row = rt::core::alltrim(tabla.get("TIPUS").as_text()) + " " +
                      rt::core::alltrim(rt::core::str(tabla.get("SORINFO").as_number(), 1));
    if (shape.cell_info) row += " " + rt::core::alltrim(tabla.get("CELLAINFO").as_text());
    if (shape.borders) row += " [" + rt::core::rtrim(tabla.get("CELLAKERET").as_text()) + "]";
    std::vector<std::string> cells;
    for (char col = 'A'; col <= shape.last; ++col) {
      const rt::core::Value v = reports::CELLAADAT(reports::Column(col));
      if (v.is_date() && v.as_date() == 0) cells.emplace_back();
      else cells.push_back(v.is_text() ? rt::core::rtrim(v.as_text()) : services::ERTEK_STRING(v));
    }
    while (!cells.empty() && (cells.back().empty() || cells.back() == "0")) cells.pop_back();
    for (const std::string& c : cells) row += "|" + rt::core::cp852_to_utf8(c);
    out.push_back(row);
  }
  index.set_order(order);
  tabla.go_to(at);
  rt::dbf::workspace().select(selected);
  return out;
}

//! The rows joined one a line, so a failed comparison shows the whole report.
inline std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

}  // namespace reports::testing
