/*
 * Builds the parts of a terminal over one owned backend and keeps the process-wide pointer that
 * terminal() checks before use.
 */
#include "runtime/term/terminal.h"

#include "runtime/core/error.h"

namespace rt::term {
namespace {

Terminal* g_current = nullptr;

}  // namespace

// Declaration order creates the backend before the parts that refer to it and destroys it last.
Terminal::Terminal(std::unique_ptr<Backend> backend, Size screen_size)
    : backend_(std::move(backend)),
      screen_(*backend_, screen_size),
      input_(*backend_, screen_),
      console_(*backend_, input_) {}

Terminal& terminal() {
  if (!g_current) {
    core::Error err;
    err.code = core::ErrorCode::internal;
    err.subsystem = "TERM";
    err.description = "no terminal is open";
    throw core::RuntimeError(err);
  }
  return *g_current;
}

bool has_terminal() { return g_current != nullptr; }

Terminal*& current_terminal_slot() { return g_current; }

}  // namespace rt::term
