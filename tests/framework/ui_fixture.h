// A headless terminal and a fresh screen state for the tests of windows,
// dialogs and the input loop: scripted keys in, the 100 x 45 screen out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/term/colour.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace framework::testing {

//! A colour pair the tests name as the colour settings write it ("W+/B").
inline rt::term::Attr colour(std::string_view c) { return *rt::term::parse_colour_pair(c); }

class UiTest : public ::testing::Test {
 protected:
  UiTest()
      : backend_(new rt::term::HeadlessBackend()),
        terminal_(std::unique_ptr<rt::term::Backend>(backend_)),
        terminal_scope_(terminal_),
        state_scope_(state_) {
    SZINEK();
  }

  //! A script step left unread means the test and the code parted somewhere: the looks
  //! queued after that step never ran, so the test fails here instead of passing silently.
  void TearDown() override {
    EXPECT_EQ(backend_->remaining(), 0u) << "script steps never read: " << backend_->unread();
  }

  rt::term::HeadlessBackend& backend() { return *backend_; }
  rt::term::Screen& screen() { return terminal_.screen(); }
  UiState& state() { return state_; }

  //! One screen row as UTF-8, trailing blanks kept.
  std::string line(int row) const { return backend_->line(row); }
  //! `n` cells of `row` from `col` on, as UTF-8.
  std::string cells(int row, int col, int n) const {
    return rt::term::glyphs_utf8(backend_->raw_line(row).substr(static_cast<size_t>(col), static_cast<size_t>(n)));
  }
  //! The screen column where `utf8` first appears on `row` (counted in
  //! characters), -1 when it does not.
  int column_of(int row, const std::string& utf8) const {
    const std::string raw = backend_->raw_line(row);
    const std::string needle = rt::core::utf8_to_cp852(utf8);
    const auto at = raw.find(needle);
    return at == std::string::npos ? -1 : static_cast<int>(at);
  }
  //! Runs `look` while the program waits, at the point where this step of the
  //! script is reached (it rides on the Alt-B hook of the input loop).
  void snapshot_then(const std::function<void()>& look) {
    state_.CONSOLE_ABLAK = [look](bool) { look(); };
    backend_->keys({rt::term::K_ALT_B});
  }
  //! The whole screen as text rows.
  std::vector<std::string> shot() const { return backend_->lines(); }

 private:
  rt::term::HeadlessBackend* backend_;  // owned by the terminal
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  UiState state_;
  UiStateScope state_scope_;
};

}  // namespace framework::testing
