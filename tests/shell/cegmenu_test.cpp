// The company menu, driven by keys and the mouse from the real system menu: a company is
// chosen ("1", Enter on the only company) and the menu's rows reach the functions installed
// into their entry points here.
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/term/colour.h"
#include "services/ujfokpr_fajl.h"
#include "shell/menu.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace rt::term;

using testing::kCurrent;
using testing::kOther;

// Screen places: the main box's rows from row 10, column 11; its right edge on column 45,
// so a sub-menu's rows stand from column 50, from two rows below the parent row.
constexpr int kMainRow = 10;
constexpr int kMainCol = 11;
constexpr int kSubCol = 50;
//! The company menu's title: "[" and the first 33 characters of the company's name.
constexpr const char* kTitle = "[Param Kft. az egészen hosszú nevű";

class CompanyMenuTest : public ShellTest {
 protected:
  CompanyMenuTest() {
    log_in_without_window();
    add_company("PARAM", "Param Kft. az egészen hosszú nevű cég");

    for (auto* e : recorded_) {
      const std::string name = e->name();
      e->install([this, name] { calls_.push_back(name); });
    }
    VSZLISTA.install([this](bool currency) { calls_.push_back(currency ? "VSZLISTA deviza" : "VSZLISTA forint"); });
    SZURO.install([this](int mode) { calls_.push_back("SZURO " + std::to_string(mode)); });
    services::MENTVISSZA.install([this](std::string mode, bool, std::string) {
      calls_.push_back("MENTVISSZA " + mode);
      return false;
    });
    RENDBERAK.install([this](bool asked) { calls_.push_back(asked ? "RENDBERAK igen" : "RENDBERAK nem"); });

    // Into the company menu.
    type("1");
    keys({K_ENTER, K_ENTER});
  }
  ~CompanyMenuTest() override {
    for (auto* e : recorded_) e->uninstall();
    VSZLISTA.uninstall();
    SZURO.uninstall();
    services::MENTVISSZA.uninstall();
    RENDBERAK.uninstall();
  }

  //! Esc out of the company menu, then out of the program.
  void leave_all() {
    keys({K_ESC});
    leave();
  }

  //! The first wait from `from` on whose screen the text stands; fails when none.
  std::size_t first_showing(const std::string& utf8, std::size_t from = 0) const {
    for (std::size_t n = from; n < wait_count(); ++n)
      if (shows(n, utf8)) return n;
    ADD_FAILURE() << "never shown: " << utf8;
    return wait_count() - 1;
  }

  std::vector<framework::EntryPoint<void()>*> recorded_ = {
      &KONYVELES, &NYITZAR,     &FOK_NAPLO, &TEMAKIGY1, &AFALST,
      &HIVATELL,  &UTKOZTET,    &FKARTON_DEV, &FKIV_DEV, &INDULOMERLEG};
  std::vector<std::string> calls_;
};

TEST_F(CompanyMenuTest, ShowsEveryRowUnderTheCompanyTitle) {
  leave_all();
  EXPECT_EQ(run(), 0);
  const std::size_t n = first_showing(kTitle);
  const std::vector<std::string> rows = {
      "1 - Könyvelés", "2 - Listák /lekérdezések", "3 - ÁFA nyilvántartás", "4 - Törzsadatállományok",
      "5 - Deviza modul", "6 - Témaszám feldolgozások", "7 - Éves nyitás és zárás", "8 - Rendszerparaméterek",
      "9 - Szerviz feladatok", "", "  - Kilépés-<Esc>"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string padded = rows[i];
    padded += std::string(33 - rt::core::utf8_to_cp852(rows[i]).size(), ' ');
    EXPECT_TRUE(at(n, kMainRow + static_cast<int>(i), kMainCol, padded + " ║")) << rows[i];
  }
  // The title is the name's first 33 characters after "[", centred on a box 38 wide.
  EXPECT_TRUE(at(n, 8, 10, std::string(kTitle) + "═"));
  EXPECT_EQ(colour(n, 8, 10), *parse_colour_pair("W/G"));
  // The window behind it: the name as the frames show it (30 characters), then its title.
  EXPECT_TRUE(at(n, 0, 1, "[Param Kft. az egészen hosszú n- Főkönyvi rendszer]"));
  EXPECT_TRUE(at(n, 22, 8, "╚"));
  EXPECT_EQ(colour(n, kMainRow, kMainCol), kCurrent);
  EXPECT_TRUE(shows(n + 1, "[Főmenü]")) << "Esc went back to the system menu";
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CompanyMenuTest, HotKeysMoveAndRightRunsNothingOnARowWithoutSubMenu) {
  type("7");
  keys({K_RIGHT});  // no sub-menu: nothing
  keys({K_ENTER});  // runs it
  type("k");        // onto the exit row, lower case as well
  type("1");
  keys({K_RIGHT, K_ENTER});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"NYITZAR", "KONYVELES"}));
  const std::size_t n = first_showing(kTitle);
  EXPECT_EQ(colour(n + 1, kMainRow + 6, kMainCol), kCurrent) << "the hot key moved the highlight";
  EXPECT_EQ(colour(n + 1, kMainRow, kMainCol), kOther);
  EXPECT_EQ(colour(n + 4, kMainRow + 10, kMainCol), kCurrent) << "K: the exit row, past the blank row";
}

TEST_F(CompanyMenuTest, ASubMenuRowRunsAndTheSubMenuOpensAgainAtItsFirstRow) {
  type("2");        // the greyed preview of the lists
  keys({K_ENTER});  // the sub-menu runs
  type("4");
  keys({K_ENTER});  // Főkönyvi napló
  keys({K_ESC});    // out of the reopened sub-menu
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"FOK_NAPLO"}));
  const std::size_t n = first_showing(kTitle);
  // The preview stands greyed beside the parent row.
  EXPECT_TRUE(at(n + 1, kMainRow + 3, kSubCol, "1 - Főkönyvi karton"));
  EXPECT_TRUE(at(n + 1, kMainRow + 13, kSubCol, "E - Egyeztető, ellenőrző listák"));
  EXPECT_EQ(colour(n + 1, kMainRow + 3, kSubCol), *parse_colour_pair("N+/W"));
  EXPECT_TRUE(shows(n + 2, "[Almenü]"));
  EXPECT_EQ(colour(n + 3, kMainRow + 6, kSubCol), kCurrent) << "the hot key moved within the sub-menu";
  const std::size_t again = first_showing("[Almenü]", n + 4);
  EXPECT_EQ(colour(again, kMainRow + 3, kSubCol), kCurrent) << "opened again at its first row";
  EXPECT_FALSE(shows(again + 1, "[Almenü]")) << "Esc left the sub-menu for the main box";
  EXPECT_TRUE(shows(again + 1, kTitle));
}

TEST_F(CompanyMenuTest, TheFirstProjectRowRunsNothingAndTheSubMenuOpensAgain) {
  type("6");
  keys({K_ENTER});
  keys({K_ENTER});  // Általános költség felosztás: nothing
  type("2");
  keys({K_ENTER});  // the reopened sub-menu: Témaszámos kigyűjtés
  keys({K_LEFT});   // Left leaves the sub-menu as Esc does
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"TEMAKIGY1"}));
}

TEST_F(CompanyMenuTest, RowsWithAnArgumentPassIt) {
  for (const char* step : {"2", "5"}) {  // Listák: Vevő/szállító számlák (forint)
    type(step);
    keys({K_ENTER});
  }
  keys({K_ESC});
  for (const char* step : {"4", "5"}) {  // Törzsadatállományok: Egyéni szűrők
    type(step);
    keys({K_ENTER});
  }
  keys({K_ESC});
  for (const char* step : {"9", "2"}) {  // Szerviz: Mentés / visszatöltés
    type(step);
    keys({K_ENTER});
  }
  type("3");
  keys({K_ENTER});  // the reopened sub-menu: Adatbázis ellenőrzése
  type("4");
  keys({K_ENTER});  // Induló nyitó mérleg
  keys({K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"VSZLISTA forint", "SZURO 1", "MENTVISSZA mentes", "RENDBERAK igen",
                                              "INDULOMERLEG"}));
}

TEST_F(CompanyMenuTest, PickListsRunAgainUntilEscWhichReturnsToTheCompanyMenu) {
  type("2");
  keys({K_ENTER});
  type("e");
  keys({K_ENTER});         // the check lists
  keys({K_ENTER});         // the first: Hivatkozás és főkönyvi számla egyeztetés
  keys({K_DOWN, K_ENTER});  // offered again: the second
  keys({K_ESC});           // back to the company menu, not to the sub-menu
  type("5");
  keys({K_ENTER});
  type("3");
  keys({K_ENTER});                  // the currency lists
  keys({K_DOWN, K_DOWN, K_ENTER});  // the invoices in currency
  keys({K_ENTER});                  // offered again from its first row: Főkönyvi karton
  keys({K_DOWN, K_ENTER});
  keys({K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"HIVATELL", "UTKOZTET", "VSZLISTA deviza", "FKARTON_DEV", "FKIV_DEV"}));
  const std::size_t list = first_showing("Kérem válasszon!");
  EXPECT_TRUE(shows(list, "Hivatkozás és főkönyvi számla egyeztetés"));
  EXPECT_TRUE(shows(list, "NAV könyvelési adatbázis (.TXT és .CSV)"));
  std::size_t back = list;
  while (back < wait_count() && shows(back, "Kérem válasszon!")) ++back;
  ASSERT_LT(back, wait_count());
  EXPECT_TRUE(shows(back, kTitle));
  EXPECT_FALSE(shows(back, "[Almenü]")) << "Esc in the pick list went back to the company menu";
  EXPECT_TRUE(ever_showed("Deviza felhasználás árfolyam számítás"));
}

TEST_F(CompanyMenuTest, TheMouseOpensTheGreyedSubMenuAndRunsRows) {
  WaitRecordingBackend& b = screen();
  type("3");
  b.mouse(K_MOUSEMOVE, kMainRow + 4, kSubCol + 2);  // onto "2 - ÁFA analitika" of the preview
  b.mouse(K_LBUTTONDOWN, kMainRow + 5, kSubCol + 2, true);
  b.mouse(K_LBUTTONUP, kMainRow + 5, kSubCol + 2);  // a click moves onto it
  b.mouse(K_LBUTTONDOWN, kMainRow + 5, kSubCol + 2, true);
  b.mouse(K_LBUTTONUP, kMainRow + 5, kSubCol + 2);  // a click on the current row runs it
  b.mouse(K_MOUSEMOVE, kMainRow + 6, kMainCol + 2);  // the reopened sub-menu: onto main row 7
  b.mouse(K_LBUTTONDOWN, kMainRow + 6, kMainCol + 2, true);
  b.mouse(K_LBUTTONUP, kMainRow + 6, kMainCol + 2);  // on the current row: runs it
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"AFALST", "NYITZAR"}));
}

TEST_F(CompanyMenuTest, EveryRowRunsWhateverTheRights) {
  log_in_without_window(std::string(30, '0'));
  keys({K_ENTER});  // Könyvelés
  type("7");
  keys({K_ENTER});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"KONYVELES", "NYITZAR"}));
}

TEST_F(CompanyMenuTest, TheParametersRowOpensTheCompanyParameters) {
  type("8");
  keys({K_ENTER});
  keys({K_ESC});  // out of the form without storing
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Rendszerparaméterek"));
  const std::size_t form = first_showing("- Rendszerparaméterek");
  EXPECT_TRUE(shows(form + 1, kTitle)) << "the company menu again after the form";
}

TEST_F(CompanyMenuTest, TheIndexingRowReindexesTheOpenCompany) {
  // The company's books: every table of the master copy, without its indexes.
  for (const auto& entry : std::filesystem::directory_iterator(dir() / "etalon")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".dbf" || ext == ".fpt")
      std::filesystem::copy_file(entry.path(), dir() / "PARAM" / entry.path().filename(),
                                 std::filesystem::copy_options::skip_existing);
  }
  std::filesystem::remove(dir() / "PARAM" / "tetel.cdx");
  type("9");
  keys({K_ENTER, K_ENTER});  // Szerviz feladatok: Adatállomány indexelése
  keys({K_ESC});             // out of the reopened sub-menu
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Adatbázis újraindexelés"));
  EXPECT_TRUE(ever_showed("44/44"));
  EXPECT_TRUE(exists("PARAM/tetel.cdx"));
}

TEST(CompanyMenuTable, EveryRowCarriesItsRightAndEverySubMenuItsExit) {
  const framework::MenuTable& menu = company_menu();
  ASSERT_EQ(menu.rows.size(), 11u);
  EXPECT_EQ(menu.find("konyvel")->right, 6);
  EXPECT_EQ(menu.find("afa")->right, 11);
  EXPECT_EQ(menu.find("nyitaszaras")->right, 12);
  EXPECT_FALSE(menu.find("torzs")->right.has_value());
  EXPECT_EQ(menu.find("gesem")->right, 7) << "found in a sub-menu";
  EXPECT_EQ(menu.find("tabla")->right, 10);
  EXPECT_EQ(menu.find("indexel")->right, 5);
  EXPECT_FALSE(menu.find("kart")->right.has_value());
  for (const auto& row : menu.rows) {
    EXPECT_EQ(row.text.size(), 33u);
    if (!row.submenu) continue;
    const auto& sub = row.submenu->rows;
    ASSERT_GE(sub.size(), 3u);
    EXPECT_EQ(sub.back().code, "kilep") << row.code;
    EXPECT_TRUE(sub[sub.size() - 2].blank()) << row.code;
    for (const auto& r : sub) EXPECT_EQ(r.text.size(), sub.front().text.size()) << r.code;
  }
}

}  // namespace
}  // namespace shell::testing
