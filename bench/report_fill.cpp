// One report fill of ROWS rows of eight cells (a text, six amounts, a date) through the row and
// cell writers, as every list fills its report tables: the program `report_path.sh` times against
// SQLite inserting the same rows and cells. With --dump FILE the rows are then read back in their
// order, one line each ("A|B|...|H": amounts with two decimals, the date as its day number), so
// the script can compare them with the rows SQLite holds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "report_list.h"
#include "reports/foktablakez.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_report_fill ROWS [--dump FILE]\n");
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  bench::List list(rows);
  list.fill();
  if (argc >= 4 && std::string(argv[2]) == "--dump") {
    std::ofstream out(argv[3], std::ios::binary);
    rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
    framework::area_index(tabla).set_order("sorrend");
    for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
      std::string line = rt::core::rtrim(reports::CELLAADAT("A").as_text());
      char amount[64];
      for (int c = 2; c <= 7; ++c) {
        std::snprintf(amount, sizeof amount, "|%.2f", reports::CELLAADAT(c).as_number());
        line += amount;
      }
      line += "|" + std::to_string(reports::CELLAADAT("H").as_date());
      out << line << "\n";
    }
  }
  return 0;
}
