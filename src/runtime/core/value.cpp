/*
 * Implements a dynamically typed value on top of a variant, plus the equality, ordering and deep
 * copying of such values and an insertion-ordered hash. The variant's index is the type tag: the
 * accessors test the alternative and throw on a mismatch, and the switches elsewhere pick the
 * accessor that fits the tag. Arrays, hashes, blocks and objects sit behind shared pointers, so
 * copies of a value reach the same contents. The hash keeps its entries in a vector and their
 * positions in a case-insensitive index, and the two must change together.
 */
#include "runtime/core/value.h"

#include <fmt/format.h>

#include <unordered_map>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/numfmt.h"

namespace rt::core {
namespace {

// Indexed by the variant's index and by Type, so the order here, in the enum, in the variant and
// in the letters of type_letter must stay the same.
constexpr const char* kTypeNames[] = {"NIL", "logical", "number", "text", "date", "array", "hash", "block", "object"};

[[noreturn]] void throw_argument(std::string operation, std::vector<std::string> args) {
  Error e;
  e.code = ErrorCode::argument;
  e.description = "Argument error";
  e.operation = std::move(operation);
  e.args = std::move(args);
  throw RuntimeError(std::move(e));
}

// Tabs and line ends count as blank here, unlike in the trimming functions, which remove spaces
// only. An empty string is blank too.
bool is_blank_text(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The parentheses select the vector constructor that makes `size` default values, which are NIL.
Value Value::new_array(std::size_t size) { return array(Array(size)); }

Value Value::array(Array items) {
  Value v;
  v.v_ = std::make_shared<Array>(std::move(items));
  return v;
}

Value Value::new_hash() {
  Value v;
  v.v_ = std::make_shared<Hash>();
  return v;
}

Value Value::block(Block fn) {
  Value v;
  v.v_ = std::make_shared<const Block>(std::move(fn));
  return v;
}

// The class name and the instance pointer go into a new shared record, and identity is that
// record's address. Two calls with the same instance therefore give values that are not equal,
// while copies of one value are.
Value Value::object(std::string type, std::shared_ptr<void> data) {
  Value v;
  v.v_ = std::make_shared<const Object>(Object{std::move(type), std::move(data)});
  return v;
}

char Value::type_letter() const { return "ULNCDAHBO"[v_.index()]; }

// to_display chooses its accessor by the actual type, so building the error text cannot lead back
// here. As this never returns, the accessors need no return after calling it.
void Value::wrong_type(const char* wanted) const {
  throw_argument(fmt::format("{} expected, {} found", wanted, kTypeNames[v_.index()]), {to_display()});
}

bool Value::as_bool() const {
  if (const auto* b = std::get_if<bool>(&v_)) return *b;
  wrong_type("logical");
}

double Value::as_number() const {
  if (const auto* n = std::get_if<Number>(&v_)) return n->value;
  wrong_type("number");
}

int Value::decimals() const {
  if (const auto* n = std::get_if<Number>(&v_)) return n->decimals;
  wrong_type("number");
}

const std::string& Value::as_text() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  wrong_type("text");
}

// Text is held inside the value, so a change through this reference does not show in copies made
// earlier.
std::string& Value::as_text() {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  wrong_type("text");
}

std::int32_t Value::as_date() const {
  if (const auto* d = std::get_if<DateSlot>(&v_)) return d->day;
  wrong_type("date");
}

Array& Value::as_array() const {
  if (const auto* a = std::get_if<std::shared_ptr<Array>>(&v_)) return **a;
  wrong_type("array");
}

Hash& Value::as_hash() const {
  if (const auto* h = std::get_if<std::shared_ptr<Hash>>(&v_)) return **h;
  wrong_type("hash");
}

const Block& Value::as_block() const {
  if (const auto* b = std::get_if<std::shared_ptr<const Block>>(&v_)) return **b;
  wrong_type("block");
}

const Object& Value::as_object() const {
  if (const auto* o = std::get_if<std::shared_ptr<const Object>>(&v_)) return **o;
  wrong_type("object");
}

std::size_t Value::size() const {
  switch (type()) {
    case Type::text: return as_text().size();
    case Type::array: return as_array().size();
    case Type::hash: return as_hash().size();
    default: wrong_type("text, array or hash");
  }
}

Value& Value::at(std::size_t index) const {
  Array& items = as_array();
  // Zero is refused first because index - 1 would wrap around. The returned reference points into
  // the vector, so an append that reallocates it leaves the reference dangling.
  if (index < 1 || index > items.size()) {
    Error e;
    e.code = ErrorCode::bound;
    e.description = "Bound error";
    e.operation = "array access";
    e.args = {fmt::format("{}", index), fmt::format("size {}", items.size())};
    throw RuntimeError(std::move(e));
  }
  return items[index - 1];
}

// Const applies to the handle only: the element appears in every value that shares this array.
void Value::push_back(Value v) const { as_array().push_back(std::move(v)); }

Value Value::call(std::span<const Value> args) const { return as_block()(args); }

bool Value::is_empty() const {
  switch (type()) {
    case Type::nil: return true;
    case Type::logical: return !as_bool();
    case Type::number: return as_number() == 0;
    case Type::text: return is_blank_text(as_text());
    case Type::date: return as_date() == 0;
    case Type::array: return as_array().empty();
    case Type::hash: return as_hash().empty();
    case Type::block:
    case Type::object: return false;
  }
  return false;
}

std::string Value::to_display() const {
  switch (type()) {
    case Type::nil: return "NIL";
    case Type::logical: return as_bool() ? ".T." : ".F.";
    case Type::number: return str_default(as_number(), decimals());
    case Type::text: return as_text();
    case Type::date: return date_to_display(as_date());
    case Type::array: return "{...}";
    case Type::hash: return "{=>}";
    case Type::block: return "{||...}";
    case Type::object: return as_object().type;
  }
  return {};
}

// Numbers compare without their decimals, so 1 shown with 0 decimals equals 1 shown with 2. Two
// arrays with the same contents are unequal unless they are the same array.
bool exact_equal(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::nil: return true;
    case Type::logical: return a.as_bool() == b.as_bool();
    case Type::number: return a.as_number() == b.as_number();
    case Type::text: return a.as_text() == b.as_text();
    case Type::date: return a.as_date() == b.as_date();
    case Type::array: return &a.as_array() == &b.as_array();
    case Type::hash: return &a.as_hash() == &b.as_hash();
    case Type::block: return &a.as_block() == &b.as_block();
    case Type::object: return &a.as_object() == &b.as_object();
  }
  return false;
}

int compare(const Value& a, const Value& b) {
  const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  if (a.type() == b.type()) {
    switch (a.type()) {
      case Type::logical: return order(a.as_bool(), b.as_bool());
      case Type::number: return order(a.as_number(), b.as_number());
      case Type::date: return order(a.as_date(), b.as_date());
      case Type::text: return collate(a.as_text(), b.as_text());
      // Types without an order fall through to the throw below, even when both sides match: two
      // NILs are equal but cannot be compared.
      default: break;
    }
  }
  throw_argument(fmt::format("compare {} with {}", kTypeNames[static_cast<int>(a.type())],
                             kTypeNames[static_cast<int>(b.type())]),
                 {a.to_display(), b.to_display()});
}

namespace {

// Copies met so far, by the address of the original, so that shared parts and
// cycles come out shared within the copy instead of copied twice or forever.
using CopyMap = std::unordered_map<const void*, Value>;

Value deep_copy_in(const Value& v, CopyMap& done) {
  if (v.is_array()) {
    const Array& items = v.as_array();
    if (auto it = done.find(&items); it != done.end()) return it->second;
    Value copy = Value::new_array(items.size());
    // The copy is registered while still unfilled, so an array that contains itself finds this
    // entry instead of recursing forever. The map holds a handle to the same storage, so the
    // elements filled in afterwards are seen through it.
    done.emplace(&items, copy);
    Array& target = copy.as_array();
    // The target already has its final size, so filling it by index never reallocates and the
    // reference stays valid during the recursion.
    for (std::size_t i = 0; i < items.size(); ++i) target[i] = deep_copy_in(items[i], done);
    return copy;
  }
  if (v.is_hash()) {
    const Hash& hash = v.as_hash();
    if (auto it = done.find(&hash); it != done.end()) return it->second;
    Value copy = Value::new_hash();
    done.emplace(&hash, copy);
    Hash& target = copy.as_hash();
    for (const auto& [key, item] : hash.entries()) target.set(key, deep_copy_in(item, done));
    return copy;
  }
  return v;
}

}  // namespace

Value deep_copy(const Value& v) {
  // The map lives for one call, so sharing is kept within one copy but not between two separate
  // copies.
  CopyMap done;
  return deep_copy_in(v, done);
}

// Folds case with the same upper_char as NoCaseEqual. The two must agree, or keys that count as
// equal could land in different buckets and not be found.
std::size_t NoCaseHash::operator()(std::string_view s) const noexcept {
  std::size_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : s) h = (h ^ upper_char(static_cast<unsigned char>(c))) * 1099511628211ull;
  return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper_char(static_cast<unsigned char>(a[i])) != upper_char(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The pointer leads into the entry vector, so adding a new key or removing one can invalidate it.
Value* Hash::find(std::string_view key) {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const Value* Hash::find(std::string_view key) const { return const_cast<Hash*>(this)->find(key); }

// The fallback stands in for a missing key only; a key stored with NIL returns NIL.
Value Hash::get(std::string_view key, const Value& fallback) const {
  const Value* v = find(key);
  return v ? *v : fallback;
}

void Hash::set(std::string_view key, Value v) {
  if (Value* existing = find(key)) {
    *existing = std::move(v);
    return;
  }
  // The size is read before the entry is appended, so it is the position the new entry will take.
  index_.emplace(std::string(key), entries_.size());
  entries_.emplace_back(std::string(key), std::move(v));
}

bool Hash::remove(std::string_view key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return false;
  const std::size_t pos = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
  // Erasing shifts the later entries down by one, and their stored positions must follow. Removing
  // position 1 of 3 moves the entry at 2 to 1. This makes removal linear in the size of the hash.
  for (auto& [name, p] : index_)
    if (p > pos) --p;
  return true;
}

void Hash::clear() {
  entries_.clear();
  index_.clear();
}

std::vector<std::string> Hash::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [key, v] : entries_) out.push_back(key);
  return out;
}

}  // namespace rt::core
