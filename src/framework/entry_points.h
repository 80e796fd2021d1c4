// Calls from the framework up into higher subsystems ("calls by name"): each is an entry
// point that its subsystem fills at start-up; until then the caller runs without it.
//
// Rule 1: every entry point is an object of static storage named once, in the module of the
//         layer that calls it; the subsystem that owns the target installs it from its
//         folder's one install_entry_points(), which the program calls before MAIN.
// Rule 2: each entry point registers itself by name while it exists, so a test can walk
//         them all and find the ones that nobody installs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace framework {

//! What every entry point has, whatever its signature: its name and whether it is filled.
class EntryPointBase {
 public:
  EntryPointBase(const EntryPointBase&) = delete;
  EntryPointBase& operator=(const EntryPointBase&) = delete;

  const std::string& name() const { return name_; }
  virtual bool installed() const = 0;

 protected:
  //! Registers the entry point (rule 2); the destructor takes it off again.
  explicit EntryPointBase(std::string name);
  virtual ~EntryPointBase();

 private:
  std::string name_;
};

//! Every entry point that exists now, in the order they were made.
std::vector<const EntryPointBase*> entry_points();
//! The entry point of that name, nullptr when none has it.
const EntryPointBase* find_entry_point(std::string_view name);

template <class Signature>
class EntryPoint;

//! One named entry point. The owning subsystem installs its function once at start-up;
//! calling an entry point that nobody has installed does nothing and gives R's default.
template <class R, class... Args>
class EntryPoint<R(Args...)> final : public EntryPointBase {
 public:
  explicit EntryPoint(std::string name) : EntryPointBase(std::move(name)) {}

  void install(std::function<R(Args...)> fn) { fn_ = std::move(fn); }
  void uninstall() { fn_ = nullptr; }
  bool installed() const override { return static_cast<bool>(fn_); }

  R operator()(Args... args) const {
    if (!fn_) return R();
    return fn_(std::forward<Args>(args)...);
  }

 private:
  std::function<R(Args...)> fn_;
};

}  // namespace framework
