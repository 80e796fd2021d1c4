// The evaluable form of a compiled expression: a tree of nodes with static types,
// each able to give its result as a Value or, faster, in its own C++ type.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/date.h"
#include "runtime/core/value.h"
#include "runtime/expr/expression.h"
#include "runtime/expr/resolver.h"

namespace rt::expr {

//! A node's result type as the compiler knows it; `any` when only evaluation tells.
enum class Static : std::uint8_t { any, nil, logical, number, text, date };

Static static_of(core::Type t);

//! What one evaluation runs against.
struct Context {
  Resolver& resolver;
  const Settings& settings;
  bool blank;  //!< fields read as their empty values (key-length inference)
};

//! A node gives its result through the accessor of its static type; value()
//! works for every node. A concrete node overrides value() or the accessor of
//! its type (or both): the defaults derive each from the other, so a node that
//! overrides neither would recurse. Parents call a typed accessor only on a
//! child of that static type.
class Node {
 public:
  explicit Node(Static type) : type_(type) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Static type() const { return type_; }

  virtual core::Value value(Context& c) const;
  virtual bool logical(Context& c) const;
  //! The number; when `decimals` is given, also the decimals it is shown with.
  virtual double number(Context& c, int* decimals) const;
  //! The text; the view stays valid until this node is evaluated again or the record moves.
  virtual std::string_view text(Context& c) const;
  virtual void append_text(Context& c, std::string& out) const;
  virtual core::DayNumber date(Context& c) const;

 protected:
  //! Storage for a text result of this node, reused from one evaluation to the next.
  std::string& scratch() const { return scratch_; }

 private:
  Static type_;
  mutable std::string scratch_;
};

using NodePtr = std::unique_ptr<Node>;

//! The type error of an operation: ErrorCode::argument with the operation and the
//! display form of its arguments.
[[noreturn]] void throw_argument_error(std::string_view operation, std::span<const core::Value> args);

//! The longest text an operation may build; longer throws "String overflow".
inline constexpr std::size_t kMaxText = std::size_t{1} << 20;
[[noreturn]] void throw_string_overflow(std::string_view operation);

}  // namespace rt::expr
