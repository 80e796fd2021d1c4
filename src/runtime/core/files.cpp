#include "runtime/core/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

namespace rt::core::fs {
namespace {

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of `dir` named `name` without regard to case; an exact match wins.
std::optional<std::string> find_in_dir(const Path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return name;
  std::filesystem::directory_iterator it(dir.empty() ? Path(".") : dir, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (iequal(candidate, name)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Path> find_existing(const Path& p) {
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return p;
  Path current = p.has_root_path() ? p.root_path() : Path();
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == "..") {
      current /= part;
      continue;
    }
    auto found = find_in_dir(current, name);
    if (!found) return std::nullopt;
    current /= *found;
  }
  return current;
}

Path resolve(const Path& p) {
  if (auto found = find_existing(p)) return *found;
  Path current = p.has_root_path() ? p.root_path() : Path();
  bool matching = true;
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
    if (matching && !name.empty() && name != "." && name != "..") {
      if (auto found = find_in_dir(current, name)) {
        current /= *found;
        continue;
      }
      matching = false;
    }
    current /= part;
  }
  return current;
}

bool exists(const Path& p) { return find_existing(p).has_value(); }

bool file_exists(const Path& p) {
  std::error_code ec;
  // The name as written answers in one stat when it exists: it is what the lookup returns.
  const auto status = std::filesystem::status(p, ec);
  if (std::filesystem::exists(status)) return std::filesystem::is_regular_file(status);
  auto found = find_existing(p);
  return found && std::filesystem::is_regular_file(*found, ec);
}

bool dir_exists(const Path& p) {
  auto found = find_existing(p);
  std::error_code ec;
  return found && std::filesystem::is_directory(*found, ec);
}

bool remove_file(const Path& p) {
  auto found = find_existing(p);
  std::error_code ec;
  return found && std::filesystem::remove(*found, ec);
}

bool remove_tree(const Path& p) {
  auto found = find_existing(p);
  std::error_code ec;
  return found && std::filesystem::remove_all(*found, ec) != static_cast<std::uintmax_t>(-1) && !ec;
}

bool copy_file(const Path& from, const Path& to) {
  auto src = find_existing(from);
  if (!src) return false;
  std::error_code ec;
  std::filesystem::copy_file(*src, resolve(to), std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

bool rename(const Path& from, const Path& to) {
  auto src = find_existing(from);
  if (!src) return false;
  std::error_code ec;
  std::filesystem::rename(*src, resolve(to), ec);
  return !ec;
}

bool create_new(const Path& p) {
  const int fd = ::open(resolve(p).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int create_unique(const Path& prefix, unsigned mode, std::string& name) {
  // The process id keeps two processes apart, the counter two calls of one, and a random part
  // keeps the name from being guessed in a shared folder; a name taken by anyone else (a file,
  // or a link planted there) only moves on to the next.
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint32_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) random = 0;
    char tail[9];
    std::snprintf(tail, sizeof tail, "%08x", random);
    name = prefix.string() + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + tail;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool make_dir(const Path& p) {
  std::error_code ec;
  const Path target = resolve(p);
  std::filesystem::create_directories(target, ec);
  return std::filesystem::is_directory(target, ec);
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<DirEntry> list(const Path& dir, std::string_view pattern) {
  std::vector<DirEntry> out;
  auto found = find_existing(dir.empty() ? Path(".") : dir);
  if (!found) return out;
  std::error_code ec;
  std::filesystem::directory_iterator it(*found, ec);
  if (ec) return out;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (!wildcard_match(pattern, name)) continue;
    DirEntry e;
    e.name = std::move(name);
    e.is_dir = entry.is_directory(ec);
    e.size = e.is_dir ? 0 : entry.file_size(ec);
    e.modified = entry.last_write_time(ec);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::optional<std::string> read_file(const Path& p) {
  auto found = find_existing(p);
  if (!found) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const Path& p, std::string_view content) {
  std::ofstream out(resolve(p), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}


// ---- ReplacingFile ------------------------------------------------------------------------------

namespace {

// What errno says, as the user reads it after the file's name.
std::string reason_of(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

ReplacingFile::ReplacingFile(const Path& target) : target_(resolve(std::filesystem::absolute(target))) {
  const Path folder = target_.parent_path();
  const std::string hidden = "." + target_.filename().string() + ".";
  // Rule 3: what a killed writer of this name left goes now.
  for (const DirEntry& e : list(folder, hidden + "*"))
    if (!e.is_dir && e.name.size() > hidden.size()) ::unlink((folder / e.name).c_str());
  fd_ = create_unique(folder / hidden, 0666, temp_);
  if (fd_ < 0) {
    error_ = reason_of(errno);
    temp_.clear();
  }
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::write(std::string_view bytes) {
  if (!ok()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= (1u << 16)) flush();
}

void ReplacingFile::fail(std::string reason) {
  if (ok()) error_ = reason.empty() ? reason_of(EIO) : std::move(reason);
}

bool ReplacingFile::flush() {
  std::size_t done = 0;
  while (ok() && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = reason_of(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return ok();
}

bool ReplacingFile::commit() {
  if (committed_ || fd_ < 0) return committed_;
  flush();
  if (ok() && ::fsync(fd_) != 0) error_ = reason_of(errno);
  const int closed = ::close(fd_);
  if (ok() && closed != 0) error_ = reason_of(errno);
  fd_ = -1;
  if (ok() && ::rename(temp_.c_str(), target_.c_str()) != 0) error_ = reason_of(errno);
  if (!ok()) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace rt::core::fs
