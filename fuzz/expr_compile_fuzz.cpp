// Arbitrary bytes as expression text: compiling and evaluating must end in a
// value or a RuntimeError, never a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/error.h"
#include "runtime/expr/expression.h"

namespace {

using rt::core::Value;
using rt::expr::Expression;

// Fields of every type, one other area and a variable, as names to hit.
rt::expr::MapResolver& resolver() {
  static rt::expr::MapResolver r = [] {
    rt::expr::MapResolver m;
    m.define("kod", Value("5811    "));
    m.define("n", Value::number(12.5, 2));
    m.define("l", Value(true));
    m.define("d", Value::date(2460000));
    m.define("e", Value::date(0));
    m.define("a", "v", Value("E"));
    m.set_variable("x", Value::number(3, 0));
    m.set_variable("s", Value("abc"));
    return m;
  }();
  return r;
}

const rt::expr::FunctionRegistry& functions() {
  static const rt::expr::FunctionRegistry f = [] {
    rt::expr::FunctionRegistry reg;
    reg.add("C", [](std::span<const Value> args) { return args.empty() ? Value() : args[0]; });
    return reg;
  }();
  return f;
}

template <class F>
void quietly(F&& f) {
  try {
    f();
  } catch (const rt::core::RuntimeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto& r = resolver();
  quietly([&] {
    const auto e = Expression::compile(text, r, functions());
    quietly([&] { e.evaluate(r); });
    quietly([&] { e.evaluate(r, rt::expr::Settings{.exact = false}); });
    quietly([&] { e.evaluate_logical(r); });
    quietly([&] {
      std::string key;
      e.evaluate_text(r, key);
    });
    quietly([&] { e.infer_type_and_length(r); });
  });
  return 0;
}
