// The headless screen of the form tests: clean edit settings, and looks at the
// screen taken while a form waits, at the step of the key script they are queued at.
#pragma once

#include <deque>
#include <functional>

#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/get.h"
#include "ui_fixture.h"

namespace framework::testing {

class FormFixture : public UiTest {
 protected:
  FormFixture() { rt::widgets::edit_settings() = rt::widgets::EditSettings{}; }
  ~FormFixture() override { rt::widgets::edit_settings() = rt::widgets::EditSettings{}; }

  rt::term::Input& input() { return rt::term::terminal().input(); }
  //! Runs `look` when the form reaches this step of the script. It rides on a
  //! key handler of a key no form uses, so like every handler it comes after
  //! the field handed its edit to the variable.
  void snapshot_then(const std::function<void()>& look) {
    looks_.push_back(look);
    input().set_key(rt::term::K_CTRL_F12, [this](const rt::term::KeyCall&) {
      auto next = looks_.front();
      looks_.pop_front();
      next();
    });
    backend().keys({rt::term::K_CTRL_F12});
  }

 private:
  std::deque<std::function<void()>> looks_;
};

}  // namespace framework::testing
