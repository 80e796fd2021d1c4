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

std::size_t KeyMemory::place(std::string_view key, std::uint32_t recno) const {
  const auto at = std::lower_bound(order_.begin(), order_.end(), 0u, [&](std::uint32_t slot, std::uint32_t) {
    if (const int c = order_by_.compare(key_at(slot), key)) return c < 0;
    return recnos_[slot] < recno;
  });
  return static_cast<std::size_t>(at - order_.begin());
}

void KeyMemory::add(std::string_view key, std::uint32_t recno) {
  // A key of the key length, as the tag's key function gives it, is taken as it is.
  std::string padded;
  const std::string_view k = key.size() == width_ ? key : std::string_view(padded = normal(key));
  std::size_t at = order_.size();
  if (!order_.empty()) {
    // Rule 3: a key after the last one is the common case.
    const std::uint32_t last = order_.back();
    const int c = order_by_.compare(key_at(last), k);
    if (c > 0 || (c == 0 && recnos_[last] >= recno)) {
      at = place(k, recno);
      if (at < order_.size() && recnos_[order_[at]] == recno && key_at(order_[at]) == k) return;
    }
  }
  const auto slot = static_cast<std::uint32_t>(recnos_.size());
  arena_.append(k);
  recnos_.push_back(recno);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), slot);
}

bool KeyMemory::remove(std::string_view key, std::uint32_t recno) {
  const std::string k = normal(key);
  const std::size_t at = place(k, recno);
  if (at == order_.size() || recnos_[order_[at]] != recno || key_at(order_[at]) != k) return false;
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

KeyMemory::Found KeyMemory::seek(std::string_view key, bool exact) const {
  const std::string sought = exact ? normal(key) : std::string(key.substr(0, width_));
  const auto at = std::partition_point(order_.begin(), order_.end(), [&](std::uint32_t slot) {
    return order_by_.compare_prefix(key_at(slot), sought) < 0;
  });
  if (at == order_.end()) return {};
  return {recnos_[*at], order_by_.compare_prefix(key_at(*at), sought) == 0};
}

void KeyMemory::deliver(KeySorter& sorter) const {
  sorter.expect(order_.size());
  for (const std::uint32_t slot : order_) sorter.add(key_at(slot), recnos_[slot]);
}

}  // namespace rt::dbf
