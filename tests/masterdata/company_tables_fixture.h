// A company folder holding the shipped company tables (their indexes built on first open, as
// the program does), a logged-in user and a headless screen, for the master-data functions
// that work on the open company's tables; with helpers to write rows, read them back and check
// every index tag against a fresh build.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/procedfok.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"
#include "table_rows.h"

namespace masterdata::testing {

class CompanyTablesTest : public framework::testing::DataTest {
 protected:
  CompanyTablesTest() : login_scope_(login_) {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* name : {"naplo.dbf", "tetel.dbf", "tetel.fpt", "gazdesem.dbf", "g_tart.dbf", "g_kov.dbf",
                             "szurok.dbf", "tetszuro.dbf"})
      std::filesystem::copy_file(etalon / name, dir() / name);
    shell::ILISTA();
    framework::INDEX_ELL.install(&shell::INDEX_ELL);
    rights(std::string(30, '1'));
  }
  ~CompanyTablesTest() override { framework::INDEX_ELL.uninstall(); }

  //! The logged-in user's rights string.
  void rights(const std::string& digits) {
    login_.DKOD = "01";
    login_.DJOG = digits;
    login_.kind = services::LoginKind::user;
  }

  //! Appends rows to a company table (its tags kept).
  void add_rows(const std::string& table, const std::vector<Row>& rows) {
    framework::OwnerScope tables("TEST.ROWS");
    rt::dbf::WorkArea& area = tables.open(table, dir());
    for (const Row& row : rows) {
      area.append_blank();
      put_row(area, row);
      area.unlock();
    }
  }

  //! The live rows of a table in physical order, the named fields trimmed (UTF-8).
  std::vector<Row> rows(const std::string& table, const std::vector<std::string>& fields) {
    framework::OwnerScope tables("TEST.READ");
    rt::dbf::WorkArea& area = tables.open(table, dir());
    framework::area_index(area).set_order(0u);
    std::vector<Row> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      Row row;
      for (const std::string& f : fields) row[f] = shown(area, f);
      out.push_back(row);
    }
    return out;
  }
  //! One field of every live row, in physical order.
  std::vector<std::string> column(const std::string& table, const std::string& field) {
    return column_of(rows(table, {field}), field);
  }

  //! The difference between every tag of the table's index and a fresh build ("" when equal).
  std::string tag_faults(const std::string& table) { return testing::tag_faults(dir() / (table + ".dbf")); }

 private:
  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

}  // namespace masterdata::testing
