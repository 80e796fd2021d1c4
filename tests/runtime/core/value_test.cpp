/*
 * Checks the variant type that holds each kind of runtime value: its type letters and display,
 * emptiness, comparison, and the contents of its containers. Scalars and texts compare by content,
 * while arrays and hashes are handles: copying a Value shares the container, and only deep_copy
 * makes a separate one. Reading a value as the wrong type or an array outside its bounds raises a
 * RuntimeError, whose code the tests collect through one helper.
 */
#include "runtime/core/value.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"

using namespace rt::core;

namespace {

// A bare int must not silently become a logical.
static_assert(!std::is_constructible_v<Value, int>);
// Arithmetic types convert to bool by themselves, so a plain bool constructor would take a double
// as well. Numbers are made with Value::number.
static_assert(!std::is_constructible_v<Value, double>);
static_assert(std::is_constructible_v<Value, bool>);

// Gives none when the call ends normally, so a missing error shows up as a mismatch of codes.
// Exceptions of other types pass through and fail the test.
ErrorCode code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.error().code;
  }
  return ErrorCode::none;
}

TEST(Value, TypesLettersAndDisplay) {
  struct Case {
    Value v;
    Type type;
    char letter;
    std::string display;
  };
  // A number shows in ten places, and decimals add to that: -2.5 with 2 decimals takes 13
  // characters. The zero date keeps its points between blanks.
  const Case cases[] = {
      {Value(), Type::nil, 'U', "NIL"},
      {Value(true), Type::logical, 'L', ".T."},
      {Value(false), Type::logical, 'L', ".F."},
      {Value::number(5), Type::number, 'N', "         5"},
      {Value::number(-2.5, 2), Type::number, 'N', "        -2.50"},
      {Value("Főkönyv"_852), Type::text, 'C', "Főkönyv"_852},
      {Value::date(date_from_ymd(2024, 2, 29)), Type::date, 'D', "2024.02.29"},
      {Value::date(0), Type::date, 'D', "    .  .  "},
      {Value::new_array(2), Type::array, 'A', "{...}"},
      {Value::new_hash(), Type::hash, 'H', "{=>}"},
      {Value::block([](std::span<const Value>) { return Value(); }), Type::block, 'B', "{||...}"},
      {Value::object("TPRINTER", nullptr), Type::object, 'O', "TPRINTER"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.type(), c.type) << c.letter;
    EXPECT_EQ(c.v.type_letter(), c.letter);
    EXPECT_EQ(c.v.to_display(), c.display) << c.letter;
  }
}

TEST(Value, WrongTypeIsAnArgumentError) {
  EXPECT_EQ(code_of([] { (void)Value("x").as_number(); }), ErrorCode::argument);
  EXPECT_EQ(code_of([] { (void)Value::number(1).as_text(); }), ErrorCode::argument);
  EXPECT_EQ(code_of([] { (void)Value().as_array(); }), ErrorCode::argument);
  EXPECT_EQ(code_of([] { (void)Value(true).size(); }), ErrorCode::argument);
  // Ordering two different types is an error, whereas == on them is simply false.
  EXPECT_EQ(code_of([] { (void)compare(Value("1"), Value::number(1)); }), ErrorCode::argument);
}

TEST(Value, EmptyAsXbaseSeesIt) {
  // Text made only of blanks, tabs and line ends is empty too, not just text of length 0.
  const Value empties[] = {Value(), Value(false), Value::number(0), Value(""), Value(" \t\r\n"), Value::date(0),
                           Value::new_array(), Value::new_hash()};
  for (const auto& v : empties) EXPECT_TRUE(v.is_empty()) << v.type_letter();
  // An array is judged by its size, so one holding a single nil is not empty.
  const Value full[] = {Value(true), Value::number(0.01), Value(" x"), Value::date(date_from_ymd(2024, 1, 1)),
                        Value::new_array(1), Value::block([](std::span<const Value>) { return Value(); })};
  for (const auto& v : full) EXPECT_FALSE(v.is_empty()) << v.type_letter();
}

TEST(Value, EqualityAndOrder) {
  EXPECT_EQ(Value::number(2, 0), Value::number(2.0, 2));  // decimals are for display only
  // Trailing blanks count in equality; neither side is padded.
  EXPECT_FALSE(Value("ab") == Value("ab "));
  EXPECT_FALSE(Value::number(0) == Value(false));
  EXPECT_TRUE(Value() == Value());
  // Two arrays are equal only when they are the same array, so a new one of the same size differs.
  const Value a = Value::new_array(1);
  const Value shared = a;
  EXPECT_TRUE(a == shared);
  EXPECT_FALSE(a == Value::new_array(1));
  // Only the sign of the result is checked, since its size carries no meaning here.
  EXPECT_LT(compare(Value::number(-1), Value::number(2)), 0);
  EXPECT_GT(compare(Value::date(date_from_ymd(2024, 1, 2)), Value::date(date_from_ymd(2024, 1, 1))), 0);
  EXPECT_LT(compare(Value(false), Value(true)), 0);
  EXPECT_LT(compare(Value("Á"_852), Value("B")), 0);  // by the collation, not by byte (Á is 0xB5)
  EXPECT_EQ(compare(Value("abc"), Value("abc")), 0);
}

TEST(Value, ArraysAreSharedUntilDeepCopied) {
  Value a = Value::array({Value::number(1), Value("x")});
  // The copy refers to the same array, so the write and the added element below are both seen
  // through a.
  Value alias = a;
  alias.at(1) = Value::number(99);
  alias.push_back(Value(true));
  EXPECT_EQ(a.at(1).as_number(), 99);
  EXPECT_EQ(a.size(), 3u);

  Value copy = deep_copy(a);
  copy.at(1) = Value::number(7);
  EXPECT_EQ(a.at(1).as_number(), 99);
  EXPECT_EQ(copy.size(), 3u);
  // Indexes run from 1 to the size, which is 3 by now, so 0 and 4 are the nearest ones outside.
  EXPECT_EQ(code_of([&] { (void)a.at(0); }), ErrorCode::bound);
  EXPECT_EQ(code_of([&] { (void)a.at(4); }), ErrorCode::bound);
}

TEST(Value, DeepCopyKeepsSharingAndCyclesWithinTheCopy) {
  Value inner = Value::array({Value::number(1)});
  // The finished array holds inner at 1 and 2, itself at 3 and a hash that leads to inner again at
  // 4. A copy that did not remember what it had already copied would split the shared array and
  // never end on the cycle.
  Value outer = Value::array({inner, inner});
  outer.push_back(outer);  // a cycle
  Value h = Value::new_hash();
  h.as_hash().set("list", inner);
  outer.push_back(h);

  Value copy = deep_copy(outer);
  // As == on arrays compares identity, this shows that the copy has an array of its own, and the
  // next lines show which places share it.
  EXPECT_FALSE(copy.at(1) == inner);
  EXPECT_TRUE(copy.at(1) == copy.at(2));                  // still one array, shared twice
  EXPECT_TRUE(copy.at(3) == copy);                        // the cycle points at the copy
  EXPECT_TRUE(copy.at(4).as_hash().get("LIST") == copy.at(1));
  copy.at(1).at(1) = Value::number(5);
  EXPECT_EQ(inner.at(1).as_number(), 1);
  outer.as_array().clear();  // break the cycles so the arrays are freed
  copy.as_array().clear();
}

TEST(Value, HashKeysIgnoreCaseAndKeepTheirOrder) {
  Value v = Value::new_hash();
  // The reference reaches into the hash that v holds, so it also sees what is set through the
  // alias at the end.
  Hash& h = v.as_hash();
  h.set("árvíz"_852, Value::number(1));
  h.set("Beta", Value::number(2));
  h.set("gamma", Value::number(3));
  EXPECT_TRUE(h.has("ÁRVÍZ"_852));
  EXPECT_EQ(h.get("BETA").as_number(), 2);
  // The second argument is what get answers for an absent key; find gives a null pointer instead.
  EXPECT_EQ(h.get("delta", Value("none")).as_text(), "none");
  EXPECT_EQ(h.find("delta"), nullptr);

  h.set("BETA", Value::number(20));  // keeps place and first spelling
  EXPECT_EQ(h.keys(), (std::vector<std::string>{"árvíz"_852, "Beta", "gamma"}));
  EXPECT_EQ(h.get("beta").as_number(), 20);

  // The answer tells whether the key was there, so removing it again gives false.
  EXPECT_TRUE(h.remove("ÁrVíZ"_852));
  EXPECT_FALSE(h.remove("árvíz"_852));
  h.set("alpha", Value::number(4));
  EXPECT_EQ(h.keys(), (std::vector<std::string>{"Beta", "gamma", "alpha"}));
  EXPECT_EQ(h.get("GAMMA").as_number(), 3);  // positions stay right after a removal
  EXPECT_EQ(h.get("Alpha").as_number(), 4);
  EXPECT_EQ(v.size(), 3u);

  Value alias = v;
  alias.as_hash().set("new", Value(true));
  EXPECT_TRUE(h.has("NEW"));
}

TEST(Value, BlocksAndObjects) {
  // A block gets its arguments as a span, counted from 0 unlike the elements of an array Value.
  const Value add = Value::block([](std::span<const Value> args) {
    return Value::number(args[0].as_number() + args[1].as_number());
  });
  const Value args[] = {Value::number(2), Value::number(3)};
  EXPECT_EQ(add.call(args).as_number(), 5);

  auto data = std::make_shared<int>(42);
  const Value obj = Value::object("TCOUNTER", data);
  EXPECT_EQ(obj.as_object().type, "TCOUNTER");
  // The cast is not checked at run time, so it must name the type that was stored, int here.
  EXPECT_EQ(*std::static_pointer_cast<int>(obj.as_object().data), 42);
}

TEST(Value, TextIsHeldInlineAndEditable) {
  Value v("abc");
  // as_text() hands out a reference to the held string, so appending changes the value itself.
  v.as_text() += "d";
  EXPECT_EQ(v.as_text(), "abcd");
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(Value::number(1.5, 1).decimals(), 1);
}

}  // namespace
