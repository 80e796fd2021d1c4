// Memo files beside a table: FPT (read and write, the program's own memos) and
// DBT (read only, for old data). Memo text is stored as it comes: 852 bytes.
//
//  1. The memo file of an exclusive open (nobody else reads or writes it) that asks for it
//     (gather(): a list's report tables while they fill) keeps its new memos in memory and
//     writes them in batches, then the header's next free block; the
//     table writes no record that refers to a gathered memo before flush() (table.h rule 5),
//     so a process killed meanwhile leaves no reference to a block that was never written.
//  2. The memo file of an exclusive open (alone: nobody else writes, cuts or grows it) is read
//     through a map of the file (file_map.h) once the first read asks: the page cache its own
//     pwrites land in, so the bytes are those a pread would return, without a system call for
//     each (a list's CSV reads thousands). The open's own zap drops the map before it cuts the
//     file. Whatever the map cannot answer (no map, a block beyond the file) is read with pread
//     as before, which reports what is wrong with the file. A shared open reads with pread: a
//     file cut by another inside the map's last page would read as zeros, not as the damage a
//     pread reports.

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/dbf/file_map.h"
#include "runtime/dbf/open_cache.h"
#include "runtime/dbf/structure.h"

namespace rt::dbf {

class MemoFile {
 public:
  //! Opens an existing memo file; a missing file throws RuntimeError(open), a damaged header
  //! RuntimeError(corruption), both naming the file.
  //! `alone`: the table's open is exclusive, so reads may go through a map (rule 2).
  MemoFile(const std::filesystem::path& path, MemoKind kind, bool writable, bool alone = false);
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
  //! Rule 1: new memos wait in memory from now on; only for the memo file of an exclusive open.
  void gather() { gathering_ = writable_; }
  //! Rule 1: the gathered memos and the next free block to disk.
  void flush();
  //! Rule 1: memos are waiting for flush().
  bool gathered() const { return !tail_.empty(); }

  //! A parked table's memo file (open_cache.h) may serve its next open: the name still leads
  //! to the file open here and its header reads as this object took it. False otherwise, and
  //! on any damage, which the fresh open that follows then reports.
  bool reusable() noexcept;

  const std::string& filename() const { return filename_; }
  std::uint32_t block_size() const { return block_size_; }

 private:
  std::uint64_t file_size();
  std::string read_dbt(std::uint32_t block);
  //! Rule 2: the memo at `offset` through the map; false when the map cannot answer.
  bool read_mapped(std::uint64_t offset, std::string& text);
  //! The block size the header gives; throws through `bad` on damage.
  template <class Bad>
  std::uint32_t read_block_size(Bad&& bad);

  std::string filename_;
  MemoKind kind_;
  int fd_ = -1;
  bool writable_;
  std::uint32_t block_size_ = 0;
  FileId file_;  //!< the file opened, for reusable()
  FileMap map_;             //!< rule 2, made by the first read
  bool unmappable_ = false; //!< rule 2: not alone, or the system refused a map; pread only
  // Rule 1, once gather() was asked: the memos since the last flush, from block tail_block_ on,
  // and the next free block (0 until the header was read).
  bool gathering_ = false;
  std::string tail_;
  std::uint32_t tail_block_ = 0;
  std::uint32_t next_free_ = 0;
  bool in_tail(std::uint32_t block) const { return !tail_.empty() && block >= tail_block_ && block < next_free_; }
};

}  // namespace rt::dbf
