// Two keys of one tag compared inline, byte by byte under the tag's weights: a seek weighs
// every entry its search passes and a page read checks every pair of neighbours, where a call
// and two views cost more than the comparison itself. KeyOrder::compare (index_key.h) is the
// order this gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rt::dbf {

//! KeyOrder::compare of `a` and `b`, both `n` bytes long, under its `weight` table (weights()):
//! negative, zero or positive as the first byte whose weights differ. Equal bytes weigh the
//! same, so they are passed over eight at a time and only a byte that differs is weighed.
inline int weigh_keys(const char* a, const char* b, std::size_t n, const unsigned char* weight) {
  std::size_t d = 0;
  for (;;) {
    for (; d + 8 <= n; d += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + d, 8);
      std::memcpy(&y, b + d, 8);
      if (x != y) break;
    }
    while (d < n && a[d] == b[d]) ++d;
    if (d == n) return 0;
    if (const int c = int{weight[static_cast<unsigned char>(a[d])]} - int{weight[static_cast<unsigned char>(b[d])]})
      return c;
    ++d;
  }
}

}  // namespace rt::dbf
