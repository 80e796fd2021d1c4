// The run-time value of the xBase-style language: nil, logical, number, 852 text,
// date, and the reference types array, hash, code block and object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace rt::core {

enum class Type : std::uint8_t { nil, logical, number, text, date, array, hash, block, object };

class Value;
class Hash;
using Array = std::vector<Value>;
using Block = std::function<Value(std::span<const Value>)>;

//! The slot of a class instance: the object itself and the name of its class.
struct Object {
  std::string type;            //!< the class name, compared by the caller
  std::shared_ptr<void> data;  //!< the instance; cast back with std::static_pointer_cast
};

//! A number with the count of decimals it is shown with (STR, the error log).
struct Number {
  double value = 0;
  int decimals = 0;
};

//! One value. Scalars are held inline; array, hash, block and object are
//! references, so copying a Value shares them as xBase does (deep_copy does not).
class Value {
 public:
  Value() = default;  //!< NIL
  Value(bool b) : v_(b) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  // A bare number must say its decimals: Value::number(x, dec).
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  Value(T) = delete;

  static Value nil() { return Value(); }
  static Value number(double value, int decimals = 0) { return Value(Number{value, decimals}); }
  //! A date by its day number (date.h); 0 is the empty date.
  static Value date(std::int32_t day) { return Value(DateSlot{day}); }
  //! A new array of `size` NILs.
  static Value new_array(std::size_t size = 0);
  static Value array(Array items);
  static Value new_hash();
  static Value block(Block fn);
  static Value object(std::string type, std::shared_ptr<void> data);

  Type type() const { return static_cast<Type>(v_.index()); }
  //! The VALTYPE letter: "U", "L", "N", "C", "D", "A", "H", "B" or "O".
  char type_letter() const;

  bool is_nil() const { return type() == Type::nil; }
  bool is_logical() const { return type() == Type::logical; }
  bool is_number() const { return type() == Type::number; }
  bool is_text() const { return type() == Type::text; }
  bool is_date() const { return type() == Type::date; }
  bool is_array() const { return type() == Type::array; }
  bool is_hash() const { return type() == Type::hash; }
  bool is_block() const { return type() == Type::block; }
  bool is_object() const { return type() == Type::object; }

  // Typed access; the wrong type throws a RuntimeError (ErrorCode::argument).
  bool as_bool() const;
  double as_number() const;
  int decimals() const;  //!< of a number
  const std::string& as_text() const;
  std::string& as_text();
  std::int32_t as_date() const;
  // Arrays and hashes are shared: a const handle still reaches the shared contents.
  Array& as_array() const;
  Hash& as_hash() const;
  const Block& as_block() const;
  const Object& as_object() const;

  //! Length of a text (bytes), an array or a hash, as LEN() counts it.
  std::size_t size() const;
  //! Array element by 1-based index; out of range throws ErrorCode::bound.
  Value& at(std::size_t index) const;
  //! Appends to an array (AADD).
  void push_back(Value v) const;

  //! Calls a block with its arguments.
  Value call(std::span<const Value> args = {}) const;

  //! EMPTY(): NIL, .F., 0, empty date, text of blanks only, empty array or hash.
  bool is_empty() const;

  //! The form the error log shows: numbers as STR shows them, dates yyyy.mm.dd,
  //! text as it is, ".T."/".F.", "NIL", arrays "{...}", hashes "{=>}",
  //! blocks "{||...}", objects by their class name.
  std::string to_display() const;

 private:
  struct DateSlot {
    std::int32_t day;
  };
  using Storage = std::variant<std::monostate, bool, Number, std::string, DateSlot, std::shared_ptr<Array>,
                               std::shared_ptr<Hash>, std::shared_ptr<const Block>, std::shared_ptr<const Object>>;
  explicit Value(Number n) : v_(n) {}
  explicit Value(DateSlot d) : v_(d) {}
  [[noreturn]] void wrong_type(const char* wanted) const;

  Storage v_;

  friend bool exact_equal(const Value& a, const Value& b);
};

//! The xBase "==" : same type and same value; texts byte for byte, numbers by
//! value, arrays, hashes, blocks and objects by identity.
bool exact_equal(const Value& a, const Value& b);
inline bool operator==(const Value& a, const Value& b) { return exact_equal(a, b); }

//! Orders two values of the same scalar type: numbers, dates, logicals (.F. < .T.)
//! and texts by the 852 collation. <0, 0, >0; other pairs throw ErrorCode::argument.
int compare(const Value& a, const Value& b);

//! A copy of arrays and hashes all the way down (DEEPCLONE); shared parts and
//! cycles are copied once and stay shared within the copy. Blocks, objects and
//! scalars are copied as handles.
Value deep_copy(const Value& v);

//! Hash and equality of names and hash keys compared without case through the
//! 852 upper table; transparent, so lookups by string_view need no copy.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

//! A hash: keys are texts compared without case through the 852 upper table,
//! and iteration keeps the order of insertion.
class Hash {
 public:
  using Entry = std::pair<std::string, Value>;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool has(std::string_view key) const { return find(key) != nullptr; }
  //! The value of `key`, or nullptr.
  Value* find(std::string_view key);
  const Value* find(std::string_view key) const;
  //! The value of `key`, or `fallback` when it has none.
  Value get(std::string_view key, const Value& fallback = Value()) const;
  //! Sets a key; an existing key keeps its place and its first spelling.
  void set(std::string_view key, Value v);
  //! Removes a key; false when there was none.
  bool remove(std::string_view key);
  void clear();
  //! The keys in insertion order, as first spelled.
  std::vector<std::string> keys() const;
  //! Key and value pairs in insertion order.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t, NoCaseHash, NoCaseEqual> index_;  //!< key -> position
};

}  // namespace rt::core
