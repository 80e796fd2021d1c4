// A company made from the etalon inside a headless run of the whole program: rows put into
// its tables before the run, read back after it, and the way through the company menu to the
// master-data screens. The posting row of the company menu stands in for a form whose code
// fields call the pickers and checks (`work`).
#pragma once

#include <filesystem>
#include <functional>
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

class CompanyTest : public shell::testing::ShellTest {
 protected:
  static constexpr const char* kCompany = "CEG";

  CompanyTest() {
    log_in_without_window();
    add_company(kCompany, "Próba Kft.");
    shell::KONYVELES.install([this] {
      if (work) work();
    });
  }
  ~CompanyTest() override { shell::KONYVELES.uninstall(); }

  std::filesystem::path folder() const { return dir() / kCompany; }

  //! Replaces (or with `keep_old` adds to) the rows of a company table; the index is built
  //! again when the program opens it.
  void set_rows(const std::string& table, const std::vector<Row>& rows, bool keep_old = false) {
    write_table_rows(folder(), table, rows, keep_old);
  }
  //! The live rows of a table in physical order, the named fields as `shown` gives them.
  std::vector<Row> rows(const std::string& table, const std::vector<std::string>& fields) {
    return read_table_rows(folder() / (table + ".dbf"), fields, shown);
  }
  //! One field of every live row.
  std::vector<std::string> column(const std::string& table, const std::string& field) {
    return column_of(rows(table, {field}), field);
  }

  //! Into the company menu and the master-data menu's row `item`.
  void open_master(const std::string& item) {
    open_company(kCompany);
    type("4");
    keys({rt::term::K_ENTER});
    type(item);
    keys({rt::term::K_ENTER});
  }
  //! Out of the screen, the sub-menu, the company menu and the program.
  void leave_master() {
    keys({rt::term::K_ESC, rt::term::K_ESC, rt::term::K_ESC});
    leave();
  }
  //! Into the company menu's posting row, which runs `work`.
  void open_work() {
    open_company(kCompany);
    type("1");
    keys({rt::term::K_ENTER});
  }
  void leave_work() {
    keys({rt::term::K_ESC});
    leave();
  }

  //! One call of a code-field check: the typed value and the mode, what the check answers
  //! and the value it leaves.
  struct FieldCheckCase {
    std::string typed, mode;
    bool acceptable;
    std::string after;
  };
  //! Runs `check` (mode, value in and out) over the cases from the posting row, the pickers it
  //! opens answered by `picker_keys`, and compares every answer and value; `after_each` runs
  //! after every call (to read the screen, say).
  void expect_field_checks(const std::vector<FieldCheckCase>& cases,
                           const std::function<bool(const std::string& mode, std::string& value)>& check,
                           const std::vector<int>& picker_keys, const std::function<void()>& after_each = {}) {
    std::vector<std::pair<bool, std::string>> got;
    work = [&] {
      for (const FieldCheckCase& c : cases) {
        std::string value = c.typed;
        got.emplace_back(check(c.mode, value), value);
        if (after_each) after_each();
      }
    };
    open_work();
    keys(picker_keys);
    leave_work();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(got[i].first, cases[i].acceptable) << i;
      EXPECT_EQ(got[i].second, cases[i].after) << i;
    }
  }

  std::function<void()> work;
};

}  // namespace masterdata::testing
