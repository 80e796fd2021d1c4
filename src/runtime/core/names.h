// Named variables: where one function reads another's variable by its name (the
// F3 picker, expressions), a scope publishes names that lookups find innermost first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt::core {

//! The stack of named bindings. Names are compared without case; the newest
//! binding of a name hides the older ones until its scope ends.
class NameTable {
 public:
  //! The innermost binding of `name`, or nullptr.
  Value* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  //! The value of `name`; an unknown name throws ErrorCode::no_var.
  const Value& get(std::string_view name) const;
  //! Writes to the innermost binding of `name`; an unknown name throws ErrorCode::no_var.
  void set(std::string_view name, Value v);
  //! Count of live bindings, shadowed ones included.
  std::size_t size() const { return bindings_.size(); }

 private:
  friend class NameScope;
  struct Binding {
    std::string name;
    Value* target;
  };
  std::vector<Binding> bindings_;
  int open_scopes_ = 0;
};

//! The program's table of named values (one per thread).
NameTable& named_values();

//! Publishes names for its lifetime. Scopes nest: they end in the reverse order
//! of their creation, which RAII gives, and names are bound into the innermost one.
class NameScope {
 public:
  explicit NameScope(NameTable& table = named_values());
  ~NameScope();
  NameScope(const NameScope&) = delete;
  NameScope& operator=(const NameScope&) = delete;

  //! Binds `name` to a value the scope holds; returns it for the caller's use.
  Value& bind(std::string name, Value v = Value());
  //! Binds `name` to the caller's variable (passing by reference, @): reads and
  //! writes by name reach `target`, which must outlive the scope.
  void bind_ref(std::string name, Value& target);

 private:
  NameTable& table_;
  std::size_t base_;          //!< bindings below this belong to outer scopes
  int level_;                 //!< nesting depth, 1 for the outermost scope
  std::deque<Value> owned_;   //!< stable addresses for the values bound by value
};

}  // namespace rt::core
