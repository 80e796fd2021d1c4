// Operators, built-in functions, settings and errors of the expression language.
#include "runtime/expr/expression.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "expr_fixture.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/names.h"

using namespace rt::expr;
using namespace rt::expr::testing;
using rt::core::ErrorCode;
using rt::core::Value;
using namespace rt::core::literals;

namespace {

Value date(int y, int m, int d) { return Value::date(rt::core::date_from_ymd(y, m, d)); }

}  // namespace

// Each text is compiled and evaluated over the same sample record with the default settings. A
// case lists the whole result, so a wrong grouping or a lost blank shows up as a different value.
TEST(Expression, OperatorsAndFunctions) {
  struct Case {
    std::string text;
    Value expected;
  };
  // Powers group from the left, so 2 ** 3 ^ 2 is (2 ** 3) ^ 2 = 64 and not 2 ** 9 = 512. Dividing
  // by zero or taking a remainder by zero gives 0 rather than an error. Subtracting texts moves
  // the left side's trailing blanks to the end: 'ab  ' - 'cd' is 'abcd' and two blanks. Halves
  // round away from zero, so -2.5 becomes -3, while int cuts toward zero: -7 + 2 = -5. A number
  // too wide for str fills the width with stars.
  const Case cases[] = {
      // arithmetic, precedence and division by zero
      {"2 + 3 * 4", n(14)},
      {"(2 + 3) * 4", n(20)},
      {"10 - 2 - 3", n(5)},
      {"-3 + 1", n(-2)},
      {"2 ** 3 ^ 2", n(64, 2)},
      {"7 / 2", n(3.5, 2)},
      {"7 / 0", n(0, 2)},
      {"7 % 3", n(1)},
      {"7 % 0", n(0)},
      {"1.25 + 1", n(2.25, 2)},
      {".5 * 2", n(1, 1)},
      // logic: .AND. binds tighter than .OR.; .NOT. applies to a whole comparison
      {".T. .OR. .F. .AND. .F.", Value(true)},
      {"!.F. .AND. .F.", Value(false)},
      {".not. 1 = 2", Value(true)},
      {"1 = 1 .and. 2 > 1", Value(true)},
      {".y. .AND. !.n.", Value(true)},
      {"NIL = NIL", Value(true)},
      {"1 # 2", Value(true)},
      {"1 != 1", Value(false)},
      // text
      {"'ab' + \"cd\"", Value("abcd")},
      {"'ab  ' - 'cd'", Value("abcd  ")},
      {"'a' $ 'bab'", Value(true)},
      {"'' $ 'bab'", Value(false)},
      {"'b' < 'c'", Value(true)},
      {"'á' > 'a' .AND. 'á' < 'b'"_852, Value(true)},
      {"'Z' < 'a'", Value(true)},
      {"upper('árvíztűrő tükörfúrógép')"_852, Value("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"_852)},
      {"lower('ŐSZ')"_852, Value("ősz"_852)},
      {"substr('abcdef', 2, 3)", Value("bcd")},
      {"substr('abcdef', -2)", Value("ef")},
      {"left('abc', 5) + right('abc', 2)", Value("abcbc")},
      {"strtran('12345678-2-42', '-', '') + strtran('a-b', '-')", Value("12345678242ab")},
      {"strtran('a-b-c', '-', '+')", Value("a+b+c")},
      {"trim(' a  ') + '|' + ltrim('  b') + alltrim('  c  ') + rtrim('d ')", Value(" a|bcd")},
      {"len(space(5)) + len('')", n(5)},
      {"replicate('ab', 3)", Value("ababab")},
      {"padr('ab', 4) + padl('7', 3, '0') + padc('x', 3)", Value("ab  007 x ")},
      {"at('b', 'abcb')", n(2)},
      {"rat('b', 'abcb')", n(4)},
      {"str(12.5)", Value("        12.5")},
      {"str(val('12.50'))", Value("        12.50")},
      {"str(3.14159, 6, 2)", Value("  3.14")},
      {"str(123456, 3)", Value("***")},
      {"strzero(42, 5)", Value("00042")},
      {"val('  -3.5x') * 2", n(-7, 1)},
      {"round(2.675, 2)", n(2.68, 2)},
      {"round(-2.5, 0)", n(-3)},
      {"int(-7.9) + abs(-2)", n(-5)},
      {"max(3, 5) + min(3, 5)", n(8)},
      {"empty(0) .AND. empty('  ') .AND. empty(.F.) .AND. !empty('x')", Value(true)},
      {"iif(1 > 2, 'a', 'b')", Value("b")},
      {"if(.t., 1, 'x')", n(1)},
      {"valtype(kelte) + valtype(sorszam) + valtype(stod('20240101'))", Value("CND")},
      // dates
      {"stod('20240301') - 1", date(2024, 2, 29)},
      {"1 + stod('20240301')", date(2024, 3, 2)},
      {"stod('20240301') - stod('20240201')", n(29)},
      {"dtos(stod('20241231') + 1)", Value("20250101")},
      {"dtoc(ctod('2024.03.05'))", Value("2024.03.05")},
      {"max(stod('20240101'), stod('20230101'))", date(2024, 1, 1)},
      {"year(stod('20240315')) * 100 + month(stod('20240315'))", n(202403)},
      {"empty(stod('')) .AND. dtos(stod('')) == '        '", Value(true)},
      // the record context
      {"recno()", n(17)},
      {"deleted()", Value(false)},
      {"field->ev + m->cimke", Value("2024X")},
  };
  MapResolver r = sample_record();
  // The last case reads this variable through the m-> prefix, next to the field ev read through
  // field->, and so gets 2024X.
  r.set_variable("cimke", Value("X"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Value v = eval(c.text, r);
    EXPECT_EQ(v, c.expected) << v.to_display();
    // Decimals are compared on their own because they are part of the expected result: 7 / 2 has
    // to be 3.5 with two decimals, and val('  -3.5x') * 2 has to be -7 with one.
    if (v.is_number() && c.expected.is_number()) {
      EXPECT_EQ(v.decimals(), c.expected.decimals());
    }
  }
}

TEST(Expression, EqualFollowsTheExactSetting) {
  struct Case {
    const char* text;
    bool exact_on;
    bool exact_off;
  };
  // With exact off, = compares only as far as the right side reaches: 'abc' = 'ab' holds, 'ab' =
  // 'abc' does not, and an empty right side equals every text here. With exact on, the whole texts
  // count but trailing blanks do not, which is why kod, padded to eight characters, equals '5811'
  // either way. The ordering operators follow the same rule, so 'abc' <= 'ab' holds when exact is
  // off. The == operator ignores the setting and counts trailing blanks.
  const Case cases[] = {
      {"'abc' = 'ab'", false, true},
      {"'ab' = 'abc'", false, false},
      {"'abc' = ''", false, true},
      {"'' = ''", true, true},
      {"'ab  ' = 'ab'", true, true},
      {"'ab' = 'ab  '", true, false},
      {"'abc' <> 'ab'", true, false},
      {"'abc' >= 'abd'", false, false},
      {"'abc' <= 'ab'", false, true},
      {"'abc' == 'abc '", false, false},
      {"'abc' == 'abc'", true, true},
      {"kod = '5811'", true, true},
      {"kod = '58'", false, true},
  };
  MapResolver r = sample_record();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One compiled expression serves both evaluations, so the setting has to take effect when the
    // expression runs and must not be fixed while compiling.
    const auto e = Expression::compile(c.text, r);
    EXPECT_EQ(e.evaluate_logical(r), c.exact_on);
    EXPECT_EQ(e.evaluate_logical(r, Settings{.exact = false}), c.exact_off);
  }
  // The default is on, as the program runs.
  EXPECT_FALSE(Expression::compile("'abc' = 'ab'", r).evaluate_logical(r));
}

TEST(Expression, ShortCircuitSkipsTheUnneededSide) {
  int calls = 0;
  FunctionRegistry fns;
  // The function returns true and counts its runs in the outer variable, so the count alone tells
  // whether an operand was evaluated. The registry has to be passed to compile, or the name would
  // be unknown.
  fns.add("counted", [&calls](std::span<const Value>) {
    ++calls;
    return Value(true);
  });
  struct Case {
    const char* text;
    int calls;
  };
  // The last case groups from the left: two calls give true, .F. makes the chain false, and the
  // third call is skipped, leaving a count of 2.
  const Case cases[] = {
      {".F. .AND. counted()", 0},
      {".T. .OR. counted()", 0},
      {".T. .AND. counted()", 1},
      {".F. .OR. counted()", 1},
      {"iif(.T., .T., counted())", 0},
      {"counted() .AND. counted() .AND. .F. .AND. counted()", 2},
  };
  MapResolver r;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The counter is shared by all cases, so it starts again from zero for each one.
    calls = 0;
    Expression::compile(c.text, r, fns).evaluate(r);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(Expression, TypeErrorsNameTheOperationAndArguments) {
  MapResolver r = sample_record();
  r.set_variable("szam", n(5));
  struct Case {
    const char* text;
    const char* operation;
    std::vector<std::string> args;
  };
  // Arguments are reported in display form: a whole number is right-aligned in ten characters, and
  // kod keeps its field width of eight with the trailing blanks. Only the values that matter to
  // the failure are listed, so .AND. names its bad left side and IIF its condition, without the
  // branches.
  const Case cases[] = {
      {"'abc' + 1", "+", {"abc", "         1"}},
      {"substr(1, 2)", "SUBSTR", {"         1", "         2"}},
      {"upper(szam)", "UPPER", {"         5"}},
      {"szam .AND. .T.", ".AND.", {"         5"}},
      {"!kod", ".NOT.", {"5811    "}},
      {"kod < 1", "<", {"5811    ", "         1"}},
      {"iif(kod, 1, 2)", "IIF", {"5811    "}},
      {"kod = .T.", "=", {"5811    ", ".T."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Compiling stays outside error_of on purpose: if it threw here, the test would fail instead
    // of taking that error for the one expected at run time.
    const auto e = Expression::compile(c.text, r);  // types are checked when it runs
    const auto err = error_of([&] { e.evaluate(r); });
    EXPECT_EQ(err.code, ErrorCode::argument);
    EXPECT_EQ(err.operation, c.operation);
    EXPECT_EQ(err.args, c.args);
  }
  // A filter that is no condition, and a key that is no text.
  EXPECT_EQ(error_of([&] { Expression::compile("sorszam", r).evaluate_logical(r); }).code, ErrorCode::argument);
  // evaluate_text writes the key into a string the caller owns. The number in szam is refused and
  // not converted to text.
  std::string key;
  EXPECT_EQ(error_of([&] { Expression::compile("szam", r).evaluate_text(r, key); }).code, ErrorCode::argument);
}

TEST(Expression, CompileErrorsNameWhatIsMissing) {
  MapResolver r = sample_record();
  struct Case {
    const char* text;
    ErrorCode code;
    const char* description;
  };
  // Positions count characters from 1: in 'naplo + nincs' the unknown name starts at 9. A
  // qualified name is reported at its alias, so a missing field and an unknown alias give the same
  // code and wording. The m-> prefix looks for a variable and therefore gives no_var. Argument
  // counts are checked here as well, unlike argument types, which wait until the expression runs.
  const Case cases[] = {
      {"naplo + nincs", ErrorCode::no_var, "Unknown name at 9: nincs"},
      {"anal_fej->nincs", ErrorCode::no_field, "Unknown field at 1: anal_fej->nincs"},
      {"senki->v_sz", ErrorCode::no_field, "Unknown field at 1: senki->v_sz"},
      {"m->nincs", ErrorCode::no_var, "Unknown variable at 1: nincs"},
      {"kod + nincsilyen(1)", ErrorCode::no_func, "Unknown function at 7: nincsilyen"},
      {"substr(kod)", ErrorCode::argument, "Wrong number of arguments at 1: 1 arguments"},
      {"iif(.t., 1)", ErrorCode::argument, "Wrong number of arguments at 1: 2 arguments"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto err = error_of([&] { Expression::compile(c.text, r); });
    EXPECT_EQ(err.code, c.code);
    EXPECT_EQ(err.description, c.description);
  }
}

TEST(Expression, VariablesComeFromTheScopedNameTable) {
  rt::core::NameScope scope;
  // bind returns a reference to the stored value, and assigning through it later changes what the
  // expression sees. The resolver defines no such name, so it has to come from the scope, and the
  // upper-case binding is found by the lower-case spelling.
  Value& hatar = scope.bind("HATAR", n(40));
  MapResolver r = sample_record();
  const auto e = Expression::compile("sorszam > hatar", r);
  EXPECT_EQ(e.type(), rt::core::Type::logical);
  EXPECT_EQ(Expression::compile("hatar", r).type(), std::nullopt);  // known only when it runs
  EXPECT_TRUE(e.evaluate_logical(r));
  // The compiled expression reads the variable again at each evaluation: 42 > 40 was true, and 42
  // > 50 is false without compiling again.
  hatar = n(50);
  EXPECT_FALSE(e.evaluate_logical(r));
}

TEST(Expression, InferTypeAndLengthOverABlankRecord) {
  MapResolver r = sample_record();
  r.define("osszeg", n(123.45, 2));
  r.define("datum2", Value::date(rt::core::date_from_ymd(2024, 1, 1)));
  struct Case {
    const char* text;
    rt::core::Type type;
    int length;
    int decimals;
  };
  // Lengths come from the field widths, not from the sample contents: naplo has 3 and hivszam 20,
  // so their sum is 23. On a blank record trim leaves nothing, so trim(nev) has length 0 although
  // the sample holds a name. An index key built that way would have no usable width.
  const Case cases[] = {
      {"naplo+upper(hivszam)", rt::core::Type::text, 23, 0},
      {"trim(nev)", rt::core::Type::text, 0, 0},
      {"osszeg", rt::core::Type::number, 8, 2},
      {"datum2", rt::core::Type::date, 8, 0},
      {"dtos(datum2)", rt::core::Type::text, 8, 0},
      {"empty(kod)", rt::core::Type::logical, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto shape = Expression::compile(c.text, r).infer_type_and_length(r);
    EXPECT_EQ(shape.type, c.type);
    EXPECT_EQ(shape.length, c.length);
    EXPECT_EQ(shape.decimals, c.decimals);
  }
}

TEST(Expression, EvaluatingItselfFromInsideIsRefused) {
  MapResolver r;
  FunctionRegistry fns;
  const Expression* self = nullptr;
  bool recurse = true;
  // The function has to be registered before the expression that calls it can be compiled, so it
  // reaches the expression through a pointer that is filled in afterwards. Calling it while self
  // is still null would crash.
  fns.add("again", [&](std::span<const Value>) { return recurse ? self->evaluate(r) : Value(true); });
  const auto e = Expression::compile("again()", r, fns);
  self = &e;
  // The inner evaluate throws, and the error travels out through the function and the outer
  // evaluate, which has to clear its running state on the way.
  EXPECT_EQ(error_of([&] { e.evaluate(r); }).code, ErrorCode::internal);
  recurse = false;  // the refusal left the expression usable
  EXPECT_EQ(e.evaluate(r), Value(true));
}

TEST(Expression, HugeTextsAreRefused) {
  MapResolver r;
  EXPECT_EQ(error_of([&] { eval("space(1000000000000)", r); }).description, "String overflow");
  // It is the product that has to be checked: each count is only 2000, but the outer call would
  // build 2000 * 2000 = 4,000,000 characters.
  EXPECT_EQ(error_of([&] { eval("replicate(replicate('x', 2000), 2000)", r); }).description, "String overflow");
}

TEST(Expression, RegisteredFunctionsAreBoundWhenCompiled) {
  MapResolver r;
  FunctionRegistry fns;
  fns.add("Gyakorisag", [](std::span<const Value>) { return Value("H"); });
  fns.add("upper", [](std::span<const Value>) { return Value("never"); });
  // H comes from the registered function and N from the built-in upper applied to 'n'. The
  // registered upper would have given 'never'.
  const auto e = Expression::compile("GYAKORISAG() + upper('n')", r, fns);
  // Adding a name again, in whatever case, replaces the function for expressions compiled later,
  // while e keeps the one it was bound to.
  fns.add("gyakorisag", [](std::span<const Value>) { return Value("N"); });
  EXPECT_EQ(e.evaluate(r), Value("HN"));  // compiled with the first; built-ins win
  EXPECT_EQ(Expression::compile("gyakorisag()", r, fns).evaluate(r), Value("N"));
  EXPECT_TRUE(fns.remove("GYAKORISAG"));
  EXPECT_EQ(error_of([&] { Expression::compile("gyakorisag()", r, fns); }).code, ErrorCode::no_func);
  // Even after the removal e still runs, so a compiled expression must not look its functions up
  // in the registry when it is evaluated.
  EXPECT_EQ(e.evaluate(r), Value("HN"));
}

// What a caller may keep a result by: the fields an expression is made of, only when nothing
// else goes into it. A name missing from a case's list, or one that is not there, would let an
// index keep a key that moved.
TEST(Expression, FieldsReadNameTheFieldsOnlyWhenNothingElseGoesIn) {
  MapResolver r;
  r.define("NEV", c("Abai", 10));
  r.define("KOD", n(5));
  r.define("DATUM", Value::date(rt::core::date_from_ymd(2026, 12, 18)));
  r.define("AKTIV", Value(true));
  r.define("ANAL_FEJ", "V_SZ", c("E", 1));
  r.set_variable("cimke", Value("X"));
  FunctionRegistry fns;
  // What a registered function reads cannot be known, so a call to it rules out a field list even
  // though this one merely returns its argument.
  fns.add("SAJAT", [](std::span<const Value> a) { return a[0]; });
  struct Case {
    const char* text;
    std::optional<std::vector<const char*>> fields;  // nullopt: something besides fields goes in
  };
  using Names = std::vector<const char*>;
  // Fields are listed in the order they first appear, each once: nev, kod, nev gives NEV, KOD. The
  // condition of IIF counts as much as its branches. An empty list differs from nullopt: it means
  // a constant, which no record change can alter. DTOS depends on its field alone, while DTOC and
  // CTOD count as reading something more.
  const std::vector<Case> cases = {
      {"NEV", Names{"NEV"}},
      {"nev + str(kod, 5) + nev", Names{"NEV", "KOD"}},
      {"DTOS(DATUM) + UPPER(NEV)", Names{"DATUM", "NEV"}},
      {"IIF(AKTIV, LEFT(NEV, 3), SPACE(3))", Names{"AKTIV", "NEV"}},
      {"FIELD->KOD > 3 .AND. ANAL_FEJ->V_SZ = 'E'", Names{"KOD", "V_SZ"}},
      {"'X' + STRZERO(12, 4)", Names{}},
      {"STR(RECNO(), 8) + NEV", std::nullopt},
      {"IIF(DELETED(), 'D', 'A') + NEV", std::nullopt},
      {"DTOS(DATE()) + NEV", std::nullopt},
      {"DTOC(DATUM) + NEV", std::nullopt},
      {"DTOS(CTOD('2026.12.18')) + NEV", std::nullopt},
      {"NEV + cimke", std::nullopt},
      {"NEV + M->cimke", std::nullopt},
      {"SAJAT(NEV)", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const Expression e = Expression::compile(k.text, r, fns);
    const auto& read = e.fields_read();
    ASSERT_EQ(read.has_value(), k.fields.has_value());
    if (!read) continue;
    // The sizes have to agree before the loop indexes both lists with the same i.
    ASSERT_EQ(read->size(), k.fields->size());
    for (std::size_t i = 0; i < read->size(); ++i) {
      const std::string name = (*k.fields)[i];
      // V_SZ is the only expected name defined under an alias, so it is looked up there and the
      // others with an empty alias. Area and index are compared because they identify a field
      // regardless of how the text spells it.
      const auto want = r.field(name == "V_SZ" ? "ANAL_FEJ" : "", name);
      ASSERT_TRUE(want.has_value());
      EXPECT_EQ((*read)[i].area, want->area) << name;
      EXPECT_EQ((*read)[i].index, want->index) << name;
    }
  }
}
