// Line-wise reading of text files.
#include "docout/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace docout {
namespace {

// Reads text files line by line through a file handle whose position is the only state between
// calls. peek_line does the work and reports how many bytes the line takes; FGETLINE then advances
// by that amount, while FNEXTLINE leaves the position alone. FEVAL runs a callback over FGETLINE,
// and FILE2ARRAY collects lines through FEVAL.
struct Line {
  std::string text;
  long long consumed = 0;  // the line and its end mark
};

//! Rule 1: the line at the handle's position, read without moving it.
std::optional<Line> peek_line(int handle, int max_length) {
  if (max_length < 1) max_length = 1;
  // A handle that cannot seek, such as a pipe, yields no line at all.
  const off_t pos = ::lseek(handle, 0, SEEK_CUR);
  if (pos < 0) return std::nullopt;
  // Two bytes past the maximum, so that a CR LF right after a line of full length is seen.
  std::string buf(static_cast<size_t>(max_length) + 2, '\0');
  ssize_t n;
  do {
    n = ::pread(handle, buf.data(), buf.size(), pos);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  const size_t limit = std::min(buf.size(), static_cast<size_t>(max_length) + 1);
  const size_t eol = buf.find_first_of("\r\n");
  // With a maximum of 5, "abcde" and its CR LF come back whole and consume 7 bytes, while
  // "abcdefg" gives "abcde" and leaves "fg" for the next call.
  if (eol == std::string::npos || eol >= limit) {
    const size_t take = std::min(buf.size(), static_cast<size_t>(max_length));
    return Line{buf.substr(0, take), static_cast<long long>(take)};
  }
  size_t consumed = eol + 1;
  // CR LF counts as one line end; a CR or LF alone is one too.
  if (buf[eol] == '\r' && consumed < buf.size() && buf[consumed] == '\n') ++consumed;
  return Line{buf.substr(0, eol), static_cast<long long>(consumed)};
}

}  // namespace

std::optional<std::string> FGETLINE(int handle, int max_length) {
  auto line = peek_line(handle, max_length);
  if (!line) return std::nullopt;
  ::lseek(handle, line->consumed, SEEK_CUR);
  return std::move(line->text);
}

std::optional<std::string> FNEXTLINE(int handle, int max_length) {
  auto line = peek_line(handle, max_length);
  if (!line) return std::nullopt;
  return std::move(line->text);
}

// When both calls fail they return -1, so a bad handle counts as at the end.
bool FEOF(int handle) { return FILEPOS(handle) >= FILESIZE(handle); }

long long FILESIZE(int handle) {
  const off_t pos = ::lseek(handle, 0, SEEK_CUR);
  const off_t size = ::lseek(handle, 0, SEEK_END);
  // Measuring moves to the end, so the reader's place has to be put back.
  if (pos >= 0) ::lseek(handle, pos, SEEK_SET);
  return size;
}

long long FILEPOS(int handle) { return ::lseek(handle, 0, SEEK_CUR); }

std::optional<int> FEVAL(std::string_view file, const LineCallback& callback, int max_length) {
  const int handle = ::open(std::string(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return std::nullopt;
  // Closes the handle even when the callback throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{handle};
  int count = 0;
  while (auto line = FGETLINE(handle, max_length)) {
    ++count;
    // The callback gets the open handle, and moving its position changes which line comes next.
    const rt::core::Value answer = callback(*line, count, handle);
    // Only a numeric 0 stops the reading; the line that caused it is already counted.
    if (answer.is_number() && answer.as_number() == 0) break;
  }
  return count;
}

std::optional<std::vector<std::string>> FILE2ARRAY(std::string_view file, int max_length) {
  std::vector<std::string> lines;
  const auto read = FEVAL(
      file,
      [&lines](const std::string& line, int, int) {
        lines.push_back(line);
        return rt::core::Value(true);
      },
      max_length);
  // Nothing means the file could not be opened; an empty file gives an empty list.
  if (!read) return std::nullopt;
  return lines;
}

std::string GETFULLPATHNAME(std::string_view name) {
  std::error_code ec;
  // The path need not exist, as ".." is resolved by text alone: /a/b/../c becomes /a/c.
  std::string full = std::filesystem::absolute(std::filesystem::path(name), ec).lexically_normal().string();
  if (full.size() > 1024) full.resize(1024);
  return full;
}

}  // namespace docout
