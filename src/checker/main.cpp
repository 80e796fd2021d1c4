// dodovir: the install checker. main is the protected block of the run, with the error handler
// of the accounting program logging into "hiba.log" beside the checker.
#include "checker/dodovir.h"
#include "framework/errorsys.h"
#include "runtime/core/codepage.h"

int main() {
  rt::core::set_current_codepage(rt::core::CodePage::cp852);
  return framework::run_protected([] {
    return checker::MAIN();
  });
}
