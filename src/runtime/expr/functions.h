// The registry of the application's own expression functions (the VAT formulas'
// C(code, rate), GYAKORISAG() ...), found by name when an expression is compiled.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/core/value.h"

namespace rt::expr {

//! A function the application adds: it receives its evaluated arguments
//! (omitted ones as NIL) and returns a value; it checks their count and types
//! itself and throws a core::RuntimeError when they do not suit it.
using Function = std::function<core::Value(std::span<const core::Value>)>;

//! Functions by name, compared without case. The built-in functions (UPPER,
//! SUBSTR ...) are no part of it and win over a registered one of the same name.
class FunctionRegistry {
 public:
  //! Adds `fn` under `name`, replacing a function of that name. Expressions
  //! compiled before keep the function they were compiled with.
  void add(std::string_view name, Function fn);
  bool remove(std::string_view name);
  //! The function of `name`, or nullptr.
  std::shared_ptr<const Function> find(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::shared_ptr<const Function>> functions_;  //!< upper-case names
};

//! The program's registry, which the application fills at start-up; compiling
//! uses it unless given another.
FunctionRegistry& application_functions();

}  // namespace rt::expr
