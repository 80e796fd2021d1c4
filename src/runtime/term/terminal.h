// One terminal of the program: its backend with the screen, input and console
// over it, and the process-wide current terminal that screens draw on.
#pragma once

#include <memory>

#include "runtime/core/current.h"
#include "runtime/term/backend.h"
#include "runtime/term/console.h"
#include "runtime/term/input.h"
#include "runtime/term/screen.h"

namespace rt::term {

class Terminal {
 public:
  explicit Terminal(std::unique_ptr<Backend> backend, Size screen_size = {45, 100});
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Backend& backend() { return *backend_; }
  Screen& screen() { return screen_; }
  Input& input() { return input_; }
  Console& console() { return console_; }

 private:
  std::unique_ptr<Backend> backend_;
  Screen screen_;
  Input input_;
  Console console_;
};

//! The current terminal; throws RuntimeError ("TERM") when none is installed.
Terminal& terminal();
bool has_terminal();

//! The screen and the input of the current terminal.
inline Screen& screen() { return terminal().screen(); }
inline Input& input() { return terminal().input(); }

//! The slot of the current terminal (nullptr when none).
Terminal*& current_terminal_slot();

//! Makes a terminal current for its lifetime, then puts the previous one back.
using TerminalScope = core::CurrentScope<Terminal, &current_terminal_slot>;

}  // namespace rt::term
