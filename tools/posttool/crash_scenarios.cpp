// posttool: the cash settlement run headless. The screen is the tool's note backend, which
// answers every wait it was not given a key for with Enter: the keys below come first.
//
//   Rule 1: the journal and the accounts are put in the posting state as an earlier
//           settlement of the same run leaves them, so the window proposes them and no
//           question about them is asked.
//   Rule 2: the keys are those of a user who accepts: "I" to the offer, Enter on the proposed
//           lines, Esc to leave the window and Esc to the note of the rounding.
#include "crash_scenarios.h"

#include "posting/konyvel_kp.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace posttool {

void settle_in_cash(posting::KonyvelesState& state, const CashSettlement& where) {
  state.kp_naplo = where.naplo;
  state.kp_szamla = where.szamla;
  state.kerekites_bev = where.bevetel;
  state.kerekites_raf = where.raforditas;
  auto& screen = dynamic_cast<rt::term::HeadlessBackend&>(rt::term::terminal().backend());
  screen.type("I");
  screen.keys({rt::term::K_ENTER, rt::term::K_ESC, rt::term::K_ESC});
  posting::KP_KIEGY("uj");
}

}  // namespace posttool
