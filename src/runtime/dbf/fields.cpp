/*
 * Converts between the stored bytes of a record's fields and run-time values, choosing the
 * conversion by the field's type letter. Reading goes through decode_field, which the emptiness
 * tests also use for non-memo fields. Writing goes through encode_field, or through
 * encode_field_into, which handles text and N/F numbers itself and hands the rest to encode_field.
 * No state is kept between calls.
 */
#include "runtime/dbf/fields.h"

#include <cmath>
#include <cstring>

#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/format.h"

namespace rt::dbf {

using rt::core::ErrorCode;
using rt::core::Value;

namespace {

[[noreturn]] void mismatch(const Field& f, const Value& v) {
  fail(ErrorCode::argument, "Data type mismatch", {}, 0,
       "field " + f.name + " (" + f.type + ") given a value of type " + v.type_letter());
}

// Builds the number from the last byte down, so the result does not depend on the host's byte
// order. Bytes 10 27 followed by six zeros give 0x2710, which is 10000.
std::int64_t get_i64le(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<std::int64_t>(v);
}

double get_double(const char* p) {
  const std::uint64_t bits = static_cast<std::uint64_t>(get_i64le(p));
  double d;
  // Copying the bits avoids the undefined behaviour of reading an integer through a double
  // pointer.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

Value decode_field(const Field& f, std::string_view bytes) {
  switch (f.type) {
    case 'C':
      return Value(bytes);
    case 'N': case 'F':
      return Value::number(rt::core::parse_field_number(bytes), f.decimals);
    case 'L': {
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'D':
      return Value::date(rt::core::stod(bytes));
    case 'I':
      // The binary types I, B, Y and T read a fixed 4 or 8 bytes without looking at the view's
      // length, so the caller must pass the full field.
      return Value::number(static_cast<std::int32_t>(format::get_u32le(bytes.data())), 0);
    case 'B':
      return Value::number(get_double(bytes.data()), f.decimals);
    case 'Y':
      // Stored as a whole number of ten-thousandths: 12500 reads as 1.25.
      return Value::number(static_cast<double>(get_i64le(bytes.data())) / 10000.0, 4);
    case 'T':
      return Value::date(static_cast<std::int32_t>(format::get_u32le(bytes.data())));
    default:
      return Value(bytes);  // G, P and the like: their raw bytes
  }
}

std::string encode_field(const Field& f, const Value& v) {
  switch (f.type) {
    case 'C':
      if (!v.is_text()) mismatch(f, v);
      return rt::core::padr(v.as_text(), static_cast<int>(f.width));
    case 'N': case 'F': {
      if (!v.is_number()) mismatch(f, v);
      const double rounded = rt::core::round_half_away(v.as_number(), f.decimals);
      return rt::core::format_field_number(rounded, static_cast<int>(f.width), f.decimals);
    }
    case 'L':
      if (!v.is_logical()) mismatch(f, v);
      return v.as_bool() ? "T" : "F";
    case 'D':
      if (!v.is_date()) mismatch(f, v);
      return rt::core::dtos(v.as_date());
    case 'I': {
      if (!v.is_number()) mismatch(f, v);
      const double r = rt::core::round_half_away(v.as_number(), 0);
      // Tested after rounding, because the cast below is undefined outside the 32-bit range:
      // 2147483647.4 rounds down and passes, 2147483647.5 rounds up and throws.
      if (r < -2147483648.0 || r > 2147483647.0)
        fail(ErrorCode::argument, "Numeric overflow", {}, 0, "field " + f.name);
      std::string out(4, '\0');
      format::put_u32le(out.data(), static_cast<std::uint32_t>(static_cast<std::int32_t>(r)));
      return out;
    }
    // B, Y and T end here along with memo types: decode_field reads them, but storing into them
    // throws.
    default:
      fail(ErrorCode::argument, "Field type cannot be written", {}, 0,
           "field " + f.name + " (" + f.type + ")");
  }
}

void encode_field_into(const Field& f, const Value& v, char* out) {
  // Text, the most common field, without a string of its own: every put of a record comes here.
  if (f.type == 'C' && v.is_text()) {
    encode_text_into(f, v.as_text(), out);
    return;
  }
  // Amounts likewise: a report cell, a line's value.
  if ((f.type == 'N' || f.type == 'F') && v.is_number()) {
    rt::core::format_number_into(rt::core::round_half_away(v.as_number(), f.decimals), static_cast<int>(f.width),
                                 f.decimals, out);
    return;
  }
  const std::string bytes = encode_field(f, v);
  // Never writes past the field; when the encoding is shorter than the width, the remaining bytes
  // of `out` keep their old content.
  std::memcpy(out, bytes.data(), std::min<std::size_t>(bytes.size(), f.width));
}

void encode_text_into(const Field& f, std::string_view text, char* out) {
  // Capping n at the width also keeps the unsigned f.width - n below from wrapping. With width 5,
  // "abc" gets two blanks and "abcdefg" becomes "abcde"; no terminator is written.
  const std::size_t n = std::min<std::size_t>(text.size(), f.width);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', f.width - n);
}

Value empty_value(const Field& f) {
  switch (f.type) {
    case 'C': return Value(std::string(f.width, ' '));
    case 'N': case 'F': case 'B': return Value::number(0, f.decimals);
    case 'I': return Value::number(0, 0);
    case 'Y': return Value::number(0, 4);
    case 'L': return Value(false);
    case 'D': case 'T': return Value::date(0);
    default: return Value(std::string());
  }
}

bool field_empty(const Field& f, std::string_view bytes) {
  if (f.type == 'M') {
    // A 4-byte memo reference is a binary number; other widths are taken as text, where only
    // blanks, NULs and zeros mean no memo, so "0000000000" is empty and "        12" is not.
    if (bytes.size() == 4) return format::get_u32le(bytes.data()) == 0;
    for (char c : bytes)
      if (c != ' ' && c != '\0' && c != '0') return false;
    return true;
  }
  return decode_field(f, bytes).is_empty();
}

bool record_blank(const Structure& s, std::string_view image) {
  // Stops at the first field that holds something; a structure without fields counts as blank.
  for (const Field& f : s.fields())
    if (!field_empty(f, image.substr(f.offset, f.width))) return false;
  return true;
}

rt::core::Type field_value_type(char field_type) {
  switch (field_type) {
    case 'N': case 'F': case 'I': case 'B': case 'Y': return rt::core::Type::number;
    case 'L': return rt::core::Type::logical;
    case 'D': case 'T': return rt::core::Type::date;
    default: return rt::core::Type::text;
  }
}

}  // namespace rt::dbf
