/*
 * Lays out the records of a table and converts between field lists and table header bytes. A
 * Structure gets its offsets, record length and name lookups once, in its constructor;
 * decode_header checks the header bytes before it builds one, and encode_header writes one out
 * without checking it. Fields for a new table therefore have to pass check_new_field first, as
 * parse_field_spec and Table::create see to. Lookups by name try the packed slots and fall back to
 * the map only for names that do not pack.
 */
#include "runtime/dbf/structure.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/format.h"

namespace rt::dbf {

using rt::core::ErrorCode;
namespace fmt_ = format;

namespace {

// Only a letter may come first: "A1" passes, "1A" and "_A" do not. The ranges are spelled out, so
// the locale has no say.
bool name_char(char c, bool first) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter || (!first && ((c >= '0' && c <= '9') || c == '_'));
}

// Fixed widths of the types that have one.
std::uint32_t fixed_width(char type) {
  switch (type) {
    case 'L': return 1;
    case 'D': return 8;
    case 'I': return 4;
    case 'B': case 'T': case 'Y': return 8;
    // Zero stands for "no fixed width": decode_header skips its width check on it, and
    // parse_field_spec lets it through to check_new_field, which refuses it.
    default: return 0;
  }
}

}  // namespace

Structure::Structure(std::vector<Field> fields) : fields_(std::move(fields)) {
  // Byte 0 is taken by the delete flag, so fields of widths 10 and 8 get offsets 1 and 11 and a
  // record length of 19.
  std::uint32_t offset = 1;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    Field& f = fields_[i];
    f.name = rt::core::upper(f.name);
    f.offset = offset;
    offset += f.width;
    // emplace leaves an existing entry alone. Table::create finds a repeated name by this:
    // position() then gives the earlier field, not the one asked about.
    by_name_.emplace(f.name, static_cast<int>(i));
  }
  // The header keeps the record length in 16 bits.
  if (offset > 65535) fail(ErrorCode::argument, "Record longer than 65535 bytes");
  record_length_ = offset;
  // Rule 1. A stored name is upper case already, so packing it changes no letter; the first
  // field of a name takes its slot, as the map keeps the first.
  std::size_t size = 8;
  while (size < 2 * fields_.size()) size *= 2;
  // Five fields give 16 slots, since 8 is less than 10. At least half stay free, so each probe
  // loop meets a 0 and ends; the power of two lets the mask wrap the index.
  slots_.assign(size, 0);
  packed_.resize(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // A name that does not pack gets no slot; position() fails to pack it too and finds it in the
    // map.
    if (!pack(fields_[i].name, packed_[i])) continue;
    std::size_t at = slot_of(packed_[i]);
    while (slots_[at] != 0 && !(packed_[static_cast<std::size_t>(slots_[at] - 1)] == packed_[i]))
      at = (at + 1) & (size - 1);
    if (slots_[at] == 0) slots_[at] = static_cast<std::int32_t>(i) + 1;
  }
}

// An ASCII name of at most 15 bytes, its letters upper-cased (what the 852 case table does to
// ASCII), with its length in the last byte, so "A" and "A\0" differ. Asked for every field a
// program reads by name, so a word's eight bytes are upper-cased at once: a byte below 0x80
// plus 0x1F reaches 0x80 from 'a' on, plus 0x05 from past 'z' on, and no sum carries into
// the next byte.
bool Structure::pack(std::string_view name, PackedName& out) {
  if (name.size() > 15) return false;
  // Zero filling makes the bytes behind a short name equal, so two packed names can be compared as
  // whole words.
  unsigned char bytes[16] = {};
  std::memcpy(bytes, name.data(), name.size());
  bytes[15] = static_cast<unsigned char>(name.size());
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const auto upper = [](std::uint64_t w) {
    // For 'a', 0x61 + 0x1F = 0x80 sets the high bit and 0x61 + 0x05 = 0x66 does not, so the byte
    // is marked; 0x80 >> 2 = 0x20 is then taken off, giving 0x41, 'A'. For '{', 0x7B + 0x05 = 0x80
    // clears the mark. The length byte, at most 15, is never marked.
    const std::uint64_t lower = ((w + 0x1F * kOnes) & ~(w + 0x05 * kOnes)) & kHigh;
    return w - (lower >> 2);
  };
  std::uint64_t low = 0, high = 0;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, 8);
  // This has to come before upper(), whose sums stay within their bytes only for values below
  // 0x80.
  if (((low | high) & kHigh) != 0) return false;
  out.low = upper(low);
  out.high = upper(high);
  return true;
}

std::size_t Structure::slot_of(const PackedName& p) const {
  // The low bits of a product depend only on the low bits of its factors, so the shift folds
  // higher bits down before the mask. The slots must not be empty here; position() tests that
  // first.
  const std::uint64_t h = (p.low * 0x9E3779B97F4A7C15ull) ^ (p.high * 0xC2B2AE3D27D4EB4Full);
  return static_cast<std::size_t>(h ^ (h >> 29)) & (slots_.size() - 1);
}

int Structure::position(std::string_view name) const {
  // Names arrive in any case and sometimes padded ("nev  "), as xBase allows.
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // Rule 1: the list readers and the walks ask for several fields of every row, many of them
  // in tables of more fields than a scan along them pays for.
  if (PackedName p; !slots_.empty() && pack(name, p)) {
    for (std::size_t at = slot_of(p);; at = (at + 1) & (slots_.size() - 1)) {
      const std::int32_t field = slots_[at];
      // A free slot ends the search: the constructor probes the same way, so a field of this name
      // would have been placed before it.
      if (field == 0) return -1;
      if (packed_[static_cast<std::size_t>(field - 1)] == p) return field - 1;
    }
  }
  // Also the way for a default-constructed Structure, which has no slots and an empty map and so
  // gives -1.
  const auto it = by_name_.find(rt::core::upper(name));
  return it == by_name_.end() ? -1 : it->second;
}

bool Structure::has_memo() const {
  // Only type M counts. The answer picks the version byte in encode_header and decides whether
  // Table::create makes a memo file.
  for (const Field& f : fields_)
    if (f.type == 'M') return true;
  return false;
}

bool creatable_type(char type) {
  // Narrower than what decode_header accepts: types such as I, B, T and Y can be read but not
  // created.
  return type == 'C' || type == 'N' || type == 'F' || type == 'L' || type == 'D' || type == 'M';
}

void check_new_field(const Field& f) {
  // fail throws, so the first broken rule ends the check and later tests can rely on earlier ones.
  auto bad = [&](const std::string& why) {
    fail(ErrorCode::argument, "Invalid field " + f.name + ": " + why);
  };
  if (f.name.empty() || f.name.size() > fmt_::kNameLength) bad("name must have 1 to 10 characters");
  for (std::size_t i = 0; i < f.name.size(); ++i)
    if (!name_char(f.name[i], i == 0)) bad("name has a character other than a letter, digit or _");
  if (!creatable_type(f.type)) bad(std::string("unknown type ") + f.type);
  switch (f.type) {
    case 'C':
      // 65534 bytes and the delete flag make 65535, the longest record the constructor takes.
      if (f.width < 1 || f.width > 65534) bad("width must be 1 to 65534");
      break;
    case 'N': case 'F':
      if (f.width < 1 || f.width > 20) bad("width must be 1 to 20");
      // The point and one digit before it need room: width 5 allows 3 decimals (3 + 2 = 5) but not
      // 4.
      if (f.decimals > 0 && f.decimals + 2u > f.width) bad("too many decimals for the width");
      break;
    case 'M':
      if (f.width != 10 && f.width != 4) bad("memo width must be 10 (or 4)");
      break;
    default:
      // Only L and D get here, the other creatable types having their own cases.
      if (f.width != fixed_width(f.type)) bad("wrong width for the type");
  }
  // For a C field the header's decimals byte holds the high byte of the width, so it has no place
  // for decimals.
  if (f.type != 'N' && f.type != 'F' && f.decimals != 0) bad("decimals only for numbers");
}

Field parse_field_spec(std::string_view field_text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = field_text.find(':', start);
    // Empty parts are kept: "NAME:C:" gives three, and the empty width is then refused by
    // number().
    parts.push_back(field_text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  auto number = [&](std::string_view s) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole part must be digits: "10x" stops short of the end, "-1" does not parse as
    // unsigned, and too large a value sets ec.
    if (ec != std::errc() || p != s.data() + s.size())
      fail(ErrorCode::argument, "Invalid field description " + std::string(field_text));
    return v;
  };
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
    fail(ErrorCode::argument, "Invalid field description " + std::string(field_text) +
                                  " (NAME:TYPE:WIDTH:DEC)");
  Field f;
  f.name = rt::core::upper(parts[0]);
  f.type = rt::core::upper(parts[1])[0];
  // Without a width M gets 10, L 1 and D 8; C, N and F get 0, which check_new_field refuses.
  f.width = parts.size() > 2 ? number(parts[2]) : (f.type == 'M' ? 10 : fixed_width(f.type));
  const unsigned dec = parts.size() > 3 ? number(parts[3]) : 0;
  // Tested before the cast, which would turn 256 into 0.
  if (dec > 255) fail(ErrorCode::argument, "Invalid field description " + std::string(field_text));
  f.decimals = static_cast<std::uint8_t>(dec);
  check_new_field(f);
  return f;
}

std::string field_spec(const Field& f) {
  return f.name + ":" + f.type + ":" + std::to_string(f.width) + ":" + std::to_string(f.decimals);
}

Header decode_header(std::string_view bytes, std::uint64_t file_size, const std::string& filename) {
  if (bytes.size() < fmt_::kHeaderSize + 1) corrupt(filename, 0, "file shorter than a table header");
  const char* p = bytes.data();
  Header h;
  h.version = static_cast<std::uint8_t>(p[fmt_::kOffVersion]);
  h.year = static_cast<unsigned char>(p[fmt_::kOffDate]);
  // Two ways of storing the year are read: 24 gives 2024, while 125, counted from 1900 as
  // encode_header does, gives 2025.
  h.year += h.year < 80 ? 2000 : 1900;
  h.month = static_cast<unsigned char>(p[fmt_::kOffDate + 1]);
  h.day = static_cast<unsigned char>(p[fmt_::kOffDate + 2]);
  h.count = fmt_::get_u32le(p + fmt_::kOffCount);
  h.header_length = fmt_::get_u16le(p + fmt_::kOffHeaderLength);
  h.record_length = fmt_::get_u16le(p + fmt_::kOffRecordLength);
  h.flags = static_cast<std::uint8_t>(p[fmt_::kOffFlags]);
  h.codepage = static_cast<std::uint8_t>(p[fmt_::kOffCodePage]);

  bool vfp = false;
  switch (h.version) {
    case 0x02: case 0x03: case 0x43: case 0x63: break;
    case 0x30: case 0x31: case 0x32:
      vfp = true;
      // For these versions the memo flag tells of a memo file, not the version byte.
      if (h.flags & fmt_::kFlagMemo) h.memo = MemoKind::fpt;
      break;
    case 0xF5: case 0xFB: h.memo = MemoKind::fpt; break;
    case 0x83: h.memo = MemoKind::dbt3; break;
    case 0x8B: case 0xCB: h.memo = MemoKind::dbt4; break;
    default: corrupt(filename, 0, "unknown version byte " + std::to_string(h.version));
  }
  if (h.header_length < fmt_::kHeaderSize + 1) corrupt(filename, 8, "header length too small");
  if (h.header_length > file_size) corrupt(filename, 8, "header length beyond the end of the file");
  // Together with the bounds tests in the loop below, this keeps each descriptor read inside
  // `bytes`.
  if (h.header_length > bytes.size()) corrupt(filename, 8, "header length beyond the bytes read");
  if (h.record_length < 1) corrupt(filename, 10, "record length zero");

  std::vector<Field> fields;
  std::size_t pos = fmt_::kHeaderSize;
  for (;; pos += fmt_::kDescriptorSize) {
    if (pos >= h.header_length) corrupt(filename, static_cast<long long>(pos), "no header terminator");
    if (p[pos] == fmt_::kHeaderEnd) break;
    if (pos + fmt_::kDescriptorSize > h.header_length)
      corrupt(filename, static_cast<long long>(pos), "field descriptor cut by the header length");
    const char* d = p + pos;
    Field f;
    std::size_t n = 0;
    while (n <= fmt_::kNameLength && d[n] != '\0') ++n;
    // When no zero is found, n has run one past the limit and the name is cut to the limit.
    f.name.assign(d, n > fmt_::kNameLength ? fmt_::kNameLength : n);
    if (f.name.empty()) corrupt(filename, static_cast<long long>(pos), "field without a name");
    f.type = d[fmt_::kOffFieldType];
    f.width = static_cast<unsigned char>(d[fmt_::kOffFieldLength]);
    const auto dec = static_cast<unsigned char>(d[fmt_::kOffFieldDecimals]);
    // A length byte of 44 with a decimals byte of 1 gives 44 + 256 = 300.
    if (f.type == 'C') f.width += 256u * dec;  // long character fields keep the high byte here
    else f.decimals = dec;
    switch (f.type) {
      case 'C': case 'N': case 'F': case 'L': case 'D': case 'M': case 'I': case 'B': case 'T':
      case 'Y': case 'G': case 'P': case '0':
        break;
      default:
        corrupt(filename, static_cast<long long>(pos + fmt_::kOffFieldType),
                std::string("unknown field type '") + f.type + "' of field " + f.name);
    }
    if (f.width == 0) corrupt(filename, static_cast<long long>(pos + 16), "field " + f.name + " has width 0");
    // The test against 1 leaves out types without a fixed width, and L, whose stored width is
    // taken as it is.
    if (fixed_width(f.type) > 1 && f.width != fixed_width(f.type))
      corrupt(filename, static_cast<long long>(pos + 16),
              "field " + f.name + " of type " + f.type + " has width " + std::to_string(f.width));
    fields.push_back(std::move(f));
  }
  if (fields.empty()) corrupt(filename, 32, "table without fields");
  const std::size_t needed = pos + 1 + (vfp ? fmt_::kVfpBacklink : 0);
  if (needed > h.header_length && !vfp)
    corrupt(filename, 8, "header length shorter than the field descriptors");
  std::uint32_t sum = 1;
  for (const Field& f : fields) sum += f.width;
  if (sum != h.record_length) corrupt(filename, 10, "record length does not match the fields");
  try {
    h.structure = Structure(std::move(fields));
  } catch (const rt::core::RuntimeError&) {
    corrupt(filename, 10, "impossible record length");
  }
  // The reverse is accepted: a memo kind without M fields passes, and Table::open then opens no
  // memo file.
  if (h.structure.has_memo() && h.memo == MemoKind::none)
    corrupt(filename, 0, "memo fields in a table whose version byte has no memo file");
  // Worked out in 64 bits, since a 32-bit count times the record length can pass 32 bits. A file
  // longer than this is fine: the end marker and spare slots lie behind the counted records.
  const std::uint64_t data_end =
      std::uint64_t(h.header_length) + std::uint64_t(h.count) * h.record_length;
  if (data_end > file_size)
    corrupt(filename, 4, "record count " + std::to_string(h.count) + " beyond the end of the file");
  return h;
}

std::string encode_header(const Structure& s, std::uint32_t count) {
  const std::size_t n = s.size();
  // The zero fill matters: a name shorter than its place is ended by it, as copy() below adds no
  // terminator.
  std::string out(fmt_::kHeaderSize + n * fmt_::kDescriptorSize + 1, '\0');
  char* p = out.data();
  const bool memo = s.has_memo();
  p[fmt_::kOffVersion] = static_cast<char>(memo ? fmt_::kVersionFpt : fmt_::kVersionPlain);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so 2025 is stored as 125.
  p[fmt_::kOffDate] = static_cast<char>(tm.tm_year);
  p[fmt_::kOffDate + 1] = static_cast<char>(tm.tm_mon + 1);
  p[fmt_::kOffDate + 2] = static_cast<char>(tm.tm_mday);
  fmt_::put_u32le(p + fmt_::kOffCount, count);
  fmt_::put_u16le(p + fmt_::kOffHeaderLength, static_cast<std::uint16_t>(out.size()));
  fmt_::put_u16le(p + fmt_::kOffRecordLength, static_cast<std::uint16_t>(s.record_length()));
  p[fmt_::kOffFlags] = static_cast<char>(memo ? fmt_::kFlagMemo : 0);
  p[fmt_::kOffCodePage] = static_cast<char>(fmt_::kCodePage852);
  for (std::size_t i = 0; i < n; ++i) {
    const Field& f = s.field(i);
    char* d = p + fmt_::kHeaderSize + i * fmt_::kDescriptorSize;
    f.name.copy(d, fmt_::kNameLength);
    d[fmt_::kOffFieldType] = f.type;
    fmt_::put_u32le(d + fmt_::kOffFieldOffset, f.offset);
    d[fmt_::kOffFieldLength] = static_cast<char>(f.width & 0xFF);
    // The counterpart of decode_header: a C width of 300 is stored as 44 in the length byte and 1
    // here.
    d[fmt_::kOffFieldDecimals] = static_cast<char>(f.type == 'C' ? (f.width >> 8) : f.decimals);
  }
  p[out.size() - 1] = fmt_::kHeaderEnd;
  return out;
}

}  // namespace rt::dbf
