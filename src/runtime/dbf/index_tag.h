// The keys of a tag over one table's records: its key and FOR expressions compiled
// against the table's fields and evaluated over any record image, current or not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/index_key.h"
#include "runtime/dbf/table.h"
#include "runtime/expr/expression.h"
#include "runtime/expr/resolver.h"

namespace rt::dbf {

//! rt::expr::Resolver over one record image of a table: the change hook has the old and the
//! new image of a record that is not necessarily the work area's current one. Bare field names
//! bind to the table's fields; other names fall through to the program's named values.
class RecordResolver : public rt::expr::Resolver {
 public:
  explicit RecordResolver(Table& table) : table_(table) {}
  //! The record that later evaluations read (the view must outlive them).
  void set_record(std::string_view image, std::uint32_t recno) {
    image_ = image;
    recno_ = recno;
  }

  std::optional<rt::expr::FieldRef> field(std::string_view alias, std::string_view name) override;
  rt::core::Value read(const rt::expr::FieldRef& f) override;
  std::string_view read_text(const rt::expr::FieldRef& f, std::string& buffer) override;
  bool deleted() override { return !image_.empty() && image_[0] == '*'; }
  long recno() override { return static_cast<long>(recno_); }

 private:
  std::string_view bytes(const rt::expr::FieldRef& f) const;

  Table& table_;
  std::string_view image_;
  std::uint32_t recno_ = 0;
};

//! A tag's compiled expressions. The key type and length come from the key expression over a
//! blank record: text gives a character key of its length (at most 240), numbers and dates 8 bytes.
class TagKeys {
 public:
  TagKeys(Table& table, std::string_view key_expr, std::string_view for_expr);

  KeyType type() const { return type_; }
  std::uint32_t key_length() const { return length_; }
  const std::string& key_expr() const { return key_.source(); }
  std::string for_expr() const { return for_ ? for_->source() : std::string(); }

  //! The key of a record image; nullopt when the FOR condition leaves the record out
  //! (`apply_for` false: the key it would have, for finding its place among the others).
  std::optional<std::string> key(std::string_view image, std::uint32_t recno, bool apply_for = true);
  //! The same without a copy: the key stays valid until the next call on this object.
  std::optional<std::string_view> key_view(std::string_view image, std::uint32_t recno, bool apply_for = true);
  //! The key of a record as stored in the table.
  std::optional<std::string> key_of(std::uint32_t recno, bool apply_for = true);
  //! Whether two images of one record surely give the same key and the same FOR result,
  //! without working either out: the key and the FOR condition read nothing but fields of the
  //! record (Expression::fields_read; no memo, whose text lies outside it), and those fields'
  //! bytes are the same in both. False whenever that is not known.
  bool alike(std::string_view a, std::string_view b) const;

 private:
  Table& table_;
  RecordResolver resolver_;
  rt::expr::Expression key_;
  std::optional<rt::expr::Expression> for_;
  KeyType type_ = KeyType::character;
  std::uint32_t length_ = 0;
  std::string scratch_;
  std::string image_;  //!< the record key_of() read
  //! A key that is text fields joined by "+" ("tabla + soraz + cella"), without a FOR: the
  //! fields' bytes, read straight from the image instead of through the evaluator (every
  //! write of a record asks each tag for its key, old and new). A whole number field
  //! zero-padded to a width ("tabla + strzero(sorrend,6)", a report row's order) is read from
  //! its digits the same way, while they are plain digits that fit; else the evaluator works
  //! the key out.
  struct Slice {
    std::uint32_t offset, width;
    std::uint32_t zero_padded;  //!< the text's width for a STRZERO of a number field, else 0
  };
  std::vector<Slice> joined_fields_;
  //! The bytes of the record the key and the FOR condition read, in record order, joined where
  //! they touch; nullopt when they read something else too (alike()).
  struct Span {
    std::uint32_t offset, width;
  };
  std::optional<std::vector<Span>> read_;
};

}  // namespace rt::dbf
