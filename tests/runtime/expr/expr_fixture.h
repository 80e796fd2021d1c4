// A sample record for the expression tests: fields of the ledger tables the
// index catalogue keys on, in one in-memory resolver.
#pragma once

#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/value.h"
#include "runtime/expr/expression.h"
#include "runtime/expr/resolver.h"

namespace rt::expr::testing {

//! Text padded to a field width, as a C field holds it.
inline core::Value c(const std::string& s, int width) {
  return core::Value(s + std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, ' '));
}
inline core::Value n(double x, int decimals = 0) { return core::Value::number(x, decimals); }

//! One record with the fields of tetel, szamla, ev_azon, bevsorok, ... and anal_fej by alias.
MapResolver sample_record();

//! The error a call throws; code none when it throws nothing.
core::Error error_of(const std::function<void()>& f);

//! Compiles over `r` and evaluates.
core::Value eval(const std::string& text, Resolver& r, Settings s = {});

}  // namespace rt::expr::testing
