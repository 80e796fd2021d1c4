// Calls from the framework up into higher subsystems ("calls by name"): each is an entry
// point that its subsystem fills at start-up; until then the caller runs without it.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace framework {

template <class Signature>
class EntryPoint;

//! One named entry point. The owning subsystem installs its function once at start-up;
//! calling an entry point that nobody has installed does nothing and gives R's default.
template <class R, class... Args>
class EntryPoint<R(Args...)> {
 public:
  explicit EntryPoint(std::string name) : name_(std::move(name)) {}
  EntryPoint(const EntryPoint&) = delete;
  EntryPoint& operator=(const EntryPoint&) = delete;

  const std::string& name() const { return name_; }
  void install(std::function<R(Args...)> fn) { fn_ = std::move(fn); }
  void uninstall() { fn_ = nullptr; }
  bool installed() const { return static_cast<bool>(fn_); }

  R operator()(Args... args) const {
    if (!fn_) return R();
    return fn_(std::forward<Args>(args)...);
  }

 private:
  std::string name_;
  std::function<R(Args...)> fn_;
};

}  // namespace framework
