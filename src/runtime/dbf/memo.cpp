#include "runtime/dbf/memo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/core/files.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/kill_switch.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/io.h"
#include "runtime/dbf/locks.h"

namespace rt::dbf {

using rt::core::ErrorCode;
namespace f = format;

namespace {
constexpr std::size_t kMemoTailBytes = std::size_t(256) << 10;  // rule 1: one write per batch
constexpr std::size_t kShortMemo = 504;                      // read with its block header at once
}

MemoFile::MemoFile(const std::filesystem::path& path, MemoKind kind, bool writable, bool alone)
    : filename_(path.string()), kind_(kind), writable_(writable && kind == MemoKind::fpt), unmappable_(!alone) {
  fd_ = ::open(filename_.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) fail(ErrorCode::open, "Open error (memo file)", filename_, errno);
  // The constructor does not finish on damage, so the destructor will not close the file.
  auto bad = [this](long long offset, const std::string& why) {
    ::close(fd_);
    fd_ = -1;
    corrupt(filename_, offset, why);
  };
  block_size_ = read_block_size(bad);
  if (const auto id = identify(fd_)) file_ = *id;
}

template <class Bad>
std::uint32_t MemoFile::read_block_size(Bad&& bad) {
  char header[f::kFptHeaderSize]{};
  if (!io::pread_all(fd_, header, sizeof header, 0)) bad(0, "memo file shorter than its header");
  if (kind_ == MemoKind::fpt) {
    const std::uint32_t block_size = f::get_u16be(header + f::kFptOffBlockSize);
    if (block_size == 0) bad(f::kFptOffBlockSize, "block size 0");
    // Read after the header: allocations of others only grow the file (data before header).
    const std::uint64_t next = f::get_u32be(header + f::kFptOffNextFree);
    if (next * block_size > file_size() + block_size) bad(0, "next free block beyond the end of the file");
    return block_size;
  }
  if (kind_ == MemoKind::dbt4) {
    const std::uint32_t block_size = f::get_u16le(header + f::kDbt4OffBlockSize);
    return block_size == 0 ? f::kDbtBlockSize : block_size;
  }
  return f::kDbtBlockSize;
}

bool MemoFile::reusable() noexcept {
  const auto now = identify(filename_.c_str());
  if (fd_ < 0 || !now || !now->same_file(file_)) return false;
  struct Damaged {};
  try {
    return read_block_size([](long long, const std::string&) { throw Damaged{}; }) == block_size_;
  } catch (...) {
    return false;
  }
}

MemoFile::~MemoFile() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (const rt::core::RuntimeError&) {
    // Closing cannot report; no record refers to the memos lost (rule 1).
  }
  ::close(fd_);
}

void MemoFile::flush() {
  if (tail_.empty()) return;
  io::pwrite_all(fd_, tail_.data(), tail_.size(), std::uint64_t(tail_block_) * block_size_, filename_);
  char head[4];
  f::put_u32be(head, next_free_);
  io::pwrite_all(fd_, head, 4, f::kFptOffNextFree, filename_);
  tail_.clear();
  tail_block_ = next_free_;
}

void MemoFile::create_fpt(const std::filesystem::path& path, std::uint16_t block_size) {
  std::string header(f::kFptHeaderSize, '\0');
  f::put_u32be(header.data() + f::kFptOffNextFree,
               static_cast<std::uint32_t>((f::kFptHeaderSize + block_size - 1) / block_size));
  f::put_u16be(header.data() + f::kFptOffBlockSize, block_size);
  if (!rt::core::fs::write_file(path, header))
    fail(ErrorCode::create, "Create error (memo file)", path.string(), errno);
}

std::uint64_t MemoFile::file_size() { return io::file_size(fd_, filename_); }

std::string MemoFile::read(std::uint32_t block) {
  if (block == 0) return {};
  if (kind_ != MemoKind::fpt) return read_dbt(block);
  if (in_tail(block)) {
    const char* at = tail_.data() + std::size_t(block - tail_block_) * block_size_;
    return std::string(at + f::kFptBlockHeader, f::get_u32be(at + 4));
  }
  const std::uint64_t offset = std::uint64_t(block) * block_size_;
  if (std::string text; offset >= f::kFptHeaderSize && read_mapped(offset, text)) return text;
  // One read takes the block header with a short memo (a list's cells, most memos): a list
  // reads thousands, and a size query and a second read for each cost as much again. What
  // the read came short of is what the file lacks; a longer memo is measured against the
  // file before its text is allocated, so a damaged length never asks for gigabytes.
  char first[f::kFptBlockHeader + kShortMemo];
  const std::size_t got = offset < f::kFptHeaderSize ? 0 : io::pread_some(fd_, first, sizeof first, offset);
  if (got < f::kFptBlockHeader)
    corrupt(filename_, static_cast<long long>(offset),
            "memo block " + std::to_string(block) + " outside the memo file");
  const std::uint32_t length = f::get_u32be(first + 4);
  if (f::kFptBlockHeader + std::uint64_t(length) <= got) return std::string(first + f::kFptBlockHeader, length);
  if (got < sizeof first || offset + f::kFptBlockHeader + length > file_size())
    corrupt(filename_, static_cast<long long>(offset),
            "memo at block " + std::to_string(block) + " runs past the end of the file");
  std::string text(length, '\0');
  const std::size_t have = got - f::kFptBlockHeader;
  std::copy(first + f::kFptBlockHeader, first + got, text.data());
  if (!io::pread_all(fd_, text.data() + have, length - have, offset + got))
    corrupt(filename_, static_cast<long long>(offset), "memo cannot be read");
  return text;
}

bool MemoFile::read_mapped(std::uint64_t offset, std::string& text) {
  if (unmappable_) return false;
  // Inside the map as it is, or after one look at the file's size (it grows with every memo
  // written after the map was made).
  const auto inside = [this](std::uint64_t end) {
    if (end <= map_.length()) return true;
    if (!map_.cover(fd_)) {
      unmappable_ = !map_.mapped();
      return false;
    }
    return end <= map_.length();
  };
  char head[f::kFptBlockHeader];
  if (!inside(offset + sizeof head) || !map_.read(head, sizeof head, offset)) return false;
  const std::uint32_t length = f::get_u32be(head + 4);
  if (!inside(offset + sizeof head + length)) return false;
  text.resize(length);
  // Copied, then asked whether the file was cut meanwhile (file_map.h rule 2).
  if (!map_.read(text.data(), length, offset + sizeof head)) {
    text.clear();
    return false;
  }
  return true;
}

std::string MemoFile::read_dbt(std::uint32_t block) {
  const std::uint64_t size = file_size();
  std::uint64_t offset = std::uint64_t(block) * block_size_;
  if (offset >= size)
    corrupt(filename_, static_cast<long long>(offset),
            "memo block " + std::to_string(block) + " outside the memo file");
  if (kind_ == MemoKind::dbt4) {
    char head[8];
    if (offset + 8 <= size && io::pread_all(fd_, head, 8, offset) &&
        static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xFF) {
      std::uint32_t length = f::get_u32le(head + 4);
      length = length >= 8 ? length - 8 : 0;
      if (offset + 8 + length > size)
        corrupt(filename_, static_cast<long long>(offset), "memo runs past the end of the file");
      std::string text(length, '\0');
      if (length > 0 && !io::pread_all(fd_, text.data(), length, offset + 8))
        corrupt(filename_, static_cast<long long>(offset), "memo cannot be read");
      return text;
    }
  }
  // dBASE III: text up to the first 0x1A, or the end of the file.
  std::string text;
  char chunk[f::kDbtBlockSize];
  while (offset < size) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, size - offset));
    if (!io::pread_all(fd_, chunk, n, offset)) corrupt(filename_, static_cast<long long>(offset), "memo cannot be read");
    const std::string_view part(chunk, n);
    const std::size_t end = part.find(f::kEndOfFile);
    text.append(part.substr(0, end));
    if (end != std::string_view::npos) break;
    offset += n;
  }
  return text;
}

std::uint32_t MemoFile::write(std::uint32_t old_block, std::string_view text) {
  if (!writable_) fail(ErrorCode::write, "Memo file is read only", filename_);
  if (text.empty()) return 0;
  const std::size_t length = f::kFptBlockHeader + text.size();
  // A block's image: its header (type, length) and the text.
  const auto image_into = [&](char* out) {
    f::put_u32be(out, f::kFptTextType);
    f::put_u32be(out + 4, static_cast<std::uint32_t>(text.size()));
    text.copy(out + f::kFptBlockHeader, text.size());
  };

  if (old_block != 0 && in_tail(old_block)) {
    char* at = tail_.data() + std::size_t(old_block - tail_block_) * block_size_;
    const std::uint64_t used = f::kFptBlockHeader + std::uint64_t(f::get_u32be(at + 4));
    if (length <= (used + block_size_ - 1) / block_size_ * block_size_) {
      image_into(at);
      return old_block;
    }
  } else if (old_block != 0) {
    const std::uint64_t offset = std::uint64_t(old_block) * block_size_;
    char head[f::kFptBlockHeader];
    if (offset < f::kFptHeaderSize || offset + sizeof head > file_size() ||
        !io::pread_all(fd_, head, sizeof head, offset))
      corrupt(filename_, static_cast<long long>(offset),
              "memo block " + std::to_string(old_block) + " outside the memo file");
    const std::uint64_t used = f::kFptBlockHeader + std::uint64_t(f::get_u32be(head + 4));
    const std::uint64_t capacity = (used + block_size_ - 1) / block_size_ * block_size_;
    if (length <= capacity) {
      std::string image(length, '\0');
      image_into(image.data());
      io::pwrite_all(fd_, image.data(), image.size(), offset, filename_);
      return old_block;
    }
  }
  // A new place at the end: padded with zeros to whole blocks so the next memo starts on a
  // boundary.
  const std::uint64_t blocks = (length + block_size_ - 1) / block_size_;
  if (gathering_) {
    // Rule 1: nobody else allocates, so the next free block is known here after one read. The
    // memo is set in place at the end of the tail (every text cell of a report's fill).
    if (next_free_ == 0) {
      char head[4];
      if (!io::pread_all(fd_, head, 4, f::kFptOffNextFree)) corrupt(filename_, 0, "memo header cannot be read");
      next_free_ = tail_block_ = f::get_u32be(head);
      if (std::uint64_t(next_free_) * block_size_ < f::kFptHeaderSize) corrupt(filename_, 0, "next free block out of range");
    }
    if (next_free_ + blocks > 0xFFFFFFFFull) corrupt(filename_, 0, "next free block out of range");
    const std::uint32_t block = next_free_;
    const std::size_t at = tail_.size();
    // A batch's room at once (as the table's tail takes it), not a string doubling its way.
    if (at != 0 && tail_.capacity() < kMemoTailBytes + blocks * block_size_)
      tail_.reserve(kMemoTailBytes + blocks * block_size_);
    tail_.resize(at + blocks * block_size_, '\0');
    image_into(tail_.data() + at);
    next_free_ = static_cast<std::uint32_t>(next_free_ + blocks);
    if (tail_.size() >= kMemoTailBytes) flush();
    return block;
  }
  std::string image(blocks * block_size_, '\0');
  image_into(image.data());
  locks::ScopedLock lock(fd_, locks::kHeaderByte, 1);  // locks.h rule 7
  char head[4];
  if (!io::pread_all(fd_, head, 4, f::kFptOffNextFree)) corrupt(filename_, 0, "memo header cannot be read");
  const std::uint32_t block = f::get_u32be(head);
  if (std::uint64_t(block) * block_size_ < f::kFptHeaderSize || block + blocks > 0xFFFFFFFFull)
    corrupt(filename_, 0, "next free block out of range");
  io::pwrite_all(fd_, image.data(), image.size(), std::uint64_t(block) * block_size_, filename_);
  f::put_u32be(head, static_cast<std::uint32_t>(block + blocks));
  io::pwrite_all(fd_, head, 4, f::kFptOffNextFree, filename_);
  return block;
}

void MemoFile::reset() {
  if (!writable_) fail(ErrorCode::write, "Memo file is read only", filename_);
  tail_.clear();
  next_free_ = tail_block_ = 0;
  // Rule 2: the pages cut off below would read as lost; the next read maps the file afresh.
  map_ = FileMap();
  locks::ScopedLock lock(fd_, locks::kHeaderByte, 1);  // locks.h rule 7
  before_write(filename_);
  if (::ftruncate(fd_, f::kFptHeaderSize) != 0) fail(ErrorCode::write, "Write error", filename_, errno);
  char head[4];
  f::put_u32be(head, static_cast<std::uint32_t>((f::kFptHeaderSize + block_size_ - 1) / block_size_));
  io::pwrite_all(fd_, head, 4, f::kFptOffNextFree, filename_);
}

}  // namespace rt::dbf
