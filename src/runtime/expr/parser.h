// The parser of the expression language: source text to a syntax tree, with the
// xBase precedence (sign, power, product, sum, comparison, .NOT., .AND., .OR.).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt::expr {

enum class Op {
  add, sub, mul, div, mod, power,
  equal, exact, not_equal, less, less_equal, greater, greater_equal, contains,
  and_, or_, not_, negate, plus,
};

//! The operator as written in error messages: "+", "==", ".AND." ...
std::string_view op_name(Op op);

struct Syntax {
  enum class Kind {
    literal,  //!< `value`
    name,     //!< `name`: a field of the current area or a named variable
    field,    //!< `alias`->`name`
    call,     //!< `name`(`args`); an empty argument is a NIL literal
    unary,    //!< `op` `args[0]`
    binary,   //!< `args[0]` `op` `args[1]`
  };
  Kind kind = Kind::literal;
  std::size_t pos = 0;  //!< 1-based position of the token that made the node
  core::Value value;
  std::string alias;
  std::string name;
  Op op = Op::add;
  std::vector<std::unique_ptr<Syntax>> args;
  int height = 1;  //!< levels of the subtree, this node included
};

//! The deepest tree the parser accepts: evaluation recurses along it.
inline constexpr int kMaxDepth = 256;

//! Parses a whole expression. Errors throw RuntimeError (ErrorCode::syntax) with
//! the 1-based position; so does nesting deeper than kMaxDepth.
std::unique_ptr<Syntax> parse(std::string_view source);

}  // namespace rt::expr
