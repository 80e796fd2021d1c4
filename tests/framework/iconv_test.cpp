#include "framework/iconv.h"

#include <gtest/gtest.h>

#include <utility>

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

TEST(Iconv, TranslitTargetsReplaceInstead) {
  EXPECT_EQ(UTF8TOOEM("ab€cd").substr(0, 2), "ab");
  EXPECT_EQ(UTF8TOOEM("ab€cd").substr(UTF8TOOEM("ab€cd").size() - 2), "cd");
  EXPECT_EQ(UTF8TOANSI("Őz"), "\xD5z");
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
