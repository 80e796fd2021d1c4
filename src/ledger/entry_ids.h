// The entries a ledger list's lines belong to, numbered through a hash of their ids, and the
// reading of a table's records of those entries: the account card and the trial balance I join
// their lines to the `tetel` headers (and the card to the contra lines) through these instead of
// a seek per line, which lands on scattered pages of the id tag.
//
//   Rule 1: for_each_of reads through the id tag while the wanted ids are few against the table
//           (kSeekCost records read in a row cost about one seek), else one natural scan; either
//           way the records of one id come in record order, so the first of them is the one a
//           seek of the id finds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace ledger::entry_ids {

// A seek through an id tag costs about as much as this many records read in a natural scan.
inline constexpr std::size_t kSeekCost = 32;

//! The entries a list's lines belong to, each id once, numbered in the order first met. A record
//! of `tetel`, `tart` or `kov` is matched to its entry by a hash of its id, not by a search among
//! the ids: a natural scan (file rule 1) asks once for every record of a table, most of them of
//! no entry wanted.
//!
//!   Rule 1: an id is kept padded to its field, as a record holds it and as an exact seek of
//!           its tag takes it, so the bytes a record carries are looked up as they are.
//!   Rule 2: the slot table is a power of two at most half full, so a miss ends within a few
//!           probes.
class Entries {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  //! The number of `id`, numbering it when new.
  std::uint32_t add(std::string_view id) {
    if ((ids_.size() + 1) * 2 > slots_.size()) grow();
    std::size_t at = hash(id) & (slots_.size() - 1);
    for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
      if (ids_[slots_[at] - 1] == id) return slots_[at] - 1;
    ids_.emplace_back(id);
    slots_[at] = static_cast<std::uint32_t>(ids_.size());
    return slots_[at] - 1;
  }
  //! Room for `n` ids, made at once rather than by doubling (rule 2 holds up to `n`).
  void reserve(std::size_t n) {
    ids_.reserve(n);
    std::size_t size = 64;
    while (size < n * 2) size *= 2;
    if (size > slots_.size()) grow_to(size);
  }
  //! The number of `id`, or kNone when no line of the account carries it.
  std::uint32_t find(std::string_view id) const {
    if (slots_.empty()) return kNone;
    for (std::size_t at = hash(id) & (slots_.size() - 1); slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
      if (ids_[slots_[at] - 1] == id) return slots_[at] - 1;
    return kNone;
  }
  std::size_t size() const { return ids_.size(); }
  const std::string& id(std::uint32_t entry) const { return ids_[entry]; }

 private:
  static std::size_t hash(std::string_view id) {
    std::uint64_t h = id.size() * 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < id.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, id.data() + i, std::min<std::size_t>(8, id.size() - i));
      h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
  void grow() { grow_to(std::max<std::size_t>(64, slots_.size() * 2)); }
  void grow_to(std::size_t size) {
    std::vector<std::uint32_t> slots(size, 0);
    for (std::uint32_t n = 0; n < ids_.size(); ++n) {
      std::size_t at = hash(ids_[n]) & (slots.size() - 1);
      while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
      slots[at] = n + 1;
    }
    slots_ = std::move(slots);
  }

  std::vector<std::string> ids_;
  std::vector<std::uint32_t> slots_;  // entry number + 1; 0 an empty slot
};

//! Calls `each(entry)` on every record of `area` whose TAZON is the id of an entry marked in
//! `wanted` (`count` of them), the records of one id in record order, `area` standing on the
//! record (file rule 1).
template <class Each>
inline void for_each_of(rt::dbf::WorkArea& area, const Entries& entries, const std::vector<char>& wanted, std::size_t count, Each each) {
  if (count == 0) return;
  const int tazon = area.field_pos("TAZON");
  rt::dbf::AreaIndex& index = framework::area_index(area);
  if (count * kSeekCost < area.record_count()) {
    index.set_order("tazon");
    for (std::uint32_t entry = 0; entry < entries.size(); ++entry) {
      if (!wanted[entry]) continue;
      const std::string& id = entries.id(entry);
      if (!index.seek(id, true)) continue;
      for (; !area.eof() && area.raw(tazon) == id; area.skip()) each(entry);
    }
    return;
  }
  index.set_order(0u);
  for (area.go_top(); !area.eof(); area.skip()) {
    // A character field's value is its stored bytes.
    const std::uint32_t entry = entries.find(area.raw(tazon));
    if (entry != Entries::kNone && wanted[entry]) each(entry);
  }
}

}  // namespace ledger::entry_ids
