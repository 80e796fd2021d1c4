// Pictures of the xBase language: the "@" functions and the template that
// TRANSFORM, the input fields and the lists format and read values with.
#include "runtime/core/picture.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"

namespace rt::core {

namespace {

// A "*" or "$" anywhere in the integer part fills all leading places with it
// (cheque protection), as xBase does.
char leading_fill(std::string_view int_mask) {
  // The '*' is tested first, so a mask holding both signs fills with '*'.
  if (int_mask.find('*') != std::string_view::npos) return '*';
  if (int_mask.find('$') != std::string_view::npos) return '$';
  return ' ';
}

std::string apply_scroll(std::string s, const Picture& pic) {
  // The width only cuts a longer text at its right end; a shorter one is not padded, and 0 means
  // no limit.
  if (pic.scroll_width > 0 && static_cast<int>(s.size()) > pic.scroll_width) s.resize(pic.scroll_width);
  return s;
}

// Both signs are swapped in one pass, "1,234.50" to "1.234,50"; replacing one sign and then the
// other would turn them all into the same character.
void swap_separators(std::string& s) {
  for (char& c : s) {
    if (c == '.')
      c = ',';
    else if (c == ',')
      c = '.';
  }
}

}  // namespace

Picture parse_picture(std::string_view picture) {
  Picture pic;
  if (picture.empty() || picture[0] != '@') {
    pic.mask = std::string(picture);
    return pic;
  }
  const auto blank = picture.find(' ');
  // "@E 9,999.99" splits into the functions "E" and the mask "9,999.99". Without a blank
  // everything after the "@" is functions and the mask stays empty. The "@" at index 0 keeps blank
  // - 1 from going below zero.
  const std::string_view functions = picture.substr(1, blank == std::string_view::npos ? picture.npos : blank - 1);
  if (blank != std::string_view::npos) pic.mask = std::string(picture.substr(blank + 1));
  for (std::size_t i = 0; i < functions.size(); ++i) {
    switch (std::toupper(static_cast<unsigned char>(functions[i]))) {
      case 'R': pic.raw = true; break;
      case '!': pic.upper = true; break;
      case 'K': pic.clear_on_key = true; break;
      case 'E': pic.european = true; break;
      case 'Z': pic.blank_zero = true; break;
      case 'B': pic.left_justify = true; break;
      case 'X': pic.debit = true; break;
      case 'C': pic.credit = true; break;
      case '(': pic.parens = true; break;
      case 'D': pic.date_format = true; break;
      case 'S': {
        int width = 0;
        // The digits are consumed by moving i on, so "@S20K" yields width 20 and the loop goes on
        // with K. An S without digits leaves the width 0, which apply_scroll takes as no limit.
        while (i + 1 < functions.size() && std::isdigit(static_cast<unsigned char>(functions[i + 1])))
          width = width * 10 + (functions[++i] - '0');
        pic.scroll_width = width;
        break;
      }
      default: break;  // letters this runtime does not know are ignored, as xBase does
    }
  }
  return pic;
}

bool is_number_slot(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

bool is_template_char(char c) {
  switch (c) {
    case '9': case '#': case 'X': case 'x': case 'A': case 'N': case 'L': case 'Y': case '!':
      return true;
    default:
      return false;
  }
}

bool slot_accepts(char slot, unsigned char c) {
  switch (slot) {
    case '9': return is_digit(c);
    case '#': return is_digit(c) || c == ' ' || c == '+' || c == '-';
    case 'A': return is_alpha(c);
    case 'N': return is_alpha(c) || is_digit(c);
    // strchr also finds the terminating NUL of its string, so a zero byte has to be refused
    // separately.
    case 'L': return std::strchr("TFYNtfyn", c) != nullptr && c != 0;
    case 'Y': return std::strchr("YNyn", c) != nullptr && c != 0;
    default: return c >= 32;  // X, x, ! and the whole value without a template
  }
}

unsigned char slot_store(char slot, unsigned char c, bool upper_all) {
  if (upper_all || slot == '!' || slot == 'L' || slot == 'Y') return upper_char(c);
  return c;
}

// Walks the mask with vi as the position in the text. "1234" becomes "12-34" under "@R 99-99", but
// "12-4 " under "99-99", where the dash uses up the 3. Text beyond the mask is dropped and missing
// characters become blanks. Characters are not tested against their slots here.
std::string transform_text(std::string_view text, const Picture& pic) {
  if (!pic.has_mask()) return apply_scroll(pic.upper ? upper(text) : std::string(text), pic);
  std::string out;
  out.reserve(pic.mask.size());
  std::size_t vi = 0;
  for (const char slot : pic.mask) {
    if (is_template_char(slot)) {
      const auto c = vi < text.size() ? static_cast<unsigned char>(text[vi++]) : static_cast<unsigned char>(' ');
      out += static_cast<char>(slot_store(slot, c, pic.upper));
      continue;
    }
    // A literal: @R inserts it between the value's characters, a plain
    // template puts it in place of the character at that position.
    out += slot;
    if (!pic.raw) ++vi;
  }
  return apply_scroll(std::move(out), pic);
}

// Uses STR's default width as the mask: 5 with two decimals gives ten nines, the point and two
// nines. Blanks and a minus sign turn into slots as well, so the sign has its place.
std::string default_number_mask(double value, int decimals) {
  std::string mask = str_default(value, decimals);
  for (char& c : mask)
    if (c != '.') c = '9';
  return mask;
}

// Counts the slots on both sides of the point, rounds to what the mask can show, then walks the
// mask with the integer digits aligned right. For -12.5 in "9,999.99" there are four integer slots
// and the digits "12.50", so two slots are filled with blanks, the comma turns blank too, and the
// minus lands before the 1: "  -12.50".
std::string transform_number(double value, int decimals, const Picture& pic) {
  const std::string own_mask = pic.has_mask() ? std::string() : default_number_mask(value, decimals);
  const std::string& mask = pic.has_mask() ? pic.mask : own_mask;
  const auto point = mask.find('.');
  int int_slots = 0, dec_slots = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (!is_number_slot(mask[i])) continue;
    (point != std::string::npos && i > point ? dec_slots : int_slots) += 1;
  }

  // Rounding comes before the sign and zero tests, so -0.004 at two decimals counts as zero: it
  // shows no minus and @Z blanks it.
  const double rounded = round_half_away(value, dec_slots);
  const bool negative = rounded < 0;
  if (pic.blank_zero && rounded == 0) return apply_scroll(std::string(mask.size(), ' '), pic);

  // The digits as fmt's "{:.Nf}" writes them: both write the exact value rounded to N places,
  // and to_chars, into a buffer on the stack, costs a fraction of it for the lists' numbers.
  char buffer[128];
  std::string long_digits;
  std::string_view digits;
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded), std::chars_format::fixed, dec_slots);
  if (written.ec == std::errc()) {
    digits = std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
  } else {
    // A large double can have over 300 integer digits, more than the stack buffer takes.
    // long_digits must stay in scope because digits is only a view of it.
    long_digits = fmt::format("{:.{}f}", std::fabs(rounded), dec_slots);
    digits = long_digits;
  }
  const auto dot = digits.find('.');
  std::string_view int_digits = digits.substr(0, dot);
  const std::string_view dec_digits = dot == std::string_view::npos ? std::string_view() : digits.substr(dot + 1);
  // A mask such as ".99" has no place for the leading zero; dropping it lets 0.5 show as ".50"
  // instead of failing the width check below.
  if (int_slots == 0 && int_digits == "0") int_digits = {};
  // The sign, or the "(" of @(, takes one place in front of the digits; @X
  // says the sign with its " DB" instead.
  const bool sign_place = negative && !pic.debit;
  // In "99" the value 12 fits, but -12 needs three places and fills the mask with stars.
  if (static_cast<int>(int_digits.size()) + (sign_place ? 1 : 0) > int_slots)
    return apply_scroll(std::string(mask.size(), '*'), pic);

  std::string out;
  out.reserve(mask.size() + 3);
  const int lead = int_slots - static_cast<int>(int_digits.size());
  int int_seen = 0;
  std::size_t dec_seen = 0;
  bool digit_out = false;
  const char fill = leading_fill(std::string_view(mask).substr(0, point));
  std::size_t first_digit = std::string::npos;  // where the sign goes in front of
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char slot = mask[i];
    const bool in_int = point == std::string::npos || i < point;
    if (i == point) {
      if (first_digit == std::string::npos) first_digit = out.size();
      out += '.';
    } else if (is_number_slot(slot) && in_int) {
      if (int_seen < lead) {
        out += fill;
      } else {
        if (first_digit == std::string::npos) first_digit = out.size();
        out += int_digits[int_seen - lead];
        digit_out = true;
      }
      ++int_seen;
    } else if (is_number_slot(slot)) {
      out += dec_seen < dec_digits.size() ? dec_digits[dec_seen] : '0';
      ++dec_seen;
    } else if (slot == ',' && in_int) {
      // A comma left of the first digit becomes the fill character, so 12 in "9,999" gets three
      // blanks in front and no stray comma.
      out += digit_out ? ',' : fill;
    } else {
      out += slot;
    }
  }

  if (sign_place) {
    // The nearest fill place left of the first digit; the width check above
    // guarantees one.
    std::size_t at = first_digit == std::string::npos ? out.size() : first_digit;
    while (at > 0 && out[at - 1] != ' ' && out[at - 1] != '*' && out[at - 1] != '$') --at;
    // The sign overwrites a fill character, so the length stays that of the mask: -5 in "*999"
    // turns "***5" into "**-5".
    if (at > 0) out[at - 1] = pic.parens ? '(' : '-';
  }
  // These endings go behind the mask, and blanks of equal length stand in when they do not apply,
  // so columns stay aligned: under "@( 999", -5 gives " (5)" and 5 gives "  5 ".
  if (pic.parens) out += negative ? ")" : " ";
  if (pic.debit) out += negative ? " DB" : "   ";
  if (pic.credit) out += rounded > 0 ? " CR" : "   ";
  // Leading blanks move to the right end; padding to the size before trimming keeps the length.
  if (pic.left_justify) out = padr(ltrim(out), static_cast<int>(out.size()));
  // Masks are written with '.' as the decimal point even under @E, so the swap must wait until the
  // layout is done.
  if (pic.european) swap_separators(out);
  return apply_scroll(std::move(out), pic);
}

std::string transform_date(DayNumber day, const Picture& pic) {
  std::string shown = date_to_display(day);
  if (pic.european) {
    const Ymd d = ymd(day);
    // Day 0 is the empty date and keeps the ten characters of a filled one.
    shown = day == 0 ? std::string("  /  /    ") : fmt::format("{:02}/{:02}/{:04}", d.day, d.month, d.year);
  }
  if (!pic.has_mask()) return apply_scroll(std::move(shown), pic);
  return transform_text(shown, pic);
}

// Each Y slot shows Y or N and each L or # slot shows T or F, in capitals even for a small slot
// letter; the other mask characters stay.
std::string transform_logical(bool value, const Picture& pic) {
  if (!pic.has_mask()) return apply_scroll(value ? "T" : "F", pic);
  std::string out = pic.mask;
  for (char& c : out) {
    if (c == 'Y' || c == 'y')
      c = value ? 'Y' : 'N';
    else if (c == 'L' || c == 'l' || c == '#')
      c = value ? 'T' : 'F';
  }
  return apply_scroll(std::move(out), pic);
}

std::string transform(const Value& value, std::string_view picture) {
  const Picture pic = parse_picture(picture);
  switch (value.type()) {
    case Type::text: return transform_text(value.as_text(), pic);
    // The value's own decimals count only without a template, when the default mask is built from
    // them.
    case Type::number: return transform_number(value.as_number(), value.decimals(), pic);
    case Type::date: return transform_date(value.as_date(), pic);
    case Type::logical: return transform_logical(value.as_bool(), pic);
    default: return {};
  }
}

// Undoes the literals that @R inserted: "12-34" under "@R 99-99" gives back "1234". Without @R the
// literals stand in the places of characters, so the text returns as shown.
std::string untransform_text(std::string_view shown, const Picture& pic, std::string_view original) {
  if (!pic.raw || !pic.has_mask()) return std::string(shown);
  std::string out;
  std::size_t slots = 0;
  for (std::size_t i = 0; i < pic.mask.size(); ++i) {
    if (!is_template_char(pic.mask[i])) continue;
    ++slots;
    if (i < shown.size()) out += shown[i];
  }
  // transform_text shows no more characters than there are slots, so the rest of a longer original
  // is put back: with two slots, "CDE" of "ABCDE" is appended.
  if (original.size() > slots) out.append(original.substr(slots));
  return out;
}

// Rebuilds a plain number for val(), skipping grouping signs, blanks and fill characters:
// "1.234,50" under @E becomes "1234.50". A minus or "(" at any position, or " DB", makes it
// negative. Text without digits, such as a field of stars, gives 0.
double untransform_number(std::string_view shown, const Picture& pic) {
  const char decimal_point = pic.european ? ',' : '.';
  std::string plain;
  bool negative = false, point_seen = false;
  for (const char c : shown) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      plain += c;
    } else if (c == decimal_point && !point_seen) {
      point_seen = true;
      plain += '.';
    } else if (c == '-' || c == '(') {
      negative = true;
    }
  }
  if (shown.find(" DB") != std::string_view::npos) negative = true;
  const double v = val(plain).value;
  return negative ? -v : v;
}

}  // namespace rt::core
