#include "runtime/core/error.h"

#include <fmt/format.h>

namespace rt::core {

namespace {
StackCapture g_stack_capture = nullptr;
}  // namespace

void set_stack_capture(StackCapture capture) { g_stack_capture = capture; }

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
  e.operation = offset >= 0 ? fmt::format("{} at offset {}", why, offset) : why;
  throw RuntimeError(std::move(e));
}

}  // namespace rt::core
