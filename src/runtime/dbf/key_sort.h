// The keys of a bulk index build, sorted in bounded memory: fixed-width records in one
// arena, ordered by plain byte comparison, spilled as sorted runs to a temporary file and merged.
//
//  1. A record is the key (cut or padded to the key length) mapped through the tag's weights
//     (the 852 collation for character keys, identity for numeric and date keys), then the
//     record number big-endian. memcmp order of records is then the tree's order: keys by
//     collation, equal keys by record number (cdx_file.cpp, note 6). The collation is a
//     permutation of the byte values, so the key comes back through its inverse; were it not,
//     the original bytes would follow the record number.
//  2. The arena and its sort index stay within the run size. They are sized by the keys
//     expected (expect) or grow by doubling as keys come, up to the run size: a small table's
//     build never asks for the whole run (under the address sanitizer a large allocation costs
//     its shadow's writing at once, and a company's reindex makes hundreds of them). A full
//     arena is sorted and appended as one run to the temporary file; the last run, when it is
//     the only one, never leaves memory. The temporary file is unlinked as soon as it is made, so no path (an
//     exception, a crash) can leave it behind.
//  3. A record added twice (same key, same record number) comes out once.
//  4. Entries that a source already holds in the tree's order, each once (a tag held in memory
//     during a fill, key_memory.h), are given as that source instead of one by one (in_order):
//     drain() passes them from the source to the sink as they come, with neither the arena, the
//     weights nor a sort, and adds none of its own; order and uniqueness are the source's rules.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/index_key.h"

namespace rt::dbf {

class KeySorter {
 public:
  //! Arena plus sort index of one run. With the merge's read buffers (the same amount again
  //! at most) the whole build stays well inside 32 MB beyond the table's own pages, whatever
  //! the table's size. Larger runs measured slower: each fresh page of memory costs a fault,
  //! and a smaller sort stays in the processor's caches; merging more runs costs less than that.
  static constexpr std::size_t kDefaultRunBytes = std::size_t(8) << 20;

  //! `temp_dir`: where runs go (the table's folder); when no file can be made there, the
  //! system's temporary folder (TMPDIR).
  KeySorter(KeyType type, std::uint32_t key_length, std::filesystem::path temp_dir,
            std::size_t run_bytes = kDefaultRunBytes);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  KeyType type() const { return type_; }
  std::uint32_t key_length() const { return key_length_; }

  //! Makes room for `count` entries at once (within the run size), so that a build whose size
  //! is known grows its arena once (rule 2).
  void expect(std::uint64_t count);
  //! Takes one entry; record number 0 is refused (ErrorCode::argument).
  void add(std::string_view key, std::uint32_t recno);
  //! The entries as `source` gives them to the sink it is called with, in order and each once
  //! (rule 4), in place of add(); refused once add() has taken an entry.
  using Sink = std::function<void(std::string_view key, std::uint32_t recno)>;
  using Source = std::function<void(const Sink&)>;
  void in_order(Source source);
  //! Runs written to the temporary file so far.
  std::size_t runs() const { return runs_.size(); }

  //! Delivers every entry once, in order (rules 1, 3 and 4). Once only.
  void drain(const Sink& sink);

 private:
  struct Item {
    std::uint64_t high, low;  //!< the record's first 20 bytes, big-endian, so most comparisons
    std::uint32_t tail;       //!< never reach the arena (a 16-byte key and its record number)
    std::uint32_t index;
  };
  struct Run {
    std::uint64_t offset;
    std::uint64_t count;
  };

  const unsigned char* record(const Item& item) const { return arena_.get() + std::size_t(item.index) * width_; }
  bool same(const unsigned char* a, const unsigned char* b) const;
  void sort_items();
  void spill();
  void merge(const Sink& sink);
  void deliver(const unsigned char* rec, const Sink& sink);
  void open_temp();
  void grow(std::size_t records);

  KeyType type_;
  std::uint32_t key_length_;
  std::size_t width_;                  //!< bytes per record
  std::size_t run_bytes_;
  std::size_t run_records_;            //!< records per run
  std::size_t capacity_ = 0;           //!< records the arena holds now (rule 2)
  std::filesystem::path temp_dir_;
  const unsigned char* weight_;
  std::array<unsigned char, 256> inverse_{};
  bool invertible_ = true;
  std::unique_ptr<unsigned char[]> arena_;  //!< capacity_ records, filled as they come
  std::vector<Item> items_;
  std::vector<Run> runs_;
  int fd_ = -1;
  std::string temp_name_;              //!< for messages only; the file has no name any more
  std::uint64_t temp_end_ = 0;
  std::vector<unsigned char> last_;    //!< the record delivered last (rule 3)
  std::string key_;                    //!< scratch for the key handed to the sink
  bool drained_ = false;
  Source source_;                      //!< rule 4
};

}  // namespace rt::dbf
