// The keys of a bulk index build, sorted in bounded memory: fixed-width records in one
// arena, ordered by plain byte comparison, spilled as sorted runs to a temporary file and merged.
#include "runtime/dbf/key_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/dbf/failure.h"
#include "runtime/dbf/io.h"

namespace rt::dbf {

using rt::core::ErrorCode;

namespace {

constexpr std::size_t kIoBytes = std::size_t(1) << 20;  // one write of a run, or one merge read at most

// `n` bytes of a record from `from` as a big-endian number, zero beyond the record's end.
std::uint64_t prefix_of(const unsigned char* rec, std::size_t from, std::size_t n, std::size_t width) {
  std::uint64_t p = 0;
  for (std::size_t i = from; i < from + n; ++i) p = (p << 8) | (i < width ? rec[i] : 0u);
  return p;
}

}  // namespace

KeySorter::KeySorter(KeyType type, std::uint32_t key_length, std::filesystem::path temp_dir, std::size_t run_bytes)
    : type_(type), key_length_(key_length), temp_dir_(std::move(temp_dir)), weight_(KeyOrder(type).weights()) {
  std::array<int, 256> seen{};
  for (int c = 0; c < 256; ++c) {
    inverse_[weight_[c]] = static_cast<unsigned char>(c);
    invertible_ = invertible_ && !seen[weight_[c]]++;
  }
  width_ = key_length_ + 4 + (invertible_ ? 0 : key_length_);
  run_bytes_ = run_bytes;
  run_records_ = std::max<std::size_t>(16, run_bytes / (width_ + sizeof(Item)));
}

void KeySorter::expect(std::uint64_t count) {
  if (count > capacity_) grow(static_cast<std::size_t>(std::min<std::uint64_t>(count, run_records_)));
}

// The arena and the sort index made room for `records`; the records so far move along, the
// items name them by position.
void KeySorter::grow(std::size_t records) {
  std::unique_ptr<unsigned char[]> arena(new unsigned char[records * width_]);
  if (arena_) std::memcpy(arena.get(), arena_.get(), items_.size() * width_);
  arena_ = std::move(arena);
  items_.reserve(records);
  capacity_ = records;
}

KeySorter::~KeySorter() {
  if (fd_ >= 0) ::close(fd_);
}

void KeySorter::in_order(Source source) {
  if (!items_.empty() || !runs_.empty() || source_) fail(ErrorCode::internal, "Index keys given twice");
  source_ = std::move(source);
}

void KeySorter::add(std::string_view key, std::uint32_t recno) {
  if (source_) fail(ErrorCode::internal, "Index keys given twice");
  if (recno == 0) fail(ErrorCode::argument, "Record number 0 in an index");
  if (items_.size() == capacity_) {
    if (capacity_ < run_records_) grow(std::min(run_records_, std::max<std::size_t>(64, capacity_ * 2)));
    else spill();
  }
  unsigned char* rec = arena_.get() + items_.size() * width_;
  const char pad = key_pad(type_);
  const std::size_t n = std::min<std::size_t>(key.size(), key_length_);
  for (std::size_t i = 0; i < n; ++i) rec[i] = weight_[static_cast<unsigned char>(key[i])];
  std::memset(rec + n, weight_[static_cast<unsigned char>(pad)], key_length_ - n);
  for (int i = 0; i < 4; ++i) rec[key_length_ + i] = static_cast<unsigned char>(recno >> (24 - 8 * i));
  if (!invertible_) {
    unsigned char* original = rec + key_length_ + 4;
    std::memcpy(original, key.data(), n);
    std::memset(original + n, pad, key_length_ - n);
  }
  items_.push_back({prefix_of(rec, 0, 8, width_), prefix_of(rec, 8, 8, width_),
                    static_cast<std::uint32_t>(prefix_of(rec, 16, 4, width_)), static_cast<std::uint32_t>(items_.size())});
}

// Two records are the same entry; the record number (most often different) is asked first.
bool KeySorter::same(const unsigned char* a, const unsigned char* b) const {
  return std::memcmp(a + key_length_, b + key_length_, 4) == 0 && std::memcmp(a, b, width_) == 0;
}

void KeySorter::sort_items() {
  const std::size_t rest = width_ > 20 ? width_ - 20 : 0;
  const auto before = [&](const Item& a, const Item& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.tail != b.tail) return a.tail < b.tail;
    return rest && std::memcmp(record(a) + 20, record(b) + 20, rest) < 0;
  };
  // Keys that come in order (a tag held in memory during a fill, a table written in its key's
  // order) need one pass, not a sort; items the order cannot tell apart are the same bytes.
  if (std::is_sorted(items_.begin(), items_.end(), before)) return;
  std::sort(items_.begin(), items_.end(), before);
}

void KeySorter::open_temp() {
  for (const std::filesystem::path& dir : {temp_dir_, std::filesystem::temp_directory_path()}) {
    std::string name = (dir / ".index-sort-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) continue;
    ::unlink(name.c_str());  // rule 2
    fd_ = fd;
    temp_name_ = name;
    return;
  }
  fail(ErrorCode::create, "No temporary file for sorting index keys", temp_dir_.string(), errno);
}

// Writes the arena's records in order as one run (rule 2), each distinct record once.
void KeySorter::spill() {
  if (items_.empty()) return;
  if (fd_ < 0) open_temp();
  sort_items();
  std::vector<unsigned char> out;
  out.reserve(std::max(width_, kIoBytes - kIoBytes % width_));
  const Run run{temp_end_, 0};
  std::uint64_t count = 0;
  const unsigned char* prev = nullptr;
  for (const Item& item : items_) {
    const unsigned char* rec = record(item);
    if (prev && same(prev, rec)) continue;
    prev = rec;
    if (out.size() + width_ > out.capacity()) {
      io::pwrite_scratch(fd_, reinterpret_cast<const char*>(out.data()), out.size(), temp_end_, temp_name_);
      temp_end_ += out.size();
      out.clear();
    }
    out.insert(out.end(), rec, rec + width_);
    ++count;
  }
  io::pwrite_scratch(fd_, reinterpret_cast<const char*>(out.data()), out.size(), temp_end_, temp_name_);
  temp_end_ += out.size();
  runs_.push_back({run.offset, count});
  items_.clear();
}

void KeySorter::deliver(const unsigned char* rec, const Sink& sink) {
  if (!last_.empty() && same(last_.data(), rec)) return;  // rule 3
  last_.assign(rec, rec + width_);
  key_.resize(key_length_);
  if (invertible_)
    for (std::size_t i = 0; i < key_length_; ++i) key_[i] = static_cast<char>(inverse_[rec[i]]);
  else
    std::memcpy(key_.data(), rec + key_length_ + 4, key_length_);
  const unsigned char* r = rec + key_length_;
  sink(key_, (std::uint32_t(r[0]) << 24) | (std::uint32_t(r[1]) << 16) | (std::uint32_t(r[2]) << 8) | r[3]);
}

void KeySorter::drain(const Sink& sink) {
  if (drained_) fail(ErrorCode::internal, "Index keys delivered twice");
  drained_ = true;
  if (source_) {
    source_(sink);
    source_ = nullptr;
  } else if (runs_.empty()) {
    sort_items();
    for (const Item& item : items_) deliver(record(item), sink);
  } else {
    spill();
    merge(sink);
  }
  std::vector<Item>().swap(items_);
  arena_.reset();
  capacity_ = 0;
}

// A k-way merge of the runs through one read buffer each; the buffers share the run size.
void KeySorter::merge(const Sink& sink) {
  std::vector<Item>().swap(items_);
  arena_.reset();
  capacity_ = 0;
  const std::size_t k = runs_.size();
  const std::size_t per_run = std::clamp(run_bytes_ / k, 16 * width_, kIoBytes) / width_;
  struct Cursor {
    std::uint64_t next;     //!< next record of the run not yet read into the buffer
    std::uint64_t left;     //!< records of the run not yet read
    std::vector<unsigned char> buffer;
    std::size_t at = 0, size = 0;  //!< records in the buffer, the one at the front
    const unsigned char* front() const { return buffer.data() + at; }
  };
  std::vector<Cursor> cursors(k);
  auto refill = [&](Cursor& c) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(c.left, per_run));
    c.buffer.resize(n * width_);
    if (n > 0 && !io::pread_all(fd_, reinterpret_cast<char*>(c.buffer.data()), n * width_, c.next))
      fail(ErrorCode::read, "Index sort file could not be read back", temp_name_, errno);
    c.next += n * width_;
    c.left -= n;
    c.at = 0;
    c.size = n * width_;
    return n > 0;
  };
  // A binary heap of cursor numbers, the smallest front record on top.
  std::vector<std::size_t> heap;
  auto greater = [&](std::size_t a, std::size_t b) {
    return std::memcmp(cursors[a].front(), cursors[b].front(), width_) > 0;
  };
  for (std::size_t i = 0; i < k; ++i) {
    cursors[i].next = runs_[i].offset;
    cursors[i].left = runs_[i].count;
    if (refill(cursors[i])) heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), greater);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), greater);
    Cursor& c = cursors[heap.back()];
    deliver(c.front(), sink);
    c.at += width_;
    if (c.at < c.size || refill(c)) std::push_heap(heap.begin(), heap.end(), greater);
    else heap.pop_back();
  }
}

}  // namespace rt::dbf
