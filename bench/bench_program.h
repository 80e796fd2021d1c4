// What a benchmark of the application needs to run its code headless: a terminal on the
// headless backend, the program's screen and data state in force, and a scratch folder.
#pragma once

#include <filesystem>
#include <memory>

#include "bench_dir.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"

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

}  // namespace bench
