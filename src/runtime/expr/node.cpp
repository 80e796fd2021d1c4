/*
 * Gives nodes their default accessors and builds the errors that operations throw. value() picks
 * the typed accessor by static type and wraps its result, while the typed accessors unwrap
 * value(), so a node implements one side and inherits the other. Text results pass through storage
 * held by the node, which is why a const call still changes it.
 */
#include "runtime/expr/node.h"

#include <utility>

#include "runtime/core/error.h"

namespace rt::expr {

Static static_of(core::Type t) {
  switch (t) {
    case core::Type::nil: return Static::nil;
    case core::Type::logical: return Static::logical;
    case core::Type::number: return Static::number;
    case core::Type::text: return Static::text;
    case core::Type::date: return Static::date;
    default: return Static::any;
  }
}

core::Value Node::value(Context& c) const {
  switch (type_) {
    case Static::logical: return core::Value(logical(c));
    case Static::number: {
      int decimals = 0;
      const double x = number(c, &decimals);
      return core::Value::number(x, decimals);
    }
    case Static::text: return core::Value(std::string(text(c)));
    case Static::date: return core::Value::date(date(c));
    case Static::nil:
    case Static::any: break;
  }
  // A node typed any has no typed accessor to ask, so it must override value() itself to yield
  // more than this default Value.
  return core::Value();
}

bool Node::logical(Context& c) const { return value(c).as_bool(); }

double Node::number(Context& c, int* decimals) const {
  const core::Value v = value(c);
  if (decimals) *decimals = v.decimals();
  return v.as_number();
}

std::string_view Node::text(Context& c) const {
  core::Value v = value(c);
  // The Value dies with this call, so its text moves into the node's own storage before a view of
  // it is returned.
  scratch_ = std::move(v.as_text());
  return scratch_;
}

void Node::append_text(Context& c, std::string& out) const { out.append(text(c)); }

core::DayNumber Node::date(Context& c) const { return value(c).as_date(); }

void throw_argument_error(std::string_view operation, std::span<const core::Value> args) {
  core::Error e;
  e.code = core::ErrorCode::argument;
  e.description = "Argument error";
  e.operation = std::string(operation);
  for (const auto& a : args) e.args.push_back(a.to_display());
  throw core::RuntimeError(std::move(e));
}

void throw_string_overflow(std::string_view operation) {
  core::Error e;
  e.code = core::ErrorCode::argument;
  e.description = "String overflow";
  e.operation = std::string(operation);
  throw core::RuntimeError(std::move(e));
}

}  // namespace rt::expr
