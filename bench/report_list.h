// The four report tables of one list for the list benchmarks: copied from the shipped
// templates, opened as a list opens them, with eight columns (text, six amounts, a date),
// and filled through the row and cell writers.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "reports/foktablakez.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace bench {

//! The four report tables of one list, copied from the shipped templates and opened as a list
//! opens them, with a layout of eight columns (text, six amounts, a date).
struct List : BenchProgram {
  explicit List(int rows) : BenchProgram("listbench"), rows_(rows) {
    namespace fsys = std::filesystem;
    using rt::core::Value;
    const fsys::path etalon = fsys::path(VORN_ETALON_OUT) / "etalon";
    const struct {
      const char* table;
      const char* suffix;
      std::vector<std::pair<std::string, std::string>> tags;
    } copies[] = {{"tablafej", "TT", {{"tablafej", "tabla"}}},
                  {"tabfej", "TF", {{"tabfej", "tabla+fejcella"}}},
                  {"tabla", "TA", {{"egyediaz", "tabla + soraz"}, {"sorrend", "tabla + strzero(sorrend,6)"}}},
                  {"cellak", "CC", {{"cellak", "tabla + soraz + cella"}}}};
    for (const auto& c : copies) {
      const std::string name = std::string("LI0001") + c.suffix;
      for (const char* ext : {".dbf", ".fpt"})
        if (fsys::exists(etalon / (std::string(c.table) + ext)))
          fsys::copy_file(etalon / (std::string(c.table) + ext), dir / (name + ext));
      rt::dbf::WorkArea& area = framework::NET_USE(dir / name, true, "FILL");
      area.table().zap();
      for (const auto& [tag, key] : c.tags) framework::area_index(area).index().create_tag(tag, key);
      if (std::string(c.table) == "tablafej") {
        area.append_blank();
        area.put("TABLA", Value("BENCH"));
        area.put("TIPUS", Value("CNNNNNND"));
        area.put("HOSSZ", Value("020010010010010010010008"));
        area.put("TIZEDES", Value("02222220"));
        area.put("MERET", Value("020012012012012012012010"));
        area.put("FIXAL", Value::number(1));
        area.unlock();
      }
      framework::close_area(area.number());
    }
    for (const auto& c : copies) framework::DBOPEN("BENCH.LIST", std::string("LI0001") + c.suffix, dir, c.table, true);
    framework::area_index("TABLAFEJ").seek(rt::core::padr("BENCH", 8), true);
    reports::begin_fill();  // as every list's tables are opened (list_run.cpp)
  }
  ~List() { framework::DBCLOSE(); }

  void fill() {
    using rt::core::Value;
    for (int i = 1; i <= rows_; ++i) {
      reports::TABLASOR();
      reports::ADATBEIR("A", Value("Tétel " + std::to_string(i)));
      for (int c = 2; c <= 7; ++c) reports::ADATBEIR(c, Value::number(i * 10.25 + c, 2));
      reports::ADATBEIR("H", Value::date(2460000 + i % 365));
    }
  }

 private:
  int rows_;
};

}  // namespace bench
