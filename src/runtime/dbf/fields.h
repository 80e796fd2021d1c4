// Field values: the bytes of a field in a record turned into run-time values and back,
// the empty value of each type, and the "record is all blank" test.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/value.h"
#include "runtime/dbf/structure.h"

namespace rt::dbf {

//! The value of a non-memo field from its bytes: C text (852, as stored), N/F numbers with the
//! field's decimals, L logical, D date, I/B/Y numbers, T the date part of the time stamp.
rt::core::Value decode_field(const Field& f, std::string_view bytes);
//! The bytes of a value stored into a non-memo field: text padded with blanks or cut to the
//! width, numbers rounded half away from zero to the decimals (a number too wide becomes '*'s),
//! dates as yyyymmdd. A value of the wrong type throws RuntimeError(argument) naming the field.
std::string encode_field(const Field& f, const rt::core::Value& v);
//! encode_field() written straight into the field's f.width bytes at `out` (a record image).
void encode_field_into(const Field& f, const rt::core::Value& v, char* out);
//! A text into a C field's bytes at `out`, as encode_field_into() stores a text value.
void encode_text_into(const Field& f, std::string_view text, char* out);
//! The empty value of a field's type: blanks of the width, 0 with the decimals, .F., the empty date,
//! "" for a memo.
rt::core::Value empty_value(const Field& f);

//! The value type a field of this DBF type reads as (C and M text, N F I B Y number, L logical, D T date).
rt::core::Type field_value_type(char field_type);
//! EMPTY() of a field as stored; a memo field is empty when it refers to no memo.
bool field_empty(const Field& f, std::string_view bytes);
//! Every field of a record image is empty (the delete flag does not count).
bool record_blank(const Structure& s, std::string_view image);

}  // namespace rt::dbf
