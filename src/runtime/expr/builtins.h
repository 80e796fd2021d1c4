// The built-in functions and the operators, each a list of typed overloads: the
// compiler binds the one that fits the static types of the arguments, or defers
// the choice to evaluation when a type is only known then.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/expr/node.h"
#include "runtime/expr/parser.h"

namespace rt::expr {

//! One signature of a function or operator.
class Overload {
 public:
  virtual ~Overload() = default;
  virtual std::size_t arity() const = 0;
  virtual Static result() const = 0;
  //! Compile time: arguments of these static types (none `any`) fit.
  virtual bool fits(std::span<const Static> args) const = 0;
  //! Evaluation time: these values fit.
  virtual bool accepts(std::span<const core::Value> args) const = 0;
  virtual core::Value call(Context& c, std::span<const core::Value> args) const = 0;
  //! The node that evaluates the children straight into the parameter types.
  virtual NodePtr bind(std::vector<NodePtr> args) const = 0;
};

using Overloads = std::vector<std::unique_ptr<Overload>>;

//! The overloads of the built-in function `upper_name`, or nullptr when there is none.
const Overloads* builtin_function(std::string_view upper_name);
//! Whether the built-in function `upper_name` gives a result from more than its arguments (the
//! clock, the record's flag or number, the display's date format): an expression calling it
//! may change while the fields it reads stay the same.
bool reads_beyond_arguments(std::string_view upper_name);
//! The overloads of an operator other than .AND., .OR. and .NOT.
const Overloads& operator_overloads(Op op);

//! The node of a call of `operation`: a typed node when the arguments' static
//! types fit an overload, otherwise one that chooses among `candidates` (those
//! of the right arity) by the values and throws an argument error when none fits.
NodePtr bind_overload(std::string_view operation, const Overloads& candidates, std::vector<NodePtr> args);

//! Decimals beyond this are not kept: a double carries no more.
inline constexpr int kMaxDecimals = 15;

}  // namespace rt::expr
