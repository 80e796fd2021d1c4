// The system menu and its service sub-menu, driven by keys and the mouse through the real start-up.
#include "shell/menu.h"

#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "runtime/term/colour.h"
#include "services/ujfokpr_jog.h"
#include "shell/rodaro.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace rt::term;

using testing::kCurrent;
using testing::kOther;

//! Records which later-subsystem entry each menu row reached, for one test.
class MenuTest : public ShellTest {
 protected:
  MenuTest() {
    CEGEK.install([this] { calls_.push_back("cegek"); });
    FKONYV.install([this] { calls_.push_back("fkonyv"); });
    NYELVEZET.install([this] { calls_.push_back("nyelvezet"); });
    FELHASZN.install([this] { calls_.push_back("felhaszn"); });
    BEJELENTK.install([this] {
      calls_.push_back("bejelentk");
      if (login_) {
        // A user who holds user administration (right 2) only.
        services::login_state().DKOD = "ADMIN";
        services::login_state().DJOG = "01";
      }
      return login_;
    });
  }
  ~MenuTest() override {
    for (auto* e : {&CEGEK, &FKONYV, &NYELVEZET, &FELHASZN}) e->uninstall();
    BEJELENTK.uninstall();
    CEGVALASZT.uninstall();
    MEGLET.uninstall();
    CEGMENU.uninstall();
  }
  std::vector<std::string> calls_;
  bool login_ = false;
};

TEST_F(MenuTest, SystemMenuShowsEveryRow) {
  leave();
  EXPECT_EQ(run(), 0);
  const std::vector<std::string> rows = {
      "1 - Könyvelési rendszer       ", "2 - Cégek állománya           ", "3 - Szerviz feladatok         ",
      "4 - Felhasználói kézikönyv    ", "5 - Felhasználók/jogosultságok", std::string(30, ' '),
      "6 - Kilépés-<Esc>             "};
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(at(0, 10 + static_cast<int>(i), 11, rows[i])) << rows[i];
  EXPECT_TRUE(at(0, 8, 8, "╔═"));
  EXPECT_TRUE(at(0, 8, 22, "[Főmenü]"));
  EXPECT_TRUE(at(0, 18, 8, "╚"));
  EXPECT_NE(wait(0)[44].find(rt::core::utf8_to_cp852("[Kiválaszt(Enter)]")), std::string::npos) << "the bar";
  EXPECT_EQ(colour(0, 10, 11), kCurrent);
  EXPECT_EQ(colour(0, 11, 11), kOther);
  EXPECT_TRUE(at(0, 0, 0, "┌"));
  EXPECT_TRUE(shows(0, "Vorn programok - Főkönyvi rendszer"));
}

TEST_F(MenuTest, HotKeyMovesAndEnterRuns) {
  type("2");
  keys({K_ENTER});
  type("4");
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"cegek", "fkonyv"}));
  EXPECT_EQ(colour(1, 11, 11), kCurrent) << "the hot key only moved the highlight";
  EXPECT_EQ(colour(1, 10, 11), kOther);
}

TEST_F(MenuTest, ArrowsSkipTheBlankRow) {
  keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN, K_DOWN});  // from row 1 past the blank row to the exit row
  keys({K_UP});                                    // and back to row 5 over it
  keys({K_ENTER});
  login_ = true;
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(colour(5, 16, 11), kCurrent);
  EXPECT_EQ(colour(6, 14, 11), kCurrent);
  EXPECT_EQ(calls_, (std::vector<std::string>{"bejelentk", "felhaszn"}));
}

TEST_F(MenuTest, ExitRowAsksBeforeLeaving) {
  type("6");
  keys({K_ENTER});
  type("N");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows(2, "Kilép a programból?"));
  EXPECT_TRUE(shows(3, "[Főmenü]"));
}

TEST_F(MenuTest, MouseClickMovesThenRuns) {
  WaitRecordingBackend& b = screen();
  b.mouse(K_LBUTTONDOWN, 11, 15, true);
  b.mouse(K_LBUTTONUP, 11, 15);  // a click off the current row moves there
  b.mouse(K_LBUTTONDOWN, 11, 15, true);
  b.mouse(K_LBUTTONUP, 11, 15);  // a click on the current row runs it
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"cegek"}));
}

TEST_F(MenuTest, BookkeepingWithoutLoginDoesNothing) {
  type("1");
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"bejelentk"}));
}

TEST_F(MenuTest, BookkeepingOpensTheChosenCompany) {
  login_ = true;
  std::string company_path;
  CEGVALASZT.install([] { return std::optional<std::string>("DEMO    "); });
  MEGLET.install([this] { calls_.push_back("meglet"); });
  CEGMENU.install([this, &company_path] {
    calls_.push_back("cegmenu");
    company_path = framework::data_state().PATH1.string();
  });
  type("1");
  keys({K_ENTER});
  type("1");
  keys({K_ENTER});  // logged in already: no second login
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"bejelentk", "meglet", "cegmenu", "meglet", "cegmenu"}));
  EXPECT_EQ(company_path, (dir() / "DEMO").string());
}

TEST_F(MenuTest, ServiceSubMenuRunsAndOpensAgain) {
  type("3");
  keys({K_ENTER});  // the sub-menu
  type("3");
  keys({K_ENTER});  // Névjegy
  keys({K_ENTER});  // any key ends the about box
  keys({K_ESC});    // the sub-menu opened again: leave it
  leave();
  EXPECT_EQ(run(), 0);
  // After "3" the greyed preview stands beside the box, its top edge on the row of "3".
  EXPECT_TRUE(at(1, 12, 44, "╔═"));
  EXPECT_TRUE(at(1, 14, 47, "2 - Nyelvezet"));
  EXPECT_TRUE(at(1, 15, 47, "3 - Névjegy"));
  EXPECT_EQ(colour(1, 14, 47), *parse_colour_pair("N+/W"));
  EXPECT_TRUE(shows(2, "[Almenü]"));
  EXPECT_EQ(colour(2, 14, 47), kCurrent);
  EXPECT_EQ(colour(2, 15, 47), kOther);
  EXPECT_TRUE(shows(4, "Program fejlesztő :"));
  EXPECT_TRUE(shows(4, "Üssön le egy billentyűt a folytatáshoz."));
  EXPECT_TRUE(shows(5, "[Almenü]"));
  EXPECT_EQ(colour(5, 14, 47), kCurrent) << "the sub-menu opens again at its first row";
  EXPECT_TRUE(shows(6, "[Főmenü]"));
  EXPECT_FALSE(shows(6, "[Almenü]"));
}

TEST_F(MenuTest, SubMenuByRightArrowAndLeftBack) {
  type("3");
  keys({K_RIGHT});
  type("2");
  keys({K_ENTER});  // Nyelvezet
  keys({K_LEFT});   // back from the reopened sub-menu
  type("2");
  keys({K_RIGHT});  // no sub-menu: nothing
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"nyelvezet", "cegek"}));
}

TEST_F(MenuTest, MouseOverThePreviewOpensItAndTheMainBoxTakesItBack) {
  WaitRecordingBackend& b = screen();
  type("3");
  b.mouse(K_MOUSEMOVE, 15, 50);  // onto "3 - Névjegy" of the greyed preview: the sub-menu runs
  b.mouse(K_MOUSEMOVE, 11, 15);  // back onto "2 - Cégek állománya" of the main box
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows(2, "[Almenü]"));
  EXPECT_EQ(colour(3, 11, 11), kCurrent);
  EXPECT_EQ(calls_, (std::vector<std::string>{"cegek"}));
}

TEST(SystemMenuTable, RowsSubMenuAndTargets) {
  const framework::MenuTable& menu = system_menu();
  ASSERT_EQ(menu.rows.size(), 7u);
  EXPECT_TRUE(menu.rows[5].blank());
  const framework::MenuRow* service = menu.find("szerviz");
  ASSERT_NE(service, nullptr);
  ASSERT_NE(service->submenu, nullptr);
  EXPECT_EQ(service->submenu->rows.back().code, "kilep");
  EXPECT_EQ(menu.find("nyelvezet")->target, &NYELVEZET) << "found in the sub-menu";
  EXPECT_EQ(menu.find("fok")->submenu, nullptr);
  EXPECT_EQ(menu.find("cegek")->target, &CEGEK);
  EXPECT_EQ(menu.find("nincs"), nullptr);
}

}  // namespace
}  // namespace shell::testing
