/*
 * Checks which console operations a terminal can carry out and how the answers differ: done,
 * requested or not_supported. A HeadlessBackend replaces the real terminal and records the control
 * strings and the mouse state. The Terminal takes over the backend, so each test keeps a reference
 * before moving the pointer and reads the results through it.
 */
#include "runtime/term/console.h"

#include <gtest/gtest.h>

#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"

using namespace rt::term;

namespace {

TEST(Console, WhatATerminalCanAndCannotDo) {
  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend& backend = *owned;
  Terminal term(std::move(owned));
  Console& console = term.console();

  EXPECT_EQ(console.set_code_page(852, 852), ConsoleStatus::done);
  EXPECT_EQ(console.set_code_page(852, 0), ConsoleStatus::done);
  EXPECT_EQ(console.set_code_page(1250, 1250), ConsoleStatus::not_supported);

  EXPECT_EQ(console.set_size(45, 100), ConsoleStatus::requested);
  EXPECT_EQ(console.move_window(10, 20), ConsoleStatus::requested);
  ASSERT_EQ(backend.controls().size(), 2u);
  // The size goes out in argument order, but the move swaps its arguments: move_window(10, 20) is
  // sent as 3;20;10.
  EXPECT_EQ(backend.controls()[0], "\x1b[8;45;100t");
  EXPECT_EQ(backend.controls()[1], "\x1b[3;20;10t");
  EXPECT_EQ(console.size(), (Size{45, 100}));

  EXPECT_EQ(console.set_font("Lucida Console", 18, false), ConsoleStatus::not_supported);
  EXPECT_FALSE(console.font());
  EXPECT_EQ(console.disable_resize(), ConsoleStatus::not_supported);
  EXPECT_FALSE(console.window_rect());
  EXPECT_FALSE(console.desktop_rect());
  EXPECT_FALSE(console.system_metric(62));
}

TEST(Console, InputModeSwitchesTheMouse) {
  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend& backend = *owned;
  Terminal term(std::move(owned));
  Console& console = term.console();
  // The start-up sequence: set 0x50, then set 0x10 and clear 0x40.
  console.set_input_mode(0x50, 0);
  console.set_input_mode(0x10, 0x40);
  EXPECT_EQ(console.input_mode() & (kConsoleMouseInput | kConsoleQuickEdit), kConsoleMouseInput);
  EXPECT_TRUE(backend.mouse_on());
  // Clearing the mouse bit has to reach both the backend and the Input object of the same
  // terminal.
  console.set_input_mode(0, kConsoleMouseInput);
  EXPECT_FALSE(backend.mouse_on());
  EXPECT_FALSE(term.input().mouse_input());
}

}  // namespace
