// The small readers and cells the ledger's lists share, written once: the widths of an account
// code and a reference, a field as stored or trimmed, an amount or a date as a cell, the test of
// an 8-digit date, and whether the last key was Esc. Each file takes the ones it uses into its
// own file scope.
//
//   Rule 1: is_date tests the form only (eight digits), not that the day exists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace ledger::shared {

//! The width of an account code: tart/kov SZAMLA, szamla KOD, devnyito SZAMLA, tema.TEMASZAM.
inline constexpr int kCodeWidth = 10;
//! The width of a reference: tetel.HIVSZAM, anal_fej.HIVSZAM, szla.HIVSZAM.
inline constexpr std::size_t kReferenceWidth = 30;

//! A reference as the reference tags hold it: upper-cased, trimmed, padded.
inline std::string reference_key(std::string_view hivszam) {
  return rt::core::padr(rt::core::upper(rt::core::alltrim(hivszam)), kReferenceWidth);
}

//! The field as stored (padded to its width).
inline std::string stored_text(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_text(); }
//! The field without its leading and trailing blanks.
inline std::string text(rt::dbf::WorkArea& area, std::string_view field) {
  return rt::core::alltrim(area.get(field).as_text());
}
//! The same as text, under the name some lists read it by.
inline std::string text_of(rt::dbf::WorkArea& area, std::string_view field) { return text(area, field); }
inline double number(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_number(); }

//! An amount as a cell of two decimals, as it is (not rounded).
inline rt::core::Value amount(double x) { return rt::core::Value::number(x, 2); }
//! A yyyymmdd date (blanks around it allowed) as a date cell; an empty one the empty date.
inline rt::core::Value day(std::string_view yyyymmdd) {
  const std::string d = rt::core::alltrim(yyyymmdd);
  return rt::core::Value::date(d.empty() ? 0 : rt::core::stod(d));
}
//! A yyyymmdd date as "@R 9999.99.99".
inline std::string date_text(std::string_view d) {
  return rt::core::transform(rt::core::Value(std::string(d)), "@R 9999.99.99");
}

//! Rule 1.
inline bool is_date(std::string_view d) {
  if (d.size() != 8) return false;
  for (char c : d)
    if (c < '0' || c > '9') return false;
  return true;
}

inline bool escaped() { return rt::term::input().last_key() == rt::term::K_ESC; }

}  // namespace ledger::shared
