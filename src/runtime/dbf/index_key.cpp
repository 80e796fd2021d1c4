// Index keys: the byte forms of character, numeric and date keys and the order in
// which an index keeps them (the 852 collation for text, byte order for the rest).
#include "runtime/dbf/index_key.h"

#include <array>
#include <bit>
#include <cstring>

#include "runtime/core/codepage.h"
#include "runtime/dbf/key_weigh.h"

namespace rt::dbf {
namespace {

// Copies of the weight tables, so the hot comparison loop is one table look-up per byte.
const std::array<unsigned char, 256>& collation_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = rt::core::collation_weight(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

const std::array<unsigned char, 256>& identity_table() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    return t;
  }();
  return table;
}

}  // namespace

std::string numeric_key(double value) {
  if (value == 0) value = 0;  // -0.0 and 0.0 are one key
  auto bits = std::bit_cast<std::uint64_t>(value);
  bits = (bits >> 63) ? ~bits : bits ^ (std::uint64_t(1) << 63);
  std::string key(kNumericKeyLength, '\0');
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(bits >> (56 - 8 * i));
  return key;
}

double numeric_key_value(std::string_view key) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kNumericKeyLength; ++i)
    bits = (bits << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  bits = (bits >> 63) ? bits ^ (std::uint64_t(1) << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

std::string date_key(long julian_day) { return numeric_key(static_cast<double>(julian_day)); }

KeyOrder::KeyOrder(KeyType type)
    : type_(type),
      weight_(type == KeyType::character ? collation_table().data() : identity_table().data()) {}

int KeyOrder::compare(std::string_view a, std::string_view b) const {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  if (type_ != KeyType::character) {
    if (const int c = n ? std::memcmp(a.data(), b.data(), n) : 0) return c;
  } else if (const int c = weigh_keys(a.data(), b.data(), n, weight_)) {
    return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int KeyOrder::compare_prefix(std::string_view key, std::string_view prefix) const {
  if (key.size() > prefix.size()) key = key.substr(0, prefix.size());
  return compare(key, prefix);
}

}  // namespace rt::dbf
