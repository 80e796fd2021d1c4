#include "services/ujfokpr_uz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../framework/ui_fixture.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"

namespace services {
namespace {

using namespace rt::core::literals;
using framework::Menu;
using rt::core::Value;
using rt::term::K_ENTER;
using rt::term::K_F3;

class UzTest : public framework::testing::UiTest {
 protected:
  ~UzTest() override {
    framework::KODKIV_DNEM.uninstall();
    framework::bind_kodbe_f3(false);
  }
  static bool f3_bound() { return rt::term::input().key_handler(K_F3) != nullptr; }
  //! The texts of the bar's items in order, and whether each is active.
  static std::vector<std::string> items(const Menu& bar) {
    std::vector<std::string> out;
    for (const auto& m : bar) out.push_back(rt::core::cp852_to_utf8(m.text) + (m.active ? "" : " (off)"));
    return out;
  }
};

TEST_F(UzTest, EachModeBuildsAndDrawsItsBar) {
  struct Case {
    int mode;
    std::vector<std::string> items;
    bool f3;
  };
  const Case cases[] = {
      {0, {"[Listából(F3)]", "[ (OK) ]", "[Kilépés(Esc)]"}, true},
      {4, {"[ (OK) ]", "[Nyugtázás(F10)]", "[Kilépés(Esc)]"}, false},
      {5,
       {"[Listából(F3)]", "[Tovább bontható számlánál * a számlaszám végére]", "[ (OK) ]", "[Kilépés(Esc)]"},
       true},
      {6, {"[Listából(F3)]", "[ (OK) ]", "[Nyugtázás(F10)]", "[Kilépés(Esc)]"}, true},
  };
  for (const Case& c : cases) {
    framework::bind_kodbe_f3(false);
    screen().clear();
    Menu bar;
    EXPECT_TRUE(UZ(c.mode, bar));
    EXPECT_EQ(items(bar), c.items) << c.mode;
    EXPECT_EQ(f3_bound(), c.f3) << c.mode;
    for (const auto& m : bar) {
      const int row = m.level == 0 ? 44 : 43;
      EXPECT_NE(line(row).find(rt::core::cp852_to_utf8(m.text)), std::string::npos) << c.mode << " " << m.text;
    }
  }
}

TEST_F(UzTest, ModeOneTurnsTheListItemOffAndModeTwoOnAgain) {
  Menu bar;
  UZ(0, bar);
  const int col = column_of(44, "[Listából(F3)]");
  ASSERT_GE(col, 0);
  const rt::term::Attr live = backend().attr(44, col + 1);
  UZ(1, bar);
  EXPECT_EQ(items(bar), (std::vector<std::string>{"[Listából(F3)] (off)", "[ (OK) ]", "[Kilépés(Esc)]"}));
  EXPECT_FALSE(f3_bound());
  EXPECT_EQ(column_of(44, "[Listából(F3)]"), col) << "still shown";
  EXPECT_EQ(backend().attr(44, col + 1), rt::term::attr_of(framework::SZINKOD("defaultszurke", "inakt")));
  UZ(2, bar);
  EXPECT_EQ(items(bar), (std::vector<std::string>{"[Listából(F3)]", "[ (OK) ]", "[Kilépés(Esc)]"}));
  EXPECT_TRUE(f3_bound());
  EXPECT_EQ(backend().attr(44, col + 1), live);
}

// A form whose bar comes from its fields' WHEN, as the input forms build it: F3 reaches the
// picker while the bar offers the list and does nothing once mode 1 turned it off.
TEST_F(UzTest, F3InAFormFollowsTheBar) {
  std::vector<std::string> calls;
  framework::KODKIV_DNEM.install([&](int, const std::string& preset) {
    calls.push_back(preset);
    return framework::PickedCode("EUR");
  });
  Menu bar;
  Value first("HUF"), second("USD");
  framework::Form form;
  form.field(3, 2, "Devizanem:", first).name("_DNEM").when([&] { return UZ(0, bar); });
  form.field(4, 2, "Devizanem:", second).name("_DNEM").when([&] { return UZ(1, bar); });
  backend().keys({K_F3, K_ENTER, K_F3, K_ENTER});
  framework::GENERAL_READ(form.gets(), &bar);
  EXPECT_EQ(calls, std::vector<std::string>{"HUF"});
  EXPECT_EQ(first.as_text(), "EUR");
  EXPECT_EQ(second.as_text(), "USD");
}

}  // namespace
}  // namespace services
