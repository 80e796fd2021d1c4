// The keys of a tag over one table's records: its key and FOR expressions compiled
// against the table's fields and evaluated over any record image, current or not.
#include "runtime/dbf/index_tag.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/fields.h"

namespace rt::dbf {

using rt::core::ErrorCode;
using rt::expr::FieldRef;

namespace {

constexpr std::uint32_t kMaxCharacterKey = 240;

//! What joined_parts() makes of a key expression that only joins by "+" text fields and
//! whole number fields zero-padded to a width ("tabla + strzero(sorrend,6)"): each part's place
//! in the record and, for a number, the width of its text (0 for a text field). Empty for any
//! other expression (another function, a literal, an alias, a field of another type, a number
//! with decimals).
struct JoinedPart {
  std::uint32_t offset, width, zero_padded;
};

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

bool identifier(std::string_view t) {
  if (t.empty() || (t[0] >= '0' && t[0] <= '9')) return false;
  return std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

//! "STRZERO(field, width)" in any case and spacing: the field's name and the width (1 to
//! kMaxZeroPadded digits); nullopt for anything else.
constexpr std::uint32_t kMaxZeroPadded = 15;
std::optional<std::pair<std::string_view, std::uint32_t>> zero_padded_field(std::string_view t) {
  constexpr std::string_view kName = "STRZERO";
  if (t.size() <= kName.size() || rt::core::upper(t.substr(0, kName.size())) != kName) return std::nullopt;
  t = trimmed(t.substr(kName.size()));
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return std::nullopt;
  t = t.substr(1, t.size() - 2);
  const std::size_t comma = t.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view name = trimmed(t.substr(0, comma)), width = trimmed(t.substr(comma + 1));
  if (!identifier(name) || width.empty() || width.size() > 2) return std::nullopt;
  if (!std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const std::uint32_t w = static_cast<std::uint32_t>(std::stoi(std::string(width)));
  if (w < 1 || w > kMaxZeroPadded) return std::nullopt;
  return std::make_pair(name, w);
}

std::vector<JoinedPart> joined_parts(const Structure& s, std::string_view expr) {
  std::vector<JoinedPart> parts;
  for (std::size_t from = 0;;) {
    const std::size_t plus = expr.find('+', from);
    const std::string_view part =
        trimmed(expr.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from));
    if (identifier(part)) {
      const int pos = s.position(part);
      if (pos < 0 || s.field(static_cast<std::size_t>(pos)).type != 'C') return {};
      const Field& f = s.field(static_cast<std::size_t>(pos));
      parts.push_back({f.offset, f.width, 0});
    } else if (const auto padded = zero_padded_field(part)) {
      const int pos = s.position(padded->first);
      if (pos < 0) return {};
      const Field& f = s.field(static_cast<std::size_t>(pos));
      if (f.type != 'N' || f.decimals != 0) return {};
      parts.push_back({f.offset, f.width, padded->second});
    } else {
      return {};
    }
    if (plus == std::string_view::npos) return parts;
    from = plus + 1;
  }
}

//! Appends STRZERO(n, width) of a whole number field's bytes to `out`, as the evaluator
//! writes it, when the bytes are blanks and then digits (at most kMaxZeroPadded of them, so the
//! number is exact) and the number fits the width; false, with `out` as it was, for anything
//! else (a blank or negative field, bytes no write of a number leaves), which the evaluator
//! then works out.
bool append_zero_padded(std::string_view bytes, std::uint32_t width, std::string& out) {
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  const std::string_view digits = bytes.substr(at);
  if (digits.empty() || digits.size() > kMaxZeroPadded) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
  const std::string_view significant = digits.substr(lead);
  if (significant.size() > width) return false;
  out.append(width - significant.size(), '0');
  out.append(significant);
  return true;
}

//! The places in the record of the fields `reads` names, sorted and joined where they touch, added
//! to `spans`; false when a field's text lies outside the record (a memo's) or something other
//! than fields goes in (`reads` empty).
template <typename Span>
bool add_spans(const Structure& s, const std::optional<std::vector<FieldRef>>& reads, std::vector<Span>& spans) {
  if (!reads) return false;
  for (const FieldRef& ref : *reads) {
    const Field& f = s.field(static_cast<std::size_t>(ref.index));
    if (f.type == 'M') return false;
    spans.push_back({f.offset, f.width});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
  std::vector<Span> joined;
  for (const Span& x : spans) {
    if (!joined.empty() && joined.back().offset + joined.back().width >= x.offset)
      joined.back().width = std::max(joined.back().width, x.offset + x.width - joined.back().offset);
    else
      joined.push_back(x);
  }
  spans = std::move(joined);
  return true;
}

}  // namespace

// A key or FOR condition may name its own table as the alias ("anal_fej->v_sz"): the table
// is open under its own name wherever such a tag is used, so the alias means this record.
std::optional<FieldRef> RecordResolver::field(std::string_view alias, std::string_view name) {
  if (!alias.empty() && rt::core::upper(alias) != rt::core::upper(table_.path().stem().string())) return std::nullopt;
  const int pos = table_.structure().position(name);
  if (pos < 0) return std::nullopt;
  const Field& f = table_.structure().field(static_cast<std::size_t>(pos));
  FieldRef ref;
  ref.index = pos;
  ref.type = field_value_type(f.type);
  ref.width = f.type == 'M' ? 0 : static_cast<int>(f.width);
  ref.decimals = f.decimals;
  return ref;
}

std::string_view RecordResolver::bytes(const FieldRef& f) const {
  const Field& field = table_.structure().field(static_cast<std::size_t>(f.index));
  if (image_.size() < field.offset + field.width) return {};
  return image_.substr(field.offset, field.width);
}

rt::core::Value RecordResolver::read(const FieldRef& f) {
  const Field& field = table_.structure().field(static_cast<std::size_t>(f.index));
  if (image_.empty()) return empty_value(field);
  if (field.type == 'M') return rt::core::Value(table_.read_memo(bytes(f)));
  return decode_field(field, bytes(f));
}

std::string_view RecordResolver::read_text(const FieldRef& f, std::string& buffer) {
  const Field& field = table_.structure().field(static_cast<std::size_t>(f.index));
  if (field.type == 'C' && !image_.empty()) return bytes(f);
  buffer = read(f).as_text();
  return buffer;
}

TagKeys::TagKeys(Table& table, std::string_view key_expr, std::string_view for_expr)
    : table_(table), resolver_(table), key_(rt::expr::Expression::compile(key_expr, resolver_)) {
  if (!for_expr.empty()) for_.emplace(rt::expr::Expression::compile(for_expr, resolver_));
  std::vector<Span> spans;
  if (add_spans(table.structure(), key_.fields_read(), spans) && (!for_ || add_spans(table.structure(), for_->fields_read(), spans)))
    read_ = std::move(spans);
  resolver_.set_record({}, 0);
  const rt::expr::ResultShape shape = key_.infer_type_and_length(resolver_);
  switch (shape.type) {
    case rt::core::Type::number: type_ = KeyType::numeric; length_ = kNumericKeyLength; break;
    case rt::core::Type::date: type_ = KeyType::date; length_ = kNumericKeyLength; break;
    case rt::core::Type::text:
      type_ = KeyType::character;
      length_ = static_cast<std::uint32_t>(std::clamp(shape.length, 1, static_cast<int>(kMaxCharacterKey)));
      if (!for_) {
        for (const JoinedPart& p : joined_parts(table.structure(), key_expr))
          joined_fields_.push_back({p.offset, p.width, p.zero_padded});
        std::uint32_t total = 0;
        for (const Slice& f : joined_fields_) total += f.zero_padded != 0 ? f.zero_padded : f.width;
        if (total != length_) joined_fields_.clear();  // the evaluator's length rules, not the parts'
      }
      break;
    default:
      fail(ErrorCode::argument, "Index key must be text, a number or a date", table.filename(), 0,
           std::string(key_expr));
  }
}

std::optional<std::string> TagKeys::key(std::string_view image, std::uint32_t recno, bool apply_for) {
  const std::optional<std::string_view> k = key_view(image, recno, apply_for);
  if (!k) return std::nullopt;
  return std::string(*k);
}

std::optional<std::string_view> TagKeys::key_view(std::string_view image, std::uint32_t recno, bool apply_for) {
  resolver_.set_record(image, recno);
  if (apply_for && for_ && !for_->evaluate_logical(resolver_)) return std::nullopt;
  if (type_ == KeyType::character) {
    if (!joined_fields_.empty() && image.size() >= table_.structure().record_length()) {
      scratch_.clear();
      bool whole = true;
      for (const Slice& f : joined_fields_) {
        const std::string_view bytes = image.substr(f.offset, f.width);
        if (f.zero_padded == 0)
          scratch_.append(bytes);
        else if (!append_zero_padded(bytes, f.zero_padded, scratch_))
          whole = false;
        if (!whole) break;
      }
      if (whole) {
        scratch_.resize(length_, ' ');
        return scratch_;
      }
    }
    key_.evaluate_text(resolver_, scratch_);
    scratch_.resize(length_, ' ');
    return scratch_;
  }
  const rt::core::Value v = key_.evaluate(resolver_);
  scratch_ = type_ == KeyType::date ? date_key(v.as_date()) : numeric_key(v.as_number());
  return scratch_;
}

bool TagKeys::alike(std::string_view a, std::string_view b) const {
  if (!read_) return false;
  const std::size_t length = table_.structure().record_length();
  if (a.size() < length || b.size() < length) return false;
  return std::all_of(read_->begin(), read_->end(),
                     [&](const Span& s) { return std::memcmp(a.data() + s.offset, b.data() + s.offset, s.width) == 0; });
}

std::optional<std::string> TagKeys::key_of(std::uint32_t recno, bool apply_for) {
  table_.read_record(recno, image_);
  return key(image_, recno, apply_for);
}

}  // namespace rt::dbf
