// Every key and FOR condition shape of the index catalogue, over a sample record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "expr_fixture.h"
#include "runtime/core/literal.h"
#include "runtime/expr/expression.h"

using namespace rt::expr;
using namespace rt::expr::testing;
using rt::core::Value;
using namespace rt::core::literals;

TEST(Catalogue, KeysGiveTheirTextAndLength) {
  struct Case {
    const char* key;
    std::string expected;
  };
  // Fields enter a key at full width, trailing blanks included, and numbers are padded to the
  // width asked for: str(sorszam,6) gives "    42" and strzero(sorrend,5) gives "00007". In "5811
  // E01" the first eight bytes are kod and the last three naplo.
  const Case cases[] = {
      {"tazon", "0000012345"},
      {"naplo+tazon", "E010000012345"},
      {"left(naplo,1)+kelte", "E20240315"},
      {"left(naplo,1) + fizhat", "E20240415"},
      {"naplo+teljdat", "E0120240310"},
      {"konyveles + konyvtipus + kelte", "20240331120240315"},
      {"naplo + konyveles + konyvtipus + kelte", "E0120240331120240315"},
      {"upper(bizszam)", "AB123          "},
      {"naplo+upper(bizszam)", "E01AB123          "},
      {"upper(hivszam) + left(naplo,1)", "SZ-2024/07          E"},
      {"naplo+upper(hivszam)", "E01SZ-2024/07          "},
      {"left(naplo,1)+upper(hivszam)", "ESZ-2024/07          "},
      {"kod + naplo", "5811    E01"},
      {"substr(konyveles,1,4) + str(sorszam,6)", "2024    42"},
      {"naplo+substr(konyveles,1,4) + str(sorszam,6)", "E012024    42"},
      {"UPPER(NEV)", "KOVÁCS                        "_852},
      {"str(rtfkod,5)+str(formkod,5)+str(sorrend,5)", "    3   12    7"},
      {"str(azon,4)", "   9"},
      {"nyomtatv + strzero(sorrend,5)", "2465  00007"},
      {"nyomtatv + afasor + afakulcs", "2465  01 27"},
      {"ev + tazon", "20240000012345"},
      {"ev + str(jel,1)", "20241"},
      {"kod + strzero(sorsz,4)", "5811    0015"},
      {"kod + strzero(sorsz,4) + strzero(sor,4)", "5811    00150002"},
      {"forma+tipus+dnem+datum", "KVEUR20240102"},
      {"tabla + strzero(sorrend,6)", "ab        000007"},
      {"tabla + soraz", "ab        0001"},
      {"upper(tabla) + upper(oa)", "AB        X1    "},
      {"upper(tabla) + strzero(sorrend,3)", "AB        007"},
      {"bizszam+kelte", "ab123          20240315"},
  };
  MapResolver r = sample_record();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Compiling against the resolver already settles the type of the result, before any
    // evaluation.
    const auto e = Expression::compile(c.key, r);
    EXPECT_EQ(e.type(), rt::core::Type::text);
    // Filled beforehand to show that evaluate_text replaces what the string holds and does not
    // append to it.
    std::string key = "stale";
    e.evaluate_text(r, key);
    EXPECT_EQ(key, c.expected);
    // The index learns the key length over a blank record: the same length.
    const auto shape = e.infer_type_and_length(r);
    EXPECT_EQ(shape.type, rt::core::Type::text);
    // The length is counted in bytes with the padding. That is why the accented name above is a
    // _852 literal: in UTF-8 its Á would take two bytes and make the expected size one too large.
    EXPECT_EQ(shape.length, static_cast<int>(c.expected.size()));
  }
}

TEST(Catalogue, ForConditionsOverRecords) {
  struct Case {
    const char* condition;
    std::vector<std::pair<const char*, Value>> record;  // changes to the sample record
    bool expected;
  };
  // The $ operator asks whether the left text occurs in the right one, so with one character "58"
  // acts as the set of 5 and 8. Code 5811 passes both halves, 5911 passes the first but fails the
  // second, and a blank code fails the first.
  const char* sz5 = "left(kod,1) $ \"58\" .AND. left(kod,2) <> \"59\"";
  // Three conditions that must all hold. The sample record meets them, and the two other rows each
  // break one by filling arftazon or emptying hivszam.
  const char* arfkuln = "dnem <> \"HUF\" .AND.  empty(arftazon)  .AND. !empty(hivszam)";
  // An empty list of changes means the sample record as it stands. Most conditions appear with
  // both outcomes, so one that gave a constant result would be caught.
  const Case cases[] = {
      {sz5, {{"kod", c("5811", 8)}}, true},
      {sz5, {{"kod", c("8", 8)}}, true},
      {sz5, {{"kod", c("5911", 8)}}, false},
      {sz5, {{"kod", c("381", 8)}}, false},
      {sz5, {{"kod", c("", 8)}}, false},
      {"left(kod,1) $ \"678\"", {{"kod", c("711", 8)}}, true},
      {"left(kod,1) $ \"678\"", {{"kod", c("511", 8)}}, false},
      {"!empty(fokonyv)", {}, false},
      {"!empty(fokonyv)", {{"fokonyv", c("311", 8)}}, true},
      {"left(naplo,1) $ \"ESV\" .AND. !empty(hivszam)", {}, true},
      {"left(naplo,1) $ \"ESV\" .AND. !empty(hivszam)", {{"naplo", c("P01", 3)}}, false},
      {"left(naplo,1) $ \"ESV\" .AND. !empty(hivszam)", {{"hivszam", c("", 20)}}, false},
      {"dnem <> \"HUF\" .AND. !empty(hivszam)", {}, true},
      {"dnem <> \"HUF\" .AND. !empty(hivszam)", {{"dnem", c("HUF", 3)}}, false},
      {"dnem <> \"HUF\" .AND. !empty(arftazon)", {}, false},
      {"dnem <> \"HUF\" .AND. !empty(arftazon)", {{"arftazon", c("77", 10)}}, true},
      {arfkuln, {}, true},
      {arfkuln, {{"arftazon", c("77", 10)}}, false},
      {arfkuln, {{"hivszam", c("", 20)}}, false},
      {"anal_fej->v_sz = \"E\"", {}, true},
      {"anal_fej->v_sz = \"S\"", {}, false},
      {"jel = 1", {}, true},
      {"jel = 2", {}, false},
      {"jel = 2", {{"jel", n(2)}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    // A new sample record for every case, so changes made for one do not leak into the next.
    MapResolver r = sample_record();
    for (const auto& [name, value] : c.record) r.set(name, value);
    const auto e = Expression::compile(c.condition, r);
    EXPECT_EQ(e.type(), rt::core::Type::logical);
    EXPECT_EQ(e.evaluate_logical(r), c.expected);
    EXPECT_EQ(e.infer_type_and_length(r).type, rt::core::Type::logical);
  }
}

TEST(Catalogue, AliasFieldFollowsTheOtherArea) {
  MapResolver r = sample_record();
  const auto vevo = Expression::compile("anal_fej->v_sz = \"E\"", r);
  const auto key = Expression::compile("upper(bizszam)", r);
  EXPECT_TRUE(vevo.evaluate_logical(r));
  // The form with three arguments sets a field of another alias. The expression was compiled
  // before this change and must still see it, so field values are looked up at evaluation and not
  // fixed by compile.
  r.set("anal_fej", "v_sz", c("S", 1));
  EXPECT_FALSE(vevo.evaluate_logical(r));
  std::string k;
  // The key reads the record's own fields, so the change under the other alias leaves it as it
  // was.
  key.evaluate_text(r, k);
  EXPECT_EQ(k, "AB123          ");
}

TEST(Catalogue, VatFormulasCallTheRegisteredFunction) {
  FunctionRegistry fns;
  // C(code, rate): the amount of a VAT-return row at a rate.
  fns.add("C", [](std::span<const Value> a) {
    const std::string code = a[0].as_text();
    const double rate = a[1].as_number();
    // Two pairs of code and rate have amounts of their own and the rest give 12345.5, so an
    // argument lost or passed in the wrong order would change the result.
    const double amount = code == "01" && rate == 27 ? 1000 : code == "02" && rate == 18 ? 500 : 12345.5;
    return Value::number(amount, 2);
  });
  fns.add("gyakorisag", [](std::span<const Value>) { return Value("H"); });
  // Left empty, since the formulas use no fields, only literals and registered functions.
  MapResolver r;
  struct Case {
    const char* formula;
    Value expected;
  };
  // By hand: 1000 + 500 = 1500; 12345.5 * 0.27 = 3333.285, rounded to 3333; 12345.5 - 1000 =
  // 11345.5. Function names match in either case, and single quotes delimit text as double ones
  // do.
  const Case cases[] = {
      {"C(\"01\",27)+C(\"02\",18)", Value::number(1500, 2)},
      {"round(C(\"10\",27)*0.27,0)", Value::number(3333, 0)},
      {"c('10', 27) - c(\"01\", 27)", Value::number(11345.5, 2)},
      {"GYAKORISAG()", Value("H")},
      {"iif(GYAKORISAG() = \"H\", \"havi\", \"negyedéves\")", Value("havi")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    // The registry is handed over here and not to evaluate, so the functions are bound when the
    // formula is compiled.
    const auto e = Expression::compile(c.formula, r, fns);
    EXPECT_EQ(e.evaluate(r), c.expected);
    EXPECT_EQ(e.source(), c.formula);
  }
  // The registry is told no result type for a function, so the type of a bare call stays open
  // until it is evaluated.
  EXPECT_EQ(Expression::compile("C(\"01\",27)", r, fns).type(), std::nullopt);
}
