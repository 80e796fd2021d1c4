// The xBase text functions over 852 byte strings: padding, trimming, 1-based
// slicing and searching. One byte is one character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt::core {

// PADR, PADL, PADC: pad to `n` with `fill`, or cut to the first `n` bytes when
// longer. PADC puts the odd blank on the right. n < 1 gives "".
std::string padr(std::string_view text, int n, char fill = ' ');
std::string padl(std::string_view text, int n, char fill = ' ');
std::string padc(std::string_view text, int n, char fill = ' ');

// TRIM (= RTRIM), LTRIM, ALLTRIM remove blanks (spaces) only.
std::string_view rtrim_view(std::string_view text);
std::string_view ltrim_view(std::string_view text);
std::string rtrim(std::string_view text);
inline std::string trim(std::string_view text) { return rtrim(text); }
std::string ltrim(std::string_view text);
std::string alltrim(std::string_view text);

//! REPLICATE(); n < 1 gives "".
std::string replicate(std::string_view text, int n);
//! SPACE(); n < 1 gives "".
std::string space(int n);

//! LEFT(), RIGHT(): n < 1 gives "", n beyond the length gives the whole text.
std::string left(std::string_view text, int n);
std::string right(std::string_view text, int n);
//! SUBSTR() to the end. `start` is 1-based; 0 counts as 1, a negative start
//! counts from the end (-1 is the last byte); past the end gives "".
std::string substr(std::string_view text, int start);
//! SUBSTR() of at most `count` bytes; count < 1 gives "".
std::string substr(std::string_view text, int start, int count);

//! AT(): 1-based position of the first `needle` in `haystack`, 0 when absent
//! or when the needle is empty.
std::size_t at(std::string_view needle, std::string_view haystack);
//! RAT(): as AT, the last occurrence.
std::size_t rat(std::string_view needle, std::string_view haystack);
//! The $ operator: `needle` occurs in `haystack`; an empty needle does not.
bool contains(std::string_view needle, std::string_view haystack);

//! STRTRAN(): replaces occurrences of `search`, from the `start`-th (1-based)
//! and at most `count` of them (count < 0: all). An empty search changes nothing.
std::string strtran(std::string_view text, std::string_view search, std::string_view replace = {},
                    int start = 1, int count = -1);

}  // namespace rt::core
