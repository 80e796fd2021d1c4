/*
 * Builds the lists of typed overloads for the built-in functions and operators, and turns a call
 * into the node that evaluates it. The parameter and result types of each function, mapped through
 * Arg and Ret, give its signature, and add() files it in a list. bind_overload() walks a list in
 * order: known types that fit make a Bound node, which fetches children straight into parameters,
 * and otherwise a Dynamic node tests the values at each evaluation. The order of the add() calls
 * therefore decides which overload wins. The tables are built on first use and stay, so nodes may
 * point into them.
 */
#include "runtime/expr/builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace rt::expr {
namespace {

using core::Number;
using core::Value;
using Text = std::string_view;

//! The result of a division by zero: the error handler's answer (0, quietly, unless a
//! program's handler decides otherwise).
double zero_division(std::string_view operation) {
  core::Error e;
  e.code = core::ErrorCode::zero_div;
  e.description = "Zero divisor";
  e.operation = std::string(operation);
  e.can_default = true;
  // If recover() comes back, the division yields 0 and evaluation goes on.
  core::recover(e);
  return 0;
}

//! A date parameter, kept apart from plain integers.
struct Day {
  // As a struct it gets an Arg and a Ret of its own, so a date overload is not confused with a
  // numeric one. Day number 0 is the empty date.
  core::DayNumber day;
};

// How a parameter type is fetched from a child node (fast) or from a value.
template <class T>
struct Arg;
// A view, not a copy: what the child returns, or the Value it was taken from, has to outlive the
// call of the function.
template <>
struct Arg<Text> {
  static constexpr Static kind = Static::text;
  static Text fast(const Node& n, Context& c) { return n.text(c); }
  static bool accepts(const Value& v) { return v.is_text(); }
  static Text from(const Value& v) { return v.as_text(); }
};
// For parameters whose decimals do not matter, such as a width or a count; the null pointer tells
// the child not to report them.
template <>
struct Arg<double> {
  static constexpr Static kind = Static::number;
  static double fast(const Node& n, Context& c) { return n.number(c, nullptr); }
  static bool accepts(const Value& v) { return v.is_number(); }
  static double from(const Value& v) { return v.as_number(); }
};
// It has the same static kind as double, so two overloads of one arity must not differ in that
// alone: the first in the list would take both.
template <>
struct Arg<Number> {
  static constexpr Static kind = Static::number;
  static Number fast(const Node& n, Context& c) {
    Number r;
    r.value = n.number(c, &r.decimals);
    return r;
  }
  static bool accepts(const Value& v) { return v.is_number(); }
  static Number from(const Value& v) { return {v.as_number(), v.decimals()}; }
};
template <>
struct Arg<bool> {
  static constexpr Static kind = Static::logical;
  static bool fast(const Node& n, Context& c) { return n.logical(c); }
  static bool accepts(const Value& v) { return v.is_logical(); }
  static bool from(const Value& v) { return v.as_bool(); }
};
template <>
struct Arg<Day> {
  static constexpr Static kind = Static::date;
  static Day fast(const Node& n, Context& c) { return {n.date(c)}; }
  static bool accepts(const Value& v) { return v.is_date(); }
  static Day from(const Value& v) { return {v.as_date()}; }
};
// It fits whatever it is given, so in a list it belongs after the overloads with exact types, or
// they would not be reached.
template <>
struct Arg<Value> {
  static constexpr Static kind = Static::any;
  static Value fast(const Node& n, Context& c) { return n.value(c); }
  static bool accepts(const Value&) { return true; }
  static Value from(const Value& v) { return v; }
};

// How a result type becomes a value.
template <class R>
struct Ret;
// A function may return text, a logical, a number or a date. There is no Ret for Value, so
// Overload::result() is always a definite type.
template <>
struct Ret<std::string> {
  static constexpr Static kind = Static::text;
  static Value wrap(std::string s) { return Value(std::move(s)); }
};
template <>
struct Ret<bool> {
  static constexpr Static kind = Static::logical;
  static Value wrap(bool b) { return Value(b); }
};
template <>
struct Ret<Number> {
  static constexpr Static kind = Static::number;
  static Value wrap(Number n) { return Value::number(n.value, n.decimals); }
};
template <>
struct Ret<Day> {
  static constexpr Static kind = Static::date;
  static Value wrap(Day d) { return Value::date(d.day); }
};

template <class R, class... A>
using TypedFn = R (*)(Context&, A...);

// A call whose children's static types are the parameter types: each child is
// evaluated straight into its parameter, no Value in between.
template <class R, class... A>
class Bound final : public Node {
 public:
  Bound(TypedFn<R, A...> fn, std::vector<NodePtr> args) : Node(Ret<R>::kind), fn_(fn), args_(std::move(args)) {}

  Value value(Context& c) const override { return Ret<R>::wrap(call(c, std::index_sequence_for<A...>{})); }
  bool logical(Context& c) const override {
    // When the accessor matches the result type, the function's result is returned without a Value
    // around it; the other accessors fall back to those of Node.
    if constexpr (std::is_same_v<R, bool>) return call(c, std::index_sequence_for<A...>{});
    return Node::logical(c);
  }
  double number(Context& c, int* decimals) const override {
    if constexpr (std::is_same_v<R, Number>) {
      const Number n = call(c, std::index_sequence_for<A...>{});
      if (decimals) *decimals = n.decimals;
      return n.value;
    }
    return Node::number(c, decimals);
  }
  std::string_view text(Context& c) const override {
    if constexpr (std::is_same_v<R, std::string>) {
      // The function returns an owned string. Keeping it in the node's buffer lets a view be
      // handed out, which holds until the node is evaluated again.
      scratch() = call(c, std::index_sequence_for<A...>{});
      return scratch();
    }
    return Node::text(c);
  }
  core::DayNumber date(Context& c) const override {
    if constexpr (std::is_same_v<R, Day>) return call(c, std::index_sequence_for<A...>{}).day;
    return Node::date(c);
  }

 private:
  template <std::size_t... I>
  R call(Context& c, std::index_sequence<I...>) const {
    // A braced list evaluates left to right: arguments are evaluated in the order written.
    std::tuple<A...> args{Arg<A>::fast(*args_[I], c)...};
    // Moving the parameters spares a copy of those taken as Value; views, numbers and dates are
    // simply copied.
    return std::apply([&](auto&&... a) { return fn_(c, std::move(a)...); }, std::move(args));
  }

  TypedFn<R, A...> fn_;
  std::vector<NodePtr> args_;
};

// The pack A yields the arity and both tests, so a signature is written once, in the function
// itself.
template <class R, class... A>
class Typed final : public Overload {
 public:
  explicit Typed(TypedFn<R, A...> fn) : fn_(fn) {}

  std::size_t arity() const override { return sizeof...(A); }
  Static result() const override { return Ret<R>::kind; }
  bool fits(std::span<const Static> args) const override {
    // The size is tested first, because fits_each() indexes args by the positions of the
    // parameters.
    return args.size() == sizeof...(A) && fits_each(args, std::index_sequence_for<A...>{});
  }
  bool accepts(std::span<const Value> args) const override {
    return args.size() == sizeof...(A) && accepts_each(args, std::index_sequence_for<A...>{});
  }
  Value call(Context& c, std::span<const Value> args) const override {
    return call_with(c, args, std::index_sequence_for<A...>{});
  }
  NodePtr bind(std::vector<NodePtr> args) const override {
    return std::make_unique<Bound<R, A...>>(fn_, std::move(args));
  }

 private:
  template <std::size_t... I>
  static bool fits_each([[maybe_unused]] std::span<const Static> args, std::index_sequence<I...>) {
    // Kinds must match exactly, with no conversion. An empty pack folds to true, so DATE() fits an
    // empty argument list.
    return ((Arg<A>::kind == Static::any || Arg<A>::kind == args[I]) && ...);
  }
  template <std::size_t... I>
  static bool accepts_each([[maybe_unused]] std::span<const Value> args, std::index_sequence<I...>) {
    return (Arg<A>::accepts(args[I]) && ...);
  }
  template <std::size_t... I>
  Value call_with(Context& c, [[maybe_unused]] std::span<const Value> args, std::index_sequence<I...>) const {
    // The arguments are values already, so the unspecified order in which a call evaluates its
    // operands makes no difference here.
    return Ret<R>::wrap(fn_(c, Arg<A>::from(args[I])...));
  }

  TypedFn<R, A...> fn_;
};

// A call whose argument types are only known when it runs: the values choose
// the overload, and when none fits it is the operation's argument error.
class Dynamic final : public Node {
 public:
  Dynamic(std::string operation, std::vector<const Overload*> candidates, std::vector<NodePtr> args, Static type)
      : Node(type), operation_(std::move(operation)), candidates_(std::move(candidates)), args_(std::move(args)) {}

  Value value(Context& c) const override {
    // A fixed array avoids allocating the list at each evaluation, so a node may have at most
    // kMaxArity arguments. For functions the compiler sees to that by rejecting a count that no
    // overload has.
    std::array<Value, kMaxArity> values;
    // Arguments are evaluated once, left to right, before the first candidate is tried.
    for (std::size_t i = 0; i < args_.size(); ++i) values[i] = args_[i]->value(c);
    const std::span<const Value> given(values.data(), args_.size());
    // The first candidate that accepts the values answers: for a date + a number, the Number and
    // Text overloads refuse and the one with Day and double is called.
    for (const Overload* o : candidates_)
      if (o->accepts(given)) return o->call(c, given);
    throw_argument_error(operation_, given);
  }

  static constexpr std::size_t kMaxArity = 3;

 private:
  std::string operation_;
  std::vector<const Overload*> candidates_;
  std::vector<NodePtr> args_;
};

// R and A are deduced from a function pointer, which is why the lambdas below have a leading +: a
// closure itself would not match TypedFn.
template <class R, class... A>
void add(Overloads& list, TypedFn<R, A...> fn) {
  // Dynamic::value() stores the arguments in an array of this size, so a longer signature needs a
  // larger kMaxArity first.
  static_assert(sizeof...(A) <= Dynamic::kMaxArity);
  list.push_back(std::make_unique<Typed<R, A...>>(fn));
}

// ---- helpers shared by the functions and operators ----

//! A count or position argument as an int: truncated toward zero, clamped far
//! beyond any text length, NaN as 0.
int to_int(double x) {
  // NaN is the one value unequal to itself. It is caught first because clamping would let it
  // through, and converting it to int is undefined.
  if (!(x == x)) return 0;
  // Clamping before the cast keeps the value within int: 3.9 gives 3, -3.9 gives -3 and 1e12 gives
  // 1000000000.
  return static_cast<int>(std::clamp(x, -1e9, 1e9));
}

//! A length the result will have; beyond kMaxText it is the operation's overflow.
int length_arg(double n, std::string_view operation) {
  const int len = to_int(n);
  // Negative lengths pass through unchanged; without the sign test they would turn into huge
  // unsigned numbers and count as overflow.
  if (len > 0 && static_cast<std::size_t>(len) > kMaxText) throw_string_overflow(operation);
  return len;
}

// 2.7 gives 2, -1 gives 0 and 40 gives 15.
int decimals_arg(double n) { return std::clamp(to_int(n), 0, kMaxDecimals); }

// Factors with 10 and 8 decimals would make a product with 18; it is marked with 15.
Number number(double value, int decimals) { return {value, std::min(decimals, kMaxDecimals)}; }

//! Date plus days; the empty date stays empty, and so does a result outside 0001-9999.
Day shift(Day d, double days) {
  // Both limits are worked out on the first call and kept for later ones.
  static const core::DayNumber first = core::date_from_ymd(1, 1, 1);
  static const core::DayNumber last = core::date_from_ymd(9999, 12, 31);
  if (d.day == 0) return d;
  // A fraction of a day is dropped and NaN counts as no days. Adding in double lets a huge count
  // run past the limits instead of overflowing a DayNumber.
  const double r = static_cast<double>(d.day) + (days == days ? core::int_part(days) : 0);
  // The range is tested before the cast, so an infinite or far too large sum becomes the empty
  // date and is not converted.
  if (!(r >= first && r <= last)) return {0};
  return {static_cast<core::DayNumber>(r)};
}

//! Text order under SET EXACT: on, trailing blanks do not count; off, the left
//! side is cut to the right side's length, so a prefix compares equal.
int compare_text(bool exact, Text a, Text b) {
  if (exact) {
    a = core::rtrim_view(a);
    b = core::rtrim_view(b);
  } else {
    // An empty right side equals whatever stands on the left, so with SET EXACT off x = "" holds
    // for every text x.
    if (b.empty()) return 0;
    // The cut is one-sided: "Smith" = "Sm" holds, but "Sm" = "Smith" does not.
    if (a.size() > b.size()) a = a.substr(0, b.size());
  }
  if (a == b) return 0;
  const int r = core::collate(a, b);
  // Texts that collate alike but differ in their bytes are put in byte order, so 0 means the
  // trimmed or cut texts are identical.
  return r != 0 ? r : a.compare(b);
}

std::string concat(Text a, Text b, std::string_view operation) {
  // The limit is tested on the sizes, before anything is allocated.
  if (a.size() + b.size() > kMaxText) throw_string_overflow(operation);
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a).append(b);
  return out;
}

// Serves six operators. Cmp is applied to the operands themselves or, for texts, to the result of
// compare_text() against 0. Both operands must have the same type, and .F. sorts before .T.
template <class Cmp>
void add_comparisons(Overloads& list) {
  add(list, +[](Context& c, Text a, Text b) { return Cmp{}(compare_text(c.settings.exact, a, b), 0); });
  add(list, +[](Context&, double a, double b) { return Cmp{}(a, b); });
  add(list, +[](Context&, Day a, Day b) { return Cmp{}(a.day, b.day); });
  add(list, +[](Context&, bool a, bool b) { return Cmp{}(a, b); });
}

//! "=" and "<>" also take NIL: equal to NIL only; other mixed types are an error.
template <bool kEqual>
bool nil_equal(Context&, Value a, Value b) {
  // This overload stands last in its list, so two operands that are not NIL have already failed
  // the typed comparisons: 1 = "a" ends here as an argument error.
  if (!a.is_nil() && !b.is_nil()) {
    const Value both[] = {std::move(a), std::move(b)};
    throw_argument_error(kEqual ? "=" : "<>", both);
  }
  // With one NIL the bracket is false, so "=" gives .F. and "<>" gives .T.; with two it is true
  // and the answers swap.
  return (a.is_nil() && b.is_nil()) == kEqual;
}

using Table = std::unordered_map<std::string, Overloads>;

// Keys are in upper case, since builtin_function() looks a name up as given. t[...] creates a list
// at its first add() and extends it at later ones, in the order they stand here.
Table make_functions() {
  Table t;
  add(t["UPPER"], +[](Context&, Text s) { return core::upper(s); });
  add(t["LOWER"], +[](Context&, Text s) { return core::lower(s); });

  // The short form takes its decimals from the number itself, hence Number; the longer forms are
  // told theirs, or use 0.
  add(t["STR"], +[](Context&, Number n) { return core::str_default(n.value, n.decimals); });
  add(t["STR"], +[](Context&, double x, double w) { return core::str(x, length_arg(w, "STR"), 0); });
  add(t["STR"], +[](Context&, double x, double w, double d) {
    return core::str(x, length_arg(w, "STR"), decimals_arg(d));
  });
  add(t["STRZERO"], +[](Context&, Number n) {
    // Uses the width STR would give the same number, so both functions return texts of one length
    // by default.
    const auto width = core::str_default(n.value, n.decimals).size();
    return core::strzero(n.value, static_cast<int>(width), n.decimals);
  });
  add(t["STRZERO"], +[](Context&, double x, double w) { return core::strzero(x, length_arg(w, "STRZERO"), 0); });
  add(t["STRZERO"], +[](Context&, double x, double w, double d) {
    return core::strzero(x, length_arg(w, "STRZERO"), decimals_arg(d));
  });
  add(t["VAL"], +[](Context&, Text s) {
    const auto parsed = core::val(s);
    return number(parsed.value, parsed.decimals);
  });

  add(t["LEFT"], +[](Context&, Text s, double n) { return core::left(s, to_int(n)); });
  add(t["RIGHT"], +[](Context&, Text s, double n) { return core::right(s, to_int(n)); });
  add(t["SUBSTR"], +[](Context&, Text s, double start) { return core::substr(s, to_int(start)); });
  add(t["SUBSTR"], +[](Context&, Text s, double start, double n) {
    return core::substr(s, to_int(start), to_int(n));
  });
  add(t["TRIM"], +[](Context&, Text s) { return core::rtrim(s); });
  add(t["RTRIM"], +[](Context&, Text s) { return core::rtrim(s); });
  add(t["LTRIM"], +[](Context&, Text s) { return core::ltrim(s); });
  add(t["ALLTRIM"], +[](Context&, Text s) { return core::alltrim(s); });
  add(t["STRTRAN"], +[](Context&, Text s, Text search) { return core::strtran(s, search); });
  add(t["STRTRAN"], +[](Context&, Text s, Text search, Text replace) { return core::strtran(s, search, replace); });
  // Blank text is what Value::is_empty calls blank; the text overload saves a copy per record.
  add(t["EMPTY"], +[](Context&, Text s) { return s.find_first_not_of(" \t\r\n") == Text::npos; });
  // Must stay behind the text overload: a Value parameter accepts text too, and the first match
  // wins.
  add(t["EMPTY"], +[](Context&, Value v) { return v.is_empty(); });
  add(t["LEN"], +[](Context&, Text s) { return number(static_cast<double>(s.size()), 0); });
  add(t["SPACE"], +[](Context&, double n) { return core::space(length_arg(n, "SPACE")); });
  add(t["REPLICATE"], +[](Context&, Text s, double n) {
    const int times = to_int(n);
    // The count alone does not tell the length, so the product is tested: "ab" taken 3 times needs
    // 6. The sign test keeps a negative count out of the unsigned product.
    if (times > 0 && s.size() * static_cast<std::size_t>(times) > kMaxText) throw_string_overflow("REPLICATE");
    return core::replicate(s, times);
  });
  add(t["PADR"], +[](Context&, Text s, double n) { return core::padr(s, length_arg(n, "PADR")); });
  add(t["PADL"], +[](Context&, Text s, double n) { return core::padl(s, length_arg(n, "PADL")); });
  add(t["PADC"], +[](Context&, Text s, double n) { return core::padc(s, length_arg(n, "PADC")); });
  // Just the first byte of the fill text is used. An empty one means a blank, as there is no
  // fill[0] to read.
  add(t["PADR"], +[](Context&, Text s, double n, Text fill) {
    return core::padr(s, length_arg(n, "PADR"), fill.empty() ? ' ' : fill[0]);
  });
  add(t["PADL"], +[](Context&, Text s, double n, Text fill) {
    return core::padl(s, length_arg(n, "PADL"), fill.empty() ? ' ' : fill[0]);
  });
  add(t["PADC"], +[](Context&, Text s, double n, Text fill) {
    return core::padc(s, length_arg(n, "PADC"), fill.empty() ? ' ' : fill[0]);
  });
  add(t["AT"], +[](Context&, Text needle, Text hay) { return number(static_cast<double>(core::at(needle, hay)), 0); });
  add(t["RAT"], +[](Context&, Text needle, Text hay) { return number(static_cast<double>(core::rat(needle, hay)), 0); });

  add(t["DTOS"], +[](Context&, Day d) { return core::dtos(d.day); });
  add(t["DTOC"], +[](Context&, Day d) { return core::date_to_display(d.day); });
  add(t["STOD"], +[](Context&, Text s) { return Day{core::stod(s)}; });
  add(t["CTOD"], +[](Context&, Text s) { return Day{core::ctod(s)}; });
  add(t["DATE"], +[](Context&) { return Day{core::today()}; });
  add(t["YEAR"], +[](Context&, Day d) { return number(core::year_of(d.day), 0); });
  add(t["MONTH"], +[](Context&, Day d) { return number(core::month_of(d.day), 0); });
  add(t["DAY"], +[](Context&, Day d) { return number(core::day_of(d.day), 0); });
  add(t["DOW"], +[](Context&, Day d) { return number(core::day_of_week(d.day), 0); });

  add(t["ROUND"], +[](Context&, double x, double d) {
    // Unlike decimals_arg(), this allows negative counts. ROUND(x, -2) rounds with -2, while the
    // result is marked with 0 decimals.
    const int decimals = std::clamp(to_int(d), -kMaxDecimals, kMaxDecimals);
    return number(core::round_half_away(x, decimals), std::max(decimals, 0));
  });
  add(t["INT"], +[](Context&, double x) { return number(core::int_part(x), 0); });
  add(t["FLOOR"], +[](Context&, double x) { return number(core::floor_number(x), 0); });
  add(t["CEILING"], +[](Context&, double x) { return number(core::ceiling_number(x), 0); });
  add(t["ABS"], +[](Context&, Number n) { return number(std::fabs(n.value), n.decimals); });
  // The chosen number keeps its own decimals, and a tie goes to the first argument: of 1 with 0
  // decimals and 1.00 with 2, MIN returns the former. The other three overloads settle ties the
  // same way.
  add(t["MIN"], +[](Context&, Number a, Number b) { return b.value < a.value ? b : a; });
  add(t["MIN"], +[](Context&, Day a, Day b) { return b.day < a.day ? b : a; });
  add(t["MAX"], +[](Context&, Number a, Number b) { return b.value > a.value ? b : a; });
  add(t["MAX"], +[](Context&, Day a, Day b) { return b.day > a.day ? b : a; });

  // Over a blank record the answer is .F. and the resolver is not asked.
  add(t["DELETED"], +[](Context& c) { return !c.blank && c.resolver.deleted(); });
  add(t["RECNO"], +[](Context& c) { return number(static_cast<double>(c.resolver.recno()), 0); });
  add(t["VALTYPE"], +[](Context&, Value v) { return std::string(1, v.type_letter()); });
  return t;
}

// The enumerator is the index, so an operator stored here must not come after Op::plus, or it
// would fall outside the array.
std::array<Overloads, static_cast<std::size_t>(Op::plus) + 1> make_operators() {
  std::array<Overloads, static_cast<std::size_t>(Op::plus) + 1> t;
  auto at = [&](Op op) -> Overloads& { return t[static_cast<std::size_t>(op)]; };

  // The sum keeps the longer decimals: 1.5 + 2.25 is marked with 2.
  add(at(Op::add), +[](Context&, Number a, Number b) { return number(a.value + b.value, std::max(a.decimals, b.decimals)); });
  add(at(Op::add), +[](Context&, Text a, Text b) { return concat(a, b, "+"); });
  // Arguments are not swapped to fit, so both orders of date plus days need an overload.
  // Subtraction has just date minus days, which makes a number minus a date an argument error.
  add(at(Op::add), +[](Context&, Day d, double n) { return shift(d, n); });
  add(at(Op::add), +[](Context&, double n, Day d) { return shift(d, n); });

  add(at(Op::sub), +[](Context&, Number a, Number b) { return number(a.value - b.value, std::max(a.decimals, b.decimals)); });
  // Text minus text: the left side's trailing blanks move to the end.
  add(at(Op::sub), +[](Context&, Text a, Text b) {
    // Tested on the full sizes, because concat() sees the left side without the blanks that are
    // added back afterwards.
    if (a.size() + b.size() > kMaxText) throw_string_overflow("-");
    const Text kept = core::rtrim_view(a);
    std::string out = concat(kept, b, "-");
    // "AB  " - "CD" gives "ABCD  ": the two blanks cut off return at the end, and the length is
    // still 4 + 2 = 6.
    out.append(a.size() - kept.size(), ' ');
    return out;
  });
  add(at(Op::sub), +[](Context&, Day a, Day b) { return number(static_cast<double>(a.day) - b.day, 0); });
  add(at(Op::sub), +[](Context&, Day d, double n) { return shift(d, -n); });

  // Decimals add up, as in multiplying by hand: 1.25 * 0.5 is marked with 3.
  add(at(Op::mul), +[](Context&, Number a, Number b) { return number(a.value * b.value, a.decimals + b.decimals); });
  // Division by zero goes to the error handler, which recovers it quietly: the result is 0.
  add(at(Op::div), +[](Context&, Number a, Number b) {
    // The result has at least 2 decimals, so 10 / 4 is 2.5 marked with 2 although both operands
    // are whole.
    return number(b.value == 0 ? zero_division("/") : a.value / b.value, std::max({2, a.decimals, b.decimals}));
  });
  add(at(Op::mod), +[](Context&, Number a, Number b) {
    // fmod takes the sign of the left side: -7 % 3 gives -1.
    return number(b.value == 0 ? zero_division("%") : std::fmod(a.value, b.value), std::max(a.decimals, b.decimals));
  });
  add(at(Op::power), +[](Context&, Number a, Number b) {
    return number(std::pow(a.value, b.value), std::max({2, a.decimals, b.decimals}));
  });
  add(at(Op::negate), +[](Context&, Number a) { return number(-a.value, a.decimals); });
  add(at(Op::plus), +[](Context&, Number a) { return a; });

  add_comparisons<std::equal_to<>>(at(Op::equal));
  add(at(Op::equal), &nil_equal<true>);
  add_comparisons<std::not_equal_to<>>(at(Op::not_equal));
  add(at(Op::not_equal), &nil_equal<false>);
  // "==" is byte for byte whatever SET EXACT says, trailing blanks included.
  add(at(Op::exact), +[](Context&, Text a, Text b) { return a == b; });
  // Takes each pair that is not two texts, mixed types included, so "==" does not run out of
  // candidates in Dynamic.
  add(at(Op::exact), +[](Context&, Value a, Value b) { return core::exact_equal(a, b); });
  add_comparisons<std::less<>>(at(Op::less));
  add_comparisons<std::less_equal<>>(at(Op::less_equal));
  add_comparisons<std::greater<>>(at(Op::greater));
  add_comparisons<std::greater_equal<>>(at(Op::greater_equal));
  add(at(Op::contains), +[](Context&, Text a, Text b) { return core::contains(a, b); });
  return t;
}

}  // namespace

const Overloads* builtin_function(std::string_view upper_name) {
  // Built at the first call and not changed afterwards, so the pointers handed out stay valid for
  // the rest of the run.
  static const Table table = make_functions();
  const auto it = table.find(std::string(upper_name));
  return it == table.end() ? nullptr : &it->second;
}

// Kept beside make_functions(): a function added there that reads the clock, the record or a
// setting belongs here too.
bool reads_beyond_arguments(std::string_view upper_name) {
  // The compiler gives up its list of fields when this is true; with a name missing,
  // Expression::fields_read() would claim that fields alone decide the result.
  return upper_name == "DATE" || upper_name == "DELETED" || upper_name == "RECNO" || upper_name == "DTOC" ||
         upper_name == "CTOD";
}

const Overloads& operator_overloads(Op op) {
  static const auto table = make_operators();
  return table[static_cast<std::size_t>(op)];
}

NodePtr bind_overload(std::string_view operation, const Overloads& candidates, std::vector<NodePtr> args) {
  std::vector<Static> types;
  for (const auto& a : args) types.push_back(a->type());
  // NIL counts as known, since its static type is nil and not any.
  const bool all_known = std::none_of(types.begin(), types.end(), [](Static s) { return s == Static::any; });

  std::vector<const Overload*> fitting;
  for (const auto& o : candidates) {
    if (o->arity() != args.size()) continue;
    // args is moved from here, which is fine inside the loop because the function returns at once.
    if (all_known && o->fits(types)) return o->bind(std::move(args));
    // An overload of the right arity is kept even when the static types have already failed.
    // UPPER(5) thus becomes a Dynamic node and reports its argument error when evaluated.
    fitting.push_back(o.get());
  }
  // If the candidates agree on a result type, the node has a known type though its arguments do
  // not: "<" is logical in any case, while "+" may give a number, a text or a date and becomes
  // any.
  Static result = fitting.empty() ? Static::any : fitting.front()->result();
  for (const Overload* o : fitting)
    if (o->result() != result) result = Static::any;
  // The node keeps bare pointers to the candidates, so the list must outlive it, as the static
  // tables here do.
  return std::make_unique<Dynamic>(std::string(operation), std::move(fitting), std::move(args), result);
}

}  // namespace rt::expr
