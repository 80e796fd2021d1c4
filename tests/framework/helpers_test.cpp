/*
 * Checks small helper functions by calling them on literal values and comparing the results. The
 * value tests also read the source again after the call, because one helper writes into its
 * argument while others must hand out an independent copy. Pattern replacement runs with a fixed
 * text, with a callback and with a precompiled pattern. The file dialog is replaced by a lambda
 * that records the request, so its test installs that lambda first and takes it out at the end.
 */
#include "framework/helpers.h"

#include <gtest/gtest.h>

#include "framework/browse_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"

namespace framework {
namespace {

using rt::core::Value;

// IFNIL returns the value and also stores the default in its first argument, which is why v and f
// are read again. False and 0 count as values: zero stays 0 although 5 is offered.
TEST(Helpers, IfNilFillsOnlyNil) {
  Value v;
  EXPECT_EQ(IFNIL(v, Value("x")), Value("x"));
  EXPECT_EQ(v, Value("x"));
  Value f(false);
  EXPECT_EQ(IFNIL(f, Value(true)), Value(false));
  EXPECT_EQ(f, Value(false));
  Value zero = Value::number(0);
  EXPECT_EQ(IFNIL(zero, Value::number(5)).as_number(), 0);
}

// Blank text and an impossible day both yield 0, so a caller cannot tell the two apart by the
// result.
TEST(Helpers, DatumReadsStoredDateTexts) {
  const auto d = rt::core::date_from_ymd(2024, 2, 29);
  EXPECT_EQ(DATUM("20240229"), d);
  EXPECT_EQ(DATUM("2024-02-29"), d);
  EXPECT_EQ(DATUM(" 2024-02-29 "), d);
  EXPECT_EQ(DATUM(""), 0);
  EXPECT_EQ(DATUM("        "), 0);
  EXPECT_EQ(DATUM("20230229"), 0);  // no such day
}

// The value goes to the nearest multiple of unit: 1232.5 / 5 is 246.5, which becomes 247 and gives
// 1235, while -12.5 / 5 goes from -2.5 to -3 and gives -15. A unit of 0 yields 0.
TEST(Helpers, RoundfHalvesAwayFromZero) {
  struct Case {
    double value, unit, expected;
  } cases[] = {
      {12.5, 5, 15},     {12.4, 5, 10},     {-12.5, 5, -15},    {-12.4, 5, -10},    {7.5, 5, 10},
      {2.5, 5, 5},       {-2.5, 5, -5},     {2.49, 5, 0},       {0, 5, 0},          {1234, 5, 1235},
      {1232.5, 5, 1235}, {1232.4, 5, 1230}, {0.25, 0.1, 0.3},   {-0.25, 0.1, -0.3}, {0.5, 1, 1},
      {-0.5, 1, -1},     {150, 100, 200},   {149.99, 100, 100}, {3, 0, 0},
  };
  // The comparison tolerates a few units in the last place, since 0.3 and multiples of 0.1 have no
  // exact binary form.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ROUNDF(c.value, c.unit), c.expected) << c.value << " / " << c.unit;
}

// Changes go to the copy and then the source is read back; a shallow copy would let the 2, the key
// b or the y show up in list. Positions count from 1, so at(1) is the hash and at(2) the inner
// array.
TEST(Helpers, DeepCloneCopiesNestedArraysAndHashes) {
  Value inner = Value::new_hash();
  inner.as_hash().set("a", Value::number(1));
  Value list = Value::array({inner, Value::array({Value("x")}), Value("text")});
  Value copy = DEEPCLONE(list);
  copy.at(1).as_hash().set("a", Value::number(2));
  copy.at(1).as_hash().set("b", Value::number(3));
  copy.at(2).at(1) = Value("y");
  EXPECT_EQ(list.at(1).as_hash().get("a").as_number(), 1);
  EXPECT_FALSE(list.at(1).as_hash().has("b"));
  EXPECT_EQ(list.at(2).at(1), Value("x"));
  EXPECT_EQ(copy.at(3), Value("text"));
  EXPECT_EQ(DEEPCLONE(Value("s")), Value("s"));

  Value h = NEWHASH();
  h.as_hash().set("Z", Value::number(1));
  h.as_hash().set("a", Value::array({Value::number(2)}));
  Value hc = DEEPCLONE(h);
  EXPECT_EQ(hc.as_hash().keys(), (std::vector<std::string>{"Z", "a"}));
  // Asking for A reaches the entry stored as a: lookup ignores case, while keys() above returns
  // the names as written, in order of insertion.
  hc.as_hash().get("A").at(1) = Value::number(9);
  EXPECT_EQ(h.as_hash().get("a").at(1).as_number(), 2);
}

// NEWHASH copies the entries of a hash argument and starts empty for any other value tried here.
// SAFEHASH gives the default for a missing key and also for a value that is no hash.
TEST(Helpers, HashHelpers) {
  Value src = Value::new_hash();
  src.as_hash().set("Second", Value::number(2));
  src.as_hash().set("first", Value::number(1));
  Value h = NEWHASH(src);
  EXPECT_EQ(h.as_hash().keys(), (std::vector<std::string>{"Second", "first"}));
  EXPECT_EQ(SAFEHASH(h, "SECOND", Value()).as_number(), 2);
  EXPECT_EQ(SAFEHASH(h, "third", Value("d")), Value("d"));
  EXPECT_EQ(SAFEHASH(Value("not a hash"), "x", Value("d")), Value("d"));
  h.as_hash().set("new", Value());
  EXPECT_FALSE(src.as_hash().has("new"));
  EXPECT_TRUE(NEWHASH().as_hash().empty());
  EXPECT_TRUE(NEWHASH(Value("x")).as_hash().empty());
}

// The pattern x* also matches empty text, so abc gets a dash at positions 0, 1, 2 and 3, which
// makes "-a-b-c-".
TEST(Gsub, Cases) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    bool case_sensitive;
    bool multi_line;
    // 0 sets no limit; with 2, a1b22c333 has its first two runs of digits replaced and keeps 333.
    int max;
    const char* expected;
  } cases[] = {
      {"a1b22c333", "[0-9]+", "#", true, false, 0, "a#b#c#"},
      {"a1b22c333", "[0-9]+", "#", true, false, 2, "a#b#c333"},
      {"no digits", "[0-9]+", "#", true, false, 0, "no digits"},
      {"Alma alma", "alma", "x", true, false, 0, "Alma x"},
      {"Alma alma", "alma", "x", false, false, 0, "x x"},
      {"one\ntwo", "^t", "T", true, false, 0, "one\ntwo"},
      {"one\ntwo", "^t", "T", true, true, 0, "one\nTwo"},
      {"abc", "x*", "-", true, false, 0, "-a-b-c-"},
      {"a$1b", "\\$1", "$2", true, false, 0, "a$2b"},  // replacement taken as it is
      {"", "^", "start", true, false, 0, "start"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GSUB(c.text, c.pattern, c.replacement, c.case_sensitive, c.multi_line, c.max), c.expected)
        << c.text << " ~ " << c.pattern;
}

// The pattern leaves no room for a slash, so closing tags do not match and stay in the text. The
// callback sees b, i and b in turn, and its nullopt for i leaves "<i>" as it stands.
TEST(Gsub, BlockGetsTheFirstGroupAndMayKeepTheMatch) {
  std::vector<std::string> seen;
  const auto out =
      GSUB("<b>1</b><i>2</i><b>3</b>", "<(\\w)>", [&](std::string_view group) -> std::optional<std::string> {
        seen.emplace_back(group);
        if (group == "i") return std::nullopt;  // kept as it was
        return "[" + std::string(group) + "]";
      });
  EXPECT_EQ(out, "[b]1</b><i>2</i>[b]3</b>");
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "i", "b"}));
  // The callback would answer "?" to anything but a comma, so the blanks in the result show what
  // it was given.
  EXPECT_EQ(GSUB("1,234,5", ",", [](std::string_view m) { return std::optional<std::string>(m == "," ? " " : "?"); }),
            "1 234 5");  // no group: the whole match
  EXPECT_EQ(
      GSUB("ab", "(x)?b", [](std::string_view g) { return std::optional<std::string>("<" + std::string(g) + ">"); }),
      "a<>");  // a group that took no part gives ""
}

TEST(Gsub, CompiledOnceUsedTwiceAndBadPatterns) {
  const Regex re("\\s+");
  EXPECT_EQ(GSUB("a  b", re, " "), "a b");
  EXPECT_EQ(GSUB("c \t d", re, "_"), "c_d");
  EXPECT_THROW(Regex("(unclosed"), rt::core::RuntimeError);
}

TEST(Makrokif, AMemoBecomesOneLineWithoutTabs) {
  EXPECT_EQ(MAKROKIF("első\tsor\r\nmásodik"), SZMEMO("első sor\r\nmásodik"));
  EXPECT_EQ(MAKROKIF("a\tb").find('\t'), std::string::npos);
  EXPECT_EQ(MAKROKIF(""), "");
}

TEST(Openfile, AsksTheDialogWithTheProgramsFiltersIn1250) {
  using namespace rt::core::literals;
  EXPECT_EQ(OPENFILE(), std::nullopt);  // no dialog installed: as if cancelled

  OpenFileRequest seen;
  // The lambda refers to the local variable seen, so it has to be uninstalled before this test
  // returns.
  GETOPENFILENAME.install([&](const OpenFileRequest& r) -> std::optional<std::string> {
    seen = r;
    return r.filters.size() > 1 ? std::optional<std::string>("/x/szamla.xml") : std::nullopt;
  });
  EXPECT_EQ(OPENFILE(std::nullopt, "Számlák"_852, "XML"), "/x/szamla.xml");
  EXPECT_EQ(seen.title, rt::core::utf8_to_cp1250("Válassza ki a file-t"));
  EXPECT_EQ(seen.folder, rt::core::utf8_to_cp1250("Számlák"));
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[0], (std::pair<std::string, std::string>{"xml (*.xml)", "*.xml"}));
  EXPECT_EQ(seen.filters[1], (std::pair<std::string, std::string>{"Minden (*.*)", "*.*"}));
  EXPECT_EQ(seen.default_extension, "xml");
  // The addends are distinct powers of two, so the sum equals the flags joined with a bitwise or.
  EXPECT_EQ(seen.flags, 524288u + 2048 + 4096 + 8 + 1 + 1024 + 33554432);

  EXPECT_EQ(OPENFILE("Cím"_852), std::nullopt);  // one filter only: the fake dialog cancels
  EXPECT_EQ(seen.filters.size(), 1u);
  EXPECT_TRUE(seen.default_extension.empty());
  GETOPENFILENAME.uninstall();
}

}  // namespace
}  // namespace framework
