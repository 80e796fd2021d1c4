// "Kilép a programból?"_852: a UTF-8 source literal converted to code page 852
// while compiling, so Hungarian texts stay readable in the sources.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/codepage_tables.h"

namespace rt::core {
namespace detail {

template <std::size_t N>
struct Utf8Text {
  char bytes[N]{};
  constexpr Utf8Text(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <std::size_t N>
struct Cp852Text {
  char bytes[N]{};
  std::size_t size = 0;
};

constexpr unsigned char to_852(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  for (int b = 0x80; b < 256; ++b)
    if (tables::k852_unicode[b] == cp) return static_cast<unsigned char>(b);
  throw "character has no code page 852 form";  // a compile error in a literal
}

template <std::size_t N>
constexpr Cp852Text<N> utf8_to_852(const Utf8Text<N>& in) {
  Cp852Text<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last byte is the terminating NUL
    const auto c = static_cast<unsigned char>(in.bytes[i]);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xF0) { cp = c & 0x07; len = 4; }
    else if (c >= 0xE0) { cp = c & 0x0F; len = 3; }
    else if (c >= 0xC0) { cp = c & 0x1F; len = 2; }
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in.bytes[i + k]) & 0x3F);
    out.bytes[out.size++] = static_cast<char>(to_852(cp));
    i += len;
  }
  return out;
}

template <Utf8Text S>
inline constexpr auto kCp852 = utf8_to_852(S);

}  // namespace detail

inline namespace literals {
template <detail::Utf8Text S>
std::string operator""_852() {
  return std::string(detail::kCp852<S>.bytes, detail::kCp852<S>.size);
}
//! The same text as a view of static storage, for constants and comparisons.
template <detail::Utf8Text S>
constexpr std::string_view operator""_852v() {
  return std::string_view(detail::kCp852<S>.bytes, detail::kCp852<S>.size);
}
}  // namespace literals

}  // namespace rt::core
