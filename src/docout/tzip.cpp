// Zip archives: the program's only way into them, a thin object over libzip (rules in tzip.h).
#include "docout/tzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "docout/zip_library.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/files.h"

namespace docout {
namespace {

constexpr std::size_t kBlock = 16384;
//! A zip stores a comment's length in 16 bits: a longer one would be cut without a word.
constexpr std::size_t kMaxComment = 0xffff;

//! A libzip error code (and the system's errno beside it) as libzip words it.
std::string error_text(const ZipLibrary& z, int zip_code, int sys_code = 0) {
  zip_error_t err;
  z.error_init(&err);
  z.error_set(&err, zip_code, sys_code);
  std::string text = z.error_strerror(&err);
  z.error_fini(&err);
  return text;
}

//! Puts an error on the archive, so that get_error tells the caller why a method failed.
void set_error(const ZipLibrary& z, zip* za, int zip_code, int sys_code = 0) {
  z.error_set(z.get_error(za), zip_code, sys_code);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

//! Reads an open entry to its end. libzip compares the CRC only when a read reaches the end,
//! so the loop reads until it answers 0, never just the size the directory promises.
template <typename Sink>
bool read_through(const ZipLibrary& z, zip_file_t* zf, Sink&& sink) {
  char buf[kBlock];
  for (;;) {
    const zip_int64_t n = z.fread(zf, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    if (!sink(buf, static_cast<std::size_t>(n))) return false;
  }
}

//! Adds `src` under `name` (Rule 2), replacing an entry of that name. libzip owns the source
//! only when the add succeeds; otherwise it is freed here. The entry's index, or negative.
zip_int64_t add_source(const ZipLibrary& z, zip* za, zip_source_t* src, const std::string& name,
                       std::string_view comment) {
  const zip_int64_t index = z.file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    z.source_free(src);
    return index;
  }
  // libzip deflates at its best level unless told otherwise, four times slower than zip's
  // default for a few per cent on table files; the level of zip itself keeps a company's
  // backup as quick as zipping its folder.
  z.set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
  if (!comment.empty()) {
    if (comment.size() > kMaxComment) {
      set_error(z, za, ZIP_ER_INVAL);
      return index;  // the entry itself is in
    }
    z.file_set_comment(za, static_cast<zip_uint64_t>(index), comment.data(), static_cast<zip_uint16_t>(comment.size()),
                         ZIP_FL_ENC_UTF_8);
  }
  return index;
}

//! Whether an entry name, taken as a path of its own, stays below the current folder.
bool stays_below(const std::string& name) {
  const std::filesystem::path p(name);
  if (name.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

bool has_control_byte(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

//! The name `directory` shows. libzip reads a name without the UTF-8 mark as code page 437,
//! whose pictures for control bytes ("\x01" becomes a smiling face) would hide exactly the bytes
//! a restore must refuse; such a name is shown as stored.
std::string listed_name(const ZipLibrary& z, zip* za, zip_uint64_t index, const char* guessed) {
  const char* raw = z.get_name(za, index, ZIP_FL_ENC_RAW);
  if (raw != nullptr && has_control_byte(raw)) return raw;
  return guessed != nullptr ? guessed : "";
}

//! The entry of a name as `directory` lists it: by libzip's reading of the name, or else,
//! when the caller asked for no encoding, by the bytes as stored.
zip_int64_t locate(const ZipLibrary& z, zip* za, const std::string& name, int flags) {
  const auto given = static_cast<zip_flags_t>(flags);
  const zip_int64_t index = z.name_locate(za, name.c_str(), given);
  if (index >= 0 || !has_control_byte(name) || (given & (ZIP_FL_ENC_RAW | ZIP_FL_ENC_STRICT)) != 0) return index;
  // libzip's own lookup goes through a table of the names as it reads them, so the stored
  // bytes are compared here, entry by entry.
  const zip_int64_t count = z.get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = z.get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw == nullptr || name != raw) continue;
    z.error_clear(za);
    return i;
  }
  return index;
}

}  // namespace

TZIP::~TZIP() { close(); }

bool TZIP::loaded() {
  if (ziphandle != nullptr) close();
  const ZipLibrary& z = libzip();
  if (!z) {
    // Rule 5: the archive cannot be opened, and the loader says why.
    lasterror = ZIP_ER_OPEN;
    closed_error_ = z.failure;
    return false;
  }
  library_ = &z;
  return true;
}

bool TZIP::open_with(const std::string& file, int flags) {
  if (!loaded()) return false;
  const ZipLibrary& z = *library_;
  int err = ZIP_ER_OK;
  const std::string path = rt::core::fs::resolve(file).string();
  ziphandle = z.open(path.c_str(), flags, &err);
  lasterror = ziphandle != nullptr ? ZIP_ER_OK : err;
  if (ziphandle == nullptr) closed_error_ = error_text(z, err, err == ZIP_ER_OPEN || err == ZIP_ER_READ ? errno : 0);
  return ziphandle != nullptr;
}

bool TZIP::create(const std::string& file) {
  if (!loaded()) return false;
  // libzip writes a new archive only when it is closed, so a folder that does not exist would
  // surface after every add; the caller learns it here, where it tests the result.
  const std::filesystem::path folder = rt::core::fs::resolve(file).parent_path();
  if (!folder.empty() && !rt::core::fs::dir_exists(folder)) {
    lasterror = ZIP_ER_OPEN;
    closed_error_ = error_text(*library_, ZIP_ER_OPEN, ENOENT);
    return false;
  }
  return open_with(file, ZIP_CREATE | ZIP_TRUNCATE);
}
bool TZIP::open(const std::string& file) { return open_with(file, 0); }
bool TZIP::open_ansi(std::string_view file) { return open(rt::core::cp1250_to_utf8(file)); }
bool TZIP::open_oem(std::string_view file) { return open(rt::core::cp852_to_utf8(file)); }

int TZIP::close(bool clear_error) {
  if (ziphandle == nullptr) {
    strings.clear();
    return -1;
  }
  const ZipLibrary& z = *library_;
  if (clear_error) z.error_clear(ziphandle);
  const int result = z.close(ziphandle);
  if (result != 0) {
    // libzip keeps the handle of an archive it could not write; it is of no further use and
    // the object must not think an archive is still open.
    closed_error_ = z.strerror(ziphandle);
    z.discard(ziphandle);
  } else {
    closed_error_ = kNoArchive;
  }
  ziphandle = nullptr;
  strings.clear();  // Rule 3: only now has libzip read them for the last time
  return result;
}

int TZIP::add_comment(std::string_view text) {
  if (ziphandle == nullptr) return -1;
  const ZipLibrary& z = *library_;
  if (text.size() > kMaxComment) {
    set_error(z, ziphandle, ZIP_ER_INVAL);
    return -1;
  }
  return z.set_archive_comment(ziphandle, text.data(), static_cast<zip_uint16_t>(text.size()));
}

std::int64_t TZIP::add_string(std::string data, std::string_view entry, std::string_view comment) {
  if (ziphandle == nullptr) return -1;
  const ZipLibrary& z = *library_;
  strings.push_back(std::move(data));  // a deque keeps the bytes where they are as it grows
  const std::string& kept = strings.back();
  zip_source_t* src = z.source_buffer(ziphandle, kept.data(), kept.size(), 0);
  if (src == nullptr) {
    strings.pop_back();
    return -1;
  }
  const zip_int64_t index = add_source(z, ziphandle, src, stdname(entry), comment);
  if (index < 0) strings.pop_back();
  return index;
}

std::int64_t TZIP::add_file(const std::string& file, std::string_view entry, std::string_view comment) {
  if (ziphandle == nullptr) return -1;
  const ZipLibrary& z = *library_;
  const std::filesystem::path path = rt::core::fs::resolve(file);
  // libzip would find a missing or unreadable file only when it writes the archive, where
  // one bad file fails the whole close; refuse it here, where the caller can still react.
  const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) {
    set_error(z, ziphandle, ZIP_ER_OPEN, errno);
    return -2;
  }
  struct stat st {};
  const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
  ::close(probe);
  if (!regular) {
    set_error(z, ziphandle, ZIP_ER_OPEN, EISDIR);
    return -2;
  }
  zip_source_t* src = z.source_file(ziphandle, path.c_str(), 0, -1);
  if (src == nullptr) return -2;
  const std::string own_name = path.filename().string();
  return add_source(z, ziphandle, src, stdname(entry.empty() ? std::string_view(own_name) : entry), comment);
}

std::vector<TZipEntry> TZIP::directory() const {
  std::vector<TZipEntry> rows;
  if (ziphandle == nullptr) return rows;
  const ZipLibrary& z = *library_;
  const zip_int64_t count = z.get_num_entries(ziphandle, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    z.stat_init(&st);
    if (z.stat_index(ziphandle, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;  // deleted
    TZipEntry row;
    row.name = listed_name(z, ziphandle, static_cast<zip_uint64_t>(i), st.name);
    row.size = st.size;
    row.compressed_size = st.comp_size;
    row.method = st.comp_method;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx", static_cast<unsigned long>(st.crc));
    row.crc = crc;
    std::tm local{};
    const std::time_t mtime = st.mtime;
    if ((st.valid & ZIP_STAT_MTIME) != 0 && ::localtime_r(&mtime, &local) != nullptr) {
      row.date = rt::core::date_from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
      char hms[16];
      std::strftime(hms, sizeof hms, "%H:%M:%S", &local);
      row.time = hms;
    }
    zip_uint32_t length = 0;
    const char* comment = z.file_get_comment(ziphandle, static_cast<zip_uint64_t>(i), &length, 0);
    if (comment != nullptr) row.comment.assign(comment, length);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::int64_t TZIP::extract(std::string_view entry, std::string target, int flags) {
  if (ziphandle == nullptr) return -1;
  const ZipLibrary& z = *library_;
  const std::string name(entry);
  const zip_int64_t index = locate(z, ziphandle, name, flags);
  if (index < 0) return index;
  zip_stat_t st;
  z.stat_init(&st);
  if (z.stat_index(ziphandle, static_cast<zip_uint64_t>(index), 0, &st) != 0) return -4;

  // An entry extracted under its own name must not land outside the folder the caller is in,
  // whatever name a hostile archive gives it.
  if (target.empty() && !stays_below(name)) {
    set_error(z, ziphandle, ZIP_ER_INVAL);
    return -2;
  }
  const std::filesystem::path final_path = rt::core::fs::resolve(target.empty() ? name : target);
  std::string temporary;
  // The entry goes to a name beside its own first and reaches its own name only whole (Rule 4).
  const int fd = rt::core::fs::create_unique(final_path.string() + ".tzip", 0666, temporary);
  if (fd < 0) {
    set_error(z, ziphandle, ZIP_ER_OPEN, errno);
    return -2;
  }
  auto fail = [&](std::int64_t code) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return code;
  };

  zip_file_t* zf = z.fopen_index(ziphandle, static_cast<zip_uint64_t>(index), 0);
  if (zf == nullptr) return fail(-4);
  std::uint64_t written = 0;
  bool short_write = false;
  const bool read_ok = read_through(z, zf, [&](const char* data, std::size_t n) {
    if (!write_all(fd, data, n)) {
      short_write = true;
      set_error(z, ziphandle, ZIP_ER_WRITE, errno);
      return false;
    }
    written += n;
    return true;
  });
  if (!read_ok && !short_write) {
    zip_error_t* err = z.file_get_error(zf);
    set_error(z, ziphandle, z.error_code_zip(err), z.error_code_system(err));
  }
  z.fclose(zf);
  if (short_write) return fail(-3);
  if (!read_ok) return fail(-4);
  if ((st.valid & ZIP_STAT_SIZE) != 0 && written != st.size) {
    set_error(z, ziphandle, ZIP_ER_INCONS);
    return fail(-4);
  }

  if ((st.valid & ZIP_STAT_MTIME) != 0) {
    const timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0) {
    set_error(z, ziphandle, ZIP_ER_WRITE, errno);
    ::unlink(temporary.c_str());
    return -3;
  }
  if (::rename(temporary.c_str(), final_path.c_str()) != 0) {
    set_error(z, ziphandle, ZIP_ER_RENAME, errno);
    ::unlink(temporary.c_str());
    return -2;
  }
  return index;
}

std::string TZIP::get(std::string_view entry, int flags) const {
  if (ziphandle == nullptr) return {};
  const ZipLibrary& z = *library_;
  const std::string name(entry);
  const zip_int64_t index = locate(z, ziphandle, name, flags);
  if (index < 0) return {};
  zip_stat_t st;
  z.stat_init(&st);
  if (z.stat_index(ziphandle, static_cast<zip_uint64_t>(index), 0, &st) != 0) return {};
  zip_file_t* zf = z.fopen_index(ziphandle, static_cast<zip_uint64_t>(index), 0);
  if (zf == nullptr) return {};
  std::string content;
  // The size comes from the archive, which may be damaged: reserve no more than it can prove.
  if ((st.valid & ZIP_STAT_SIZE) != 0) content.reserve(static_cast<std::size_t>(std::min<zip_uint64_t>(st.size, 1u << 24)));
  const bool ok = read_through(z, zf, [&](const char* data, std::size_t n) {
    content.append(data, n);
    return true;
  });
  if (!ok) {
    zip_error_t* err = z.file_get_error(zf);
    set_error(z, ziphandle, z.error_code_zip(err), z.error_code_system(err));
  }
  z.fclose(zf);
  if (!ok || ((st.valid & ZIP_STAT_SIZE) != 0 && content.size() != st.size)) return {};
  return content;
}

std::string TZIP::remove(std::string_view entry, int flags) {
  if (ziphandle == nullptr) return get_error();
  const ZipLibrary& z = *library_;
  const std::string name(entry);
  const zip_int64_t index = locate(z, ziphandle, name, flags);
  if (index >= 0) z.remove(ziphandle, static_cast<zip_uint64_t>(index));
  return get_error();
}

std::string TZIP::get_error() const {
  if (ziphandle == nullptr) return closed_error_;
  return library_->strerror(ziphandle);
}

std::string TZIP::stdname(std::string_view name) {
  std::string slashed(name);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // Every "//" becomes "/" in one pass from the left, so "///" keeps two.
  std::string out;
  out.reserve(slashed.size());
  for (std::size_t i = 0; i < slashed.size(); ++i) {
    out += slashed[i];
    if (slashed[i] == '/' && i + 1 < slashed.size() && slashed[i + 1] == '/') ++i;
  }
  return out;
}

}  // namespace docout
