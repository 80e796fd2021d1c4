// Pictures of the xBase language: the "@" functions and the template that
// TRANSFORM, the input fields and the lists format and read values with.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/date.h"

namespace rt::core {

class Value;

//! A parsed picture: "@<functions> <template>" or a bare template. Function
//! letters are case-insensitive ("@r" is "@R").
struct Picture {
  bool raw = false;           //!< @R: template literals are inserted on display, not stored in the value
  bool upper = false;         //!< @!: every character upper-cased
  int scroll_width = 0;       //!< @S<n>: shown in n columns (input fields scroll); 0 = none
  bool clear_on_key = false;  //!< @K: the first typed character clears an input field
  bool european = false;      //!< @E: "." and "," of numbers swapped; dates as dd/mm/yyyy
  bool blank_zero = false;    //!< @Z: a zero number shows as blanks
  bool left_justify = false;  //!< @B: numbers left-aligned
  bool debit = false;         //!< @X: " DB" after a negative number (shown without its sign)
  bool credit = false;        //!< @C: " CR" after a positive number
  bool parens = false;        //!< @(: a negative number in parentheses
  bool date_format = false;   //!< @D: a date in the display form (the default anyway)
  std::string mask;           //!< the template; empty when the picture has only functions

  bool has_mask() const { return !mask.empty(); }
};

//! Splits a picture into its functions and template. The functions run from
//! "@" to the first blank; the template is everything after that blank.
Picture parse_picture(std::string_view picture);

//! Template characters take a character of the value; all others are
//! literals. A lower-case "x" counts as "X": the bank-account pictures
//! "@R xxxxxxxx-xxxxxxxx-xxxxxxxx" are meant as any-character slots.
bool is_template_char(char c);

//! The digit places of a number template: "9" and "#", and "*" and "$",
//! which also fill the blanks in front of the number with themselves.
bool is_number_slot(char c);

//! Whether template character `slot` accepts byte `c` typed into an input
//! field of text; a number field checks its own characters.
bool slot_accepts(char slot, unsigned char c);
//! The byte a slot stores for `c`: "!" (and "@!") upper-case it, "L" and "Y"
//! answers upper-case too.
unsigned char slot_store(char slot, unsigned char c, bool upper_all);

//! TRANSFORM(): a value shown through a picture. Text, numbers, dates and
//! logicals; other types give "".
std::string transform(const Value& value, std::string_view picture);
std::string transform_text(std::string_view text, const Picture& pic);
//! A number with `decimals` decimals when the picture has no template.
std::string transform_number(double value, int decimals, const Picture& pic);
std::string transform_date(DayNumber day, const Picture& pic);
std::string transform_logical(bool value, const Picture& pic);

//! The number template an input field of a number uses when its picture has
//! none: as many "9"s as STR() shows digits, then "." and the decimals.
std::string default_number_mask(double value, int decimals);

//! The text of a value edited through an "@R" picture: the literal positions
//! of the template dropped, the rest of `original` beyond the template kept.
//! Without "@R" the display text is the value.
std::string untransform_text(std::string_view shown, const Picture& pic, std::string_view original);

//! The number in the display text of a number picture: blanks, thousands
//! separators and other literals are ignored, the decimal point (a "," with
//! "@E") and a "-" or "(" sign are read.
double untransform_number(std::string_view shown, const Picture& pic);

}  // namespace rt::core
