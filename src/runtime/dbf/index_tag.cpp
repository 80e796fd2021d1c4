// The keys of a tag over one table's records: its key and FOR expressions compiled
// against the table's fields and evaluated over any record image, current or not.
#include "runtime/dbf/index_tag.h"

#include <algorithm>

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/fields.h"

namespace rt::dbf {

using rt::core::ErrorCode;
using rt::expr::FieldRef;

namespace {

constexpr std::uint32_t kMaxCharacterKey = 240;

//! The fields of a key expression that only joins text fields by "+", in order; empty for any
//! other expression (a function, a literal, an alias, a field of another type).
std::vector<std::pair<std::uint32_t, std::uint32_t>> joined_text_fields(const Structure& s, std::string_view expr) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> fields;
  const auto identifier = [](std::string_view t) {
    if (t.empty() || (t[0] >= '0' && t[0] <= '9')) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
  };
  for (std::size_t from = 0;;) {
    const std::size_t plus = expr.find('+', from);
    std::string_view name = expr.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const int pos = identifier(name) ? s.position(name) : -1;
    if (pos < 0 || s.field(static_cast<std::size_t>(pos)).type != 'C') return {};
    const Field& f = s.field(static_cast<std::size_t>(pos));
    fields.emplace_back(f.offset, f.width);
    if (plus == std::string_view::npos) return fields;
    from = plus + 1;
  }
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
  resolver_.set_record({}, 0);
  const rt::expr::ResultShape shape = key_.infer_type_and_length(resolver_);
  switch (shape.type) {
    case rt::core::Type::number: type_ = KeyType::numeric; length_ = kNumericKeyLength; break;
    case rt::core::Type::date: type_ = KeyType::date; length_ = kNumericKeyLength; break;
    case rt::core::Type::text:
      type_ = KeyType::character;
      length_ = static_cast<std::uint32_t>(std::clamp(shape.length, 1, static_cast<int>(kMaxCharacterKey)));
      if (!for_)
        for (const auto& [offset, width] : joined_text_fields(table.structure(), key_expr)) joined_fields_.push_back({offset, width});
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
      for (const Slice& f : joined_fields_) scratch_.append(image.substr(f.offset, f.width));
      scratch_.resize(length_, ' ');
      return scratch_;
    }
    key_.evaluate_text(resolver_, scratch_);
    scratch_.resize(length_, ' ');
    return scratch_;
  }
  const rt::core::Value v = key_.evaluate(resolver_);
  scratch_ = type_ == KeyType::date ? date_key(v.as_date()) : numeric_key(v.as_number());
  return scratch_;
}

std::optional<std::string> TagKeys::key_of(std::uint32_t recno, bool apply_for) {
  table_.read_record(recno, image_);
  return key(image_, recno, apply_for);
}

}  // namespace rt::dbf
