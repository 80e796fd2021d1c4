/*
 * Checks how picture strings turn values into display text and how edited text is turned back into
 * a value. A picture is split into function letters after an @ and a template, and both directions
 * work from that split. The tests run the forward direction over a table of exact texts, then the
 * parser alone, the way back, and the rules for what a single template position takes and stores.
 * Texts with Hungarian letters are in code page 852, one byte a letter.
 */
#include "runtime/core/picture.h"

#include <gtest/gtest.h>

#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/value.h"

using namespace rt::core;

namespace {

struct Case {
  const char* picture;
  Value value;
  std::string shown;
};

// The decimals travel with the value and count when the picture has no template: 1234.5 held with
// 2 decimals shows under "@E" as 1234,50.
Value num(double v, int dec = 0) { return Value::number(v, dec); }

// The pictures the program formats with, and the xBase corner cases of each kind.
const Case kCases[] = {
    // text: @R inserts literals, a plain template writes them over the value
    {"@R 9999.99.99", "20241231", "2024.12.31"},
    {"@R 9999.99.99", "", "    .  .  "},
    {"@R 999.99.99.9999", "12345", "123.45.  .    "},
    {"XXXX.XX", "ABCDEFG", "ABCD.FG"},
    {"@R XXXX.XX", "ABCDEF", "ABCD.EF"},
    {"@R XXXXXXXX-X-XX", "12345678912", "12345678-9-12"},
    {"@R xxxxxxxx-xxxxxxxx-xxxxxxxx", "117000001234567800000000", "11700000-12345678-00000000"},
    {"@R 9", "123", "1"},
    {"@R!", "abc", "ABC"},
    {"@R! XX", "ab", "AB"},
    {"@! XXX", "abcd", "ABC"},
    {"!!!", Value("árvíz"_852), "ÁRV"_852},
    {"@S10", "abcdefghijklmnop", "abcdefghij"},
    {"@S!", "abc", "ABC"},
    {"@r 9999.99.99", "20240101", "2024.01.01"},
    // numbers
    {"@R 99,999,999,999.99", num(1234567.891, 3), "     1,234,567.89"},
    {"@R 99,999,999,999.99", num(-1234.5, 1), "        -1,234.50"},
    {"@R 99,999,999,999.99", num(-123456), "      -123,456.00"},
    {"@R 99,999,999,999.99", num(0), "             0.00"},
    {"@R 99,999,999,999.99", num(1e11), "*****************"},
    {"@R 99,999,999,999.99", num(-99999999999.0), "*****************"},
    {"9999,999,999", num(1234567), "   1,234,567"},
    {"9999,999,999", num(999), "         999"},
    {"@R 999 999,999,999.9999", num(1234567.5, 1), "      1,234,567.5000"},
    {"999.99", num(0.5, 1), "  0.50"},
    {"999.99", num(2.675, 3), "  2.68"},
    {"999.99", num(-2.675, 3), " -2.68"},
    {"999", num(-0.4, 1), "  0"},
    {"99.99", num(100), "*****"},
    {".99", num(0.25, 2), ".25"},
    {"@Z 999.99", num(0), "      "},
    {"@E 99,999.99", num(1234.5, 1), " 1.234,50"},
    {"@B 9999", num(12), "12  "},
    {"@X 9999", num(-12), "  12 DB"},
    {"@X 9999", num(12), "  12   "},
    {"@C 9999", num(12), "  12 CR"},
    {"@( 9999", num(-12), " (12)"},
    {"*,999", num(12), "***12"},
    {"@E", num(1234.5, 2), "      1234,50"},
    // dates and logicals
    {"", Value::date(date_from_ymd(2024, 12, 31)), "2024.12.31"},
    {"@E", Value::date(date_from_ymd(2024, 12, 31)), "31/12/2024"},
    {"", Value::date(0), "    .  .  "},
    {"", Value(true), "T"},
    {"Y", Value(false), "N"},
};

// A number that does not fit fills the template's whole width with stars: 100 under "99.99" gives
// five. The sign needs a place too, so -99999999999 overflows eleven digit places that would hold
// it without the minus.
TEST(Picture, TransformTable) {
  for (const auto& c : kCases)
    EXPECT_EQ(transform(c.value, c.picture), c.shown)
        << "picture \"" << c.picture << "\" value " << c.value.to_display();
}

TEST(Picture, NumberWithoutTemplateIsStr) {
  EXPECT_EQ(transform(num(12.5, 2), ""), str_default(12.5, 2));
  // Function letters alone are no template, so the number still gets its default width.
  EXPECT_EQ(transform(num(-7), "@R"), str_default(-7, 0));
}

TEST(Picture, ParseSplitsFunctionsFromTemplate) {
  // The first blank ends the function letters; R, K and ! each set a flag of their own.
  const Picture p = parse_picture("@RK! 999 999");
  EXPECT_TRUE(p.raw);
  EXPECT_TRUE(p.clear_on_key);
  EXPECT_TRUE(p.upper);
  EXPECT_EQ(p.mask, "999 999");  // blanks after the first one belong to the template
  EXPECT_EQ(parse_picture("@S30").scroll_width, 30);
  EXPECT_EQ(parse_picture("@R ").mask, "");
  EXPECT_EQ(parse_picture("9999.99.99").mask, "9999.99.99");
  EXPECT_FALSE(parse_picture("9999.99.99").raw);
}

TEST(Picture, UntransformReversesTheDisplay) {
  const Picture date_text = parse_picture("@R 9999.99.99");
  // The template has eight slots and two points, so the points are dropped and eight digits
  // remain. The last argument is the value as it was before, whose tail beyond the template must
  // survive.
  EXPECT_EQ(untransform_text("2024.12.31", date_text, "        "), "20241231");
  // a value longer than the template keeps its tail
  EXPECT_EQ(untransform_text("12.34", parse_picture("@R 99.99"), "123456"), "123456");
  EXPECT_EQ(untransform_text("AB-C", parse_picture("XX-X"), ""), "AB-C");  // no @R: literals are the value's

  const Picture amount = parse_picture("@R 99,999,999,999.99");
  // Grouping commas and leading blanks are passed over, and a field of blanks only reads as 0.
  EXPECT_DOUBLE_EQ(untransform_number("     1,234,567.89", amount), 1234567.89);
  EXPECT_DOUBLE_EQ(untransform_number("        -1,234.50", amount), -1234.5);
  EXPECT_DOUBLE_EQ(untransform_number("                 ", amount), 0);
  // Under @E the point groups and the comma marks the decimals, so the same text needs its own
  // picture to read right.
  EXPECT_DOUBLE_EQ(untransform_number(" 1.234,50", parse_picture("@E 99,999.99")), 1234.5);
  // The minus is carried only by the DB after the digits.
  EXPECT_DOUBLE_EQ(untransform_number("  12 DB", parse_picture("@X 9999")), -12);
}

TEST(Picture, SlotsAcceptTheirCharacters) {
  EXPECT_TRUE(slot_accepts('9', '5'));
  EXPECT_FALSE(slot_accepts('9', 'a'));
  // The letter's 852 byte is above 0x7F and would be negative where char is signed, hence the
  // cast.
  EXPECT_TRUE(slot_accepts('A', static_cast<unsigned char>("é"_852[0])));
  EXPECT_FALSE(slot_accepts('A', '1'));
  EXPECT_TRUE(slot_accepts('N', '1'));
  EXPECT_TRUE(slot_accepts('#', ' '));
  EXPECT_TRUE(slot_accepts('L', 'y'));
  EXPECT_FALSE(slot_accepts('Y', 't'));
  EXPECT_EQ(slot_store('!', static_cast<unsigned char>("ő"_852[0]), false), static_cast<unsigned char>("Ő"_852[0]));
  // An X position keeps the letter as typed; the last argument is what raises it here, while !
  // above raises it even with false.
  EXPECT_EQ(slot_store('X', 'a', true), 'A');
}

}  // namespace
