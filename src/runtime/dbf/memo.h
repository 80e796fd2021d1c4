// Memo files beside a table: FPT (read and write, the program's own memos) and
// DBT (read only, for old data). Memo text is stored as it comes: 852 bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/dbf/open_cache.h"
#include "runtime/dbf/structure.h"

namespace rt::dbf {

class MemoFile {
 public:
  //! Opens an existing memo file; a missing file throws RuntimeError(open), a damaged header
  //! RuntimeError(corruption), both naming the file.
  MemoFile(const std::filesystem::path& path, MemoKind kind, bool writable);
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  //! Creates an empty FPT file (header only), replacing any file of that name.
  static void create_fpt(const std::filesystem::path& path,
                         std::uint16_t block_size = 64);

  //! The text of the memo at `block`; 0 is the empty memo. A reference outside the file throws
  //! a corruption error naming the memo file.
  std::string read(std::uint32_t block);
  //! Stores `text` for a record whose memo was at `old_block` (0 = none) and returns the block
  //! that now holds it (0 for empty text). Text that fits the old blocks is rewritten there;
  //! otherwise it goes to the next free block (under the memo allocation lock) and the old
  //! blocks are left unused until the table is packed.
  std::uint32_t write(std::uint32_t old_block, std::string_view text);
  //! Back to an empty memo file (zap).
  void reset();

  //! A parked table's memo file (open_cache.h) may serve its next open: the name still leads
  //! to the file open here and its header reads as this object took it. False otherwise, and
  //! on any damage, which the fresh open that follows then reports.
  bool reusable() noexcept;

  const std::string& filename() const { return filename_; }
  std::uint32_t block_size() const { return block_size_; }

 private:
  std::uint64_t file_size();
  std::string read_dbt(std::uint32_t block);
  //! The block size the header gives; throws through `bad` on damage.
  template <class Bad>
  std::uint32_t read_block_size(Bad&& bad);

  std::string filename_;
  MemoKind kind_;
  int fd_ = -1;
  bool writable_;
  std::uint32_t block_size_ = 0;
  FileId file_;  //!< the file opened, for reusable()
};

}  // namespace rt::dbf
