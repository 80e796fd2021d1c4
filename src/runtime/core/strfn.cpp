/*
 * Pads, trims, slices and searches byte strings, taking text as views and mostly returning new
 * strings. Signed script lengths pass through one helper that turns them into unsigned counts
 * before any buffer or slice is sized. The trimming strings are built on two view functions, the
 * containment test on the forward search, and the open-ended slice on the counted one. No state is
 * kept between calls.
 */
#include "runtime/core/strfn.h"

#include <algorithm>

namespace rt::core {
namespace {

// Clamping comes before the cast because a negative int turned into size_t would become a huge
// length.
std::size_t count_of(int n) { return n < 1 ? 0 : static_cast<std::size_t>(n); }

}  // namespace

std::string padr(std::string_view text, int n, char fill) {
  const std::size_t w = count_of(n);
  if (text.size() >= w) return std::string(text.substr(0, w));
  std::string out(text);
  out.append(w - text.size(), fill);
  return out;
}

std::string padl(std::string_view text, int n, char fill) {
  const std::size_t w = count_of(n);
  if (text.size() >= w) return std::string(text.substr(0, w));
  std::string out(w - text.size(), fill);
  out.append(text);
  return out;
}

std::string padc(std::string_view text, int n, char fill) {
  const std::size_t w = count_of(n);
  if (text.size() >= w) return std::string(text.substr(0, w));
  // The division rounds down: 5 bytes in a width of 8 leave 3 to fill, 1 before and 2 after.
  const std::size_t before = (w - text.size()) / 2;
  std::string out(before, fill);
  out.append(text);
  out.append(w - text.size() - before, fill);
  return out;
}

// The result points into the caller's text, so it must not outlive it. Text of spaces only has no
// last other byte and gives an empty view.
std::string_view rtrim_view(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view ltrim_view(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin);
}

std::string rtrim(std::string_view text) { return std::string(rtrim_view(text)); }
std::string ltrim(std::string_view text) { return std::string(ltrim_view(text)); }
std::string alltrim(std::string_view text) { return std::string(ltrim_view(rtrim_view(text))); }

std::string replicate(std::string_view text, int n) {
  std::string out;
  out.reserve(text.size() * count_of(n));
  for (std::size_t i = 0; i < count_of(n); ++i) out.append(text);
  return out;
}

std::string space(int n) { return std::string(count_of(n), ' '); }

std::string left(std::string_view text, int n) { return std::string(text.substr(0, count_of(n))); }

std::string right(std::string_view text, int n) {
  const std::size_t len = std::min(count_of(n), text.size());
  return std::string(text.substr(text.size() - len));
}

std::string substr(std::string_view text, int start) {
  // The length is capped at the largest int because the counted form takes an int.
  return substr(text, start, static_cast<int>(std::min<std::size_t>(text.size(), 0x7fffffff)));
}

std::string substr(std::string_view text, int start, int count) {
  const auto size = static_cast<long long>(text.size());
  // With 5 bytes, start 2 gives offset 1 and start -2 gives offset 3, the last two bytes.
  long long from = start > 0 ? start - 1LL : start == 0 ? 0 : size + start;
  if (from < 0) from = 0;  // a negative start before the beginning starts at the first byte
  // An offset past the end must be caught here, since string_view::substr throws for it; a count
  // that is too long is merely cut.
  if (from >= size || count < 1) return {};
  return std::string(text.substr(static_cast<std::size_t>(from), count_of(count)));
}

std::size_t at(std::string_view needle, std::string_view haystack) {
  // The library search finds an empty needle at offset 0, which would be reported as position 1.
  if (needle.empty()) return 0;
  const std::size_t pos = haystack.find(needle);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::size_t rat(std::string_view needle, std::string_view haystack) {
  if (needle.empty()) return 0;
  const std::size_t pos = haystack.rfind(needle);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

bool contains(std::string_view needle, std::string_view haystack) { return at(needle, haystack) != 0; }

std::string strtran(std::string_view text, std::string_view search, std::string_view replace, int start,
                    int count) {
  // An empty search would match at the current position without advancing it, so the loop would
  // never end.
  if (search.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  int occurrence = 0, replaced = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(search, pos);
    // Searching resumes behind each hit, so matches do not overlap and inserted text is not
    // searched again. For "aXbXc", search "X", replace "-", start 2 and count 1, the first X is
    // copied back, the second replaced, and the tail "c" appended: "aXb-c".
    if (hit == std::string_view::npos || (count >= 0 && replaced >= count)) break;
    out.append(text.substr(pos, hit - pos));
    if (++occurrence >= start) {
      out.append(replace);
      ++replaced;
    } else {
      out.append(search);
    }
    pos = hit + search.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace rt::core
