// Syntax errors and their positions; the depth guard.
#include "runtime/expr/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "expr_fixture.h"

using namespace rt::expr;
using rt::expr::testing::error_of;

TEST(Parser, SyntaxErrorsGiveTheirPosition) {
  struct Case {
    std::string text;
    std::string description;
  };
  // Positions count from 1, and an error at the end points one past the last character: '1 +' has
  // three characters and reports 4. An unclosed quote is reported where it opens, since the end of
  // the text would not help to find it.
  const Case cases[] = {
      {"", "Syntax error at 1: unexpected end of expression"},
      {"1 +", "Syntax error at 4: unexpected end of expression"},
      {"(1 + 2", "Syntax error at 7: ')' expected, found end of expression"},
      {"'abc", "Syntax error at 1: unclosed quote"},
      {"kod = \"58", "Syntax error at 7: unclosed quote"},
      {"1 .XOR. 2", "Syntax error at 3: unknown word after '.'"},
      {"a @ b", "Syntax error at 3: unexpected character '@'"},
      {"a \x01 b", "Syntax error at 3: unexpected byte 1"},
      {"upper(kod", "Syntax error at 10: ')' expected, found end of expression"},
      {"1 2", "Syntax error at 3: unexpected '2'"},
      {"anal_fej->", "Syntax error at 11: field name expected after '->', found end of expression"},
      {"left(naplo,1) $ \"ESV\" .AND. !empty(hivszam))", "Syntax error at 44: unexpected ')'"},
      {"substr(konyveles,1,4) + * str(sorszam,6)", "Syntax error at 25: unexpected '*'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto err = error_of([&] { parse(c.text); });
    EXPECT_EQ(err.code, rt::core::ErrorCode::syntax);
    EXPECT_EQ(err.description, c.description);
  }
}

TEST(Parser, NestingIsBounded) {
  // Parentheses and signs nest in the text itself, whereas the chain of sums looks flat but builds
  // a tree that deepens with each term. All three need the guard, or walking the tree could
  // exhaust the stack.
  std::string deep_parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  std::string deep_signs = std::string(100000, '-') + "1";
  std::string long_chain = "1";
  for (int i = 0; i < 100000; ++i) long_chain += "+1";
  for (const auto* text : {&deep_parens, &deep_signs, &long_chain}) {
    const auto err = error_of([&] { parse(*text); });
    EXPECT_EQ(err.code, rt::core::ErrorCode::syntax);
    EXPECT_NE(err.description.find("nested too deeply"), std::string::npos) << err.description;
  }
  // A long sum of formula terms stays well inside the bound.
  std::string sum = "1";
  for (int i = 0; i < 200; ++i) sum += "+1";
  // A single number has height 1 and each of the 200 additions puts one level on top, giving 201.
  EXPECT_EQ(parse(sum)->height, 201);
}

TEST(Parser, OmittedArgumentsAreNil) {
  // A gap before a comma and one after the last comma both count as arguments, so the values keep
  // their positions. The parser does not check whether f exists.
  const auto s = parse("f(, 2,)");
  ASSERT_EQ(s->args.size(), 3u);
  EXPECT_TRUE(s->args[0]->value.is_nil());
  EXPECT_TRUE(s->args[2]->value.is_nil());
  EXPECT_EQ(s->args[1]->value.as_number(), 2);
}
