#include "framework/boxchar.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "framework/iconv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using rt::core::CodePage;

// Restores the run time's code page whatever a test switched to.
class CodePageGuard : public ::testing::Test {
 protected:
  void TearDown() override { rt::core::set_current_codepage(CodePage::cp852); }
};

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

using BoxCharTest = CodePageGuard;

TEST_F(BoxCharTest, FramesPerCodePage) {
  EXPECT_EQ(BOXCHAR("double"), bytes({0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA}));
  EXPECT_EQ(BOXCHAR(), bytes({0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3}));
  SETCODEPAGE("HUWIN");
  EXPECT_EQ(BOXCHAR(), bytes({0x83, 0x81, 0x84, 0x82, 0x8B, 0x81, 0x88, 0x82}));
  EXPECT_EQ(BOXCHAR("double"), bytes({0x98, 0x96, 0x9B, 0x97, 0xA2, 0x96, 0xA1, 0x97}));
}

TEST_F(BoxCharTest, EveryCodeOfEveryStyle) {
  struct Row {
    const char* style;
    const char* codes;
    std::string cp852, cp1250;
  };
  const Row rows[] = {
      {"single", "H V RD DR LD DL RU UR LU UL RV VR LV VL DH HD UH HU HV VH",
       bytes({0xC4, 0xB3, 0xDA, 0xDA, 0xBF, 0xBF, 0xC0, 0xC0, 0xD9, 0xD9,
              0xC3, 0xC3, 0xB4, 0xB4, 0xC2, 0xC2, 0xC1, 0xC1, 0xC5, 0xC5}),
       bytes({0x81, 0x82, 0x83, 0x83, 0x84, 0x84, 0x88, 0x88, 0x8B, 0x8B,
              0x90, 0x90, 0x91, 0x91, 0x92, 0x92, 0x93, 0x93, 0x94, 0x94})},
      {"double", "H V RD DR LD DL RU UR LU UL RV VR LV VL DH HD UH HU HV VH",
       bytes({0xCD, 0xBA, 0xC9, 0xC9, 0xBB, 0xBB, 0xC8, 0xC8, 0xBC, 0xBC,
              0xCC, 0xCC, 0xB9, 0xB9, 0xCB, 0xCB, 0xCA, 0xCA, 0xCE, 0xCE}),
       bytes({0x96, 0x97, 0x98, 0x98, 0x9B, 0x9B, 0xA1, 0xA1, 0xA2, 0xA2,
              0xA4, 0xA4, 0xA6, 0xA6, 0xA8, 0xA8, 0xAC, 0xAC, 0xAD, 0xAD})},
      {"shade", "L,M,D", bytes({0xB0, 0xB1, 0xB2}), bytes({0xB8, 0xBD, 0xFF})},
      {"full", "U;L;F", bytes({0xDF, 0xDC, 0xDB}), bytes({0xB2, 0xB4, 0xB7})},
  };
  for (const auto& r : rows) {
    SETCODEPAGE("HU852");
    EXPECT_EQ(BOXCHAR(r.style, r.codes), r.cp852) << r.style;
    SETCODEPAGE("HUWIN");
    EXPECT_EQ(BOXCHAR(r.style, r.codes), r.cp1250) << r.style;
  }
}

TEST_F(BoxCharTest, CodesRepeatsAndUnknowns) {
  EXPECT_EQ(BOXCHAR("single", "H10"), std::string(10, '\xC4'));
  EXPECT_EQ(BOXCHAR("nosuch", "V2"), std::string(2, '\xB3'));  // unknown style: single
  EXPECT_EQ(BOXCHAR("DOUBLE", "H"), "\xCD");
  EXPECT_EQ(BOXCHAR("single", "RD--H3..XX,LD"), bytes({0xDA, 0xC4, 0xC4, 0xC4, 0xBF}));  // XX is no code
  EXPECT_EQ(BOXCHAR("single", "h,v"), "");                                               // lower case only separates
  EXPECT_EQ(BOXCHAR("single", "H0"), "");
  EXPECT_EQ(BOXCHAR("shade", "H"), "");
  EXPECT_EQ(BOXCHAR("single", ""), "");
}

using CodePageSwitch = CodePageGuard;

TEST_F(CodePageSwitch, ReturnsThePreviousNameAndSwitchesTheTables) {
  EXPECT_EQ(SETCODEPAGE(), "HU852");
  EXPECT_EQ(SETCODEPAGE("HUWIN"), "HU852");
  EXPECT_EQ(rt::core::current_codepage(), CodePage::cp1250);
  EXPECT_EQ(SETCODEPAGE(), "HUWIN");
  EXPECT_FALSE(ISALPHA("\x8B"));  // ő of 852 is no letter in 1250
  EXPECT_EQ(SETCODEPAGE("HU852"), "HUWIN");
  EXPECT_TRUE(ISALPHA("\x8B"));
  EXPECT_TRUE(ISALPHA("őrség"_852));
}

TEST_F(CodePageSwitch, OtherNamesAreAnError) {
  try {
    SETCODEPAGE("EN");
    FAIL() << "no error";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().subsystem, "SETCP");
    EXPECT_EQ(e.error().subcode, 9999);
    EXPECT_EQ(e.error().description, "Unsupported CodePage");
  }
  EXPECT_EQ(SETCODEPAGE(), "HU852");
}

TEST_F(CodePageSwitch, LetterAndDigitTestsByNamedTable) {
  EXPECT_TRUE(ISALPHA("\xF5", "HUWIN"));   // ő in 1250
  EXPECT_FALSE(ISALPHA("\xF5", "HU852"));  // § in 852
  EXPECT_FALSE(ISALPHA("a", "EN"));
  EXPECT_FALSE(ISALPHA(""));
  EXPECT_FALSE(ISALPHA("1"));
  EXPECT_TRUE(ISDIGIT("7x"));
  EXPECT_FALSE(ISDIGIT("x7"));
  EXPECT_FALSE(ISDIGIT("7", "latin2"));
  EXPECT_EQ(BVT_UNACCENT("Árvíztűrő tükörfúrógép"_852), "Arvizturo tukorfurogep");
  EXPECT_EQ(BVT_UNACCENT("\xC1rv\xEDzt\xFBr\xF5", "HUWIN"), "Arvizturo");
  EXPECT_EQ(BVT_UNACCENT("\xC1rv", "other"), "\xC1rv");
}

// Every byte of both code pages against what Unicode says of its character:
// letter class, case partner within the page, base letter, and its conversion
// to UTF-8 and back through the converters.
std::string utf8_of(char32_t u) {
  std::string s;
  if (u < 0x80) {
    s += static_cast<char>(u);
  } else if (u < 0x800) {
    s += static_cast<char>(0xC0 | (u >> 6));
    s += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (u >> 12));
    s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (u & 0x3F));
  }
  return s;
}

TEST(CharacterTables, EveryByteOfBothCodePages) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  TIconv ascii("ascii//translit", "utf-8");  // the base letter of a Latin letter
  struct Page {
    CodePage cp;
    const char* name;
    std::string (*to_utf8)(std::string_view);
    std::string (*from_utf8)(std::string_view);
  };
  const Page pages[] = {{CodePage::cp852, "HU852", OEMTOUTF8, UTF8TOOEM},
                        {CodePage::cp1250, "HUWIN", ANSITOUTF8, UTF8TOANSI}};
  for (const auto& p : pages) {
    const auto& t = rt::core::char_tables(p.cp);
    auto byte_of = [&](char32_t u) {
      for (int c = 0; c < 256; ++c)
        if (t.unicode[c] == u) return c;
      return -1;
    };
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(std::string(p.name) + " byte " + std::to_string(b));
      const std::string byte(1, static_cast<char>(b));
      const char32_t u = t.unicode[b];
      if (u == 0xFFFD) {  // not defined in the code page: a '?' stands for it
        EXPECT_EQ(p.to_utf8(byte), "?");
        continue;
      }
      EXPECT_EQ(p.to_utf8(byte), utf8_of(u));
      EXPECT_EQ(p.from_utf8(utf8_of(u)), byte);

      const bool letter = std::iswalpha(static_cast<wint_t>(u));
      EXPECT_EQ(ISALPHA(byte, p.name), letter);
      EXPECT_EQ(ISDIGIT(byte, p.name), u >= '0' && u <= '9');
      const int up = letter ? byte_of(static_cast<char32_t>(std::towupper(static_cast<wint_t>(u)))) : -1;
      const int low = letter ? byte_of(static_cast<char32_t>(std::towlower(static_cast<wint_t>(u)))) : -1;
      EXPECT_EQ(t.upper[b], up < 0 ? b : up);
      EXPECT_EQ(t.lower[b], low < 0 ? b : low);

      const std::string base = ascii.convert(utf8_of(u));
      // Stroke letters (ł, đ) have no decomposition but still strip to their base letter.
      const bool latin = letter && u != 0xB5 && base.size() == 1 && std::isalpha(base[0]);
      EXPECT_EQ(BVT_UNACCENT(byte, p.name), latin ? base : byte);
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace framework
