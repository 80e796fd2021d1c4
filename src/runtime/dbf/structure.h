// The structure of a table: its fields with name, type, width and decimals, the
// record layout they give, and the table header that carries them on disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rt::dbf {

//! One field of a record.
struct Field {
  std::string name;            //!< upper-case ASCII, at most 10 characters
  char type = 'C';             //!< C N F L D M, read only: I B T Y
  std::uint32_t width = 0;     //!< bytes in the record (C fields may exceed 255)
  std::uint8_t decimals = 0;   //!< N and F only
  std::uint32_t offset = 0;    //!< first byte inside the record; the delete flag is byte 0

  bool operator==(const Field& o) const {
    return name == o.name && type == o.type && width == o.width && decimals == o.decimals;
  }
};

//! The ordered field list of a table, with a cached name -> position map.
//!
//!   Rule 1: position() asks no allocation and no library hash for a name of at most 15 ASCII
//!           bytes (every field name a program spells): such a name, upper-cased, is packed with
//!           its length into two words and looked up in a small open-addressed table of the
//!           fields' packed names. Any other name goes through the map of upper-cased names, so
//!           both ways give the position of the first field of that name.
class Structure {
 public:
  Structure() = default;
  //! Computes the offsets; throws RuntimeError(argument) for a field that no table can hold.
  explicit Structure(std::vector<Field> fields);

  const std::vector<Field>& fields() const { return fields_; }
  std::size_t size() const { return fields_.size(); }
  const Field& field(std::size_t pos) const { return fields_.at(pos); }
  //! Position (0-based) of a field by name without case; -1 when there is none.
  int position(std::string_view name) const;
  bool has(std::string_view name) const { return position(name) >= 0; }
  //! Bytes per record, delete flag included.
  std::uint32_t record_length() const { return record_length_; }
  bool has_memo() const;

 private:
  //! A name of at most 15 ASCII bytes, upper-cased and packed with its length (rule 1).
  struct PackedName {
    std::uint64_t low = 0, high = 0;
    bool operator==(const PackedName&) const = default;
  };
  //! `name` packed; false for a longer name or one with a byte past ASCII.
  static bool pack(std::string_view name, PackedName& out);
  std::size_t slot_of(const PackedName& p) const;

  std::vector<Field> fields_;
  std::unordered_map<std::string, int> by_name_;
  //! Rule 1: the fields' packed names (zero words for one that does not pack) and the slots,
  //! each a field's position + 1 (0: free), a power of two and at least twice the fields.
  std::vector<PackedName> packed_;
  std::vector<std::int32_t> slots_;
  std::uint32_t record_length_ = 1;
};

//! Field types a new table may have.
bool creatable_type(char type);
//! Checks one field as written by a caller (name, type, width, decimals); throws RuntimeError(argument).
void check_new_field(const Field& f);
//! "NAME:TYPE:WIDTH:DEC" -> Field (WIDTH and DEC may be left out for L, D, M); throws RuntimeError(argument).
Field parse_field_spec(std::string_view field_text);
std::string field_spec(const Field& f);

enum class MemoKind { none, fpt, dbt3, dbt4 };

//! The header of a table file as read or to be written.
struct Header {
  std::uint8_t version = 0x03;
  int year = 0, month = 0, day = 0;     //!< last update
  std::uint32_t count = 0;              //!< records, deleted ones included
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint8_t flags = 0;
  std::uint8_t codepage = 0;
  Structure structure;
  MemoKind memo = MemoKind::none;
};

//! Reads a table header from the first bytes of the file (at least header_length of them, or all
//! there are); every inconsistency throws a corruption error naming `filename`.
Header decode_header(std::string_view bytes, std::uint64_t file_size, const std::string& filename);
//! The header bytes of a new table: version by memo kind, code page 852, today's date.
std::string encode_header(const Structure& s, std::uint32_t count);

}  // namespace rt::dbf
