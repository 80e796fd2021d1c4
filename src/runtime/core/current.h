// The "one in force" pattern of program-wide state: a slot that points at the state
// in use, and a scope that puts a state in force for its lifetime.
#pragma once

namespace rt::core {

//! Makes `value` the one in force in the slot that `Slot()` names for the scope's lifetime,
//! then puts the previous one back. The slot is a function so that each state keeps its
//! pointer private to its own module; scopes nest, the innermost wins.
//!
//!   Rule 1: the previous value comes back on every path out of the scope, exceptions included.
//!   Rule 2: scopes end in reverse order of their start (they are stack objects, never moved).
template <class T, T*& (*Slot)()>
class CurrentScope {
 public:
  explicit CurrentScope(T& value) : previous_(Slot()) { Slot() = &value; }
  ~CurrentScope() { Slot() = previous_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  T* previous_;
};

}  // namespace rt::core
