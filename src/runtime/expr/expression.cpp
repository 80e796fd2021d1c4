/*
 * Compiles the source of an expression once into a tree of nodes that can then be evaluated
 * repeatedly. Compiler walks the parsed syntax, resolves names and picks a node by the static
 * types of its children, noting the fields read along the way. The evaluating methods ask the root
 * for its result and pass a Context with the resolver and settings down the tree. Nodes keep
 * results in their own buffers, so each evaluation first takes a Program::Run, which refuses
 * reentry.
 */
#include "runtime/expr/expression.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/expr/builtins.h"
#include "runtime/expr/node.h"
#include "runtime/expr/parser.h"

namespace rt::expr {
namespace {

using core::Value;

class Literal final : public Node {
 public:
  // The base is initialized before value_, so the type is read before v is moved away.
  explicit Literal(Value v) : Node(static_of(v.type())), value_(std::move(v)) {}
  Value value(Context&) const override { return value_; }
  bool logical(Context&) const override { return value_.as_bool(); }
  double number(Context&, int* decimals) const override {
    if (decimals) *decimals = value_.decimals();
    return value_.as_number();
  }
  std::string_view text(Context&) const override { return value_.as_text(); }
  core::DayNumber date(Context&) const override { return value_.as_date(); }

 private:
  Value value_;
};

// A field of a work area, read through the resolver; over a blank record it
// reads as the empty value of its type and width.
class Field final : public Node {
 public:
  explicit Field(const FieldRef& ref) : Node(static_of(ref.type)), ref_(ref) {}

  Value value(Context& c) const override {
    if (!c.blank) return c.resolver.read(ref_);
    switch (type()) {
      case Static::logical: return Value(false);
      case Static::number: return Value::number(0, ref_.decimals);
      // The full width lets infer_type_and_length() see the length the field can have: a field of
      // width 10 reads as ten blanks.
      case Static::text: return Value(std::string(static_cast<std::size_t>(ref_.width), ' '));
      case Static::date: return Value::date(0);
      case Static::nil:
      case Static::any: break;
    }
    return Value();
  }
  bool logical(Context& c) const override { return !c.blank && c.resolver.read(ref_).as_bool(); }
  double number(Context& c, int* decimals) const override {
    // The decimals come from the field's definition, so they are the same for each record, a blank
    // one included.
    if (decimals) *decimals = ref_.decimals;
    return c.blank ? 0 : c.resolver.read_number(ref_);
  }
  std::string_view text(Context& c) const override {
    // The resolver gets the node's buffer to work with; treat the view as valid just until the
    // next evaluation.
    if (!c.blank) return c.resolver.read_text(ref_, scratch());
    scratch().assign(static_cast<std::size_t>(ref_.width), ' ');
    return scratch();
  }
  core::DayNumber date(Context& c) const override { return c.blank ? 0 : c.resolver.read(ref_).as_date(); }

 private:
  FieldRef ref_;
};

class Variable final : public Node {
 public:
  // The type stays open and the name is looked up each time, since the variable may hold another
  // type at the next evaluation.
  explicit Variable(std::string name) : Node(Static::any), name_(std::move(name)) {}
  Value value(Context& c) const override { return c.resolver.variable(name_); }

 private:
  std::string name_;
};

// A function of the application's registry.
class Call final : public Node {
 public:
  // Shared ownership keeps the function alive as long as the expression, even if the registry lets
  // go of it.
  Call(std::shared_ptr<const Function> fn, std::vector<NodePtr> args)
      : Node(Static::any), fn_(std::move(fn)), args_(std::move(args)) {}
  Value value(Context& c) const override {
    std::vector<Value> values;
    values.reserve(args_.size());
    for (const auto& a : args_) values.push_back(a->value(c));
    return (*fn_)(values);
  }

 private:
  std::shared_ptr<const Function> fn_;
  std::vector<NodePtr> args_;
};

// Text built by appending to the caller's buffer, so an index key such as
// naplo+upper(hivszam) is made without a temporary per part.
class AppendingText : public Node {
 public:
  AppendingText() : Node(Static::text) {}
  std::string_view text(Context& c) const override {
    // Without this a second evaluation would add to the text of the first.
    scratch().clear();
    append_text(c, scratch());
    return scratch();
  }
};

class Concat final : public AppendingText {
 public:
  Concat(NodePtr a, NodePtr b) : a_(std::move(a)), b_(std::move(b)) {}
  void append_text(Context& c, std::string& out) const override {
    a_->append_text(c, out);
    b_->append_text(c, out);
    // out may already hold text of an enclosing concatenation. It counts too, since it ends up in
    // the same result.
    if (out.size() > kMaxText) throw_string_overflow("+");
  }

 private:
  NodePtr a_, b_;
};

// UPPER and LOWER of a text known to be text: converted in place in the
// buffer through the 852 case table (index keys always use 852).
class ChangeCase final : public AppendingText {
 public:
  ChangeCase(NodePtr arg, const unsigned char* table) : arg_(std::move(arg)), table_(table) {}
  void append_text(Context& c, std::string& out) const override {
    // Text that was in the buffer before must keep its case: with "ab" in out and the argument
    // "cd", UPPER starts at 2 and leaves "abCD".
    const std::size_t from = out.size();
    arg_->append_text(c, out);
    // One byte replaces one byte, so the length stays. The inner cast keeps bytes from 128 up from
    // becoming negative indexes.
    for (std::size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(table_[static_cast<unsigned char>(out[i])]);
  }

 private:
  NodePtr arg_;
  const unsigned char* table_;
};

//! A logical operand of .AND., .OR., .NOT. or IIF.
bool logical_operand(Context& c, const Node& n, std::string_view operation) {
  // An operand known to be logical needs no Value. Others are tested after they are evaluated, so
  // a wrong type is an error of the evaluation, not of compile().
  if (n.type() == Static::logical) return n.logical(c);
  const Value v = n.value(c);
  if (!v.is_logical()) throw_argument_error(operation, std::span<const Value>(&v, 1));
  return v.as_bool();
}

// .AND. and .OR. evaluate their right side only when the left does not decide.
class AndOr final : public Node {
 public:
  AndOr(bool is_and, NodePtr a, NodePtr b) : Node(Static::logical), is_and_(is_and), a_(std::move(a)), b_(std::move(b)) {}
  bool logical(Context& c) const override {
    const std::string_view op = is_and_ ? ".AND." : ".OR.";
    // The left side decides when it differs from is_and_: .F. for .AND., .T. for .OR., and the
    // answer is then !is_and_. Otherwise the right side is the answer. A right side of the wrong
    // type goes unnoticed as long as the left decides.
    if (logical_operand(c, *a_, op) != is_and_) return !is_and_;
    return logical_operand(c, *b_, op);
  }

 private:
  bool is_and_;
  NodePtr a_, b_;
};

class Not final : public Node {
 public:
  explicit Not(NodePtr a) : Node(Static::logical), a_(std::move(a)) {}
  bool logical(Context& c) const override { return !logical_operand(c, *a_, ".NOT."); }

 private:
  NodePtr a_;
};

// IIF evaluates the condition and then only the branch it chooses.
class Iif final : public Node {
 public:
  // The base reads the types of the branches before they are moved into the members. Branches of
  // different types make the node any, so its type is known from the value alone.
  Iif(NodePtr cond, NodePtr yes, NodePtr no)
      : Node(yes->type() == no->type() ? yes->type() : Static::any),
        cond_(std::move(cond)), yes_(std::move(yes)), no_(std::move(no)) {}
  // Each accessor calls pick() once and passes the request on, so the chosen branch can answer in
  // its most direct way.
  Value value(Context& c) const override { return pick(c).value(c); }
  bool logical(Context& c) const override { return pick(c).logical(c); }
  double number(Context& c, int* decimals) const override { return pick(c).number(c, decimals); }
  std::string_view text(Context& c) const override { return pick(c).text(c); }
  void append_text(Context& c, std::string& out) const override { pick(c).append_text(c, out); }
  core::DayNumber date(Context& c) const override { return pick(c).date(c); }

 private:
  const Node& pick(Context& c) const { return logical_operand(c, *cond_, "IIF") ? *yes_ : *no_; }
  NodePtr cond_, yes_, no_;
};

[[noreturn]] void throw_compile(core::ErrorCode code, std::string description) {
  core::Error e;
  e.code = code;
  e.description = std::move(description);
  throw core::RuntimeError(std::move(e));
}

// Meant for one expression: compile() fills the list of fields, and take_fields() then moves it
// out.
class Compiler {
 public:
  Compiler(Resolver& resolver, const FunctionRegistry& functions) : resolver_(resolver), functions_(functions) {}

  //! The fields what was compiled reads, when it reads nothing else (Expression::fields_read).
  std::optional<std::vector<FieldRef>> take_fields() { return std::move(fields_); }

  NodePtr compile(const Syntax& s) {
    switch (s.kind) {
      case Syntax::Kind::literal: return std::make_unique<Literal>(s.value);
      case Syntax::Kind::name: return name(s);
      case Syntax::Kind::field: return alias_field(s);
      case Syntax::Kind::call: return call(s);
      case Syntax::Kind::unary:
        // .NOT. has no overload list; logical_operand() checks its operand instead.
        if (s.op == Op::not_) return std::make_unique<Not>(compile(*s.args[0]));
        return bind_overload(op_name(s.op), operator_overloads(s.op), children(s));
      case Syntax::Kind::binary: return binary(s);
    }
    return nullptr;
  }

 private:
  std::vector<NodePtr> children(const Syntax& s) {
    std::vector<NodePtr> out;
    for (const auto& a : s.args) out.push_back(compile(*a));
    return out;
  }

  NodePtr name(const Syntax& s) {
    if (core::upper(s.name) == "NIL") return std::make_unique<Literal>(Value());
    // Fields come before variables, so a field hides a variable of the same name, which can still
    // be reached with M->.
    if (auto ref = resolver_.field("", s.name)) return field(*ref);
    if (resolver_.has_variable(s.name)) return variable(s.name);
    throw_compile(core::ErrorCode::no_var, fmt::format("Unknown name at {}: {}", s.pos, s.name));
  }

  NodePtr alias_field(const Syntax& s) {
    const std::string alias = core::upper(s.alias);
    if (alias == "M" || alias == "MEMVAR") {
      if (resolver_.has_variable(s.name)) return variable(s.name);
      throw_compile(core::ErrorCode::no_var, fmt::format("Unknown variable at {}: {}", s.pos, s.name));
    }
    // FIELD-> searches the same area as a bare name, but does not go on to the variables.
    if (auto ref = resolver_.field(alias == "FIELD" ? std::string_view() : std::string_view(s.alias), s.name))
      return field(*ref);
    throw_compile(core::ErrorCode::no_field, fmt::format("Unknown field at {}: {}->{}", s.pos, s.alias, s.name));
  }

  NodePtr call(const Syntax& s) {
    const std::string fn = core::upper(s.name);
    if (fn == "IIF" || fn == "IF") {
      // IIF is kept out of the built-in table because the functions there have all their arguments
      // evaluated, and IIF must leave one branch alone.
      if (s.args.size() != 3) wrong_arity(s, fn);
      auto args = children(s);
      return std::make_unique<Iif>(std::move(args[0]), std::move(args[1]), std::move(args[2]));
    }
    // Built-ins are looked up first, so a registered function with the same name is not reached.
    if (const Overloads* overloads = builtin_function(fn)) {
      if (reads_beyond_arguments(fn)) fields_.reset();
      const bool arity_known = std::any_of(overloads->begin(), overloads->end(),
                                           [&](const auto& o) { return o->arity() == s.args.size(); });
      // A wrong count is reported at compile time, while wrong types wait for the evaluation.
      // After this test UPPER and LOWER, which have a single overload with one argument, are sure
      // to have args[0].
      if (!arity_known) wrong_arity(s, fn);
      auto args = children(s);
      // An argument of unknown type goes to the ordinary overload, which tests it when it runs.
      if ((fn == "UPPER" || fn == "LOWER") && args[0]->type() == Static::text) {
        const auto& tables = core::char_tables(core::CodePage::cp852);
        return std::make_unique<ChangeCase>(std::move(args[0]), fn == "UPPER" ? tables.upper : tables.lower);
      }
      return bind_overload(fn, *overloads, std::move(args));
    }
    if (auto registered = functions_.find(fn)) {
      fields_.reset();  // the application's function may read anything
      return std::make_unique<Call>(std::move(registered), children(s));
    }
    throw_compile(core::ErrorCode::no_func, fmt::format("Unknown function at {}: {}", s.pos, s.name));
  }

  [[noreturn]] static void wrong_arity(const Syntax& s, const std::string& fn) {
    core::Error e;
    e.code = core::ErrorCode::argument;
    e.description = fmt::format("Wrong number of arguments at {}: {} arguments", s.pos, s.args.size());
    e.operation = fn;
    throw core::RuntimeError(std::move(e));
  }

  NodePtr binary(const Syntax& s) {
    auto args = children(s);
    // Taken before the overloads, as those evaluate both sides.
    if (s.op == Op::and_ || s.op == Op::or_)
      return std::make_unique<AndOr>(s.op == Op::and_, std::move(args[0]), std::move(args[1]));
    // Both sides must be known to be text. If one is a variable, the overload list is used and the
    // values decide between adding, joining and shifting a date.
    if (s.op == Op::add && args[0]->type() == Static::text && args[1]->type() == Static::text)
      return std::make_unique<Concat>(std::move(args[0]), std::move(args[1]));
    return bind_overload(op_name(s.op), operator_overloads(s.op), std::move(args));
  }

  NodePtr field(const FieldRef& ref) {
    // Once fields_ is reset nothing sets it again, and later fields are not noted. A field used
    // twice is listed once, by area and index, though each use gets a node and so a buffer of its
    // own.
    if (fields_ && std::none_of(fields_->begin(), fields_->end(), [&](const FieldRef& f) {
          return f.area == ref.area && f.index == ref.index;
        }))
      fields_->push_back(ref);
    return std::make_unique<Field>(ref);
  }

  NodePtr variable(const std::string& name) {
    // A variable can change while the fields stay the same, so a list of fields would no longer
    // account for the result.
    fields_.reset();
    return std::make_unique<Variable>(name);
  }

  Resolver& resolver_;
  const FunctionRegistry& functions_;
  // Starts as an empty list and not as nullopt: a constant expression reads no fields and nothing
  // else either.
  std::optional<std::vector<FieldRef>> fields_ = std::vector<FieldRef>{};  //!< Expression::fields_read()
};

}  // namespace

struct Expression::Program {
  std::string source;
  NodePtr root;
  std::optional<std::vector<FieldRef>> fields;  //!< fields_read()
  mutable bool busy = false;  //!< nodes keep their results in place: no reentry

  // Marks the program busy for one evaluation.
  class Run {
   public:
    explicit Run(const Program& p) : p_(p) {
      // This can happen when an application's function evaluates the expression that called it. As
      // the constructor throws, the destructor does not run, and busy stays set for the outer
      // evaluation.
      if (p_.busy) {
        core::Error e;
        e.code = core::ErrorCode::internal;
        e.description = "Expression evaluated within its own evaluation";
        e.operation = p_.source;
        throw core::RuntimeError(std::move(e));
      }
      p_.busy = true;
    }
    // Also runs when an evaluation throws, so the expression can be used again after an error.
    ~Run() { p_.busy = false; }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    const Program& p_;
  };
};

// The constructor, moves and destructor are defined here, where Program is complete, as unique_ptr
// needs that to delete it. A moved-from Expression has no program and may just be destroyed or
// assigned to.
Expression::Expression(std::unique_ptr<Program> program) : program_(std::move(program)) {}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::~Expression() = default;

Expression Expression::compile(std::string_view source, Resolver& resolver, const FunctionRegistry& functions) {
  // The syntax tree lives for this call alone; the nodes hold their own copies of names, literals
  // and field references.
  const auto syntax = parse(source);
  auto program = std::make_unique<Program>();
  program->source = std::string(source);
  Compiler compiler(resolver, functions);
  // Fields are resolved here, against this resolver, so one passed to an evaluation later must
  // understand the same FieldRefs.
  program->root = compiler.compile(*syntax);
  program->fields = compiler.take_fields();
  return Expression(std::move(program));
}

const std::string& Expression::source() const { return program_->source; }

const std::optional<std::vector<FieldRef>>& Expression::fields_read() const { return program_->fields; }

// No value means that the type is settled by the evaluation, which is not the same as NIL.
std::optional<core::Type> Expression::type() const {
  switch (program_->root->type()) {
    case Static::nil: return core::Type::nil;
    case Static::logical: return core::Type::logical;
    case Static::number: return core::Type::number;
    case Static::text: return core::Type::text;
    case Static::date: return core::Type::date;
    case Static::any: break;
  }
  return std::nullopt;
}

core::Value Expression::evaluate(Resolver& resolver, const Settings& settings) const {
  const Program::Run run(*program_);
  Context c{resolver, settings, false};
  return program_->root->value(c);
}

bool Expression::evaluate_logical(Resolver& resolver, const Settings& settings) const {
  const Program::Run run(*program_);
  Context c{resolver, settings, false};
  // The source text serves as the name of the operation in the error for a result that is not
  // logical.
  return logical_operand(c, *program_->root, program_->source);
}

void Expression::evaluate_text(Resolver& resolver, std::string& out, const Settings& settings) const {
  const Program::Run run(*program_);
  Context c{resolver, settings, false};
  const Node& root = *program_->root;
  // Known text is written straight into the caller's buffer. If that throws, out holds what was
  // written so far, while the path below changes out just on success.
  if (root.type() == Static::text) {
    out.clear();
    root.append_text(c, out);
    return;
  }
  Value v = root.value(c);
  if (!v.is_text()) throw_argument_error(program_->source, std::span<const Value>(&v, 1));
  out = std::move(v.as_text());
}

ResultShape Expression::infer_type_and_length(Resolver& resolver, const Settings& settings) const {
  const Program::Run run(*program_);
  // With the blank flag set, fields give empty values of full width. Variables and the
  // application's functions are evaluated as usual, so they still need to work here.
  Context c{resolver, settings, true};
  const Value v = program_->root->value(c);
  ResultShape shape;
  shape.type = v.type();
  switch (v.type()) {
    // Two fields of width 20 and 5 joined with "+" give 25.
    case core::Type::text: shape.length = static_cast<int>(v.as_text().size()); break;
    case core::Type::number:
      // A number gets the length 8 whatever its size; its decimals are those the blank evaluation
      // yields.
      shape.length = 8;
      shape.decimals = v.decimals();
      break;
    case core::Type::date: shape.length = 8; break;
    case core::Type::logical: shape.length = 1; break;
    default: break;
  }
  return shape;
}

}  // namespace rt::expr
