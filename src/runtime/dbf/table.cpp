#include "runtime/dbf/table.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

#include "runtime/core/files.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/kill_switch.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/io.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/memo.h"

namespace rt::dbf {

using rt::core::ErrorCode;
namespace f = format;
namespace fs = rt::core::fs;

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
// Rule 11: the pages a scan through the map holds before it lets go of them. A megabyte is a
// madvise call per megabyte read, nothing against the faults of its 256 pages.
constexpr std::uint64_t kReleaseBytes = 1024 * 1024;
constexpr std::size_t kTailBytes = 256 * 1024;
// How far a shared append that reaches the end of the file writes spare slots ahead (rule 9),
// in a table large enough to make it worth it.
constexpr std::size_t kSpareBytes = 8 * 1024;
// How long an appender waits for a slot whose owner has not stored its count (locks.h rule 3):
// far beyond the few writes that take, short enough that a stopped process is reported.
constexpr std::chrono::milliseconds kSlotPatience{2000};
// How long a file lock may refuse an append before the append fails, as a refused record lock
// fails: long enough for an open's brief file lock (table.h rule 7), short for a user's wait.
constexpr std::chrono::milliseconds kFileLockGrace{20};

// Header bytes 1-7: date of last update and record count, written together.
void stamp_header(char* p, std::uint32_t count) {
  // Every shared append stamps the date: the local calendar is worked out once a second.
  thread_local std::time_t last = -1;
  thread_local std::tm tm{};
  const std::time_t now = std::time(nullptr);
  if (now != last) {
    localtime_r(&now, &tm);
    last = now;
  }
  p[0] = static_cast<char>(tm.tm_year);
  p[1] = static_cast<char>(tm.tm_mon + 1);
  p[2] = static_cast<char>(tm.tm_mday);
  f::put_u32le(p + 3, count);
}

// The memo file beside a table: same name, extension by kind (upper case beside an upper-case
// ".DBF"), found whatever its case.
std::filesystem::path memo_path(const std::filesystem::path& table, MemoKind kind) {
  const std::string ext = table.extension().string();
  const bool upper = ext.size() > 1 && ext[1] >= 'A' && ext[1] <= 'Z';
  std::filesystem::path p = table;
  p.replace_extension(kind == MemoKind::fpt ? (upper ? ".FPT" : ".fpt") : (upper ? ".DBT" : ".dbt"));
  return fs::resolve(p);
}

}  // namespace

namespace {
std::atomic<std::uint64_t> g_table_serials{0};
}  // namespace

Table::Table(std::filesystem::path path, OpenOptions options)
    : path_(std::move(path)), filename_(path_.string()), options_(options), serial_(++g_table_serials) {}

std::unique_ptr<Table> Table::open(const std::filesystem::path& path, OpenOptions options) {
  if (options.mode == OpenMode::exclusive) options.read_only = false;
  const bool exclusive = options.mode == OpenMode::exclusive;
  std::string key;
  if (!exclusive) {
    key = open_cache::key(path, options.read_only);
    if (auto t = reopen(path, key)) return t;
  }
  std::unique_ptr<Table> t(new Table(path, options));
  const int flags = (options.read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  // The name as asked first: when it exists, it is what a lookup without case returns, and
  // the lookup's stats are saved.
  t->fd_ = ::open(t->filename_.c_str(), flags);
  if (t->fd_ < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    const auto found = fs::find_existing(path);
    if (!found || *found == path) fail(ErrorCode::open, "Open error", path.string(), ENOENT);
    t->path_ = *found;
    t->filename_ = t->path_.string();
    t->fd_ = ::open(t->filename_.c_str(), flags);
  }
  if (t->fd_ < 0 && errno == EISDIR) fail(ErrorCode::open, "Open error", path.string(), ENOENT);
  if (t->fd_ < 0) fail(ErrorCode::open, "Open error", t->filename_, errno);
  struct stat st {};
  if (::fstat(t->fd_, &st) != 0) fail(ErrorCode::open, "Open error", t->filename_, errno);
  if (!S_ISREG(st.st_mode)) fail(ErrorCode::open, "Open error", path.string(), ENOENT);
  t->id_ = file_id(st);
  if (!locks::try_lock(t->fd_, locks::kOpenByte, 1, exclusive))
    fail(ErrorCode::shared, "Sharing violation", t->filename_, EACCES);

  // The header is read before the size is taken: appends of others only grow the file, so
  // the count read is never ahead of the size (an append writes its record before the count).
  char first[f::kHeaderSize]{};
  if (!io::pread_all(t->fd_, first, f::kHeaderSize, 0)) corrupt(t->filename_, 0, "file shorter than a table header");
  std::string bytes(std::max<std::size_t>(f::get_u16le(first + f::kOffHeaderLength), f::kHeaderSize), '\0');
  if (!io::pread_all(t->fd_, bytes.data(), bytes.size(), 0)) {
    const std::uint64_t size = io::file_size(t->fd_, t->filename_);
    corrupt(t->filename_, 8, "header length " + std::to_string(bytes.size()) + " beyond the end of the file (" +
                                 std::to_string(size) + " bytes)");
  }
  t->header_ = decode_header(bytes, io::file_size(t->fd_, t->filename_), t->filename_);
  t->map_.cover(t->fd_, !options.read_only);
  if (!options.read_only) t->end_unfinished_append();
  if (t->header_.memo != MemoKind::none && t->header_.structure.has_memo())
    t->memo_ = std::make_unique<MemoFile>(memo_path(t->path_, t->header_.memo), t->header_.memo,
                                          !options.read_only, options.mode == OpenMode::exclusive);
  bytes.resize(t->header_.header_length);
  t->head_bytes_ = std::move(bytes);
  t->key_ = std::move(key);
  return t;
}

std::unique_ptr<Table> Table::reopen(const std::filesystem::path& path, const std::string& key) {
  std::unique_ptr<Table> t = open_cache::Cache<Table>::instance().take(key);
  if (!t) return nullptr;
  // Open cache rule 3: the same file, no shorter than the map, and still the file the name
  // asked for leads to (a name that matched without case loses to an exact one made since).
  if (!t->map_.mapped() || t->map_.lost()) return nullptr;
  const auto now = open_cache::still_the_file(t->filename_, path, t->id_, t->map_.length());
  if (!now) return nullptr;
  if (!locks::try_lock(t->fd_, locks::kOpenByte, 1, false))
    fail(ErrorCode::shared, "Sharing violation", t->filename_, EACCES);
  // The header through the map: everything but the date and count as parked, or the table
  // was made again under the same inode and opens afresh (which reports damage as ever).
  const std::size_t n = t->head_bytes_.size();
  std::string bytes(n, '\0');
  if (t->map_.length() < n || !t->map_.read(bytes.data(), n, 0)) return nullptr;
  // The count and the word of appends waiting for their first write (rule 10) move under
  // others' writes; the rest is the structure.
  const auto same = [&](std::size_t from, std::size_t to) {
    return bytes.compare(from, to - from, t->head_bytes_, from, to - from) == 0;
  };
  if (bytes[0] != t->head_bytes_[0] || !same(f::kOffCount + 4, f::kOffPending) || !same(f::kOffPending + 4, n))
    return nullptr;
  const std::uint32_t count = f::get_u32le(bytes.data() + f::kOffCount);
  // Records appended since the stat are in the file before their count (rule 3): one more
  // look at the size; beyond it, a fresh open tells the damage.
  const std::uint64_t end = std::uint64_t(t->header_.header_length) + std::uint64_t(count) * t->header_.record_length;
  if (end > now->size && (!t->map_.cover(t->fd_) || end > t->map_.length())) return nullptr;
  Header& h = t->header_;
  h.year = static_cast<unsigned char>(bytes[f::kOffDate]);
  h.year += h.year < 80 ? 2000 : 1900;
  h.month = static_cast<unsigned char>(bytes[f::kOffDate + 1]);
  h.day = static_cast<unsigned char>(bytes[f::kOffDate + 2]);
  h.count = count;
  if (t->memo_ && !t->memo_->reusable()) return nullptr;
  if (!t->read_only()) t->end_unfinished_append();
  t->parked_ = false;
  return t;
}

// Rule 8. Whatever cannot be parked here closes as before; nothing in here reports.
bool Table::park() noexcept {
  if (key_.empty() || damaged_ || exclusive() || changed_ || count_dirty_ || tail_records_ > 0 || !waiting_.empty() ||
      !map_.mapped() || map_.lost())
    return false;
  try {
    locks::unlock(fd_, 0, 0);  // every range, the open-mode byte and the application's keys too
    std::unique_ptr<Table> kept(new Table(std::move(*this)));
    fd_ = -1;
    kept->parked_ = true;
    kept->hook_ = nullptr;
    kept->locked_.clear();
    kept->file_locked_ = false;
    ++kept->lock_epoch_;
    kept->unsettled_ = false;
    kept->window_.clear();
    kept->window_.shrink_to_fit();
    kept->window_first_ = kept->window_records_ = kept->last_read_ = 0;
    kept->scan_from_ = 0;
    std::string key = kept->key_;
    open_cache::Cache<Table>::instance().park(std::move(key), std::move(kept));
    return true;
  } catch (...) {
    return fd_ < 0;  // parked or lost with the object that held it; either way not ours
  }
}

void Table::create(const std::filesystem::path& path, const Structure& structure) {
  if (structure.size() == 0) fail(ErrorCode::argument, "A table needs at least one field", path.string());
  if (structure.size() > 255) fail(ErrorCode::argument, "A table has at most 255 fields", path.string());
  for (const Field& fd : structure.fields()) check_new_field(fd);
  for (std::size_t i = 0; i < structure.size(); ++i)
    if (structure.position(structure.field(i).name) != static_cast<int>(i))
      fail(ErrorCode::argument, "Field name twice: " + structure.field(i).name, path.string());
  const std::filesystem::path target = fs::resolve(path);
  std::string bytes = encode_header(structure, 0);
  bytes.push_back(f::kEndOfFile);
  if (!fs::write_file(target, bytes)) fail(ErrorCode::create, "Create error", target.string(), errno);
  if (structure.has_memo()) MemoFile::create_fpt(memo_path(target, MemoKind::fpt));
  // An index left from an earlier table of this name would open with the new one and point
  // at records it does not have.
  std::filesystem::path index = target;
  index.replace_extension(".cdx");
  if (const auto old = fs::find_existing(index)) fs::remove_file(*old);
}

Table::~Table() {
  if (fd_ < 0) return;
  if (!parked_) {
    try {
      flush();
    } catch (const rt::core::RuntimeError&) {
      // Closing cannot report; the records themselves are already on disk (rule 1).
    }
    if (park()) return;
  }
  memo_.reset();
  ::close(fd_);  // releases every OFD lock of this open
}

// Rule 7. The end marker is looked for first without a lock: it stands right behind the
// counted records unless an append died (or is live) between its record and its count, and
// an open that takes no file lock refuses no appender meanwhile (locks.h rule 3). The file lock
// covers every slot an appender holds, so while it is ours no append stands between its slot
// lock and its count, and none can start: the look is repeated under it before the write.
void Table::end_unfinished_append() {
  // Through the map where there is one, without a system call: an open that finds nothing to
  // end (the usual case) costs no more than that; the count is one aligned word.
  const auto unfinished = [&]() -> std::optional<std::uint64_t> {
    if (map_.mapped() && map_.length() >= f::kHeaderSize) {
      const std::uint64_t end = record_offset(map_.u32le(f::kOffCount) + 1);
      char next = 0;
      if (end == map_.length() || (end < map_.length() && map_.read(&next, 1, end) && next == f::kEndOfFile))
        return std::nullopt;
      if (end < map_.length()) return end;
    }
    char head[7];
    if (!io::pread_all(fd_, head, 7, f::kOffDate)) return std::nullopt;
    const std::uint64_t end = record_offset(f::get_u32le(head + 3) + 1);
    char next = f::kEndOfFile;
    if (!io::pread_all(fd_, &next, 1, end) || next == f::kEndOfFile) return std::nullopt;
    return end;
  };
  if (unfinished() && locks::try_lock(fd_, locks::kFileStart, locks::kFileLength, true)) {
    struct FileUnlock {
      int fd;
      ~FileUnlock() { locks::unlock(fd, locks::kFileStart, locks::kFileLength); }
    } file{fd_};
    if (const std::optional<std::uint64_t> end = unfinished()) {
      const char eof = f::kEndOfFile;
      io::pwrite_all(fd_, &eof, 1, *end, filename_);
    }
  }
  if (waiting_appends() != 0) end_waiting_appends();
}

// The word of rule 10 as others left it: through the map, else pread.
std::uint32_t Table::waiting_appends() {
  if (map_.mapped() && map_.length() >= f::kOffPending + 4) return map_.u32le(f::kOffPending);
  char buf[4];
  if (!io::pread_all(fd_, buf, 4, f::kOffPending)) return 0;
  return f::get_u32le(buf);
}

// Rule 10. One open at a time does this (the lock of kHeaderByte). The file lock, taken and let
// go at once, proves that nobody held a record then: the word and the count read under it are
// all dead appenders', and every record up to that count still flagged with the marker is
// theirs. Those become the blank records they were appended as, each under its own lock, so
// appends go on meanwhile; then only the word read is taken off, and appenders since keep
// theirs. A process killed on the way leaves the word to the next open.
void Table::end_waiting_appends() {
  if (!locks::try_lock(fd_, locks::kHeaderByte, 1, true)) return;  // another open is at it
  struct Unlock {
    int fd;
    ~Unlock() { locks::unlock(fd, locks::kHeaderByte, 1); }
  } repairing{fd_};
  if (!locks::try_lock(fd_, locks::kFileStart, locks::kFileLength, true)) return;  // someone holds a record
  std::uint32_t dead = 0, count = 0;
  try {
    dead = waiting_appends();
    count = stored_count();
  } catch (...) {
    locks::unlock(fd_, locks::kFileStart, locks::kFileLength);
    throw;
  }
  locks::unlock(fd_, locks::kFileStart, locks::kFileLength);
  if (dead == 0) return;
  const std::size_t length = header_.record_length;
  const std::uint32_t per_chunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / length));
  std::string chunk;
  for (std::uint32_t first = 1; first <= count; first += per_chunk) {
    const std::uint32_t n = std::min(per_chunk, count - first + 1);
    chunk.resize(std::size_t(n) * length);
    if (!io::pread_all(fd_, chunk.data(), chunk.size(), record_offset(first))) return;  // a cut table reports at its reads
    for (std::uint32_t i = 0; i < n; ++i) {
      if (chunk[std::size_t(i) * length] != f::kEndOfFile) continue;
      const std::uint32_t recno = first + i;
      if (!locks::try_lock(fd_, locks::record_byte(recno), 1, true)) continue;
      struct RecordUnlock {
        int fd;
        std::uint32_t recno;
        ~RecordUnlock() { locks::unlock(fd, locks::record_byte(recno), 1); }
      } record{fd_, recno};
      char flag = 0;
      if (io::pread_all(fd_, &flag, 1, record_offset(recno)) && flag == f::kEndOfFile)
        io::pwrite_all(fd_, blank_record().data(), length, record_offset(recno), filename_);
    }
  }
  before_write(filename_);
  if (head_.attach(fd_)) head_.add_u32le(f::kOffPending, 0u - dead);
}

std::uint64_t Table::record_offset(std::uint32_t recno) const {
  return std::uint64_t(header_.header_length) + std::uint64_t(recno - 1) * header_.record_length;
}

void Table::damage(long long offset, const std::string& why) {
  damaged_ = true;
  corrupt(filename_, offset, why);
}

void Table::check_writable(const char* operation) {
  if (damaged_) corrupt(filename_, -1, std::string(operation) + " refused: the table was found damaged");
  if (options_.read_only) fail(ErrorCode::write, "Table opened read only", filename_, 0, operation);
}

bool Table::read_mapped(char* out, std::size_t n, std::uint64_t offset) {
  if (!map_.mapped()) return false;
  // Records others appended since the map last looked: one fstat, and a new map when the
  // file outgrew the room reserved.
  if (offset + n > map_.length() && (!map_.cover(fd_) || offset + n > map_.length())) return false;
  // The flag before the fields (rule 10): a first write stores the fields, then the flag, so
  // fields read after a live flag are the ones that flag was stored with.
  out[0] = map_.byte_acquire(offset);
  if (!map_.read(out + 1, n - 1, offset + 1)) damage(static_cast<long long>(offset), "file shrank while open");
  return true;
}

void Table::release_behind(bool next, std::uint64_t offset) {
  if (!next || offset < scan_from_) {
    scan_from_ = offset;
    return;
  }
  if (offset - scan_from_ < kReleaseBytes) return;
  map_.release(scan_from_, offset);
  scan_from_ = offset;
}

std::uint32_t Table::refresh_count() {
  if (exclusive() || count_dirty_) return header_.count;  // the count is ours (rule 5)
  const std::uint32_t count = stored_count();
  if (count != header_.count) {
    const std::uint64_t end = std::uint64_t(header_.header_length) + std::uint64_t(count) * header_.record_length;
    // An append writes its record before the count, so the file already holds it; the map
    // may not have looked since.
    if (end > map_.length() && (!map_.cover(fd_) || end > map_.length()) && end > io::file_size(fd_, filename_))
      damage(f::kOffCount, "record count " + std::to_string(count) + " beyond the end of the file");
    header_.count = count;
  }
  return count;
}

void Table::read_record(std::uint32_t recno, std::string& image) {
  // In a shared open a record number from the index may be newer than the count last read.
  if (recno > header_.count && !exclusive()) refresh_count();
  if (recno < 1 || recno > header_.count)
    fail(ErrorCode::bound, "Record number out of range", filename_, 0, std::to_string(recno));
  const std::size_t length = header_.record_length;
  if (in_tail(recno)) {
    image.assign(tail_record(recno), length);
    return;
  }
  const std::uint64_t offset = record_offset(recno);
  image.resize(length);
  // An exclusive open reads in record order through its window (rule 5), which keeps a long
  // scan's memory small; the map serves it where it jumps about (index order).
  const bool next = recno == last_read_ + 1 || recno == last_read_;  // a record read again stays in the run
  const bool in_order = exclusive() && (recno == last_read_ + 1 || recno == 1 ||
                                        (recno >= window_first_ && recno < window_first_ + window_records_));
  last_read_ = recno;
  if (!in_order && read_mapped(image.data(), length, offset)) {
    release_behind(next, offset);
    // Past the end of a file cut under the map its last page reads as zeros: a flag that is
    // neither live nor deleted is worth one fstat.
    if (image[0] != f::kLiveFlag && image[0] != f::kDeletedFlag && image[0] != f::kEndOfFile &&
        (map_.lost() || offset + length > io::file_size(fd_, filename_)))
      damage(static_cast<long long>(offset), "record " + std::to_string(recno) + " cut short");
    if (image[0] == f::kEndOfFile) image = blank_record();  // waiting for its first write (rule 10)
    return;
  }
  if (!exclusive()) {
    if (!io::pread_all(fd_, image.data(), length, offset))
      damage(static_cast<long long>(offset), "record " + std::to_string(recno) + " cut short");
    if (image[0] == f::kEndOfFile) image = blank_record();
    return;
  }
  if (recno < window_first_ || recno >= window_first_ + window_records_) {
    // A window pays only for reading in record order; index order jumps about the file, and
    // there each read fetches its one record.
    const bool sequential = window_records_ > 0 && recno == window_first_ + window_records_;
    const std::uint32_t want =
        sequential ? static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / length)) : 1;
    const std::uint32_t on_disk = tail_records_ > 0 ? tail_first_ - 1 : header_.count;
    window_records_ = std::min(want, on_disk - recno + 1);
    window_first_ = recno;
    window_.resize(std::size_t(window_records_) * length);
    if (!io::pread_all(fd_, window_.data(), window_.size(), record_offset(recno))) {
      window_records_ = 0;
      damage(static_cast<long long>(record_offset(recno)), "records from " + std::to_string(recno) + " cut short");
    }
  }
  image.assign(window_, std::size_t(recno - window_first_) * length, length);
  if (image[0] == f::kEndOfFile) image = blank_record();
}

void Table::write_record(std::uint32_t recno, std::string_view image, std::string_view old_image) {
  check_writable("write");
  if (image.size() != header_.record_length) fail(ErrorCode::internal, "Record image of wrong length", filename_);
  if (recno < 1 || recno > header_.count)
    fail(ErrorCode::bound, "Record number out of range", filename_, 0, std::to_string(recno));
  if (!exclusive() && !file_locked_ && !locked_.count(recno))
    fail(ErrorCode::unlocked, "Record not locked", filename_, 0, std::to_string(recno));
  const std::uint64_t offset = record_offset(recno);
  RecordChange change{RecordChange::Kind::replace, recno, {}, image};
  if (hook_) {
    old_image_.resize(image.size());
    if (old_image.size() == image.size()) old_image.copy(old_image_.data(), image.size());
    else if (in_tail(recno)) std::copy_n(tail_record(recno), image.size(), old_image_.data());
    else if (!io::pread_all(fd_, old_image_.data(), image.size(), offset))
      damage(static_cast<long long>(offset), "record " + std::to_string(recno) + " cut short");
    if (old_image_[0] == f::kEndOfFile) old_image_ = blank_record();  // waiting (rule 10)
    if (old_image_[0] != f::kDeletedFlag && image[0] == f::kDeletedFlag) change.kind = RecordChange::Kind::remove;
    if (old_image_[0] == f::kDeletedFlag && image[0] != f::kDeletedFlag) change.kind = RecordChange::Kind::recall;
    change.old_image = old_image_;
  }
  const bool first = waiting(recno);
  guarded_write(change, [&](auto&& writing) {
    writing();
    if (in_tail(recno)) {
      image.copy(tail_record(recno), image.size());
      return;
    }
    if (memo_) memo_->flush();  // memo.h rule 1: the memos before the record that refers to them
    if (first) write_first(recno, image);
    else io::pwrite_all(fd_, image.data(), image.size(), offset, filename_);
  });
  changed_ = true;
  if (recno >= window_first_ && recno < window_first_ + window_records_)
    image.copy(window_.data() + std::size_t(recno - window_first_) * image.size(), image.size());
  if (!hook_) return;
  change.phase = RecordChange::Phase::after;
  unsettled_ = unsettled_ || in_tail(recno);
  change.durable = !unsettled_;
  hook_(change);
}

template <class Write>
void Table::guarded_write(RecordChange& change, Write&& write) {
  if (!hook_) {
    write([] {});
    return;
  }
  change.phase = RecordChange::Phase::before;
  hook_(change);
  try {
    write([&] {
      change.phase = RecordChange::Phase::writing;
      hook_(change);
    });
  } catch (...) {
    change.phase = RecordChange::Phase::failed;
    hook_(change);
    throw;
  }
}

std::uint32_t Table::append(std::string_view image, const void* keys_later) {
  check_writable("append");
  if (image.size() != header_.record_length) fail(ErrorCode::internal, "Record image of wrong length", filename_);
  std::uint32_t recno = 0;
  RecordChange change{RecordChange::Kind::append, 0, {}, image};
  // Rule 5: nobody else can append while we hold the file lock, so the count is ours too.
  const bool buffered = exclusive() || file_locked_;
  change.keys_later = buffered ? nullptr : keys_later;
  // A buffered append's number is known before it is told, so that a hook works out the keys
  // of the record once, with its number (a key may hold RECNO()); the number it gets is still
  // the one counted below, and a hook that finds it different works them out again.
  if (buffered) change.recno = header_.count + 1;
  guarded_write(change, [&](auto&& writing) {
    if (buffered) {
      writing();
      recno = header_.count + 1;
      if (tail_records_ == 0) tail_first_ = recno;
      // A second record makes a batch: room for the whole of it at once, not a string that
      // doubles its way there, each step fresh pages to touch and the last copied again.
      if (tail_records_ == 1 && tail_.capacity() < kTailBytes + image.size() + 1)
        tail_.reserve(kTailBytes + image.size() + 1);
      tail_.append(image);
      ++tail_records_;
      header_.count = recno;  // a shared batch written now carries this count
      count_dirty_ = true;
      if (tail_.size() >= kTailBytes) flush_tail();
    } else {
      char head[7];
      bool fresh = false;
      recno = take_slot(fresh);
      try {
        writing();
        place(image, recno);
        stamp_header(head, recno);
        write_stamp(head);
      } catch (...) {
        // Uncounted, the slot is nobody's record: other appenders must not wait for it, and
        // there is nothing of it to make a record of (rule 10).
        if (waiting(recno)) release_waiting(recno);
        if (fresh) unlock_record(recno);
        throw;
      }
    }
  });
  header_.count = recno;
  changed_ = true;
  if (!hook_) return recno;
  change.recno = recno;
  change.phase = RecordChange::Phase::after;
  unsettled_ = unsettled_ || buffered;
  change.durable = !unsettled_;
  hook_(change);
  if (buffered && !exclusive() && tail_records_ == 0) settle();  // a batch went out: others may see it
  return recno;
}

// Rule 9. Called under the slot's lock with the count still below it: nobody else writes
// here until our count store (no other appender holds the slot above the count, and a file
// lock, which every open ending a dead append takes, waits for ours), so what the map shows of
// the slot and the byte behind it stays true while we look.
void Table::place(std::string_view image, std::uint32_t recno) {
  const std::size_t n = image.size();
  const std::uint64_t at = record_offset(recno);
  if (!map_.writable()) {
    // No map to look or store through: the record and a marker behind it, as ever.
    slot_bytes_.assign(image);
    slot_bytes_.push_back(f::kEndOfFile);
    io::pwrite_all(fd_, slot_bytes_.data(), slot_bytes_.size(), at, filename_);
    return;
  }
  const bool inside = at + n < map_.length() || (map_.cover(fd_) && at + n < map_.length());
  if (inside) {
    slot_bytes_.resize(n + 1);
    if (map_.read(slot_bytes_.data(), n + 1, at) && slot_bytes_[n] == f::kEndOfFile) {
      if (slot_bytes_[0] == f::kEndOfFile) {
        // A spare, beyond the count, which no reader reaches: its fields go in through the
        // map (a process killed half way leaves a spare the next append writes whole), then
        // the flag. A blank record keeps the marker as its flag until its first write, which
        // stores fields and flag the same way (rule 10).
        const bool same = slot_bytes_.compare(1, n - 1, image, 1, n - 1) == 0;
        if (same && image == blank_record() && head_.attach(fd_)) {
          before_write(filename_);
          if (head_.add_u32le(f::kOffPending, 1)) {
            waiting_.push_back(recno);
            return;
          }
        }
        if (store_mapped(image, at, !same)) return;
      }
      // A marker stands behind it already: the record alone.
      io::pwrite_all(fd_, image.data(), n, at, filename_);
      return;
    }
  }
  // The end of the file (or bytes no append left there): the record, then spare slots.
  if (spare_.empty()) {
    spare_ = blank_record();
    spare_[0] = f::kEndOfFile;
  }
  // An eighth of the records at most, so a small table stays small.
  const std::size_t spares = std::max<std::size_t>(1, std::min<std::size_t>(kSpareBytes / n, recno / 8));
  slot_bytes_.assign(image);
  for (std::size_t i = 0; i < spares; ++i) slot_bytes_.append(spare_);
  slot_bytes_.push_back(f::kEndOfFile);
  io::pwrite_all(fd_, slot_bytes_.data(), slot_bytes_.size(), at, filename_);
}

// Rules 9 and 10: the fields (unless they stand there already), then the flag that makes them
// the record's, through the map; false when the map would not take them (the caller pwrites).
bool Table::store_mapped(std::string_view image, std::uint64_t at, bool fields) {
  if (fields) {
    before_write(filename_);
    if (!map_.write(image.data() + 1, image.size() - 1, at + 1)) return false;
  }
  before_write(filename_);
  return map_.write(image.data(), 1, at);
}

bool Table::waiting(std::uint32_t recno) const {
  return !waiting_.empty() && std::find(waiting_.begin(), waiting_.end(), recno) != waiting_.end();
}

void Table::write_first(std::uint32_t recno, std::string_view image) {
  const std::uint64_t at = record_offset(recno);
  if (!store_mapped(image, at, true)) io::pwrite_all(fd_, image.data(), image.size(), at, filename_);
  release_waiting(recno);
}

// Rule 10: a record whose lock goes before any write of it is the blank record it was
// appended as; only its flag was missing.
void Table::settle_waiting(std::uint32_t recno) {
  const std::uint64_t at = record_offset(recno);
  if (!store_mapped(blank_record(), at, false)) io::pwrite_scratch(fd_, &f::kLiveFlag, 1, at, filename_);
  release_waiting(recno);
}

void Table::release_waiting(std::uint32_t recno) {
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), recno));
  // A word left too high (the map lost) costs the next open a needless look, nothing more.
  before_write(filename_);
  head_.add_u32le(f::kOffPending, 0xFFFFFFFFu);
}

// The slot of a shared append (locks.h rule 3): the lock of the record above the count, the
// count read again once it is held. Returns the new record's number, locked (`fresh`: by this
// call).
std::uint32_t Table::take_slot(bool& fresh) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> slot_deadline, file_deadline;
  std::chrono::microseconds pause{20};
  for (int refused = 0;; ++refused) {
    const std::uint32_t count = stored_count();
    if (count == 0xFFFFFFFFu) fail(ErrorCode::append_lock, "Append lock failed: the table is full", filename_);
    const std::uint32_t recno = count + 1;
    const bool held = locked_.count(recno) > 0;  // a lock the caller took on a record to come
    const bool taken = held || locks::try_lock(fd_, locks::record_byte(recno), 1, true);
    if (stored_count() != count) {  // an append or a batch got there first
      if (taken && !held) locks::unlock(fd_, locks::record_byte(recno), 1);
      refused = 0;
      slot_deadline.reset();
      file_deadline.reset();
      continue;
    }
    if (taken) {
      fresh = !held;
      locked_.insert(recno);
      return recno;
    }
    // Another appender between its slot lock and its count: a matter of a write or two. A
    // file-lock holder may keep the slot for as long as it likes, so it gets only a moment (an
    // open ending a dead append holds the file lock for one write, rule 7 of table.h).
    const bool file_lock = locks::file_lock_holds(fd_, locks::record_byte(recno));
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point>& deadline = file_lock ? file_deadline : slot_deadline;
    if (!deadline) deadline = now + (file_lock ? kFileLockGrace : kSlotPatience);
    if (now > *deadline) fail(ErrorCode::append_lock, "Append lock failed", filename_);
    if (refused < 8) {
      sched_yield();
    } else {
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
  }
}

// The count in the header as other processes left it: one load through the map (a count
// store is one word, file_map.h rule 4), else pread.
std::uint32_t Table::stored_count() {
  if (map_.mapped() && map_.length() >= f::kOffCount + 4) {
    const std::uint32_t count = map_.u32le(f::kOffCount);
    if (map_.lost()) damage(f::kOffCount, "file shrank while open");
    return count;
  }
  char buf[4];
  if (!io::pread_all(fd_, buf, 4, f::kOffCount)) damage(f::kOffCount, "header cannot be read");
  return f::get_u32le(buf);
}

// Header bytes 1-7 of a shared append, under its slot lock (locks.h rule 3): through the head map a word
// each (file_map.h rule 4), the count last, as the pwrite they replace wrote them after the
// record. Byte 0 shares the date's word and is stored back as it is; the date word is stored
// only when the day changed. One write for the kill switch, as the pwrite was.
void Table::write_stamp(const char* head) {
  before_write(filename_);
  if (head_.attach(fd_)) {
    const std::uint32_t first = head_.u32le(0);
    const std::uint32_t dated = (first & 0xFFu) | (std::uint32_t(static_cast<unsigned char>(head[0])) << 8) |
                                (std::uint32_t(static_cast<unsigned char>(head[1])) << 16) |
                                (std::uint32_t(static_cast<unsigned char>(head[2])) << 24);
    if ((first == dated || head_.store_u32le(0, dated)) && head_.store_u32le(f::kOffCount, f::get_u32le(head + 3)))
      return;
  }
  io::pwrite_scratch(fd_, head, 7, f::kOffDate, filename_);  // counted above
}

const std::string& Table::blank_record() const {
  if (blank_.size() == header_.record_length) return blank_;
  std::string& image = blank_;
  image.assign(header_.record_length, ' ');
  for (const Field& fd : header_.structure.fields()) {
    const bool binary = fd.type == 'I' || fd.type == 'B' || fd.type == 'T' || fd.type == 'Y' ||
                        (fd.type == 'M' && fd.width == 4);
    if (binary) std::fill_n(image.begin() + fd.offset, fd.width, '\0');
  }
  return image;
}

namespace {

std::uint32_t memo_block(std::string_view bytes, const std::string& filename) {
  if (bytes.size() == 4) return f::get_u32le(bytes.data());
  std::uint64_t block = 0;
  for (char c : bytes) {
    if (c == ' ' || c == '\0') continue;
    if (c < '0' || c > '9') corrupt(filename, -1, "memo reference \"" + std::string(bytes) + "\" is no number");
    block = block * 10 + static_cast<unsigned>(c - '0');
    if (block > 0xFFFFFFFFull) corrupt(filename, -1, "memo reference out of range");
  }
  return static_cast<std::uint32_t>(block);
}

}  // namespace

std::string Table::read_memo(std::string_view field_bytes) {
  const std::uint32_t block = memo_block(field_bytes, filename_);
  if (block == 0) return {};
  if (!memo_) corrupt(filename_, -1, "memo reference in a table without a memo file");
  return memo_->read(block);
}

std::string Table::write_memo(std::string_view old_field_bytes, std::string_view text, std::uint32_t width) {
  check_writable("memo write");
  if (!memo_) fail(ErrorCode::write, "Table has no memo file", filename_);
  const std::uint32_t block = memo_->write(memo_block(old_field_bytes, filename_), text);
  std::string out(width, width == 4 ? '\0' : ' ');
  if (width == 4) {
    f::put_u32le(out.data(), block);
  } else if (block != 0) {
    const std::string digits = std::to_string(block);
    if (digits.size() > width) fail(ErrorCode::write, "Memo file too large", memo_->filename());
    digits.copy(out.data() + width - digits.size(), digits.size());
  }
  return out;
}

bool Table::lock_record(std::uint32_t recno) {
  if (exclusive() || file_locked_) return true;
  if (locked_.count(recno)) return true;
  if (!locks::try_lock(fd_, locks::record_byte(recno), 1, true)) return false;
  locked_.insert(recno);
  return true;
}

void Table::unlock_record(std::uint32_t recno) {
  if (waiting(recno)) settle_waiting(recno);
  if (!locked_.erase(recno) || file_locked_) return;
  ++lock_epoch_;
  locks::unlock(fd_, locks::record_byte(recno), 1);
}

bool Table::lock_file() {
  if (exclusive() || file_locked_) return true;
  if (!locks::try_lock(fd_, locks::kFileStart, locks::kFileLength, true)) return false;
  file_locked_ = true;
  // Appends of others ended before the lock was ours (each holds its record's lock until its
  // count is written), so the count read now stays right until unlock (rule 5).
  try {
    refresh_count();
  } catch (...) {
    unlock_all();
    throw;
  }
  return true;
}

void Table::unlock_all() {
  if (exclusive()) return;
  try {
    while (!waiting_.empty()) settle_waiting(waiting_.back());  // rule 10, before the locks go
    if (file_locked_) settle();  // the buffered appends are counted before others may append
  } catch (...) {
    waiting_.clear();  // left to the next open that can take the file lock (rule 10)
    locks::unlock(fd_, locks::kFileStart, locks::kFileLength);
    ++lock_epoch_;
    file_locked_ = false;
    locked_.clear();
    throw;
  }
  if (file_locked_ || !locked_.empty()) {
    locks::unlock(fd_, locks::kFileStart, locks::kFileLength);
    ++lock_epoch_;
  }
  file_locked_ = false;
  locked_.clear();
}

bool Table::record_locked(std::uint32_t recno) const {
  return exclusive() || file_locked_ || locked_.count(recno) > 0;
}

void Table::flush_tail() {
  if (tail_records_ == 0) return;
  // The batch goes out behind the end marker it replaces, whose byte is written last: a
  // process killed inside the long write leaves the old marker in place, so a reader that
  // goes by the marker sees no part of the batch (nor a record cut in two).
  if (memo_) memo_->flush();  // memo.h rule 1: the memos before the records that refer to them
  tail_.push_back(f::kEndOfFile);
  const std::uint64_t at = record_offset(tail_first_);
  try {
    io::pwrite_all(fd_, tail_.data() + 1, tail_.size() - 1, at + 1, filename_);
    io::pwrite_all(fd_, tail_.data(), 1, at, filename_);
  } catch (...) {
    tail_.pop_back();
    throw;
  }
  tail_.clear();
  tail_records_ = 0;
  // A shared open counts each batch at once (rule 5): other processes read the count, and
  // the records it covers are on disk now.
  if (!exclusive()) write_count();
}

void Table::settle() {
  if (count_dirty_) write_header_count();
  if (unsettled_ && hook_) {
    unsettled_ = false;
    hook_(RecordChange{RecordChange::Kind::settled, 0, {}, {}});
  }
}

void Table::write_count() {
  char head[7];
  stamp_header(head, header_.count);
  io::pwrite_all(fd_, head, 7, f::kOffDate, filename_);
  count_dirty_ = false;
}

void Table::write_header_count() {
  flush_tail();
  if (exclusive() || count_dirty_) write_count();  // a shared batch carried its count
}

void Table::pack() {
  check_writable("pack");
  if (!exclusive()) fail(ErrorCode::shared, "Exclusive use required", filename_, 0, "pack");
  RecordChange change{RecordChange::Kind::rebuild, 0, {}, {}};
  guarded_write(change, [&](auto&& writing) {
    writing();
    pack_records();
  });
  if (hook_) hook_(RecordChange{RecordChange::Kind::rebuild, 0, {}, {}});
}

void Table::pack_records() {
  flush_tail();
  const std::size_t length = header_.record_length;
  const std::uint32_t count = header_.count;
  std::string chunk;
  std::string out;
  std::uint32_t kept = 0;
  const std::uint32_t per_chunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / length));
  for (std::uint32_t first = 1; first <= count; first += per_chunk) {
    const std::uint32_t n = std::min(per_chunk, count - first + 1);
    chunk.resize(std::size_t(n) * length);
    if (!io::pread_all(fd_, chunk.data(), chunk.size(), record_offset(first)))
      damage(static_cast<long long>(record_offset(first)), "records cut short");
    out.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      const char flag = chunk[std::size_t(i) * length];
      if (flag == f::kEndOfFile) out.append(blank_record());  // rule 10: a blank record
      else if (flag != f::kDeletedFlag) out.append(chunk, std::size_t(i) * length, length);
    }
    // Writing never overtakes reading: kept records only move towards the front.
    io::pwrite_all(fd_, out.data(), out.size(), record_offset(kept + 1), filename_);
    kept += static_cast<std::uint32_t>(out.size() / length);
  }
  const char eof = f::kEndOfFile;
  io::pwrite_all(fd_, &eof, 1, record_offset(kept + 1), filename_);
  before_write(filename_);
  if (::ftruncate(fd_, static_cast<off_t>(record_offset(kept + 1) + 1)) != 0)
    fail(ErrorCode::write, "Write error", filename_, errno);
  header_.count = kept;
  write_header_count();
  unsettled_ = false;  // the rebuild that follows covers every record
  window_records_ = 0;
  changed_ = true;
}

void Table::zap() {
  check_writable("zap");
  if (!exclusive()) fail(ErrorCode::shared, "Exclusive use required", filename_, 0, "zap");
  RecordChange change{RecordChange::Kind::rebuild, 0, {}, {}};
  guarded_write(change, [&](auto&& writing) {
    writing();
    tail_.clear();
    tail_records_ = 0;
    const char eof = f::kEndOfFile;
    before_write(filename_);
    if (::ftruncate(fd_, header_.header_length) != 0) fail(ErrorCode::write, "Write error", filename_, errno);
    io::pwrite_all(fd_, &eof, 1, header_.header_length, filename_);
    header_.count = 0;
    write_header_count();
    unsettled_ = false;
    if (memo_) memo_->reset();
  });
  window_records_ = 0;
  changed_ = true;
  if (hook_) hook_(RecordChange{RecordChange::Kind::rebuild, 0, {}, {}});
}

bool Table::structural_index() const { return (header_.flags & f::kFlagStructuralIndex) != 0; }

// One byte that nothing else writes (the count and date are bytes 1-7), so no lock is needed.
void Table::set_structural_index(bool on) {
  if (structural_index() == on) return;
  check_writable("index flag");
  const auto flags = static_cast<std::uint8_t>(on ? header_.flags | f::kFlagStructuralIndex
                                                  : header_.flags & ~f::kFlagStructuralIndex);
  const char byte = static_cast<char>(flags);
  io::pwrite_all(fd_, &byte, 1, f::kOffFlags, filename_);
  header_.flags = flags;
}

void Table::gather_memos() {
  if (memo_ && exclusive() && !options_.read_only) memo_->gather();
}

void Table::flush() {
  if (!damaged_)
    while (!waiting_.empty()) settle_waiting(waiting_.back());  // rule 10: before close lets the locks go
  if (options_.read_only || damaged_ || (!changed_ && !count_dirty_)) return;
  if (exclusive()) {
    if (memo_) memo_->flush();
    write_header_count();
    if (unsettled_ && hook_) {
      unsettled_ = false;
      hook_(RecordChange{RecordChange::Kind::settled, 0, {}, {}});
    }
  } else if (tail_records_ > 0 || count_dirty_) {
    settle();  // appends buffered under the file lock (rule 5)
  } else {
    // Only the date: the count belongs to whoever appended last (locks.h rule 3).
    char head[7];
    stamp_header(head, 0);
    io::pwrite_all(fd_, head, 3, f::kOffDate, filename_);
  }
  changed_ = false;
}

}  // namespace rt::dbf
