#include "runtime/core/codepage.h"

#include <gtest/gtest.h>

#include "runtime/core/literal.h"

using namespace rt::core;

namespace {

struct Letter {
  const char* utf8;
  unsigned char cp852;
  unsigned char cp1250;
};

// Every accented Hungarian letter, in both cases, with its byte in both code pages.
constexpr Letter kHungarian[] = {
    {"á", 0xA0, 0xE1}, {"é", 0x82, 0xE9}, {"í", 0xA1, 0xED}, {"ó", 0xA2, 0xF3}, {"ö", 0x94, 0xF6},
    {"ő", 0x8B, 0xF5}, {"ú", 0xA3, 0xFA}, {"ü", 0x81, 0xFC}, {"ű", 0xFB, 0xFB}, {"Á", 0xB5, 0xC1},
    {"É", 0x90, 0xC9}, {"Í", 0xD6, 0xCD}, {"Ó", 0xE0, 0xD3}, {"Ö", 0x99, 0xD6}, {"Ő", 0x8A, 0xD5},
    {"Ú", 0xE9, 0xDA}, {"Ü", 0x9A, 0xDC}, {"Ű", 0xEB, 0xDB},
};

TEST(Codepage, EveryHungarianLetterThroughAllThreeEncodings) {
  for (const auto& l : kHungarian) {
    const std::string b852(1, static_cast<char>(l.cp852));
    const std::string b1250(1, static_cast<char>(l.cp1250));
    EXPECT_EQ(utf8_to_cp852(l.utf8), b852) << l.utf8;
    EXPECT_EQ(cp852_to_utf8(b852), l.utf8) << l.utf8;
    EXPECT_EQ(cp852_to_1250(b852), b1250) << l.utf8;
    EXPECT_EQ(cp1250_to_852(b1250), b852) << l.utf8;
    EXPECT_EQ(cp1250_to_utf8(b1250), l.utf8) << l.utf8;
    EXPECT_EQ(utf8_to_cp1250(l.utf8), b1250) << l.utf8;
  }
}

TEST(Codepage, CaseTablesPairEveryHungarianLetter) {
  for (int i = 0; i < 9; ++i) {
    const unsigned char lower_b = kHungarian[i].cp852, upper_b = kHungarian[i + 9].cp852;
    EXPECT_EQ(upper_char(lower_b), upper_b) << kHungarian[i].utf8;
    EXPECT_EQ(lower_char(upper_b), lower_b) << kHungarian[i].utf8;
  }
  EXPECT_EQ(upper("árvíztűrő tükörfúrógép"_852), "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"_852);
  EXPECT_EQ(lower("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"_852), "árvíztűrő tükörfúrógép"_852);
  EXPECT_EQ(unaccent("Őrült Ügyintéző"_852), "Orult Ugyintezo");
}

// A field name equal to a stored, upper-cased one is found as given (dbf Structure::position):
// the upper case of every byte's upper case is itself.
TEST(Codepage, UpperCaseOfAnUpperCaseByteIsItself) {
  for (int c = 0; c < 256; ++c) {
    const unsigned char up = upper_char(static_cast<unsigned char>(c));
    EXPECT_EQ(upper_char(up), up) << c;
  }
}

TEST(Codepage, CompileTimeLiteralMatchesIconv) {
  EXPECT_EQ("Kilép a programból?"_852, utf8_to_cp852("Kilép a programból?"));
  EXPECT_EQ("═║╔╗"_852v.size(), 4u);
  EXPECT_EQ(cp852_to_utf8("═║╔╗"_852), "═║╔╗");
}

TEST(Codepage, UnconvertibleCharactersBecomeQuestionMarks) {
  // Box characters have no Windows-1250 form; a euro sign has no 852 form;
  // a broken UTF-8 sequence is replaced, not passed through.
  EXPECT_EQ(cp852_to_1250("a═b"_852), "a?b");
  EXPECT_EQ(utf8_to_cp852("1€"), "1EUR");  // transliterated
  EXPECT_EQ(utf8_to_cp852("x\xC3"), "x?");
  EXPECT_EQ(utf8_to_cp852("a\xFF" "b"), "a?b");
  EXPECT_EQ(utf8_to_cp852("日本"), "??");
}

TEST(Codepage, CollationPutsAccentsAfterTheirBaseLetter) {
  // Each row sorts strictly ascending.
  const std::vector<std::vector<std::string>> rows = {
      {" ", "0", "9", "A", "Á"_852, "B", "E", "É"_852, "F", "Z", "a", "á"_852, "b", "z"},
      {"O", "Ó"_852, "Ö"_852, "Ő"_852, "P"},
      {"U", "Ú"_852, "Ü"_852, "Ű"_852, "V"},
      {"o", "ó"_852, "ö"_852, "ő"_852, "p"},
      {"u", "ú"_852, "ü"_852, "ű"_852, "v"},
      {"9", "X"},                    // X after the digits
      {"", " ", "AB", "ABC", "AC"},  // blank first, prefix order
      {"z", "\x80", "\xFE"},         // other high bytes after z, in byte order
  };
  for (const auto& row : rows)
    for (size_t i = 0; i + 1 < row.size(); ++i)
      EXPECT_LT(collate(row[i], row[i + 1]), 0) << cp852_to_utf8(row[i]) << " < " << cp852_to_utf8(row[i + 1]);
  // The weights are a permutation: no two bytes collate equal.
  std::vector<bool> seen(256);
  for (int b = 0; b < 256; ++b) {
    EXPECT_FALSE(seen[collation_weight(static_cast<unsigned char>(b))]);
    seen[collation_weight(static_cast<unsigned char>(b))] = true;
  }
}

TEST(Codepage, ClassesFollowTheRuntimeSwitch) {
  EXPECT_TRUE(is_alpha(0xA0));  // á in 852
  set_current_codepage(CodePage::cp1250);
  EXPECT_TRUE(is_alpha(0xE1));  // á in 1250
  EXPECT_FALSE(is_alpha(0xB0)); // degree sign in 1250
  set_current_codepage(CodePage::cp852);
  EXPECT_FALSE(is_alpha(0xB0)); // shade block in 852
  EXPECT_TRUE(is_digit('7'));
  EXPECT_FALSE(is_digit('x'));
}

TEST(Codepage, EveryByteOf852RoundTripsThroughUtf8) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp852(cp852_to_utf8(one)), one) << b;
  }
}

// Text of ASCII bytes alone goes over without iconv: each of those bytes, alone and beside a
// letter of 852, must come out as iconv gives it.
TEST(Codepage, AsciiTextComesOutAsIconvGivesIt) {
  const Iconv iconv("CP852", "UTF-8");
  for (int b = 0; b < 128; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(cp852_to_utf8(one), iconv.convert(one)) << b;
    EXPECT_EQ(cp852_to_utf8(one + "\xA0"), iconv.convert(one + "\xA0")) << b;
  }
  EXPECT_EQ(cp852_to_utf8(""), "");
  EXPECT_EQ(cp852_to_utf8("Sz\xA0mla, 12"), "Számla, 12");
}

TEST(Codepage, HexRoundTrip) {
  EXPECT_EQ(hex_encode(std::string("\x00\x1F\xAB", 3)), "001FAB");
  EXPECT_EQ(hex_decode("001fab"), std::string("\x00\x1F\xAB", 3));
  EXPECT_EQ(hex_decode("41G1"), "A");
}

}  // namespace
