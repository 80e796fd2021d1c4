#include "framework/getsys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/widgets/read.h"
#include "form_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::core::Value;
using rt::widgets::Get;

//! A form of a name, an amount, a date and a password, each with a caption
//! whose hot letter is N, S, D and J.
class FormTest : public testing::FormFixture {
 protected:
  Value name = Value("          ");
  Value amount = Value::number(0, 2);
  Value day = Value::date(0);
  Value secret = Value("      ");

  std::vector<Get> form() {
    std::vector<Get> gets;
    gets.emplace_back(2, 20, [this] { return name; }, [this](const Value& v) { name = v; }, "nev", "@!");
    gets.emplace_back(3, 20, [this] { return amount; }, [this](const Value& v) { amount = v; }, "osszeg",
                      "9999.99");
    gets.emplace_back(4, 20, [this] { return day; }, [this](const Value& v) { day = v; }, "datum");
    gets.emplace_back(5, 20, [this] { return secret; }, [this](const Value& v) { secret = v; }, "jelszo");
    gets[3].set_password(true);
    const char* captions[] = {"&Név", "Ö&sszeg", "&Dátum", "&Jelszó"};
    for (int i = 0; i < 4; ++i) {
      gets[i].caption = rt::core::utf8_to_cp852(captions[i]);
      gets[i].caption_row = 2 + i;
      gets[i].caption_col = 5;
    }
    return gets;
  }


  static rt::core::DayNumber ymd(int y, int m, int d) { return rt::core::date_from_ymd(y, m, d); }
};

TEST_F(FormTest, EveryKindOfFieldIsFilledAndEnterOnTheLastEndsTheForm) {
  input().set_key(K_F2, [](const KeyCall&) {});
  input().set_key(K_F3, [](const KeyCall&) {});
  backend().type("kovács");
  backend().keys({K_ENTER});
  backend().type("12.5");
  backend().keys({K_ENTER});
  backend().type("20250228");
  backend().keys({K_ENTER});
  backend().type("titok");
  snapshot_then([&] {
    EXPECT_EQ(cells(2, 5, 3), "Név");
    EXPECT_EQ(cells(2, 20, 10), "KOVÁCS    ");
    EXPECT_EQ(cells(3, 20, 7), "  12.50");
    EXPECT_EQ(cells(4, 20, 10), "2025.02.28");
    EXPECT_EQ(cells(5, 20, 6), "***** ");
    EXPECT_NE(column_of(44, "[ (OK) ]"), -1);
    EXPECT_NE(column_of(44, "[Kilépés(Esc)]"), -1);
  });
  backend().keys({K_ENTER});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "KOVÁCS    "_852);
  EXPECT_DOUBLE_EQ(amount.as_number(), 12.5);
  EXPECT_EQ(day.as_date(), ymd(2025, 2, 28));
  EXPECT_EQ(secret.as_text(), "titok ");
  EXPECT_TRUE(UPDATED());
  EXPECT_TRUE(gets.empty());
  EXPECT_EQ(input().key_handler(K_F2), nullptr);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
  EXPECT_EQ(input().key_handler(K_LBUTTONUP), nullptr);
  EXPECT_EQ(input().key_handler(K_LDBLCLK), nullptr);
  EXPECT_FALSE(rt::widgets::edit_settings().exit_at_ends);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, AFormOpenedFromAnotherFormsKeyHandlerLeavesItsClicksWorking) {
  bool outer_click = false;
  input().set_key(K_LBUTTONUP, [&](const KeyCall&) { outer_click = true; });
  input().set_key(K_F3, [](const KeyCall&) {});
  backend().keys({K_ESC});
  auto gets = form();
  GENERAL_READ(gets);
  ASSERT_NE(input().key_handler(K_LBUTTONUP), nullptr);
  input().call_key(KeyCall{K_LBUTTONUP});
  EXPECT_TRUE(outer_click);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
}

TEST_F(FormTest, GeneralReadEndsByUpOnTheFirstFieldAndByF10KeepingTheValues) {
  for (const int key : {K_UP, K_F10, K_PGDN}) {
    name = Value("          ");
    backend().type("abc");
    backend().keys({key});
    auto gets = form();
    GENERAL_READ(gets);
    EXPECT_EQ(name.as_text(), "ABC       ") << key_name(key);
    EXPECT_EQ(backend().remaining(), 0u) << key_name(key);
  }
}

TEST_F(FormTest, ClickOnTheEscItemOfTheBarActsAsEsc) {
  backend().type("abc");
  snapshot_then([&] {
    const int col = column_of(44, "[Kilépés(Esc)]");
    ASSERT_NE(col, -1);
    backend().mouse(K_LBUTTONDOWN, 44, col + 2, true);
    backend().mouse(K_LBUTTONUP, 44, col + 2);
  });
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "          ");  // Esc undid the field
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, WhenSkipsAFieldAndValidKeepsTheCursor) {
  auto gets = form();
  gets[1].set_valid([this](Get&) { return amount.as_number() > 0; });
  gets[2].set_when([](Get&) { return false; });
  backend().keys({K_ENTER});
  backend().type("0");
  backend().keys({K_ENTER});  // refused: stays on the amount
  backend().type("7");
  backend().keys({K_ENTER});  // the date refuses its WHEN: on to the password
  backend().type("x");
  backend().keys({K_UP});     // a password field is not left by Up
  backend().keys({K_ENTER});
  GENERAL_READ(gets);
  EXPECT_DOUBLE_EQ(amount.as_number(), 7);
  EXPECT_EQ(day.as_date(), 0);
  EXPECT_EQ(secret.as_text(), "x     ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, AcceleratorJumpsToTheCaptionsFieldOnceTheCurrentOnePasses) {
  auto gets = form();
  gets[0].set_valid([this](Get&) { return name.as_text() != "          "; });
  gets[2].set_when([](Get&) { return true; });
  backend().keys({K_ALT_D});  // the empty name fails its VALID: no jump
  backend().type("x");
  backend().keys({K_ALT_D});
  backend().type("20240101");
  backend().keys({K_ALT_N});  // back to the name through its hot letter
  backend().type("y");
  backend().keys({K_ALT_J});
  backend().type("pw");
  backend().keys({K_ENTER});
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "Y         ");
  EXPECT_EQ(day.as_date(), ymd(2024, 1, 1));
  EXPECT_EQ(secret.as_text(), "pw    ");
  EXPECT_DOUBLE_EQ(amount.as_number(), 0);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, MouseClickOnAnotherFieldJumpsThere) {
  auto gets = form();
  backend().type("ab");
  backend().mouse(K_LBUTTONDOWN, 4, 22, true);
  backend().mouse(K_LBUTTONUP, 4, 22);  // the release over no bar item does nothing
  backend().type("20231231");
  backend().mouse(K_LBUTTONDOWN, 2, 5, true);  // a caption is no field: stays
  backend().keys({K_ENTER, K_ENTER});
  GENERAL_READ(gets);
  EXPECT_EQ(name.as_text(), "AB        ");
  EXPECT_EQ(day.as_date(), ymd(2023, 12, 31));
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadF10StoresThroughEnterAndEsc) {
  bool saved = false;
  auto gets = form();
  gets[0].set_valid([this](Get&) { return name.as_text() != "          "; });
  backend().type("abc");
  backend().keys({K_F10});
  NYUGTAZ_READ(gets, nullptr, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(name.as_text(), "ABC       ");  // Enter finished the field before Esc ended the form
  EXPECT_EQ(input().pending(), 0u);
  EXPECT_EQ(input().key_handler(K_F10), nullptr);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadStaysOnTheLastFieldOnDownAndEscDoesNotStore) {
  bool saved = false;
  auto gets = form();
  gets.pop_back();  // no password field: Down moves
  backend().keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN});  // the fourth Down stays on the date
  backend().type("20240229");
  backend().keys({K_ENTER});
  NYUGTAZ_READ(gets, nullptr, saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(day.as_date(), ymd(2024, 2, 29));

  backend().type("zz");
  backend().keys({K_ESC});
  auto again = form();
  NYUGTAZ_READ(again, nullptr, saved);
  EXPECT_FALSE(saved);
  EXPECT_EQ(name.as_text(), "          ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, NyugtazReadClickOnTheF10ItemStores) {
  Menu bar{{"[Rögzítés(F10)]"_852, K_F10}, {"[Kilépés(Esc)]"_852, K_ESC}};
  MENUSOR(bar);
  bool saved = false;
  backend().type("q");
  const int col = column_of(44, "[Rögzítés(F10)]");
  ASSERT_NE(col, -1);
  backend().mouse(K_LBUTTONUP, 44, col + 1);
  auto gets = form();
  NYUGTAZ_READ(gets, &bar, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(name.as_text(), "Q         ");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, StrictModeStopsOnTheFirstFieldWhoseValidHasNotPassed) {
  auto gets = form();
  gets[1].set_valid([this](Get&) { return amount.as_number() > 0; });
  backend().keys({K_PGDN});  // the amount was never validated and fails: the READ goes on there
  snapshot_then([&] { EXPECT_EQ(GETACTIVE(), &gets[1]); });
  backend().type("4");
  backend().keys({K_PGDN});
  bevant_HBGetList engine(gets);
  engine.SetStrict(true);
  EXPECT_TRUE(READMODAL(engine));
  EXPECT_DOUBLE_EQ(amount.as_number(), 4);
  EXPECT_EQ(backend().remaining(), 0u);

  backend().keys({K_PGDN});
  EXPECT_FALSE(READMODAL(gets));  // not strict: PgDn ends at once
  EXPECT_FALSE(READMODAL(gets = {}));
}

TEST_F(FormTest, KeyHandlerSeesTheReadAndKillsIt) {
  std::string variable;
  bool updated_inside = false;
  input().set_key(K_F3, [&](const KeyCall& c) {
    variable = c.variable;
    updated_inside = UPDATED();
    EXPECT_FALSE(READKILL(true));
  });
  backend().type("a");
  backend().keys({K_F3});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(variable, "NEV");
  EXPECT_TRUE(updated_inside);  // the typed buffer was stored before the handler ran
  EXPECT_FALSE(READKILL());
  EXPECT_EQ(GETACTIVE(), nullptr);
  EXPECT_EQ(input().key_handler(K_F3), nullptr);
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(FormTest, ANumberLeftAtZeroLosesItsMinusSign) {
  backend().keys({K_DOWN});
  backend().type("-");
  backend().keys({K_ENTER, K_PGDN});
  auto gets = form();
  GENERAL_READ(gets);
  EXPECT_EQ(amount.as_number(), 0);
  EXPECT_FALSE(std::signbit(amount.as_number()));
  EXPECT_EQ(cells(3, 20, 7), "   0.00");
}

TEST_F(FormTest, RangeCheckPassesAnUnchangedFieldAndValuesWithinTheBounds) {
  auto gets = form();
  gets[1].set_valid([](Get& g) { return RANGECHECK(g, Value::number(1), Value::number(10)); });
  backend().keys({K_DOWN, K_ENTER});  // unchanged 0 passes
  backend().keys({K_UP});
  backend().type("11");
  backend().keys({K_ENTER});  // out of range: stays
  backend().type("9");  // the refused number is replaced by the next digit
  backend().keys({K_PGDN});
  GENERAL_READ(gets);
  EXPECT_DOUBLE_EQ(amount.as_number(), 9);
  EXPECT_EQ(backend().remaining(), 0u);
}

}  // namespace
}  // namespace framework
