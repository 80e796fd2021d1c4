// The keys of one tag held in memory while an exclusive open defers its index writes
// (index_table.h, deferred keys): what a seek of that tag finds until the tag is written.
//
//  1. Entries are kept in the tree's order: keys by the tag's collation, equal keys by record
//     number (cdx_file.cpp, note 6), so a seek here lands where a seek in the written tag would.
//  2. A key is stored cut or padded to the key length, as the tree stores it. Each key takes its
//     key length and eight bytes more, and no allocation of its own: a fill of a million cells
//     holds them in some tens of megabytes.
//  3. Appends in key order (a list writes its rows and cells in order) cost one comparison; a key
//     out of order moves the entries after its place, which are few when it is near the end.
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
  std::size_t size() const { return order_.size(); }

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

  //! Every entry, in order, into a sorter made for the tag (the build of the written tag).
  void deliver(KeySorter& sorter) const;

 private:
  std::string_view key_at(std::uint32_t slot) const { return {arena_.data() + std::size_t(slot) * width_, width_}; }
  std::string normal(std::string_view key) const;
  //! The place of (key, recno) in order_: the first entry not before it.
  std::size_t place(std::string_view key, std::uint32_t recno) const;

  KeyOrder order_by_;
  std::uint32_t width_;
  char pad_;
  std::string arena_;                  //!< keys by slot; a dropped entry's slot is not reused
  std::vector<std::uint32_t> recnos_;  //!< by slot
  std::vector<std::uint32_t> order_;   //!< live slots in entry order (rule 1)
};

}  // namespace rt::dbf
