#include "runtime/core/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// `name` with its letters up (`up`) or down, from `from` on; the same case folding as iequal.
std::string with_case(std::string name, bool up, std::size_t from = 0) {
  for (std::size_t i = from; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    name[i] = static_cast<char>(up ? std::toupper(c) : std::tolower(c));
  }
  return name;
}

// The entry of `dir` named `name` without regard to case; an exact match wins. The program's
// files are named in lower case, in upper case, or (a list's report tables) with an upper-case
// stem and a lower-case extension: those spellings are asked for by name, a stat each, before
// the folder is read, which passes over every entry (a company folder has dozens) and is
// what a name asked for in another case than it was made in cost on every open. The pass reads
// the names as the system gives them, in the order a directory iterator gives them, without
// making a path of each (a list's tables ask for their missing index and memo files some
// fifty times, and a company folder has dozens of entries).
std::optional<std::string> find_in_dir(const Path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) return name;
  const std::size_t dot = name.rfind('.');
  const std::string spellings[] = {with_case(name, false), with_case(name, true),
                                   dot == std::string::npos || dot == 0
                                       ? std::string()
                                       : with_case(with_case(name, true).substr(0, dot) + name.substr(dot), false, dot)};
  for (const std::string& spelling : spellings)
    if (!spelling.empty() && spelling != name && std::filesystem::exists(dir / spelling, ec)) return spelling;
  DIR* const folder = ::opendir(dir.empty() ? "." : dir.c_str());
  if (folder == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (iequal(candidate, name)) {
      found.emplace(candidate);
      break;
    }
  }
  ::closedir(folder);
  return found;
}

// Whether the folder of `p` is there as written: then every name on the way to it is found as
// it stands (find_in_dir answers a name that exists as written with itself), so only the last
// name needs looking for, not a stat for each folder from the root down.
bool folder_as_written(const Path& p) {
  std::error_code ec;
  return p.relative_path().has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec);
}

// The number of names in `p`'s relative part.
std::size_t name_count(const Path& p) {
  const Path relative = p.relative_path();
  return static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
}

}  // namespace

std::optional<Path> find_existing(const Path& p) {
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return p;
  Path current = p.has_root_path() ? p.root_path() : Path();
  std::size_t before_last = folder_as_written(p) ? name_count(p) - 1 : 0;
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == ".." || before_last > 0) {
      if (before_last > 0) --before_last;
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
  std::error_code ec;
  if (std::filesystem::exists(p, ec)) return p;
  // One walk: each component as it is found, the first missing one and the rest as written. A
  // missing name costs a pass over its folder, so the walk is not made twice (find_existing
  // first, then this) for a name that is not there, as every file about to be created is.
  Path current = p.has_root_path() ? p.root_path() : Path();
  bool matching = true;
  std::size_t before_last = folder_as_written(p) ? name_count(p) - 1 : 0;
  for (const auto& part : p.relative_path()) {
    const std::string name = part.string();
    if (before_last > 0) {
      --before_last;
      current /= part;
      continue;
    }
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

bool (*ReplacingFile::fault)(std::string_view, const Path&) = nullptr;

ReplacingFile::ReplacingFile(const Path& target, std::string_view hidden_prefix)
    : target_(resolve(std::filesystem::absolute(target))) {
  const Path folder = target_.parent_path();
  const std::string prefix = hidden_prefix.empty() ? target_.filename().string() + "." : std::string(hidden_prefix);
  // Rule 3: what a killed writer of this name left goes now.
  sweep(folder, prefix);
  fd_ = create_unique(folder / ("." + prefix), 0666, temp_);
  if (fd_ < 0) {
    error_ = reason_of(errno);
    temp_.clear();
    return;
  }
  // Rule 3: the lock tells a later sweep that this writer lives.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) failed(errno);
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::failed(int error) {
  if (ok()) error_ = reason_of(error);
}

bool ReplacingFile::write(std::string_view bytes) {
  if (ok() && (synced_ || faulted("write"))) failed(EIO);
  if (!ok()) return false;
  buffer_.append(bytes);
  return buffer_.size() < (1u << 16) || flush();
}

void ReplacingFile::fail(std::string reason) {
  if (ok()) error_ = reason.empty() ? reason_of(EIO) : std::move(reason);
}

bool ReplacingFile::flush() {
  std::size_t done = 0;
  while (ok() && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed(n < 0 ? errno : ENOSPC);
    else done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return ok();
}

bool ReplacingFile::sync() {
  if (synced_ || !ok() || fd_ < 0) return synced_ && ok();
  if (!flush()) return false;
  if (faulted("fsync")) failed(EIO);
  else if (::fsync(fd_) != 0) failed(errno);
  synced_ = ok();
  return synced_;
}

bool ReplacingFile::commit() {
  if (committed_) return true;
  if (fd_ < 0 || !sync()) {
    discard();
    return false;
  }
  // Renamed while the lock is held, so no sweep can take the temporary first; the fsync
  // above already wrote everything the close could still report on.
  if (faulted("rename")) failed(EIO);
  else if (::rename(temp_.c_str(), target_.c_str()) != 0) failed(errno);
  if (!ok()) {
    discard();
    return false;
  }
  ::close(fd_);
  fd_ = -1;
  committed_ = true;
  return true;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (committed_ || temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
}

void ReplacingFile::sweep(const Path& folder, std::string_view hidden_prefix) {
  const std::string prefix = "." + std::string(hidden_prefix);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(resolve(folder), ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() || !name.starts_with(prefix) || !e.is_regular_file(ec)) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(e.path().c_str());
    ::close(fd);
  }
}

}  // namespace rt::core::fs
