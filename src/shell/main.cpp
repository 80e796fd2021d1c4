// rodaro: the accounting program. main is the protected block of the run.
#include <memory>

#include "framework/errorsys.h"
#include "runtime/term/curses_backend.h"
#include "runtime/term/terminal.h"
#include "shell/rodaro.h"
#include "shell/wiring.h"

int main() {
  return framework::run_protected([] {
    rt::term::Terminal terminal(std::make_unique<rt::term::CursesBackend>());
    rt::term::TerminalScope scope(terminal);
    shell::install_all_entry_points();
    shell::MAIN();
    return 0;
  });
}
