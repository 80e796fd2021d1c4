// Index keys: the byte forms of character, numeric and date keys and the order in
// which an index keeps them (the 852 collation for text, byte order for the rest).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::dbf {

enum class KeyType : char { character = 'C', numeric = 'N', date = 'D' };

//! Numeric and date keys: 8 bytes, the double big-endian with the sign bit flipped when
//! positive and every bit inverted when negative, so byte order is value order.
inline constexpr std::uint32_t kNumericKeyLength = 8;
std::string numeric_key(double value);
double numeric_key_value(std::string_view key);
//! A date key is the Julian day number as a numeric key; a blank date is day 0.
std::string date_key(long julian_day);

//! The byte that pads a key to its length and that leaves cut from its end.
inline char key_pad(KeyType type) { return type == KeyType::character ? ' ' : '\0'; }

//! The order of one tag's keys. Character keys compare by the runtime's 852 collation
//! weights, numeric and date keys as unsigned bytes. Equal keys are ordered by record
//! number by the tree, not here.
class KeyOrder {
 public:
  explicit KeyOrder(KeyType type = KeyType::character);
  KeyType type() const { return type_; }

  //! <0, 0, >0 over the first min(a, b) bytes, then the shorter first.
  int compare(std::string_view a, std::string_view b) const;
  //! Compares only the first prefix.size() bytes of `key` with `prefix`.
  int compare_prefix(std::string_view key, std::string_view prefix) const;
  //! The 256 weights compare() maps each byte through, so a key mapped once compares by memcmp.
  const unsigned char* weights() const { return weight_; }

 private:
  KeyType type_;
  const unsigned char* weight_;  //!< 256 weights: the collation, or identity
};

}  // namespace rt::dbf
