// The keys of one tag held in memory while an exclusive open defers its index writes
// (index_table.h, deferred keys): what a seek of that tag finds until the tag is written.
//
//  1. Entries are kept in the tree's order: keys by the tag's collation, equal keys by record
//     number (cdx_file.cpp, note 6), so a seek here lands where a seek in the written tag would.
//  2. A key is stored cut or padded to the key length, as the tree stores it. Each key takes its
//     key length and eight bytes more, and no allocation of its own: a fill of a million cells
//     holds them in some tens of megabytes. The keys lie in blocks of kBlockKeys, each made at
//     its full size once the first is full, so a key once stored never moves: one growing
//     buffer copied the whole of it at every doubling, and had each copy's pages given to the
//     process afresh (a fault per page), more time than the fill's own work on these keys.
//  3. Entries are held in two runs, each in entry order: the main run and a side run. An entry
//     after the last of either run is appended to it for a comparison or two: a list writes its
//     rows and cells in order, and the rule rows that share one row id after every other row
//     id (foktablakez.h) take the main run's end while the rows after them go on in the side
//     run. Only an entry before the end of both runs is placed into the main run by a search,
//     moving the entries after its place. Seeks look in both runs; deliver() merges them once.
//  4. Each run holds an entry once, but an entry added again while held may stand in both runs,
//     so that an append needs no search for a copy: a seek lands on it the same either way,
//     deliver() gives it once and remove() takes it out of both. size() counts such a copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/index_key.h"
#include "runtime/dbf/key_sort.h"

namespace rt::dbf {

class KeyMemory {
 public:
  KeyMemory(KeyType type, std::uint32_t key_length);

  std::uint32_t key_length() const { return width_; }
  std::size_t size() const { return order_.size() + side_.size(); }

  //! Takes the entry (key, recno); an entry already held is not taken twice.
  void add(std::string_view key, std::uint32_t recno);
  //! Drops the entry (key, recno); false when it is not held.
  bool remove(std::string_view key, std::uint32_t recno);

  //! The first entry whose key is >= `key` as a prefix (`exact`: padded to the key length), as
  //! CdxCursor::seek finds it without a scope: its record (0 when none) and whether its key
  //! starts with `key`.
  struct Found {
    std::uint32_t recno = 0;
    bool found = false;
  };
  Found seek(std::string_view key, bool exact) const;

  //! Every entry, in order, given to a sorter made for the tag as its source (key_sort.h rule
  //! 4), for the build of the written tag; this memory must outlive the sorter's drain().
  void deliver(KeySorter& sorter) const;

 private:
  static constexpr unsigned kBlockBits = 15;
  static constexpr std::uint32_t kBlockKeys = std::uint32_t(1) << kBlockBits;
  //! Rule 2: a block's keys side by side at the key length, and their records.
  struct Block {
    std::string keys;
    std::vector<std::uint32_t> recnos;
  };
  std::string_view key_at(std::uint32_t slot) const {
    return {blocks_[slot >> kBlockBits].keys.data() + std::size_t(slot & (kBlockKeys - 1)) * width_, width_};
  }
  std::uint32_t recno_at(std::uint32_t slot) const { return blocks_[slot >> kBlockBits].recnos[slot & (kBlockKeys - 1)]; }
  //! Stores the entry of the next slot (rule 2).
  void store(std::string_view key, std::uint32_t recno);
  std::string normal(std::string_view key) const;
  //! Whether the entry in `slot` comes before (key, recno) (rule 1).
  bool before(std::uint32_t slot, std::string_view key, std::uint32_t recno) const {
    if (const int c = order_by_.compare(key_at(slot), key)) return c < 0;
    return recno_at(slot) < recno;
  }
  //! The place of (key, recno) in a run: the first entry not before it.
  std::size_t place(const std::vector<std::uint32_t>& run, std::string_view key, std::uint32_t recno) const;
  //! Whether a run holds (key, recno); drops it with `drop`.
  bool holds(std::vector<std::uint32_t>& run, std::string_view key, std::uint32_t recno, bool drop);
  //! The first entry of a run whose key is >= `sought` as a prefix; run.end() when none.
  std::vector<std::uint32_t>::const_iterator first_from(const std::vector<std::uint32_t>& run,
                                                        std::string_view sought) const;

  KeyOrder order_by_;
  std::uint32_t width_;
  char pad_;
  std::vector<Block> blocks_;          //!< entries by slot (rule 2); a dropped entry's slot is not reused
  std::uint32_t slots_ = 0;            //!< slots taken
  std::vector<std::uint32_t> order_;   //!< the main run: live slots in entry order (rules 1, 3)
  std::vector<std::uint32_t> side_;    //!< the side run, in entry order (rule 3)
};

}  // namespace rt::dbf
