#include "runtime/core/numfmt.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

using namespace rt::core;

namespace {

struct RoundCase {
  double value;
  int decimals;
  double expected;
};

TEST(Numfmt, RoundsHalvesAwayFromZeroAsWritten) {
  // Most of these halves lie just below the half in binary (2.675 is 2.67499999...).
  constexpr RoundCase cases[] = {
      {2.675, 2, 2.68},     {-2.675, 2, -2.68},    {1.005, 2, 1.01},      {-1.005, 2, -1.01},
      {0.285, 2, 0.29},     {-0.285, 2, -0.29},    {1.015, 2, 1.02},      {8.345, 2, 8.35},
      {0.5, 0, 1},          {-0.5, 0, -1},         {1.5, 0, 2},           {2.5, 0, 3},
      {-2.5, 0, -3},        {0.125, 2, 0.13},      {0.0005, 3, 0.001},    {1234567.125, 2, 1234567.13},
      {10.235, 2, 10.24},   {1.45, 1, 1.5},        {-1.45, 1, -1.5},      {0.049999, 1, 0.0},
      {2.674999, 2, 2.67},  {-0.004, 2, 0.0},      {1250, -2, 1300},      {-1250, -2, -1300},
      {1249.99, -2, 1200},  {55.5555, 3, 55.556},  {4503599627370.5, 0, 4503599627371},
      {123.456, 5, 123.456}, {0.1 + 0.2, 2, 0.3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(round_half_away(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(Numfmt, RoundingOfEveryDecimalOneDigitLongerMatchesIntegerArithmetic) {
  for (int decimals = 0; decimals <= 4; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    for (long n = -200000; n <= 200000; ++n) {
      const double x = static_cast<double>(n) / (scale * 10);  // the double nearest to that decimal
      const long magnitude = (std::labs(n) + 5) / 10;         // half away from zero, in units of the result
      const double expected = static_cast<double>(n < 0 ? -magnitude : magnitude) / scale;
      ASSERT_EQ(round_half_away(x, decimals), expected) << n << " to " << decimals;
    }
  }
}

TEST(Numfmt, RoundedZeroHasNoSign) {
  EXPECT_FALSE(std::signbit(round_half_away(-0.001, 2)));
  EXPECT_EQ(str(-0.001, 6, 2), "  0.00");
  EXPECT_EQ(str(-0.4, 3), "  0");
}

TEST(Numfmt, IntFloorCeiling) {
  EXPECT_EQ(int_part(7.9), 7);
  EXPECT_EQ(int_part(-7.9), -7);
  EXPECT_FALSE(std::signbit(int_part(-0.5)));
  EXPECT_EQ(floor_number(-7.1), -8);
  EXPECT_EQ(ceiling_number(-7.9), -7);
  EXPECT_EQ(ceiling_number(7.1), 8);
}

TEST(Numfmt, AmountsAreComparedAtTwoDecimals) {
  EXPECT_TRUE(amounts_equal(0.1 + 0.2, 0.3));
  EXPECT_TRUE(amounts_equal(100.004, 100.0));
  EXPECT_FALSE(amounts_equal(100.005, 100.0));
  EXPECT_TRUE(amounts_equal(-2.675, -2.68));
}

struct StrCase {
  double value;
  int width, decimals;
  const char* expected;
};

TEST(Numfmt, StrWidthsDecimalsAndOverflow) {
  constexpr StrCase cases[] = {
      {5, 10, 0, "         5"},  {-5, 4, 0, "  -5"},       {3.14159, 4, 2, "3.14"},  {3.14159, 6, 3, " 3.142"},
      {2.675, 6, 2, "  2.68"},     {12345, 5, 0, "12345"},   {123456, 5, 0, "*****"},  {-1234, 5, 0, "-1234"}, {-1234, 4, 0, "****"},
      {-12345, 5, 0, "*****"},     {123.456, 5, 2, "*****"}, {0.5, 1, 0, "1"},         {9.995, 4, 2, "****"},
      {9.995, 5, 2, "10.00"},      {7, 6, 2, "  7.00"},      {1e15, 16, 0, "1000000000000000"},
      {42, 0, 0, ""},              {HUGE_VAL, 4, 0, "****"}, {-HUGE_VAL, 3, 1, "***"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str(c.value, c.width, c.decimals), c.expected) << c.value << "," << c.width << "," << c.decimals;
    // The same text written into a record's bytes: exactly the field's width, nothing beside it.
    std::string record(static_cast<std::size_t>(c.width) + 2, '#');
    format_number_into(c.value, c.width, c.decimals, record.data() + 1);
    EXPECT_EQ(record, "#" + std::string(c.expected) + "#") << c.value << "," << c.width << "," << c.decimals;
  }
  EXPECT_EQ(str(5), "         5");
}

// Amounts of ten thousand and more at four decimals (the report cells' ERTEK) and of a hundred
// million and more at two: the texts the digit-by-digit rounding gave before the quick path
// reached these sizes, halves that lie below or above the half in binary among them.
TEST(Numfmt, LargeAmountsKeepTheTextOfTheDigitRounding) {
  constexpr StrCase cases[] = {
      {12345.675, 12, 2, "    12345.68"},
      {-12345.675, 12, 2, "   -12345.68"},
      {12345.6749, 12, 2, "    12345.67"},
      {99999.995, 12, 2, "   100000.00"},
      {-99999.995, 12, 2, "  -100000.00"},
      {10000.00005, 14, 4, "    10000.0001"},
      {-10000.00005, 14, 4, "   -10000.0001"},
      {123456789.12345, 18, 4, "    123456789.1235"},
      {-123456789.12345, 18, 4, "   -123456789.1235"},
      {123456789.12344999, 18, 4, "    123456789.1235"},  // its 15 digits end in ...12345
      {9999999999.99995, 18, 4, "  10000000000.0000"},
      {999999999999.995, 18, 2, "  1000000000000.00"},
      {-999999999999.995, 18, 2, " -1000000000000.00"},
      {4503599627.37045, 18, 4, "   4503599627.3705"},
      {1234567.8, 18, 4, "      1234567.8000"},
      {-1234567.8, 18, 4, "     -1234567.8000"},
      {0.0, 10, 4, "    0.0000"},
      {-0.00004, 10, 4, "    0.0000"},
      {-0.00005, 10, 4, "   -0.0001"},
      {123456789012.34, 20, 4, "   123456789012.3400"},
      {98765432109.8765, 20, 4, "    98765432109.8765"},
      {12345678901234.5, 20, 0, "      12345678901235"},
      {1e15, 20, 2, " 1000000000000000.00"},
      {-1e15, 20, 2, "-1000000000000000.00"},
      {250000.125, 14, 2, "     250000.13"},
      {250000.135, 14, 2, "     250000.14"},
      {7777777.7777777, 18, 4, "      7777777.7778"},
      // Some billions at four decimals, some hundred billions at two (a list's balances):
      // whole digits to the fourteenth once scaled, halves and plain amounts among them.
      {1234567890.12345, 18, 4, "   1234567890.1235"},
      {-1234567890.12345, 18, 4, "  -1234567890.1235"},
      {9687533505.00005, 18, 4, "   9687533505.0001"},
      {9687533505.0, 18, 4, "   9687533505.0000"},
      {9687533505.12, 18, 4, "   9687533505.1200"},
      {-9687533505.37, 18, 4, "  -9687533505.3700"},
      {1000000000.00005, 18, 4, "   1000000000.0001"},
      {3333333333.33333, 18, 4, "   3333333333.3333"},
      {-7777777777.77777, 18, 4, "  -7777777777.7778"},
      {9999999999.99994, 18, 4, "   9999999999.9999"},
      {2718281828.45905, 18, 4, "   2718281828.4591"},
      {5555555555.55555, 18, 4, "   5555555555.5556"},
      {123456789012.345, 18, 2, "   123456789012.35"},
      {-123456789012.345, 18, 2, "  -123456789012.35"},
      {999999999999.994, 18, 2, "   999999999999.99"},
      {123456789012.3, 18, 2, "   123456789012.30"},
      {987654321098.76, 18, 2, "   987654321098.76"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(c.value, c.width, c.decimals), c.expected) << c.value << "," << c.width << "," << c.decimals;
}

// Decimals one digit longer than the rounding, from ten thousand to a hundred billion, each the
// double nearest it: the text must be the one integer arithmetic gives, halves away from zero.
TEST(Numfmt, LargeDecimalsOneDigitLongerRoundAsIntegerArithmetic) {
  std::uint64_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
  for (const int decimals : {2, 4}) {
    const long long scale = decimals == 2 ? 1000 : 100000;  // 10^(decimals + 1)
    for (int i = 0; i < 100000; ++i) {
      // |n| / scale from 1e4 to 1e11; every fifth a half at the rounding position.
      long long n = static_cast<long long>(next() >> 20) % (scale * 100000000000LL - scale * 10000LL) + scale * 10000LL;
      if (i % 5 == 0) n = n / 10 * 10 + 5;
      if (i % 2 == 1) n = -n;
      const double x = static_cast<double>(n) / static_cast<double>(scale);
      const long long units = (std::llabs(n) + 5) / 10;
      std::string digits = std::to_string(units);
      digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
      const std::string expected = (n < 0 ? "-" : "") + digits;
      ASSERT_EQ(str(x, static_cast<int>(expected.size()), decimals), expected) << n << " to " << decimals;
    }
  }
}

TEST(Numfmt, StrWithoutWidthUsesTenOrTwentyPlaces) {
  EXPECT_EQ(str_default(5, 0), "         5");
  EXPECT_EQ(str_default(1.5, 1), "         1.5");
  EXPECT_EQ(str_default(12345678901.0, 2), "         12345678901.00");
  EXPECT_EQ(str_default(-1000000000.0, 0), "         -1000000000");
}

TEST(Numfmt, StrzeroPutsTheSignFirst) {
  EXPECT_EQ(strzero(-5, 4), "-005");
  EXPECT_EQ(strzero(5, 4), "0005");
  EXPECT_EQ(strzero(-5, 2), "-5");
  EXPECT_EQ(strzero(12, 2), "12");
  EXPECT_EQ(strzero(123, 2), "**");
  EXPECT_EQ(strzero(-1.5, 6, 2), "-01.50");
  EXPECT_EQ(strzero(0, 3), "000");
}

struct ValCase {
  const char* text;
  double value;
  int decimals;
};

TEST(Numfmt, ValReadsUpToTheFirstOtherCharacter) {
  constexpr ValCase cases[] = {
      {"123", 123, 0},       {"  -12.50", -12.5, 2}, {"+7", 7, 0},         {".5", 0.5, 1},
      {"1.2.3", 1.2, 1},     {"12abc", 12, 0},       {"abc", 0, 0},        {"", 0, 0},
      {"   ", 0, 0},         {"- 5", 0, 0},          {"1e3", 1, 0},        {"12 34", 12, 0},
      {"-0", 0, 0},          {"1.", 1, 0},           {"0.125", 0.125, 3},  {"\t42", 42, 0},
      {"1,5", 1, 0},         {"-.", 0, 0},
      // The bytes either side of the digits, a byte above 0x7F, and the point's both sides.
      {"4/2", 4, 0},         {"5:30", 5, 0},         {"9\xe9", 9, 0},     {"2.\xe9" "7", 2, 0},
      {"+.5", 0.5, 1},       {"007.50", 7.5, 2},     {"12.5x", 12.5, 1},   {"-3.", -3, 0},
  };
  for (const auto& c : cases) {
    const ParsedNumber p = val(c.text);
    EXPECT_EQ(p.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(p.decimals, c.decimals) << '"' << c.text << '"';
    EXPECT_FALSE(std::signbit(p.value) && p.value == 0) << '"' << c.text << '"';
  }
}

// Numbers of up to 15 digits are read without the library's parser; every one must be the
// double from_chars gives, wherever the point stands, and longer ones too.
TEST(Numfmt, ValGivesTheCorrectlyRoundedDouble) {
  std::mt19937_64 random(47);
  for (int n = 0; n < 100000; ++n) {
    const int digits = 1 + static_cast<int>(random() % 18);
    std::string text;
    for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
    text.insert(static_cast<std::size_t>(point), ".");
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
    ASSERT_EQ(val(text).value, expected) << text;
    ASSERT_EQ(val("-" + text).value, expected == 0 ? 0.0 : -expected) << text;
  }
}

// The digits are read by a test of the byte less '0': every byte that is no digit, those just
// beside the digits and those above 0x7F among them, must end them wherever it stands, before
// the point or after it, in the short numbers and in those read by from_chars.
TEST(Numfmt, ValStopsAtEveryOtherByteWhereverItStands) {
  const std::string digits = "12345678901234567";
  for (int stop = 0; stop < 256; ++stop) {
    if (stop >= '0' && stop <= '9') continue;
    for (std::size_t before = 0; before <= 16; ++before) {
      for (const bool fraction : {false, true}) {
        // Leading blanks and a sign are passed over before any digit.
        const bool leading = stop == ' ' || stop == '\t' || stop == '-' || stop == '+';
        if (before == 0 && !fraction && leading) continue;
        const std::string read = fraction ? "7." + digits.substr(0, before) : digits.substr(0, before);
        const std::string text = read + static_cast<char>(stop) + "98765432109";
        double expected = 0;
        std::from_chars(read.data(), read.data() + read.size(), expected, std::chars_format::fixed);
        const ParsedNumber p = val(text);
        if (stop == '.' && !fraction) {
          // The point itself: the digits after it are read as the fraction.
          const std::string whole = read + ".98765432109";
          std::from_chars(whole.data(), whole.data() + whole.size(), expected, std::chars_format::fixed);
          ASSERT_EQ(p.value, expected) << stop << ' ' << before;
          ASSERT_EQ(p.decimals, 11) << stop << ' ' << before;
          continue;
        }
        ASSERT_EQ(p.value, expected) << stop << ' ' << before << ' ' << fraction;
        ASSERT_EQ(p.decimals, fraction ? static_cast<int>(before) : 0) << stop << ' ' << before;
      }
    }
  }
}

TEST(Numfmt, FieldNumbersRoundTripThroughTheirText) {
  EXPECT_EQ(format_field_number(-1234.5, 10, 2), "  -1234.50");
  EXPECT_EQ(format_field_number(1e9, 6, 0), "******");
  for (long cents = -1000000; cents <= 1000000; cents += 37) {
    const double v = static_cast<double>(cents) / 100;
    const std::string text = format_field_number(v, 12, 2);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%12.2f", v);
    ASSERT_EQ(text, expected) << cents;
    ASSERT_EQ(parse_field_number(text), v) << cents;
  }
}

TEST(Numfmt, FieldNumberTextsOfOtherWriters) {
  EXPECT_EQ(parse_field_number("          "), 0);
  EXPECT_EQ(parse_field_number(std::string_view("\0\0\0\0", 4)), 0);
  EXPECT_EQ(parse_field_number("12.50     "), 12.5);  // left-aligned
  EXPECT_EQ(parse_field_number(std::string_view("  -3\0", 5)), -3);
  EXPECT_EQ(parse_field_number("******"), 0);
}

}  // namespace
