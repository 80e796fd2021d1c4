/*
 * Decides whether a run-time error is recovered or thrown, and builds the exception and its
 * message. recover() takes its answer from the installed handler or a built-in default, and checks
 * it against what the error allows before returning it. The handler and the stack capture are
 * shared by the whole process, while the depth of caught scopes is kept per thread.
 */
#include "runtime/core/error.h"

#include <fmt/format.h>

namespace rt::core {

namespace {
StackCapture g_stack_capture = nullptr;
ErrorHandler g_handler = nullptr;
// A count, so that the end of an inner scope leaves the outer one in force.
thread_local int t_caught_depth = 0;
}  // namespace

ErrorsCaught::ErrorsCaught() { ++t_caught_depth; }
ErrorsCaught::~ErrorsCaught() { --t_caught_depth; }
bool errors_caught() { return t_caught_depth > 0; }

void set_stack_capture(StackCapture capture) { g_stack_capture = capture; }

ErrorHandler set_error_handler(ErrorHandler handler) {
  const ErrorHandler previous = g_handler;
  g_handler = handler;
  return previous;
}

Recovery recover(const Error& e) {
  Recovery answer = Recovery::raise;
  if (g_handler != nullptr) {
    answer = g_handler(e);
  } else if (e.code == ErrorCode::zero_div) {
    // Still subject to the check below: without can_default the division throws.
    answer = Recovery::zero;
  }
  switch (answer) {
    case Recovery::retry:
      if (e.can_retry) return answer;
      break;
    case Recovery::zero:
    case Recovery::use_default:
      if (e.can_default) return answer;
      break;
    case Recovery::raise:
      break;
  }
  throw RuntimeError(e);
}

// The base is built first, so describe() reads e before it is moved from. A stack the error
// already carries is kept.
RuntimeError::RuntimeError(Error e) : std::runtime_error(describe(e)), error_(std::move(e)) {
  if (error_.stack.empty() && g_stack_capture != nullptr) error_.stack = g_stack_capture();
}

std::string describe(const Error& e) {
  std::string out = fmt::format("{}/{} {}", e.subsystem, static_cast<int>(e.code), e.description);
  if (!e.operation.empty()) out += ": " + e.operation;
  if (!e.filename.empty()) out += ": " + e.filename;
  if (e.os_code != 0) out += fmt::format(" (OS error {})", e.os_code);
  if (!e.args.empty()) {
    out += " Arguments: (";
    for (size_t i = 0; i < e.args.size(); ++i) out += (i ? ", " : "") + e.args[i];
    out += ")";
  }
  return out;
}

void throw_corruption(const std::string& subsystem, const std::string& filename, long long offset,
                      const std::string& why) {
  Error e;
  e.code = ErrorCode::corruption;
  e.subsystem = subsystem;
  e.severity = Severity::error;
  e.description = "Corruption detected";
  e.filename = filename;
  // A negative offset means no position is known, and the reason stands alone.
  e.operation = offset >= 0 ? fmt::format("{} at offset {}", why, offset) : why;
  throw RuntimeError(std::move(e));
}

}  // namespace rt::core
