// The keys of one tag in memory during a deferred fill (see the header for the rules).
#include "runtime/dbf/key_memory.h"

#include <algorithm>

namespace rt::dbf {

KeyMemory::KeyMemory(KeyType type, std::uint32_t key_length)
    : order_by_(type), width_(key_length), pad_(key_pad(type)) {}

std::string KeyMemory::normal(std::string_view key) const {
  std::string k(key.substr(0, width_));
  k.resize(width_, pad_);
  return k;
}

std::size_t KeyMemory::place(const std::vector<std::uint32_t>& run, std::string_view key, std::uint32_t recno) const {
  const auto at = std::partition_point(run.begin(), run.end(), [&](std::uint32_t slot) { return before(slot, key, recno); });
  return static_cast<std::size_t>(at - run.begin());
}

bool KeyMemory::holds(std::vector<std::uint32_t>& run, std::string_view key, std::uint32_t recno, bool drop) {
  const std::size_t at = place(run, key, recno);
  if (at == run.size() || recno_at(run[at]) != recno || key_at(run[at]) != key) return false;
  if (drop) run.erase(run.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

void KeyMemory::add(std::string_view key, std::uint32_t recno) {
  // A key of the key length, as the tag's key function gives it, is taken as it is.
  std::string padded;
  const std::string_view k = key.size() == width_ ? key : std::string_view(padded = normal(key));
  const std::uint32_t slot = slots_;
  // Rule 3: after the end of the main run, else after the end of the side run.
  std::vector<std::uint32_t>* run = nullptr;
  if (order_.empty() || before(order_.back(), k, recno))
    run = &order_;
  else if (side_.empty() || before(side_.back(), k, recno))
    run = &side_;
  if (run) {
    run->push_back(slot);
  } else {
    const std::size_t at = place(order_, k, recno);
    if (at < order_.size() && recno_at(order_[at]) == recno && key_at(order_[at]) == k) return;
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), slot);
  }
  store(k, recno);
}

void KeyMemory::store(std::string_view key, std::uint32_t recno) {
  // The first block grows as a string does, so a tag of a few keys takes little; the next
  // ones are made whole (rule 2).
  if ((slots_ & (kBlockKeys - 1)) == 0) {
    Block& block = blocks_.emplace_back();
    if (blocks_.size() > 1) {
      block.keys.reserve(std::size_t(kBlockKeys) * width_);
      block.recnos.reserve(kBlockKeys);
    }
  }
  blocks_.back().keys.append(key);
  blocks_.back().recnos.push_back(recno);
  ++slots_;
}

bool KeyMemory::remove(std::string_view key, std::uint32_t recno) {
  const std::string k = normal(key);
  const bool main = holds(order_, k, recno, true);
  const bool side = holds(side_, k, recno, true);
  return main || side;
}

std::vector<std::uint32_t>::const_iterator KeyMemory::first_from(const std::vector<std::uint32_t>& run,
                                                                 std::string_view sought) const {
  // A key after the whole run, as a new row's is for a list's cells (rule 3), costs one comparison.
  if (run.empty() || order_by_.compare_prefix(key_at(run.back()), sought) < 0) return run.end();
  return std::partition_point(run.begin(), run.end(),
                              [&](std::uint32_t slot) { return order_by_.compare_prefix(key_at(slot), sought) < 0; });
}

KeyMemory::Found KeyMemory::seek(std::string_view key, bool exact) const {
  // A key of the key length, or a prefix, is sought as it is: only a shorter exact key is padded.
  std::string padded;
  const std::string_view sought =
      !exact || key.size() == width_ ? key.substr(0, width_) : std::string_view(padded = normal(key));
  const auto main = first_from(order_, sought);
  const auto side = first_from(side_, sought);
  // The first of the two in entry order (rule 1); a copy in both runs is the same entry.
  std::uint32_t slot = 0;
  if (main == order_.end() && side == side_.end()) return {};
  if (side == side_.end())
    slot = *main;
  else if (main == order_.end())
    slot = *side;
  else
    slot = before(*side, key_at(*main), recno_at(*main)) ? *side : *main;
  return {recno_at(slot), order_by_.compare_prefix(key_at(slot), sought) == 0};
}

// The runs merged as they are given: both are in entry order and hold an entry once (rules 1,
// 3 and 4), so the sorter passes them on unsorted (key_sort.h, rule 4).
void KeyMemory::deliver(KeySorter& sorter) const {
  sorter.in_order([this](const KeySorter::Sink& sink) {
    auto main = order_.begin();
    auto side = side_.begin();
    while (main != order_.end() || side != side_.end()) {
      std::uint32_t slot = 0;
      if (side == side_.end()) {
        slot = *main++;
      } else if (main == order_.end()) {
        slot = *side++;
      } else if (before(*side, key_at(*main), recno_at(*main))) {
        slot = *side++;
      } else {
        slot = *main++;
        // Rule 4: the same entry in the side run is given once.
        if (recno_at(*side) == recno_at(slot) && key_at(*side) == key_at(slot)) ++side;
      }
      sink(key_at(slot), recno_at(slot));
    }
  });
}

}  // namespace rt::dbf
