#include "runtime/core/numfmt.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rt::core {
namespace {

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Significant digits a double holds for any decimal written with at most this many.
constexpr int kSignificant = 15;

// Rounding on the decimal digits themselves: take the value's 15 significant
// digits, keep those before the rounding position and carry when the next is 5
// or more. Exact for every decimal of up to 15 digits, whatever its binary form.
double round_decimal(double value, int decimals) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificant - 1, value);
  // buf: [-]d.dddddddddddddde[+-]xx
  const char* p = buf;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[kSignificant];
  int n = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[n++] = *p;
  const int exponent = std::atoi(p + 1);
  const int kept = exponent + 1 + decimals;  // digits before the rounding position
  if (kept >= kSignificant) return value;    // nothing to round at this precision
  if (kept < 0) return 0.0;
  long long kept_value = 0;
  for (int i = 0; i < kept; ++i) kept_value = kept_value * 10 + (digits[i] - '0');
  if (digits[kept] >= '5') ++kept_value;
  if (kept_value == 0) return 0.0;
  std::snprintf(buf, sizeof buf, "%s%llde%d", negative ? "-" : "", kept_value, -decimals);
  return std::strtod(buf, nullptr);
}

// The fixed-point text of an already rounded value, without a minus on zero.
std::string fixed_text(double rounded, int decimals) {
  if (rounded == 0) rounded = 0.0;  // no "-0.00"
  return fmt::format("{:.{}f}", rounded, decimals);
}

}  // namespace

double round_half_away(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  // Fast path: far enough from a half that the binary form cannot tip the
  // decision, plain scaling rounds the same as the decimal digits would. The
  // scaled value s is off the decimal x that round_decimal rounds (the value's
  // 15 significant digits, times 10^decimals) by at most |s| * 6e-15: half a unit
  // of the 15th digit (|s| * 5e-15) plus the scaling's own rounding (|s| * 2^-53).
  // A fraction further than that from the half puts s and x between the same two
  // halves, so both round to the same whole; and whole / 10^decimals is the double
  // nearest that decimal, as strtod gives it. Below 1e14 the scaled value has at most
  // 14 whole digits, so the 15 digits always reach the rounding position
  // (round_decimal's `kept` stays under 15); the margin from 1e8 on, |s| * 1e-14, is
  // above the |s| * 6e-15 the two can be apart. A list's balances of some billions at
  // four decimals come here.
  if (decimals >= 0 && decimals <= 15) {
    const double scaled = value * kPow10[decimals];
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1e14) {
      const double whole = std::trunc(scaled);
      const double fraction = std::fabs(scaled - whole);  // exact (Sterbenz): whole is 0 or within a factor 2 of scaled
      const double margin = magnitude < 1e8 ? 1e-6 : magnitude * 1e-14;
      if (std::fabs(fraction - 0.5) > margin) {
        const double rounded = fraction > 0.5 ? whole + (scaled < 0 ? -1 : 1) : whole;
        return rounded / kPow10[decimals] + 0.0;
      }
    }
  }
  return round_decimal(value, decimals) + 0.0;
}

double int_part(double value) { return std::trunc(value) + 0.0; }
double floor_number(double value) { return std::floor(value) + 0.0; }
double ceiling_number(double value) { return std::ceil(value) + 0.0; }

bool amounts_equal(double a, double b) { return round_half_away(a, 2) == round_half_away(b, 2); }

// STR's text written into `width` bytes at `out`, so that a field's bytes in a record image
// take no string of their own (encode_field_into): a list's fill stores a million amounts.
void format_number_into(double value, int width, int decimals, char* out) {
  if (width < 1) return;
  if (decimals < 0) decimals = 0;
  const auto w = static_cast<std::size_t>(width);
  if (!std::isfinite(value)) {
    std::memset(out, '*', w);
    return;
  }
  const double rounded = round_half_away(value, decimals);
  // Index keys format numbers a million times over: values that fit in 15
  // digits are written from their count of the last decimal's units.
  char buf[32];
  std::string slow;
  std::string_view text;
  if (decimals <= 15 && std::fabs(rounded) * kPow10[decimals] < 1e15) {
    auto units = std::llround(std::fabs(rounded) * kPow10[decimals]);
    const bool negative = rounded < 0 && units != 0;
    char* const end = buf + sizeof buf;
    char* p = end;
    int written = 0;
    do {
      *--p = static_cast<char>('0' + units % 10);
      units /= 10;
      if (++written == decimals) *--p = '.';
    } while (units > 0 || written <= decimals);
    if (negative) *--p = '-';
    text = std::string_view(p, static_cast<std::size_t>(end - p));
  } else {
    slow = fixed_text(rounded, decimals);
    text = slow;
  }
  if (text.size() > w) {
    std::memset(out, '*', w);
    return;
  }
  std::memset(out, ' ', w - text.size());
  std::memcpy(out + (w - text.size()), text.data(), text.size());
}

std::string str(double value, int width, int decimals) {
  if (width < 1) return {};
  std::string out(static_cast<std::size_t>(width), ' ');
  format_number_into(value, width, decimals, out.data());
  return out;
}

std::string str_default(double value, int decimals) {
  int width = (value >= 1e10 || value <= -1e9) ? 20 : 10;
  if (decimals > 0) width += decimals + 1;
  return str(value, width, decimals);
}

std::string strzero(double value, int width, int decimals) {
  std::string text = str(value, width, decimals);
  const std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string::npos || blanks == 0) return text;
  // In place, no string concatenation: GCC 12 at -O3 misreads an insert at the front as an
  // overlapping copy (-Werror=restrict). A minus sign moves to the front, zeros fill behind it.
  const bool negative = text[blanks] == '-';
  std::fill_n(text.begin(), blanks + (negative ? 1 : 0), '0');
  if (negative) text[0] = '-';
  return text;
}

ParsedNumber val(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const begin = p;
  // The digits before the point, then those after it, each loop testing nothing but the digit:
  // the readers of every number field pay it for each digit. The mantissa wraps past 19
  // digits; it is used only up to kSignificant.
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
  std::uint64_t mantissa = 0;
  while (p < end && digit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
  int digits = static_cast<int>(p - begin);
  int decimals = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    while (p < end && digit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    decimals = static_cast<int>(p - fraction);
    digits += decimals;
  }
  if (digits == 0) return {};
  // Up to 15 digits the digits and the power of ten are both exact doubles, and one division
  // rounds their quotient correctly: the double from_chars gives, at a fraction of its cost
  // (the readers of every number field pay it).
  double value = 0;
  if (digits <= kSignificant)
    value = static_cast<double>(mantissa) / kPow10[decimals];
  else
    std::from_chars(begin, p, value, std::chars_format::fixed);
  return {negative && value != 0 ? -value : value, decimals};
}

std::string format_field_number(double value, int width, int decimals) { return str(value, width, decimals); }

double parse_field_number(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return val(text).value;
}

}  // namespace rt::core
