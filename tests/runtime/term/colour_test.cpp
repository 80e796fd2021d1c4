/*
 * Checks how colour strings such as "W+/B,N/W" become attributes and how attributes become text
 * again. Single pairs go through parse_colour_pair and are compared by foreground and background.
 * Whole strings go through parse_colour_string, whose ColourSpec numbers its pairs from one and
 * fills empty ones with a default that depends on the slot. The last tests lay one spec over
 * another and read written text back.
 */
#include "runtime/term/colour.h"

#include <gtest/gtest.h>

using namespace rt::term;

namespace {

struct PairCase {
  const char* text;
  int fg;
  int bg;
};

TEST(Colour, PairsAsTheProgramWritesThem) {
  const PairCase cases[] = {
      {"W/B", kWhite, kBlue},
      {"W+/B", kWhite | kBright, kBlue},
      {"GR+/B", kBrown | kBright, kBlue},
      {"N/GB", kBlack, kCyan},  // GB and BG are the same colour
      {"B/BG", kBlue, kCyan},
      {"N+/W", kBlack | kBright, kWhite},
      {"R*/GR", kRed, kBrown | kBright},  // "*" on the foreground side still brightens the background
      {"W/N*", kWhite, kBlack | kBright},
      {"W+*/G ", kWhite | kBright, kGreen | kBright},
      {"GR+*/B", kBrown | kBright, kBlue | kBright},
      {"RB/W", kMagenta, kWhite},
      {"  B/W  ", kBlue, kWhite},         // blanks around a pair
      {"w+/b", kWhite | kBright, kBlue},  // lower case
      {"N", kBlack, kBlack},              // no background: black
      {"W", kWhite, kBlack},
      {"15/1", 15, 1},               // numbers
      {"99999999999999/17", 15, 1},  // low 4 bits of a huge number
      {"I", kBlack, kWhite},         // inverse
      {"U/N", kBlue, kBlack},        // underline shown blue
      {"X/W", kBlack, kWhite},
      {"Q/Z", kBlack, kBlack},  // unknown letters are skipped
      {"WQ+/B", kWhite | kBright, kBlue},
  };
  for (const auto& c : cases) {
    const auto a = parse_colour_pair(c.text);
    // ASSERT stops the test here, as the next lines read the value and it must not be empty.
    ASSERT_TRUE(a.has_value()) << c.text;
    EXPECT_EQ(attr_fg(*a), c.fg) << c.text;
    EXPECT_EQ(attr_bg(*a), c.bg) << c.text;
  }
}

TEST(Colour, BlankPairIsEmpty) {
  EXPECT_FALSE(parse_colour_pair(""));
  EXPECT_FALSE(parse_colour_pair("   "));
}

TEST(Colour, StringsWithEmptyPairsUseTheSlotDefaults) {
  const ColourSpec s = parse_colour_string("GR+/B , GR+/B , W/N* , N+/W , W/N* , , ");
  // Blank entries count too: five written pairs and two empty ones make seven.
  EXPECT_EQ(s.count, 7);
  EXPECT_EQ(s.pair(1), make_attr(kBrown | kBright, kBlue));
  EXPECT_EQ(s.pair(3), make_attr(kWhite, kBlack | kBright));
  // The array starts at 0 and pair() at 1, so pairs[5] is the empty sixth entry, for which pair(6)
  // below gives the default.
  EXPECT_FALSE(s.pairs[5].has_value());
  EXPECT_EQ(s.pair(6), make_attr(kWhite, kBlack));
  EXPECT_EQ(s.pair(9), make_attr(kWhite, kBlack));  // never written

  const ColourSpec holes = parse_colour_string("N/W,W+/R,,,GR+/R");
  EXPECT_EQ(holes.count, 5);
  EXPECT_EQ(holes.pair(3), make_attr(kBlack, kBlack));  // border default N/N
  EXPECT_EQ(holes.pair(5), make_attr(kBrown | kBright, kRed));
  EXPECT_EQ(parse_colour_string("").count, 0);
  EXPECT_EQ(parse_colour_string("").pair(2), make_attr(kBlack, kWhite));
}

TEST(Colour, AtMostNinePairsAndOutOfRangeSelectsPairOne) {
  const ColourSpec s = parse_colour_string("W/B,B/W,N,N,N,N,N,N,R/G,G/R");
  EXPECT_EQ(s.count, 9);
  EXPECT_EQ(s.pair(9), make_attr(kRed, kGreen));
  // Both 0 and 10 lie outside one to nine and yield the first pair, W/B.
  EXPECT_EQ(s.pair(0), make_attr(kWhite, kBlue));
  EXPECT_EQ(s.pair(10), make_attr(kWhite, kBlue));
}

TEST(Colour, OverKeepsTheSlotsNotNamed) {
  const ColourSpec base = parse_colour_string("W/B,B/W,N/N,N/N,N/W");
  // The leading comma leaves the first pair empty, so the base shows through there; the merged
  // count of 5 also comes from the longer base.
  const ColourSpec top = parse_colour_string(",GR+/R");
  const ColourSpec merged = top.over(base);
  EXPECT_EQ(merged.pair(1), make_attr(kWhite, kBlue));
  EXPECT_EQ(merged.pair(2), make_attr(kBrown | kBright, kRed));
  EXPECT_EQ(merged.count, 5);
}

TEST(Colour, CanonicalTextReadsBackTheSame) {
  // Runs through all 256 attributes, each of the 16 foregrounds on each of the 16 backgrounds.
  for (int a = 0; a < 256; ++a) {
    const std::string text = colour_text(static_cast<Attr>(a));
    EXPECT_EQ(parse_colour_pair(text), static_cast<Attr>(a)) << text;
  }
  EXPECT_EQ(colour_text(make_attr(kWhite | kBright, kBlue)), "W+/B");
  EXPECT_EQ(colour_text(make_attr(kRed, kBrown | kBright)), "R/GR*");
  EXPECT_EQ(colour_text(parse_colour_string("W/B,,N/W")), "W/B,,N/W");
}

}  // namespace
