#include "runtime/core/codepage.h"

#include "runtime/core/codepage_tables.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace rt::core {
namespace {

using namespace tables;

constexpr CharTables kTables852{k852_unicode, k852_upper, k852_lower, k852_unaccent, k852_class};
constexpr CharTables kTables1250{k1250_unicode, k1250_upper, k1250_lower, k1250_unaccent, k1250_class};

CodePage g_current = CodePage::cp852;

// Collation: start from byte order and move each Hungarian accented letter to
// just after its base letter. Everything else keeps its relative byte order.
std::array<unsigned char, 256> make_collation() {
  struct Move { unsigned char letter, after; };
  // 852 bytes: Á É Í Ó Ö Ő Ú Ü Ű, then á é í ó ö ő ú ü ű, each after its base
  // (the later entry of a pair goes after the earlier one: O Ó Ö Ő).
  constexpr Move moves[] = {
      {0xB5, 'A'}, {0x90, 'E'}, {0xD6, 'I'}, {0xE0, 'O'}, {0x99, 0xE0}, {0x8A, 0x99},
      {0xE9, 'U'}, {0x9A, 0xE9}, {0xEB, 0x9A},
      {0xA0, 'a'}, {0x82, 'e'}, {0xA1, 'i'}, {0xA2, 'o'}, {0x94, 0xA2}, {0x8B, 0x94},
      {0xA3, 'u'}, {0x81, 0xA3}, {0xFB, 0x81},
  };
  std::array<unsigned char, 256> order{};
  int n = 0;
  auto moved = [&](int b) {
    for (const auto& m : moves)
      if (m.letter == b) return true;
    return false;
  };
  // Place a byte and, recursively, every moved letter that follows it.
  auto place = [&](auto&& self, int b) -> void {
    order[n++] = static_cast<unsigned char>(b);
    for (const auto& m : moves)
      if (m.after == b) self(self, m.letter);
  };
  for (int b = 0; b < 256; ++b)
    if (!moved(b)) place(place, b);
  std::array<unsigned char, 256> weight{};
  for (int rank = 0; rank < 256; ++rank) weight[order[rank]] = static_cast<unsigned char>(rank);
  return weight;
}

const std::array<unsigned char, 256> kCollation = make_collation();

std::string through_table(std::string_view s, const unsigned char* table) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

// iconv handles are not thread-safe; the program has one thread, the tests may
// have more, so each thread keeps its own set.
const Iconv& converter(const char* from, const char* to) {
  thread_local std::array<std::unique_ptr<Iconv>, 6> cache;
  static constexpr const char* kNames[6][2] = {
      {"CP852", "UTF-8"}, {"UTF-8", "CP852//TRANSLIT"}, {"CP852", "CP1250"},
      {"CP1250", "CP852"}, {"CP1250", "UTF-8"}, {"UTF-8", "CP1250//TRANSLIT"}};
  for (int i = 0; i < 6; ++i) {
    if (std::string_view(kNames[i][0]) != from || std::string_view(kNames[i][1]) != to) continue;
    if (!cache[i]) cache[i] = std::make_unique<Iconv>(from, to);
    return *cache[i];
  }
  throw std::logic_error("unknown conversion");
}

}  // namespace

const CharTables& char_tables(CodePage cp) { return cp == CodePage::cp852 ? kTables852 : kTables1250; }
CodePage current_codepage() { return g_current; }
void set_current_codepage(CodePage cp) { g_current = cp; }

unsigned char upper_char(unsigned char c) { return k852_upper[c]; }
unsigned char lower_char(unsigned char c) { return k852_lower[c]; }
std::string upper(std::string_view s) { return through_table(s, k852_upper); }
std::string lower(std::string_view s) { return through_table(s, k852_lower); }
std::string unaccent(std::string_view s) { return through_table(s, k852_unaccent); }
bool is_alpha(unsigned char c) { return char_tables(g_current).cls[c] & kAlpha; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_upper(unsigned char c) { return char_tables(g_current).cls[c] & kUpper; }
bool is_lower(unsigned char c) { return char_tables(g_current).cls[c] & kLower; }

unsigned char collation_weight(unsigned char c) { return kCollation[c]; }

int collate(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int wa = kCollation[static_cast<unsigned char>(a[i])];
    const int wb = kCollation[static_cast<unsigned char>(b[i])];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Iconv::Iconv(std::string from, std::string to)
    : from_(std::move(from)), to_(std::move(to)), handle_(iconv_open(to_.c_str(), from_.c_str())) {}

Iconv::~Iconv() {
  if (valid()) iconv_close(static_cast<iconv_t>(handle_));
}

std::string Iconv::convert(std::string_view in, Unconvertible bad) const {
  if (!valid()) throw std::runtime_error("iconv: no conversion from " + from_ + " to " + to_);
  auto cd = static_cast<iconv_t>(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const auto grow = [&] {
    const size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dst_left = out.size() - used;
  };
  const bool from_utf8 = upper(from_).starts_with("UTF-8");
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ or EINVAL: a character that cannot be converted, or a sequence cut off.
    if (bad == Unconvertible::stop) break;
    if (dst_left == 0) grow();
    *dst++ = '?';
    --dst_left;
    // A multi-byte UTF-8 sequence is one character: its lead and the continuation bytes after it.
    size_t skip = 1;
    if (from_utf8)
      while (skip < src_left && skip < 4 && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
    src += skip;
    src_left -= skip;
  }
  // A stateful target closes its shift state at the end.
  while (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1) && errno == E2BIG) grow();
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

// Code page 852 keeps the ASCII bytes 0x00 to 0x7F where they are (as iconv's table does): text
// of those alone, most of what lists and dumps print, goes over as it is.
std::string cp852_to_utf8(std::string_view s) {
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(s);
  return converter("CP852", "UTF-8").convert(s);
}
std::string utf8_to_cp852(std::string_view s) { return converter("UTF-8", "CP852//TRANSLIT").convert(s); }
std::string cp852_to_1250(std::string_view s) { return converter("CP852", "CP1250").convert(s); }
std::string cp1250_to_852(std::string_view s) { return converter("CP1250", "CP852").convert(s); }
std::string cp1250_to_utf8(std::string_view s) { return converter("CP1250", "UTF-8").convert(s); }
std::string utf8_to_cp1250(std::string_view s) { return converter("UTF-8", "CP1250//TRANSLIT").convert(s); }

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string hex_decode(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace rt::core
