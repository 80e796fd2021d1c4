// What the benchmarks of a list on the headless screen share: a screen that notes the moment
// the viewer first waits for a key, and the program standing on a company folder.
//
//   Rule 1: the time runs to the first wait for a key with only the viewer's leaving key left:
//           the answers are typed ahead, so the dialogue's own waits cost nothing.
//   Rule 2: a run whose first screen lacks the text it is known to show is an error, never a
//           figure: a benchmark fails loudly when the screen changes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_program.h"
#include "framework/procedfok.h"
#include "ledger/fkarton.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"

namespace bench {

using Clock = std::chrono::steady_clock;

//! A headless screen whose script ends with the key that leaves the viewer: the first wait with
//! only that key left is the viewer's first screen, and its time is noted.
class ViewerClock : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0 && remaining() == 1 && !shown) {
      shown = Clock::now();
      screen = lines(true);
    }
    return HeadlessBackend::read_event(timeout);
  }
  std::optional<Clock::time_point> shown;
  std::vector<std::string> screen;  //!< the viewer's first screen, to tell it was the viewer
};

//! Runs `what` on a fresh headless screen with `script` typed ahead (its last key leaves the
//! viewer); the seconds from the start to the viewer's first screen, or an error.
template <class Script, class What>
double until_viewer(Script script, What what, const std::string& shows, std::string& error) {
  auto* screen = new ViewerClock();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  script(*screen);
  const auto start = Clock::now();
  what();
  if (!screen->shown) {
    error = "the viewer was never shown";
    return 0;
  }
  bool seen = false;
  for (const std::string& l : screen->screen) seen = seen || l.find(shows) != std::string::npos;
  if (std::getenv("LEDGER_BENCH_SCREEN"))
    for (const std::string& l : screen->screen) std::cerr << l << '\n';
  if (!seen) error = "the first screen does not show \"" + shows + "\"";
  return std::chrono::duration<double>(*screen->shown - start).count();
}

//! The program on a company folder: its parent the program folder, its register row current,
//! every right.
struct Station : bench::BenchProgram {
  explicit Station(const std::filesystem::path& company) : BenchProgram("ledgerbench"), login_scope(login) {
    data.PATH1 = company;
    data.search_path = company;
    framework::set_program_folder(company.parent_path());
    bench::use_program_indexes();
    login.DJOG = std::string(30, '1');
    if (std::filesystem::exists(company.parent_path() / "partner.dbf")) {
      rt::dbf::WorkArea& partner = framework::NET_USE(company.parent_path() / "partner", false, "partner");
      const std::string code = rt::core::upper(company.filename().string());
      for (partner.go_top(); !partner.eof(); partner.skip())
        if (rt::core::upper(rt::core::alltrim(partner.get("KOD").as_text())) == code) break;
    }
  }
  ~Station() { framework::DBCLOSE(); }

  services::LoginState login;
  services::LoginStateScope login_scope;
};

//! The account card of `answers` from its answers to the viewer's first screen, which shows
//! the opening row of the first account ("Nyitó:"); the seconds, or an error.
inline double account_card_to_viewer(const ledger::KartonAnswers& answers, std::string& error) {
  return until_viewer([](ViewerClock& s) { s.keys({rt::term::K_ESC}); },
                      [&] {
                        services::clear_list_lines();
                        reports::ListRun list("FKARTON", "FKARTON", reports::ListRun::Begin::kTablesOnly);
                        ledger::fkarton_rows(answers);
                        list.show();
                      },
                      "Nyitó:", error);
}

}  // namespace bench
