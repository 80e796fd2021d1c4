/*
 * Raises the table engine's errors by throwing, so control never comes back to the caller of
 * either function.
 */
#include "runtime/dbf/failure.h"

namespace rt::dbf {

void fail(rt::core::ErrorCode code, const std::string& description, const std::string& filename,
          int os_code, const std::string& operation) {
  rt::core::Error e;
  e.code = code;
  e.subsystem = "DBF";
  e.description = description;
  e.filename = filename;
  e.os_code = os_code;
  e.operation = operation;
  // Follows from the code alone: shared, lock and append_lock can be retried, every other code
  // cannot.
  e.can_retry = code == rt::core::ErrorCode::shared || code == rt::core::ErrorCode::lock ||
                code == rt::core::ErrorCode::append_lock;
  throw rt::core::RuntimeError(std::move(e));
}

void corrupt(const std::string& filename, long long offset, const std::string& why) {
  rt::core::throw_corruption("DBF", filename, offset, why);
}

}  // namespace rt::dbf
