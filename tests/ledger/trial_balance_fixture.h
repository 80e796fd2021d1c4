// The posting test company with the shipped report templates and captions in its program
// folder, and the rows of a filled report read back as one line of text each.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "posting_company.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"

namespace ledger::testing {

class TrialBalanceTest : public posting::testing::PostingCompanyTest {
 protected:
  TrialBalanceTest() {
    program_folder_and_company_record();
    list_templates();
  }

  //! The rows of the open report in their order, each "types/row info/cell info" and the cells
  //! A to `last` joined by "|" (numbers without needless decimals, dates yyyymmdd, texts trimmed, UTF-8); a
  //! rule row is "----".
  static std::vector<std::string> report_rows(char last) {
    std::vector<std::string> out;
    rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
    const int previous = rt::dbf::workspace().current_number();
    rt::dbf::workspace().select(tabla.number());
    framework::area_index(tabla).set_order("sorrend");
    for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
      const std::string types = rt::core::alltrim(tabla.get("TIPUS").as_text());
      if (reports::ELVVONAL(rt::core::alltrim(tabla.get("SORAZ").as_text()))) {
        out.push_back("----");
        continue;
      }
      std::string row = types + "/" + std::to_string(static_cast<int>(tabla.get("SORINFO").as_number())) + "/" +
                        rt::core::alltrim(tabla.get("CELLAINFO").as_text());
      for (char c = 'A'; c <= last; ++c) {
        const rt::core::Value v = reports::CELLAADAT(reports::Column(c), true);
        row += c == 'A' ? " " : "|";
        if (v.is_number()) {
          const double n = v.as_number();
          row += n == static_cast<long long>(n) ? std::to_string(static_cast<long long>(n)) : rt::core::str(n, 20, 2);
          row = rt::core::rtrim(row);
        } else if (v.is_date()) {
          row += v.as_date() == 0 ? std::string() : rt::core::dtos(v.as_date());
        } else {
          row += rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
        }
      }
      out.push_back(row);
    }
    rt::dbf::workspace().select(previous);
    return out;
  }
  static std::string utf8(const std::string& cp852) { return rt::core::cp852_to_utf8(cp852); }
};

}  // namespace ledger::testing
