// Numbers as xBase shows, reads and rounds them: STR, STRZERO, VAL, ROUND, INT,
// and the exact decimal text of DBF N fields.
#pragma once

#include <string>
#include <string_view>

namespace rt::core {

//! ROUND(): half away from zero. The value is rounded as the decimal it was
//! written as (its 15 significant digits), so 2.675 gives 2.68 and 1.005 gives
//! 1.01 although their binary forms lie just below the half. Negative decimals
//! round to tens, hundreds ...
double round_half_away(double value, int decimals);

//! INT(): truncation toward zero.
double int_part(double value);
//! FLOOR() and CEILING().
double floor_number(double value);
double ceiling_number(double value);

//! Amounts are equal when they are equal after rounding to 2 decimals.
bool amounts_equal(double a, double b);

//! STR(): rounded to `decimals`, right-aligned in `width`; a number that does
//! not fit fills the width with '*'. A width below 1 gives "".
std::string str(double value, int width = 10, int decimals = 0);
//! STR() without a width: ten places for the integer part (twenty for values
//! of ten digits or more), then the point and the decimals.
std::string str_default(double value, int decimals);
//! STRZERO(): as STR but zeros instead of the leading blanks, the sign first
//! ("-005"); an overflow stays '*'.
std::string strzero(double value, int width = 10, int decimals = 0);

//! The result of VAL(): the value and the count of decimals written.
struct ParsedNumber {
  double value = 0;
  int decimals = 0;
};
//! VAL(): leading blanks, a sign, digits and one decimal point, up to the first
//! other character; text without digits gives 0.
ParsedNumber val(std::string_view text);

//! The text of a DBF N field of `width` and `decimals`: the same as STR, so the
//! table holds what the screen shows; overflow fills the field with '*'.
std::string format_field_number(double value, int width, int decimals);
//! format_field_number() written into the `width` bytes at `out` (a record image).
void format_number_into(double value, int width, int decimals, char* out);
//! The value of a DBF N field: blanks and NULs around it are ignored, a blank
//! field is 0, and so is a field without digits (an overflow of '*').
double parse_field_number(std::string_view text);

}  // namespace rt::core
