// A company made from the etalon, with every table of the template in its folder, for the
// tests of the code tables, the VAT parameters and the currencies: its tables are read and
// seeded around a headless run of the program, and the company menu's posting row runs any
// piece of code in the middle of the run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "shell/menu.h"
#include "shell_fixture.h"
#include "table_rows.h"

namespace masterdata::testing {

//! One record: field name to its value (text as UTF-8, numbers as text).
using Fields = Row;

class CodesTest : public shell::testing::ShellTest {
 protected:
  static constexpr const char* kCompany = "DEV";

  CodesTest() {
    log_in_without_window();
    add_company(kCompany, "Deviza Kft.");
    for (const auto& entry : std::filesystem::directory_iterator(dir() / "etalon"))
      std::filesystem::copy_file(entry.path(), folder() / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    shell::KONYVELES.install([this] {
      if (work) work();
    });
  }
  ~CodesTest() override { shell::KONYVELES.uninstall(); }

  std::filesystem::path folder() const { return dir() / kCompany; }

  //! Adds records to a table of the company (or of `where`) (`wipe`: after removing the ones
  //! it has); its index is built again when the program next opens it.
  void add_rows(const std::string& table, const std::vector<Fields>& records, bool wipe = false,
                std::filesystem::path where = {}) {
    write_table_rows(where.empty() ? folder() : where, table, records, !wipe);
  }
  //! The live records of a company table, the named fields trimmed (numbers with 2 decimals).
  std::vector<Fields> table_rows(const std::string& table, const std::vector<std::string>& names) {
    return read_table_rows(folder() / (table + ".dbf"), names, shown_2dp);
  }

  //! Keys for a picker, each behind a pause: a picker drops whatever it finds read ahead of
  //! it, and the pause keeps the next key from being read before the picker waits for it.
  void picker_type(const std::string& utf8) {
    for (char c : utf8) {
      screen().timeout();
      type(std::string(1, c));
    }
  }
  void picker_keys(const std::vector<int>& codes) {
    for (int code : codes) {
      screen().timeout();
      keys({code});
    }
  }

  //! Into the company menu, then its row `section` and that sub-menu's row `item`.
  void open_menu_row(const std::string& section, const std::string& item) {
    open_company(kCompany);
    type(section);
    keys({rt::term::K_ENTER});
    if (item.empty()) return;
    type(item);
    keys({rt::term::K_ENTER});
  }
  //! Out of the sub-menu (when one was opened), the company menu and the program.
  void leave_menus(bool from_submenu = true) {
    if (from_submenu) keys({rt::term::K_ESC});
    keys({rt::term::K_ESC});
    leave();
  }
  //! Runs `work` from the company menu's posting row.
  void run_in_company(std::function<void()> what) {
    work = std::move(what);
    open_menu_row("1", "");
  }

  std::function<void()> work;
};

}  // namespace masterdata::testing
