// A headless terminal made current for one test: scripted keys in, screen text out.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "runtime/core/codepage.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/get.h"

namespace rt::widgets::test_support {

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest()
      : backend_(new term::HeadlessBackend()),
        terminal_(std::unique_ptr<term::Backend>(backend_)),
        scope_(terminal_) {
    edit_settings() = EditSettings{};
  }
  ~HeadlessTest() override { edit_settings() = EditSettings{}; }

  //! A script step left unread means the test and the code parted somewhere.
  void TearDown() override {
    EXPECT_EQ(backend_->remaining(), 0u) << "script steps never read: " << backend_->unread();
  }

  term::HeadlessBackend& keys() { return *backend_; }
  term::Screen& screen() { return terminal_.screen(); }
  term::Input& input() { return terminal_.input(); }
  //! `count` characters of the screen from (row, col), as UTF-8 for readable failures.
  std::string shown(int row, int col, int count) { return core::cp852_to_utf8(screen().text(row, col, count)); }

 private:
  term::HeadlessBackend* backend_;
  term::Terminal terminal_;
  term::TerminalScope scope_;
};

}  // namespace rt::widgets::test_support
