// A company folder holding the shipped company tables (their indexes built on first open, as
// the program does), a logged-in user and a headless screen, for the master-data functions
// that work on the open company's tables; with helpers to write rows, read them back and check
// every index tag against a fresh build.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"

namespace masterdata::testing {

//! A row as {field: value}; values are UTF-8 text, numbers written as text.
using Row = std::map<std::string, std::string>;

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
      for (const auto& [field, value] : row) {
        const rt::dbf::Field& f = area.structure().field(static_cast<std::size_t>(area.field_pos(field)));
        area.put(field, f.type == 'N' ? rt::core::Value::number(std::stod(value), f.decimals)
                                      : rt::core::Value(rt::core::utf8_to_cp852(value)));
      }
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
      for (const std::string& f : fields) {
        const rt::core::Value v = area.get(f);
        row[f] = rt::core::cp852_to_utf8(rt::core::alltrim(v.is_text() ? v.as_text() : v.to_display()));
      }
      out.push_back(row);
    }
    return out;
  }
  //! One field of every live row, in physical order.
  std::vector<std::string> column(const std::string& table, const std::string& field) {
    std::vector<std::string> out;
    for (Row& r : rows(table, {field})) out.push_back(r[field]);
    return out;
  }

  //! The difference between every tag of the table's index and a fresh build ("" when equal).
  std::string tag_faults(const std::string& table) {
    auto file = rt::dbf::Table::open(dir() / (table + ".dbf"));
    rt::dbf::TableIndex index(*file);
    if (!index.opened()) return table + " has no index";
    return index.check();
  }

 private:
  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

}  // namespace masterdata::testing
