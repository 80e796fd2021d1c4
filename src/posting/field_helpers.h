// The small readers and texts the posting screens share: a field's text or number, cents
// rounding, the journal's kind letter and the pictures of accounts, amounts and dates.
//
//  1. Each reads the record the area stands on, as it stands: no trimming unless the name says
//     so, and a number field's value as the table holds it.
//  2. Amounts are rounded half away from zero to whole cents, as the books keep them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"

namespace posting {

inline constexpr const char* kAmountPicture = "@R 99,999,999,999.99";
inline constexpr const char* kAccountPicture = "@R 9XXXXXXXXX";
inline constexpr const char* kDatePicture = "@R 9999.99.99";

inline std::string text(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_text(); }
inline double number(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_number(); }
inline double round2(double value) { return rt::core::round_half_away(value, 2); }
inline bool blank(std::string_view s) { return rt::core::alltrim(s).empty(); }
inline std::string upper_trim(std::string_view s) { return rt::core::upper(rt::core::alltrim(s)); }

//! The position of field `name`, found once for a walk that reads it on every record (a
//! character field's stored bytes, `raw`, are its text); a missing field throws the error that
//! reading it by name gives.
inline int field_at(rt::dbf::WorkArea& area, std::string_view name) {
  const int pos = area.field_pos(name);
  if (pos < 0) (void)area.get(name);
  return pos;
}

//! A text criterion as the searches compare it, prepared once for a walk: a field matches
//! when its text with the blanks of both ends trimmed and upper-cased (852, as UPPER) is the
//! criterion so trimmed and upper-cased, whole. The field's bytes are folded through the case
//! table as they are compared, in place, so a record read costs no string.
class SameText {
 public:
  explicit SameText(std::string_view criterion)
      : wanted_(upper_trim(criterion)), upper_(rt::core::char_tables(rt::core::CodePage::cp852).upper) {}
  //! No criterion: the text was blank.
  bool none() const { return wanted_.empty(); }
  bool operator()(std::string_view stored) const {
    // The leading blanks passed, the criterion's bytes compared, then nothing but blanks: the
    // same as the trimmed text being the criterion (the criterion ends in no blank, and only a
    // blank upper-cases to a blank), without first seeking the end of a field mostly blank.
    // The byte after the criterion's length is looked at first: texts alike but for their
    // ends (numbered ones) part there.
    const std::string_view s = rt::core::ltrim_view(stored);
    const std::size_t n = wanted_.size();
    if (s.size() < n || (s.size() > n && s[n] != ' ')) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (upper_[static_cast<unsigned char>(s[i])] != static_cast<unsigned char>(wanted_[i])) return false;
    return s.find_first_not_of(' ', n) == std::string_view::npos;
  }

 private:
  std::string wanted_;
  const unsigned char* upper_;
};

//! The kind of a journal: its code's first letter in capitals, a blank for no journal.
inline char kind_of(std::string_view naplo) {
  const std::string code = upper_trim(naplo);
  return code.empty() ? ' ' : code[0];
}

}  // namespace posting
