/*
 * Stores functions by upper-cased name, so adding, removing and finding agree however the caller
 * writes it.
 */
#include "runtime/expr/functions.h"

#include <utility>

#include "runtime/core/codepage.h"

namespace rt::expr {

void FunctionRegistry::add(std::string_view name, Function fn) {
  // The new function gets its own shared object, so a pointer handed out earlier by find() still
  // works.
  functions_[core::upper(name)] = std::make_shared<const Function>(std::move(fn));
}

bool FunctionRegistry::remove(std::string_view name) { return functions_.erase(core::upper(name)) > 0; }

std::shared_ptr<const Function> FunctionRegistry::find(std::string_view name) const {
  const auto it = functions_.find(core::upper(name));
  return it == functions_.end() ? nullptr : it->second;
}

FunctionRegistry& application_functions() {
  static FunctionRegistry registry;
  return registry;
}

}  // namespace rt::expr
