// What a run of the program has in force before it reaches its tables, for the benchmarks
// that run the application's own code: a headless screen, the colours and the data state.
#pragma once

#include <memory>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"

namespace bench {

struct HeadlessProgram {
  HeadlessProgram()
      : terminal(std::make_unique<rt::term::HeadlessBackend>()),
        terminal_scope(terminal),
        ui_scope(ui),
        data_scope(data) {
    framework::SZINEK();
    rt::dbf::set_deleted_hidden(true);
  }

  rt::term::Terminal terminal;
  rt::term::TerminalScope terminal_scope;
  framework::UiState ui;
  framework::UiStateScope ui_scope;
  framework::DataState data;
  framework::DataStateScope data_scope;
};

}  // namespace bench
