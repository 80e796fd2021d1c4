// Run-time errors of the table engine: one function builds every error object
// of subsystem "DBF" that is not a damaged file (those go through throw_corruption).
#pragma once

#include <string>

#include "runtime/core/error.h"

namespace rt::dbf {

[[noreturn]] void fail(rt::core::ErrorCode code, const std::string& description,
                       const std::string& filename = {}, int os_code = 0,
                       const std::string& operation = {});

//! A damaged file: subsystem "DBF", the file, the offset (-1 when none) and why.
[[noreturn]] void corrupt(const std::string& filename, long long offset, const std::string& why);

}  // namespace rt::dbf
