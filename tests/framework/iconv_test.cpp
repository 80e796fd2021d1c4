#include "framework/iconv.h"

#include <gtest/gtest.h>

#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"

namespace framework {
namespace {

using namespace rt::core::literals;

// The conversion helpers keep converters of their own for the whole run, so
// counts are taken relative to what is registered before.
TEST(TIconv, SharesOneHandlePerPair) {
  const int before = TIconv::users("utf-8<cp852");
  TIconv a("UTF-8", "CP852");
  EXPECT_EQ(a.id(), "utf-8<cp852");
  EXPECT_EQ(TIconv::users("utf-8<cp852"), before + 1);
  {
    TIconv b("utf-8", "cp852");
    EXPECT_EQ(b.handle(), a.handle());
    EXPECT_EQ(TIconv::users("utf-8<cp852"), before + 2);
    b.close();
    EXPECT_EQ(b.id(), "");
    EXPECT_FALSE(b.handle());
    b.close();  // a second close gives up nothing
    EXPECT_EQ(TIconv::users("utf-8<cp852"), before + 1);
  }
  EXPECT_EQ(a.convert("ő"_852), "ő");  // the other one keeps working
  a.close();
  EXPECT_EQ(TIconv::users("utf-8<cp852"), before);
}

TEST(TIconv, MovedObjectsKeepTheirShare) {
  const int before = TIconv::users("utf-8<cp1250");
  const int before_ansi = TIconv::users("cp1250<cp852");
  TIconv a("cp1250", "cp852");
  TIconv b(std::move(a));
  EXPECT_EQ(TIconv::users("cp1250<cp852"), before_ansi + 1);
  EXPECT_EQ(b.convert("\x8B"), "\xF5");  // ő
  b = TIconv("utf-8", "cp1250");
  EXPECT_EQ(TIconv::users("cp1250<cp852"), before_ansi);
  EXPECT_EQ(TIconv::users("utf-8<cp1250"), before + 1);
}

TEST(TIconv, UnsupportedPairAndEmptyText) {
  TIconv bad("no-such-charset", "cp852");
  EXPECT_FALSE(bad.handle());
  EXPECT_EQ(TIconv::users("no-such-charset<cp852"), 1);  // registered all the same
  EXPECT_EQ(bad.convert("abc"), "abc");
  TIconv ok("utf-8", "cp852");
  EXPECT_EQ(ok.convert(""), "");
}

TEST(Iconv, UnconvertibleCharacterCutsTheText) {
  const auto h = ICONV_NEW("cp852", "utf-8");
  ASSERT_TRUE(h);
  EXPECT_EQ(ICONV(h, "ab€cd"), "ab");
  EXPECT_EQ(ICONV(h, "ab\xC3"), "ab");  // incomplete sequence at the end
  EXPECT_EQ(ICONV(h, "Árvíztűrő"), "Árvíztűrő"_852);
  EXPECT_TRUE(ICONV_CLOSE(h));
  EXPECT_FALSE(ICONV_NEW("cp852", "no-such-charset"));
  EXPECT_FALSE(ICONV_CLOSE({}));
  EXPECT_EQ(ICONV({}, "x"), "");
}

// The helpers and the converter objects follow the runtime's one policy: on every byte of
// both code pages they give what rt::core gives, and nothing is ever cut off.
TEST(Iconv, HelpersAndConvertersAgreeWithTheRuntimeOnEveryByte) {
  const TIconv to_ansi("cp1250", "cp852");
  const TIconv to_oem("cp852", "cp1250");
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(OEMTOANSI(byte), rt::core::cp852_to_1250(byte));
    EXPECT_EQ(ANSITOOEM(byte), rt::core::cp1250_to_852(byte));
    EXPECT_EQ(OEMTOUTF8(byte), rt::core::cp852_to_utf8(byte));
    EXPECT_EQ(ANSITOUTF8(byte), rt::core::cp1250_to_utf8(byte));
    EXPECT_EQ(UTF8TOOEM(byte), rt::core::utf8_to_cp852(byte));
    EXPECT_EQ(UTF8TOANSI(byte), rt::core::utf8_to_cp1250(byte));
    EXPECT_EQ(to_ansi.convert(byte), OEMTOANSI(byte));
    EXPECT_EQ(to_oem.convert(byte), ANSITOOEM(byte));
    // Between the single-byte pages one byte gives one byte, in the middle of a text too:
    // a character 1250 lacks (the box lines) is a '?', and the text goes on.
    const std::string ansi = OEMTOANSI("a" + byte + "z");
    ASSERT_EQ(ansi.size(), 3u);
    EXPECT_EQ(ansi.front(), 'a');
    EXPECT_EQ(ansi.back(), 'z');
    if (ansi[1] != '?') {
      EXPECT_EQ(ANSITOOEM(ansi), "a" + byte + "z");  // and back unchanged
    }
    EXPECT_EQ(ANSITOOEM("a" + byte + "z").size(), 3u);
    // A byte above 127 alone is no UTF-8: one '?'.
    if (b >= 0x80) {
      EXPECT_EQ(UTF8TOOEM(byte), "?");
    }
  }
  EXPECT_EQ(OEMTOANSI("\xDA\xC4\xBF"), "???");  // a frame's top line
}

TEST(Iconv, BadUtf8BecomesOneQuestionMarkPerSequence) {
  struct Case {
    const char* utf8;
    const char* oem;  // as UTF-8 for reading; compared in 852
  } const cases[] = {
      {"a\xC3(b", "a?(b"},            // a lead byte without its continuation
      {"ab\xC3", "ab?"},              // cut off at the end
      {"x\xE2\x82y", "x?y"},          // a three-byte sequence cut short
      {"x\xC0\xAFy", "x?y"},          // an overlong form of "/"
      {"x\xED\xA0\x80y", "x?y"},      // a surrogate
      {"\xFFő\xFE", "?ő?"},           // bytes that never occur in UTF-8
      {"ab€cd", "abEURcd"},            // no such character: transliterated
      {"Őz", "Őz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(UTF8TOOEM(c.utf8), rt::core::utf8_to_cp852(c.oem));
    EXPECT_EQ(UTF8TOOEM(c.utf8), rt::core::utf8_to_cp852(c.utf8));
    EXPECT_EQ(UTF8TOANSI(c.utf8), rt::core::utf8_to_cp1250(c.utf8));
  }
}

TEST(Iconv, HelpersBetweenTheThreeEncodings) {
  const std::string hu852 = "Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"_852;
  const std::string utf8 = "Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP";
  EXPECT_EQ(OEMTOUTF8(hu852), utf8);
  EXPECT_EQ(UTF8TOOEM(utf8), hu852);
  const std::string ansi = OEMTOANSI(hu852);
  EXPECT_EQ(ANSITOUTF8(ansi), utf8);
  EXPECT_EQ(UTF8TOANSI(utf8), ansi);
  EXPECT_EQ(ANSITOOEM(ansi), hu852);
  const std::string long_text(100000, '\x82');  // é: two UTF-8 bytes each
  EXPECT_EQ(OEMTOUTF8(long_text).size(), 200000u);
}

}  // namespace
}  // namespace framework
