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

namespace masterdata::testing {

//! One record: field name to its value (text as UTF-8, numbers as text).
using Fields = std::map<std::string, std::string>;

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
    if (where.empty()) where = folder();
    with_table(where / table, true, [&](rt::dbf::WorkArea& t) {
      if (wipe)
        for (t.go_top(); !t.eof(); t.skip()) t.blank_and_delete();
      for (const Fields& record : records) {
        t.append_blank();
        for (const auto& [name, value] : record) {
          const auto& f = t.structure().field(static_cast<std::size_t>(t.field_pos(name)));
          t.put(name, f.type == 'N' ? rt::core::Value::number(std::stod(value), f.decimals)
                      : f.type == 'L' ? rt::core::Value(value == "T")
                                      : rt::core::Value(rt::core::utf8_to_cp852(value)));
        }
      }
      t.unlock();
    });
    std::filesystem::remove(where / (table + ".cdx"));
  }
  //! The live records of a company table, the named fields trimmed (numbers with 2 decimals).
  std::vector<Fields> table_rows(const std::string& table, const std::vector<std::string>& names) {
    std::vector<Fields> out;
    with_table(folder() / table, false, [&](rt::dbf::WorkArea& t) {
      for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        Fields record;
        for (const auto& n : names) {
          const rt::core::Value v = t.get(n);
          if (v.is_text()) {
            record[n] = rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
          } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", v.as_number());
            record[n] = buf;
          }
        }
        out.push_back(record);
      }
    });
    return out;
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

 private:
  void with_table(const std::filesystem::path& table, bool exclusive,
                  const std::function<void(rt::dbf::WorkArea&)>& use) {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(table.string() + ".dbf", "CODESTEST",
                rt::dbf::OpenOptions{exclusive ? rt::dbf::OpenMode::exclusive : rt::dbf::OpenMode::shared},
                rt::dbf::IndexOptions{false});
    use(area);
    ws.close(ws.current_number());
    ws.select(previous);
  }
};

}  // namespace masterdata::testing
