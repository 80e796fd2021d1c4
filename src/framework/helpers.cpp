/*
 * Fills argument defaults, reads stored dates, rounds numbers, copies hashes, substitutes by
 * regular expression and asks the user for a file. The value and date helpers are thin layers over
 * the rt::core runtime and keep no state. For substitution, the pattern-text forms of GSUB compile
 * a Regex and pass it on, the fixed-replacement form wraps its text in a callback, and both routes
 * end in the one GSUB that walks the matches. OPENFILE builds a request and hands it to the
 * GETOPENFILENAME entry point, which must be installed before a dialog can appear.
 */
#include "framework/helpers.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>
#include <vector>

#include "framework/browse_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace framework {

using rt::core::Value;

Value IFNIL(Value& var, const Value& fallback) {
  if (var.is_nil()) var = fallback;
  return var;
}

rt::core::DayNumber DATUM(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != '-') digits += c;
  // Trimming after the dashes are gone makes a text of blanks and dashes, such as "    -  -  ",
  // empty, so it counts as no date.
  digits = rt::core::alltrim(digits);
  if (digits.empty()) return 0;
  // Positions count from 1: "2024-03-05" has become "20240305" and is cut into "2024", "03" and
  // "05".
  return rt::core::ctod(rt::core::substr(digits, 1, 4) + "." + rt::core::substr(digits, 5, 2) + "." +
                        rt::core::substr(digits, 7, 2));
}

// Counts in units: ROUNDF(7, 5) rounds 1.4 to 1 and multiplies back to 5. The closing + 0.0 turns
// a negative zero into a plain 0, which a small negative value could otherwise leave behind.
double ROUNDF(double value, double unit) {
  if (unit == 0) return 0;
  // round_half_away reads the quotient as its decimal digits: 0.25 / 0.1 is
  // 2.4999999999999996 in binary but a half all the same.
  return rt::core::round_half_away(value / unit, 0) * unit + 0.0;
}

Value DEEPCLONE(const Value& value) { return rt::core::deep_copy(value); }

Value SAFEHASH(const Value& hash, std::string_view key, const Value& fallback) {
  // The type test comes before as_hash, so NIL or an array in place of the hash ends at the
  // fallback.
  return hash.is_hash() ? hash.as_hash().get(key, fallback) : fallback;
}

Value NEWHASH(const Value& source) {
  Value hash = Value::new_hash();
  if (source.is_hash())
    for (const auto& [key, value] : source.as_hash().entries()) hash.as_hash().set(key, value);
  return hash;
}

// ---------------------------------------------------------------------------

struct Regex::Code {
  // Null until the constructor has compiled the pattern. pcre2_code_free ignores null, so the
  // destructor also serves when compiling fails and the constructor throws.
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, bool case_sensitive, bool multi_line) : code_(std::make_shared<Code>()) {
  const std::uint32_t options = (case_sensitive ? 0 : PCRE2_CASELESS) | (multi_line ? PCRE2_MULTILINE : 0);
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, nullptr);
  if (!code_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    rt::core::Error e;
    e.code = rt::core::ErrorCode::argument;
    e.subsystem = "PCRE";
    e.description = reinterpret_cast<const char*>(message);
    e.operation = "GSUB";
    // The offset tells where in the pattern compiling stopped, in code units, which are bytes at
    // width 8.
    e.args = {std::string(pattern), "offset " + std::to_string(offset)};
    throw rt::core::RuntimeError(std::move(e));
  }
}

bool Regex::matches(std::string_view text, bool whole) const {
  const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(code_->code, nullptr), pcre2_match_data_free);
  // Anchoring at both ends makes the engine backtrack until the match fills the text: "a|ab"
  // matches "ab" as a whole, although the first alternative alone would stop after "a".
  const std::uint32_t options = whole ? PCRE2_ANCHORED | PCRE2_ENDANCHORED : 0;
  return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, options, md.get(),
                     nullptr) >= 0;
}

// Works in two passes: first it finds the matches from left to right and asks for each
// replacement, then it splices them into a copy. The callback's view points into the unchanged
// text, not into the result.
std::string GSUB(std::string_view text, const Regex& re,
                 const std::function<std::optional<std::string>(std::string_view)>& replace, int max_matches) {
  struct Match {
    size_t start, end;
    std::optional<std::string> with;
  };
  std::vector<Match> matches;
  const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
      pcre2_match_data_create_from_pattern(re.code_->code, nullptr), pcre2_match_data_free);
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::uint32_t groups = 0;
  // With no capture group in the pattern, ov[2] and ov[3] do not exist, so the count decides below
  // which range the callback gets.
  pcre2_pattern_info(re.code_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
  size_t from = 0;
  // Equality is allowed so that an empty match at the very end, as for "$", is still found.
  while (from <= text.size() && (max_matches <= 0 || matches.size() < static_cast<size_t>(max_matches))) {
    // The whole text is passed with a start offset instead of a shortened text, so "^" and
    // lookbehind judge a position by what really precedes it.
    const int rc = pcre2_match(re.code_->code, subject, text.size(), from, 0, md.get(), nullptr);
    if (rc < 0) break;  // no further match (or a match-time limit: the rest stays as it is)
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    const size_t start = ov[0], end = ov[1];
    std::string_view arg = text.substr(start, end - start);
    // A group that took no part gives an empty view. For "x|(a)" on "x" rc is 1; for "(a)|(b)" on
    // "b" rc is 3 but ov[2] is unset.
    if (groups > 0) arg = rc > 1 && ov[2] != PCRE2_UNSET ? text.substr(ov[2], ov[3] - ov[2]) : std::string_view();
    // A match the callback keeps with nullopt is stored too, so it counts towards max_matches.
    matches.push_back({start, end, replace(arg)});
    from = end > start ? end : end + 1;  // an empty match moves on by one character
  }
  // Going backwards keeps the earlier offsets valid: with matches at 1-2 and 3-5, a longer text
  // put in at 3 does not move position 1.
  std::string out(text);
  for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    if (it->with) out.replace(it->start, it->end - it->start, *it->with);
  return out;
}

std::string GSUB(std::string_view text, const Regex& re, std::string_view replacement, int max_matches) {
  return GSUB(
      text, re, [&](std::string_view) { return std::optional<std::string>(replacement); }, max_matches);
}

std::string GSUB(std::string_view text, std::string_view pattern, std::string_view replacement, bool case_sensitive,
                 bool multi_line, int max_matches) {
  // The pattern is compiled anew on each call; a caller that loops can hold a Regex and use the
  // form above.
  return GSUB(text, Regex(pattern, case_sensitive, multi_line), replacement, max_matches);
}

std::string GSUB(std::string_view text, std::string_view pattern,
                 const std::function<std::optional<std::string>(std::string_view)>& replace, bool case_sensitive,
                 bool multi_line, int max_matches) {
  return GSUB(text, Regex(pattern, case_sensitive, multi_line), replace, max_matches);
}

std::string MAKROKIF(std::string_view memo) {
  std::string line = SZMEMO(memo);
  for (char& c : line)
    if (c == '\t') c = ' ';
  return line;
}

EntryPoint<std::optional<std::string>(const OpenFileRequest&)> GETOPENFILENAME("GETOPENFILENAME");

std::optional<std::string> OPENFILE(std::optional<std::string> title, std::string_view folder, std::string_view kind) {
  using namespace rt::core::literals;
  // Explorer style, path and file must exist, current folder kept, read-only box checked,
  // extension-different reported, not added to the recent documents.
  constexpr unsigned kFlags = 524288 + 2048 + 4096 + 8 + 1 + 1024 + 33554432;
  OpenFileRequest request;
  // The default title is a code page 852 literal like the texts passed in, so both take the same
  // conversion.
  request.title = rt::core::cp852_to_1250(title ? *title : "Válassza ki a file-t"_852);
  request.folder = rt::core::cp852_to_1250(folder);
  request.flags = kFlags;
  if (rt::core::lower(kind) == "xml") {
    request.filters.emplace_back("xml (*.xml)", "*.xml");
    request.default_extension = "xml";
  }
  request.filters.emplace_back("Minden (*.*)", "*.*");
  if (!GETOPENFILENAME.installed()) return std::nullopt;
  return GETOPENFILENAME(request);
}

}  // namespace framework
