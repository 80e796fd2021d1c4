/*
 * Checks the text functions: padding, trimming, repeating, slicing, searching and replacing.
 * Positions are counted from 1, so a search can answer 0 for not found. Counts and widths that are
 * zero, negative or too large give an empty or shortened text instead of an error. Lengths are in
 * bytes, which code page 852 makes equal to letters.
 */
#include "runtime/core/strfn.h"

#include <gtest/gtest.h>

#include "runtime/core/literal.h"

using namespace rt::core;

namespace {

TEST(Strfn, Padding) {
  struct Case {
    const char* text;
    int n;
    const char *r, *l, *c;
  };
  // When the blanks cannot be halved, padc puts the odd one on the right: "ab" to 5 leaves three,
  // one before and two after. A width below the text's length keeps the left end in all three, so
  // even padl cuts "abc" to "ab".
  constexpr Case cases[] = {
      {"ab", 5, "ab   ", "   ab", " ab  "},  {"ab", 6, "ab    ", "    ab", "  ab  "},
      {"abc", 6, "abc   ", "   abc", " abc  "}, {"abc", 2, "ab", "ab", "ab"},
      {"abc", 3, "abc", "abc", "abc"},      {"", 3, "   ", "   ", "   "},
      {"abc", 0, "", "", ""},               {"abc", -4, "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(padr(c.text, c.n), c.r) << c.text << "," << c.n;
    EXPECT_EQ(padl(c.text, c.n), c.l) << c.text << "," << c.n;
    EXPECT_EQ(padc(c.text, c.n), c.c) << c.text << "," << c.n;
  }
  EXPECT_EQ(padl("7", 4, '0'), "0007");
  EXPECT_EQ(padc("Kilép"_852, 9, '*'), "**Kilép**"_852);
  EXPECT_EQ(padr("Főkönyv"_852, 3), "Fők"_852);  // one byte per letter in 852
}

TEST(Strfn, TrimmingTakesSpacesOnly) {
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(trim("  a b  "), "  a b");
  EXPECT_EQ(rtrim("  a b  "), "  a b");
  EXPECT_EQ(ltrim("  a b  "), "a b  ");
  EXPECT_EQ(alltrim("    "), "");
  EXPECT_EQ(alltrim(""), "");
  EXPECT_EQ(alltrim("\tx\t"), "\tx\t");
  EXPECT_EQ(alltrim(" Ő "_852), "Ő"_852);
  EXPECT_EQ(rtrim_view("ab  ").size(), 2u);
}

TEST(Strfn, ReplicateAndSpace) {
  EXPECT_EQ(replicate("ab", 3), "ababab");
  EXPECT_EQ(replicate("ab", 0), "");
  EXPECT_EQ(replicate("ab", -1), "");
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(space(-2), "");
}

TEST(Strfn, SlicesAreOneBasedAndForgiving) {
  struct Case {
    int start, count;
    const char* expected;
  };
  // A negative start counts back from the end, so -3 in "hello" begins at the third letter; 0 and
  // anything before the beginning start at the first. A count that runs past the end is cut.
  constexpr Case cases[] = {
      {1, 3, "hel"}, {2, 2, "el"},   {0, 2, "he"},  {5, 10, "o"},  {6, 1, ""},   {99, 1, ""},
      {-3, 2, "ll"}, {-1, 5, "o"},   {-9, 2, "he"}, {2, 0, ""},    {2, -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(substr("hello", c.start, c.count), c.expected) << c.start << "," << c.count;
  EXPECT_EQ(substr("hello", 3), "llo");
  EXPECT_EQ(substr("hello", -2), "lo");
  EXPECT_EQ(substr("hello", 6), "");
  EXPECT_EQ(substr("", 1, 1), "");
  EXPECT_EQ(left("hello", 2), "he");
  EXPECT_EQ(left("hello", 9), "hello");
  EXPECT_EQ(left("hello", -1), "");
  EXPECT_EQ(right("hello", 2), "lo");
  EXPECT_EQ(right("hello", 9), "hello");
  EXPECT_EQ(right("hello", 0), "");
  EXPECT_EQ(substr("Ügyfél"_852, 2, 3), "gyf"_852);
}

TEST(Strfn, Searching) {
  EXPECT_EQ(at("l", "hello"), 3u);
  EXPECT_EQ(at("lo", "hello"), 4u);
  EXPECT_EQ(at("x", "hello"), 0u);
  // An empty search text counts as not found, and contains() answers the same way below.
  EXPECT_EQ(at("", "hello"), 0u);
  EXPECT_EQ(at("hello!", "hello"), 0u);
  EXPECT_EQ(rat("l", "hello"), 4u);
  EXPECT_EQ(rat("", "hello"), 0u);
  EXPECT_TRUE(contains("ell", "hello"));
  EXPECT_FALSE(contains("ELL", "hello"));
  EXPECT_FALSE(contains("", "hello"));
  EXPECT_TRUE(contains("ő"_852, "Főkönyv"_852));
}

TEST(Strfn, Strtran) {
  EXPECT_EQ(strtran("a.b.c", "."), "abc");
  EXPECT_EQ(strtran("a.b.c", ".", "--"), "a--b--c");
  // The fourth argument is the first occurrence to replace and the fifth how many: from 2 on, the
  // first point stays.
  EXPECT_EQ(strtran("a.b.c.d", ".", ",", 2), "a.b,c,d");
  EXPECT_EQ(strtran("a.b.c.d", ".", ",", 1, 2), "a,b,c.d");
  EXPECT_EQ(strtran("a.b.c.d", ".", ",", 2, 1), "a.b,c.d");
  // An empty search text leaves the text as it is.
  EXPECT_EQ(strtran("a.b", "", ","), "a.b");
  EXPECT_EQ(strtran("aaaa", "aa", "a"), "aa");  // replacements are not searched again
  EXPECT_EQ(strtran("abc", "x", "y"), "abc");
}

}  // namespace
