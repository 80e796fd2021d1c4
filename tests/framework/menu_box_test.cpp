// The boxed menu run from a table: keys, hot keys, the mouse, the greyed preview and the
// sub-menu opened again, on the headless 100 x 45 screen.
#include "framework/menu_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/procedfok_menu.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "ui_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using testing::UiTest;

using testing::colour;

MenuRow row(const char* utf8, const char* key, const char* code, const MenuTable* submenu = nullptr) {
  return {.text = rt::core::utf8_to_cp852(utf8), .key = key, .code = code, .submenu = submenu};
}

// The main box: rows on screen rows 10..13, text columns 11..22, right edge 24; a sub-menu
// stands two columns right of it (left edge 26, text from column 29) with its top edge on
// the row of its parent.
const MenuTable kSub{.rows = {row("A - Alfa    ", "A", "alfa"), row("B - Béta    ", "B", "beta"),
                              MenuRow::separator(12), row("C - Kilépés ", "C", "kilep")}};
const MenuTable kMain{.title = "[Próba]"_852,
                      .title_colour = "W/N*",
                      .rows = {row("1 - Első    ", "1", "elso"), row("2 - Almenü  ", "2", "al", &kSub),
                               MenuRow::separator(12), row("3 - Kilépés ", "3", "kilep")}};

constexpr int kMainRow = 10;  // screen row of the first main row
constexpr int kMainText = 11;
constexpr int kSubText = 29;

class MenuBoxTest : public UiTest {
 protected:
  //! Runs the main box with the scripted input; the chosen code.
  std::string run() { return run_menu(kMain, reopen_); }
  bool current(int screen_row, int col) { return backend().attr(screen_row, col) == colour("W/R"); }
  std::string reopen_;
};

TEST_F(MenuBoxTest, TheBoxItsTitleAndTheGreyedPreviewOfTheCurrentRow) {
  for (int r = 0; r < 45; ++r) screen().say(r, 0, std::string(100, '.'));
  const auto before = shot();
  snapshot_then([this] {
    EXPECT_EQ(cells(8, 8, 2), "╔═");
    EXPECT_EQ(cells(8, 13, 7), "[Próba]");  // centred: (17 - 7) / 2 = 5 from the edge
    EXPECT_EQ(cells(kMainRow, kMainText, 12), "1 - Első    ");
    EXPECT_EQ(cells(kMainRow + 2, kMainText, 12), std::string(12, ' '));
    EXPECT_EQ(cells(15, 8, 1), "╚");
    EXPECT_TRUE(current(kMainRow, kMainText));
    EXPECT_EQ(cells(kMainRow + 1, 26, 1), " ") << "right of the box is cleared; no preview for this row";
    backend().type("2");  // a hot key moves, and the preview follows
    snapshot_then([this] {
      EXPECT_TRUE(current(kMainRow + 1, kMainText));
      EXPECT_EQ(cells(kMainRow + 1, 26, 2), "╔═");
      EXPECT_EQ(cells(kMainRow + 3, kSubText, 8), "A - Alfa");
      EXPECT_EQ(backend().attr(kMainRow + 3, kSubText), colour("N+/W"));
      EXPECT_NE(line(44).find("[Kiválaszt(Enter)]"), std::string::npos);
      backend().keys({K_ESC});
    });
  });
  EXPECT_EQ(run(), "kilep");
  const auto after = shot();
  for (int r = 8; r <= 15; ++r)
    EXPECT_EQ(after[r].substr(0, 25), before[r].substr(0, 25)) << "the box's place, row " << r;
  EXPECT_EQ(cells(kMainRow + 1, 26, 2), "  ") << "the preview went with the wait";
}

struct KeyCase {
  const char* what;
  std::vector<int> keys;
  const char* chosen;
  const char* reopen;  // the parent remembered for the next run
};

TEST_F(MenuBoxTest, KeysChooseRows) {
  const KeyCase cases[] = {
      {"Enter on the first row", {K_ENTER}, "elso", ""},
      {"a hot key only moves; Enter runs", {'3', K_UP, K_UP, K_ENTER}, "elso", ""},
      {"Down over the blank row to the exit row", {K_DOWN, K_DOWN, K_ENTER}, "kilep", ""},
      {"Up from the exit row over the blank row", {'3', K_UP, K_RIGHT, K_ENTER}, "alfa", "al"},
      {"Right on a row without sub-menu does nothing", {K_RIGHT, K_ENTER}, "elso", ""},
      {"a sub-menu row by its lower-case hot key", {'2', K_ENTER, 'b', K_ENTER}, "beta", "al"},
      {"the sub-menu skips its blank row too", {'2', K_ENTER, K_DOWN, K_DOWN, K_UP, K_ENTER}, "beta", "al"},
      {"the sub-menu's exit row goes back", {'2', K_ENTER, 'c', K_ENTER, K_UP, K_ENTER}, "elso", ""},
      {"Left leaves the sub-menu", {'2', K_ENTER, K_LEFT, K_ESC}, "kilep", ""},
      {"Esc", {K_DOWN, K_ESC}, "kilep", ""},
  };
  for (const auto& c : cases) {
    reopen_.clear();
    backend().keys(c.keys);
    EXPECT_EQ(run(), c.chosen) << c.what;
    EXPECT_EQ(reopen_, c.reopen) << c.what;
    EXPECT_EQ(backend().remaining(), 0u) << c.what;
  }
}

TEST_F(MenuBoxTest, TheSubMenuOfTheLastChoiceOpensAgainAtItsFirstRow) {
  backend().keys({'2', K_ENTER, K_DOWN, K_ENTER});
  ASSERT_EQ(run(), "beta");
  ASSERT_EQ(reopen_, "al");
  snapshot_then([this] {
    EXPECT_NE(line(kMainRow + 1).find("[Almenü]"), std::string::npos);
    EXPECT_TRUE(current(kMainRow + 1, kMainText)) << "the parent row is current";
    EXPECT_TRUE(current(kMainRow + 3, kSubText)) << "at the sub-menu's first row";
    backend().keys({K_ESC});  // the sub-menu is left: nothing to open next time
  });
  backend().keys({K_ESC});
  EXPECT_EQ(run(), "kilep");
  EXPECT_EQ(reopen_, "");
}

TEST_F(MenuBoxTest, ARowChosenInTheMainBoxForgetsTheReopenedSubMenu) {
  reopen_ = "al";
  backend().mouse(K_LBUTTONUP, kMainRow, 15);  // the first main row, while the sub-menu runs again
  backend().keys({K_ENTER});
  EXPECT_EQ(run(), "elso");
  EXPECT_EQ(reopen_, "");
}

TEST_F(MenuBoxTest, ClicksMoveThenChoose) {
  // A click off the current row moves there, a click on it chooses; the exit row clicked
  // when current leaves.
  backend().mouse(K_LBUTTONUP, kMainRow + 3, 15);
  backend().mouse(K_LBUTTONUP, kMainRow + 3, 15);
  EXPECT_EQ(run(), "kilep");

  backend().mouse(K_LBUTTONUP, kMainRow + 1, 15);
  backend().mouse(K_LBUTTONUP, kMainRow + 1, 15);  // the sub-menu runs
  backend().mouse(K_LBUTTONUP, kMainRow + 4, 32);  // its "B" row: moves there
  backend().mouse(K_LBUTTONUP, kMainRow + 4, 32);  // and chooses it
  EXPECT_EQ(run(), "beta");
  EXPECT_EQ(reopen_, "al");
  EXPECT_EQ(backend().remaining(), 0u);

  reopen_.clear();
  backend().mouse(K_MWBACKWARD, kMainRow, 15);  // the wheel moves down
  backend().keys({K_ENTER, K_ENTER});
  EXPECT_EQ(run(), "alfa");
}

TEST_F(MenuBoxTest, AClickOnTheMainBoxWhileTheSubMenuRunsMovesTheMainHighlight) {
  backend().keys({'2', K_ENTER});
  backend().mouse(K_LBUTTONUP, kMainRow + 3, 15);  // the main box's exit row
  snapshot_then([this] {
    EXPECT_EQ(line(kMainRow + 1).find("[Almenü]"), std::string::npos) << "the sub-menu closed";
    EXPECT_TRUE(current(kMainRow + 3, kMainText));
    backend().keys({K_UP, K_UP, K_ENTER});
  });
  EXPECT_EQ(run(), "elso");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(MenuBoxTest, TheCurrentExitRowOfTheSubMenuClickedGoesToTheFirstMainRow) {
  backend().keys({'2', K_ENTER, 'C'});
  backend().mouse(K_LBUTTONUP, kMainRow + 6, 32);
  backend().keys({K_ENTER});
  EXPECT_EQ(run(), "elso");
}

TEST_F(MenuBoxTest, TheMouseOverAGreyedRowRunsTheSubMenu) {
  backend().type("2");
  backend().mouse(K_MOUSEMOVE, kMainRow + 4, 32);  // "B - Béta" of the preview
  snapshot_then([this] {
    EXPECT_NE(line(kMainRow + 1).find("[Almenü]"), std::string::npos);
    EXPECT_TRUE(current(kMainRow + 3, kSubText)) << "the sub-menu runs from its first row";
    backend().keys({K_DOWN, K_ENTER});
  });
  EXPECT_EQ(run(), "beta");
}

TEST_F(MenuBoxTest, EmptyMenusAreNoTrap) {
  reopen_ = "al";
  EXPECT_EQ(run_menu(MenuTable{}, reopen_), "kilep") << "nothing to stand on: left at once";
  EXPECT_EQ(reopen_, "");
  // A row whose sub-menu has no rows runs as a plain row, and shows no preview.
  const MenuTable empty;
  const MenuTable menu{.rows = {row("1 - Üres ", "1", "ures", &empty)}};
  snapshot_then([this] {
    EXPECT_EQ(cells(kMainRow, 23, 2), "  ");  // the box ends in column 21
    backend().keys({K_RIGHT, K_ENTER});
  });
  EXPECT_EQ(run_menu(menu, reopen_), "ures");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST(MenuTable, FindsRowsInItsSubMenusToo) {
  EXPECT_EQ(kMain.find("al")->submenu, &kSub);
  EXPECT_EQ(kMain.find("beta")->key, "B");
  EXPECT_EQ(kMain.find("kilep"), &kMain.rows.back()) << "the menu's own rows first";
  EXPECT_EQ(kMain.find("nincs"), nullptr);
  EXPECT_TRUE(kMain.rows[2].blank());
}

}  // namespace
}  // namespace framework
