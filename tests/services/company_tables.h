// A company folder holding only the tables a test names, made from the shipped templates with
// the index tags the table catalogue gives them, and rows written by the test as UTF-8 text.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace services::testing {

//! Field name to value: UTF-8 text, or the decimal text of a number for N fields.
using Row = std::map<std::string, std::string>;

class CompanyTablesTest : public framework::testing::DataTest {
 protected:
  CompanyTablesTest() : previous_program_(framework::program_folder()) {
    std::filesystem::create_directories(dir() / "etalon");
    framework::set_program_folder(dir());
  }
  ~CompanyTablesTest() override {
    framework::DBCLOSE();
    framework::set_program_folder(previous_program_);
  }

  //! The template of `table` in the company folder (the shared `bevsorok` in the program's
  //! etalon folder), emptied unless `shipped_rows`, with the catalogue's tags of it.
  void table(const std::string& name, bool shipped_rows = false) {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    const std::filesystem::path folder = folder_of(name);
    for (const char* ext : {".dbf", ".fpt"}) {
      std::filesystem::remove(folder / (name + ext));
      std::filesystem::remove(folder / (name + ".cdx"));
      if (std::filesystem::exists(etalon / (name + ext)))
        std::filesystem::copy_file(etalon / (name + ext), folder / (name + ext));
    }
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / name, true, "FIXTURE_");
    // The shipped rows of a template are not the test's.
    if (!shipped_rows) area.table().zap();
    for (const auto& [tag, key] : tags().at(name)) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }
  //! Appends rows to a table made by table().
  void add(const std::string& name, const std::vector<Row>& rows) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder_of(name) / name, false, "FIXTURE_");
    for (const Row& row : rows) framework::testing::append_utf8_row(area, row);
    framework::close_area(area.number());
  }

 private:
  std::filesystem::path folder_of(const std::string& name) const {
    return name == "bevsorok" ? dir() / "etalon" : dir();
  }
  //! The tags these tests read, keyed as the table catalogue keys them.
  static const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& tags() {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> map = {
        {"arfolyam", {{"arf1", "forma+tipus+dnem+datum"}, {"arf2", "tazon + forma"}}},
        {"devtabla", {{"dev1", "upper(kod)"}}},
        {"razon", {}},
        {"biztip", {}},
        {"bevsorok", {{"sorrend", "nyomtatv + strzero(sorrend,5)"}, {"afasor", "nyomtatv + afasor + afakulcs"}}},
        {"tetel",
         {{"tazon", "tazon"},
          {"hivszam", "upper(hivszam) + left(naplo,1)"},
          {"nnkelte", "left(naplo,1)+kelte"},
          {"nnhivszam", "left(naplo,1)+upper(hivszam)"}}},
        {"tart", {{"tazon", "tazon"}}},
        {"kov", {{"tazon", "tazon"}}},
        {"szamla", {{"sz1", "kod"}}},
        {"anal_fej", {{"hivszam", "upper(hivszam)"}, {"ny_fejazon", "ny_fejazon"}}},
        {"anal_tet", {{"ny_fejazon", "ny_fejazon + ny_tetazon"}}},
    };
    return map;
  }

  std::filesystem::path previous_program_;
};

}  // namespace services::testing
