// posttool: one headless workstation of the program on a company folder: the state the posting
// code expects in force, as the program has it after the login and the company choice.
//
//   Rule 1: the company folder is PATH1 and the table search path; its parent is the program
//           folder; deleted records are hidden, as the program sets them.
//   Rule 2: the company's row of the register ("partner" of the program folder, the row whose
//           code names the folder) is current, so the business-year helpers read its balance
//           day; without a register or a row they refuse with their own error, as they do in
//           the program.
//   Rule 3: the colours, the index catalogue and posting's entry points are installed once.
//   Rule 4: the station holds the company as a workstation that opened it does (the shared
//           hold of its register byte, shell::CompanyInUse) for its whole life, so no restore
//           replaces the books under its writes; it waits while a restore holds them.
//   Rule 5: a reading station (Access::read) writes nothing, not even a mend: no restore swap
//           is finished, the register is opened read-only.
#pragma once

#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/konyvel.h"
#include "runtime/term/backend.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "shell/mentolt_vissza.h"

namespace posttool {

//! The screen underneath a run without a user: whenever the program waits for one (a note it
//! shows), the text that came up since the last wait goes to standard error in UTF-8 and the
//! note is acknowledged with Enter, as the user would.
class NoteBackend : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override;

 private:
  std::vector<std::string> seen_;
};

//! What a station does with the company (rules 4 and 5).
enum class Access { write, read };

class HeadlessStation {
 public:
  //! The station on `folder`, its screen over `backend`, logged in as `login`.
  HeadlessStation(const std::string& folder, std::unique_ptr<rt::term::Backend> backend, services::LoginState login,
                  Access access = Access::write);
  ~HeadlessStation();
  HeadlessStation(const HeadlessStation&) = delete;
  HeadlessStation& operator=(const HeadlessStation&) = delete;

  rt::term::Backend& backend() { return terminal_.backend(); }
  posting::PostingState& state() { return state_; }
  posting::KonyvelesState& konyveles() { return konyveles_; }

 private:
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  framework::UiState ui_;
  framework::UiStateScope ui_scope_;
  framework::DataState data_;
  framework::DataStateScope data_scope_;
  posting::PostingState state_;
  posting::PostingStateScope state_scope_;
  posting::KonyvelesState konyveles_;
  posting::KonyvelesStateScope konyveles_scope_;
  services::LoginState login_;
  services::LoginStateScope login_scope_;
  std::optional<shell::CompanyInUse> in_use_;  //!< rule 4
};

}  // namespace posttool
