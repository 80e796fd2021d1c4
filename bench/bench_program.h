// What a benchmark of the application needs to run its code headless: a terminal on the
// headless backend, the program's screen and data state in force, and a scratch folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_dir.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "shell/index.h"

namespace bench {

struct BenchProgram {
  //! The scratch folder is named after `prefix`; it is the company folder and the search path.
  explicit BenchProgram(const char* prefix)
      : backend(new rt::term::HeadlessBackend()),
        terminal(std::unique_ptr<rt::term::Backend>(backend)),
        terminal_scope(terminal),
        ui_scope(ui),
        data_scope(data),
        scratch(prefix) {
    framework::SZINEK();
    data.PATH1 = dir;
    data.search_path = dir;
  }

  rt::term::HeadlessBackend* backend;  // owned by the terminal: keys for the code under test
  rt::term::Terminal terminal;
  rt::term::TerminalScope terminal_scope;
  framework::UiState ui;
  framework::UiStateScope ui_scope;
  framework::DataState data;
  framework::DataStateScope data_scope;
  BenchDir scratch;
  const std::filesystem::path dir = scratch.path;
};

//! The program's index list and index entry points in force, deleted rows hidden: tables open
//! as the running program opens them.
inline void use_program_indexes() {
  shell::install_index_entry_points();
  shell::ILISTA();
  rt::dbf::set_deleted_hidden(true);
}

//! Makes `dir` the folder of an installed program: the shipped tables (`etalon`) copied under
//! "etalon" and a PARAM.INI of this version, with the program's indexes in force.
inline void install_shipped_program(const std::filesystem::path& dir, const std::filesystem::path& etalon) {
  std::filesystem::copy(etalon, dir / "etalon", std::filesystem::copy_options::recursive);
  std::ofstream(dir / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=2024-1.0\r\n";
  framework::set_program_folder(dir);
  use_program_indexes();
}

//! Lays out `dir` as an installed program folder holding the demo company in dir/DEMO, as
//! etalonbuild makes it (bench/demo_program.sh does the same for the scripts): the program's
//! tables, the shipped tables under "etalon", the books' templates under "KONYV", a PARAM.INI of
//! this version. `out` is the build's etalon-out, `bin` its bin, `source` the source tree;
//! false when etalonbuild failed.
inline bool lay_out_demo_program(const std::filesystem::path& dir, const std::filesystem::path& out,
                                 const std::filesystem::path& bin, const std::filesystem::path& source) {
  namespace fsys = std::filesystem;
  fsys::create_directories(dir);
  fsys::copy(out / "program", dir, fsys::copy_options::recursive);
  fsys::copy(out / "etalon", dir / "etalon", fsys::copy_options::recursive);
  fsys::copy(out / "konyv", dir / "KONYV", fsys::copy_options::recursive);
  std::ofstream(dir / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=2024-1.0\r\n";
  const std::string command = (bin / "etalonbuild").string() + " --company " + (source / "demo-company").string() + " " +
                              (source / "etalon").string() + " " + dir.string() + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

//! Appends `rows` rows to `table` in `folder` (`fill_row` writes row i), then opens the table as
//! the program does, which builds its index afresh.
template <class Fill>
void fill_table(const std::filesystem::path& folder, const std::string& table, int rows, Fill fill_row) {
  {
    rt::dbf::Workspace ws;
    rt::dbf::WorkArea& area =
        ws.open(folder / (table + ".dbf"), "FILL", {rt::dbf::OpenMode::exclusive, false}, rt::dbf::IndexOptions{false});
    for (int i = 0; i < rows; ++i) {
      area.append_blank();
      fill_row(area, i);
    }
    area.commit();
  }
  std::filesystem::remove(folder / (table + ".cdx"));
  framework::OwnerScope tables("BENCH.INDEX");
  tables.open(table, folder);
}

}  // namespace bench
