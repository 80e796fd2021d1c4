// Reading text files line by line through an open file handle, and the full path of a name.
//
//   Rule 1: a line ends at CR LF, at LF or at CR, and the end mark is not part of it; a line
//           longer than the maximum comes as that many bytes, and its rest as the next line.
//   Rule 2: the handles are the operating system's file descriptors, opened by the caller (or
//           by FEVAL itself); nothing here changes a file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace docout {

inline constexpr int kDefaultLineLength = 4096;

//! The next line, the position moved past it and its end mark; nothing at the end.
std::optional<std::string> FGETLINE(int handle, int max_length = kDefaultLineLength);
//! The next line without moving.
std::optional<std::string> FNEXTLINE(int handle, int max_length = kDefaultLineLength);
//! True when the position is the file's size.
bool FEOF(int handle);
//! The file's size; the position stays.
long long FILESIZE(int handle);
long long FILEPOS(int handle);

//! Called with (line, line number from 1, handle); the number 0 stops the reading.
using LineCallback = std::function<rt::core::Value(const std::string& line, int number, int handle)>;
//! Opens `file`, calls `callback` for each line and closes it; the number of lines read
//! (the stopping one included); nothing when the file cannot be opened.
std::optional<int> FEVAL(std::string_view file, const LineCallback& callback, int max_length = kDefaultLineLength);
//! The lines of `file`; nothing when it does not exist.
std::optional<std::vector<std::string>> FILE2ARRAY(std::string_view file, int max_length = kDefaultLineLength);

//! The absolute, normalised path of `name` (at most 1024 characters).
std::string GETFULLPATHNAME(std::string_view name);

}  // namespace docout
