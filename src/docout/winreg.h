// Registry reading and writing over the installation's settings store ("registry.ini" in the
// program folder): the roots by their small numbers or the registry's predefined key values.
//
//   Rule 1: roots 1 classes root, 2 current user, 3 current configuration, 0 and 4 local
//           machine, 5 users, and the predefined values 0x80000000 to 0x80000005; another root
//           reads nothing and writes nothing.
//   Rule 2: a stored number comes back as a number, a text without any character 0 it holds.
//   Rule 3: a missing or unreadable store reads as empty; the extra access flags (the 64-bit
//           view of a Windows registry) change nothing here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace docout {

//! The long name of a root (rule 1); nothing for another value.
std::optional<std::string_view> registry_root_name(std::int64_t root);

//! The value (the key's default value when `name` is empty); NIL when missing.
rt::core::Value GETREGISTRY(std::int64_t root, std::string_view key, std::string_view name = {},
                            std::int64_t extra_access = 0);
//! Writes a logical as 1 or 0, a date as "yyyymmdd", a number as a 32-bit number and a text
//! as a text; another type writes nothing. True when the value was written.
bool SETREGISTRY(std::int64_t root, std::string_view key, std::string_view name, const rt::core::Value& value);
//! True when the stored value equals `expected` with the same type; otherwise, with `write`,
//! stores it and answers whether that succeeded.
bool QUERYREGISTRY(std::int64_t root, std::string_view key, std::string_view name, const rt::core::Value& expected,
                   bool write = false);
//! True when the value was stored and is now removed.
bool DELREGISTRY(std::int64_t root, std::string_view key, std::string_view name);

}  // namespace docout
