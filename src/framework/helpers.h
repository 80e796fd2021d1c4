// Small helpers many parts of the program share: argument defaults, stored
// date texts, rounding to a unit, deep copies, hash helpers and regex substitution.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/entry_points.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

namespace framework {

//! Stores `fallback` into `var` when it holds NIL; returns what `var` then holds.
rt::core::Value IFNIL(rt::core::Value& var, const rt::core::Value& fallback);

//! A stored date text "yyyymmdd" (dashes removed, then trimmed) read as the
//! program's "yyyy.mm.dd"; an empty or invalid text gives the empty date (0).
rt::core::DayNumber DATUM(std::string_view text);

//! A stored memo as one line (SZMEMO without width) with its tabs turned into blanks, for
//! putting a memo into a one-line value.
std::string MAKROKIF(std::string_view memo);

//! `value` rounded to the nearest multiple of `unit`, halves away from zero
//! (ROUNDF(12.5, 5) = 15, ROUNDF(-12.5, 5) = -15). The quotient is rounded as
//! the decimal it stands for, so ROUNDF(0.25, 0.1) is 0.3 as on paper. A unit
//! of 0 gives 0, as a division by zero does.
double ROUNDF(double value, double unit);

//! A copy of an array or hash in which every nested array and hash is copied
//! too, in the source's order; any other value is returned as it is.
rt::core::Value DEEPCLONE(const rt::core::Value& value);

//! The value stored under `key` in `hash`, or `fallback` when the key is absent
//! (or `hash` is no hash).
rt::core::Value SAFEHASH(const rt::core::Value& hash, std::string_view key, const rt::core::Value& fallback);

//! A new hash (keys without regard to case, in insertion order); when `source`
//! is a hash its pairs are copied in, in its order (values shared, not copied).
rt::core::Value NEWHASH(const rt::core::Value& source = rt::core::Value());

//! A compiled regular expression (PCRE2, bytes of code page 852: case folding
//! without case_sensitive knows the ASCII letters only). With multi_line, "^"
//! and "$" also match at the line breaks inside the text. A pattern that does
//! not compile is a RuntimeError carrying PCRE2's message.
class Regex {
 public:
  explicit Regex(std::string_view pattern, bool case_sensitive = true, bool multi_line = false);
  //! Whether the pattern matches `text` as a whole (whole) or anywhere inside it.
  bool matches(std::string_view text, bool whole = false) const;
  struct Code;

 private:
  friend std::string GSUB(std::string_view, const Regex&,
                          const std::function<std::optional<std::string>(std::string_view)>&, int);
  std::shared_ptr<Code> code_;
};

//! Replaces every match of `re` in `text`, or only the first `max_matches` when
//! that is above 0, by what `replace` gives for the match's first capture group
//! (the whole match when the pattern has none); nullopt keeps that match. The
//! matches are replaced from the last to the first.
std::string GSUB(std::string_view text, const Regex& re,
                 const std::function<std::optional<std::string>(std::string_view)>& replace, int max_matches = 0);
//! The same with a fixed replacement text (taken as it is, no group references).
std::string GSUB(std::string_view text, const Regex& re, std::string_view replacement, int max_matches = 0);
//! The same with a pattern text compiled with the case and line options.
std::string GSUB(std::string_view text, std::string_view pattern, std::string_view replacement,
                 bool case_sensitive = true, bool multi_line = false, int max_matches = 0);
std::string GSUB(std::string_view text, std::string_view pattern,
                 const std::function<std::optional<std::string>(std::string_view)>& replace, bool case_sensitive = true,
                 bool multi_line = false, int max_matches = 0);

//! What the open-file dialog is asked for: texts already in Windows-1250, as the dialog takes them.
struct OpenFileRequest {
  std::string title;                                         //!< window title
  std::string folder;                                        //!< start folder, empty for the current one
  std::vector<std::pair<std::string, std::string>> filters;  //!< {shown name, pattern}, in order
  std::string default_extension;                             //!< added when the user types none
  unsigned flags = 0;                                        //!< the dialog's option bits
};

//! The open-file dialog belongs to the document-output library, which fills this entry point
//! at start-up; until then OPENFILE finds no dialog and answers as if it was cancelled.
extern EntryPoint<std::optional<std::string>(const OpenFileRequest&)> GETOPENFILENAME;

//! The open-file dialog with the program's filters: all files, or with `kind` "xml" the XML
//! files first. Returns the chosen file with its path, nothing when cancelled.
std::optional<std::string> OPENFILE(std::optional<std::string> title = std::nullopt, std::string_view folder = {},
                                    std::string_view kind = {});

}  // namespace framework
