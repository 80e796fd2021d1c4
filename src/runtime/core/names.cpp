/*
 * Keeps a stack of name bindings that lookups scan from the newest end, so an inner name hides an
 * outer one. A scope notes the stack's height when it opens and cuts back to it when it ends.
 * Bindings hold plain pointers, either into a scope's own values or to a caller's variable, so
 * scopes must close in reverse order of opening.
 */
#include "runtime/core/names.h"

#include <cassert>

#include "runtime/core/error.h"

namespace rt::core {
namespace {

[[noreturn]] void throw_no_var(std::string_view name) {
  Error e;
  e.code = ErrorCode::no_var;
  e.description = "Variable does not exist";
  e.operation = std::string(name);
  throw RuntimeError(std::move(e));
}

}  // namespace

Value* NameTable::find(std::string_view name) const {
  // Newest first; the table is a few dozen names at most, so a scan beats hashing.
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
    if (NoCaseEqual()(it->name, name)) return it->target;
  return nullptr;
}

const Value& NameTable::get(std::string_view name) const {
  if (const Value* v = find(name)) return *v;
  throw_no_var(name);
}

void NameTable::set(std::string_view name, Value v) {
  Value* target = find(name);
  if (!target) throw_no_var(name);
  *target = std::move(v);
}

NameTable& named_values() {
  thread_local NameTable table;
  return table;
}

NameScope::NameScope(NameTable& table)
    : table_(table), base_(table.bindings_.size()), level_(++table.open_scopes_) {}

NameScope::~NameScope() {
  // This runs before owned_ is destroyed, so no binding is left pointing at a dead value.
  table_.bindings_.resize(base_);
  --table_.open_scopes_;
}

Value& NameScope::bind(std::string name, Value v) {
  assert(level_ == table_.open_scopes_ && "names are bound into the innermost scope only");
  // The table keeps this slot's address; a deque's emplace_back leaves references to earlier
  // elements valid.
  Value& slot = owned_.emplace_back(std::move(v));
  table_.bindings_.push_back({std::move(name), &slot});
  return slot;
}

void NameScope::bind_ref(std::string name, Value& target) {
  assert(level_ == table_.open_scopes_ && "names are bound into the innermost scope only");
  table_.bindings_.push_back({std::move(name), &target});
}

}  // namespace rt::core
