// The printed master-data lists, run headless inside the program on the demo company: F10 of
// each master-data screen fills the list's report tables and shows them in the list viewer,
// and leaving the viewer deletes the tables again.
#include "reports/torzsnyomt.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "etalon.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using shell::testing::ShellTest;

class MasterListTest : public ShellTest {
 protected:
  MasterListTest() {
    log_in_without_window();
    const std::time_t now = std::time(nullptr);
    const std::string year = std::to_string(1900 + std::localtime(&now)->tm_year);
    EXPECT_EQ(etalon::add_company(std::filesystem::path(VORN_SOURCE_DIR) / "demo-company",
                                  std::filesystem::path(VORN_SOURCE_DIR) / "etalon", dir(), year),
              etalon::CompanyOutcome::added);
  }
  std::vector<std::string> report_files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir() / "DEMO"))
      if (e.path().filename().string().starts_with("LI")) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(MasterListTest, EachScreensPrintKeyShowsItsListAndLeavesNoReportTables) {
  struct Case {
    std::string item;               // master-data menu row
    std::vector<std::string> into;  // typed after the row is open, each followed by Enter
    std::vector<int> in_viewer;     // keys before Esc leaves the viewer
    std::string title;              // the list's title on the viewer's frame
    std::vector<std::string> first_page;  // pieces of rows of the viewer's first screen
    std::vector<std::string> anywhere;    // pieces shown on some later screen
  };
  const std::vector<Case> cases = {
      {"1",
       {},
       {K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN},
       "Számlatükör",
       {"Számlaszám                     Megnevezés                     Törlés  Tipus", "1         │BEFEKTETETT ESZKÖZÖK", "111       │Vagyoni értékű jogok"},
       {"311       │Belföldi vevők" + std::string(36, ' ') + "│      │vevő",
        "381       │Pénztár" + std::string(43, ' ') + "│      │pénztár",
        "3841      │Elszámolási betétszámla (forint)" + std::string(18, ' ') + "│      │bank",
        "454       │Szállítók" + std::string(41, ' ') + "│      │szállító"}},
      {"3",
       {"E"},
       {},
       "Gazdasági események",
       {"  Főkönyvi  számlák  ", "Tartozik   Követel", "001 │Belföldi termékértékesítés 27%",
        "│EB 27     │311       │911       ", "│          │          │467       "},
       {}},
      {"2",
       {},
       {},
       "Vevők, szállítók törzsadatai",
       {"Partnerkód", "ALFAEPITO           │Alfa Építőipari Kft.", "Címzett megnevezése:│Alfa Építőipari Kft.",
        "Ország:             │Magyarország", "Irányítószám:       │6720", "Város:              │Szeged",
        "Utca:               │Kárász utca 12.", "Adóigazgatási szám: │25911378-2-06", "Egyenlegközlő nyelv:│"},
       {}},
      {"6",
       {},
       {},
       "Témaszámok",
       {"Témaszám", "ALTALANOS │Általános működés        │", "WEBARUHAZ │Webáruház fejlesztése    │"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    open_company("DEMO");
    type("4");
    keys({K_ENTER});
    type(c.item);
    keys({K_ENTER});
    for (const std::string& t : c.into) {
      type(t);
      keys({K_ENTER});
    }
    keys({K_F10});
    keys(c.in_viewer);
    keys({K_ESC});
    // Out of the screen (and the journal choice), the sub-menu, the company menu.
    for (std::size_t i = 0; i < c.into.size(); ++i) keys({K_ESC});
    keys({K_ESC, K_ESC, K_ESC});
    leave();
    ASSERT_EQ(run(), 0) << read("hiba.log");
    const std::size_t n = first_wait_showing("╔" + c.title + "═");
    ASSERT_LT(n, wait_count());
    std::string screen_text;
    for (const std::string& row : wait(n)) screen_text += rt::core::cp852_to_utf8(row) + "\n";
    for (const std::string& piece : c.first_page) EXPECT_TRUE(shows(n, piece)) << piece << "\n" << screen_text;
    for (const std::string& piece : c.anywhere) EXPECT_TRUE(ever_showed(piece)) << piece;
    EXPECT_TRUE(report_files().empty());
  }
}

}  // namespace
}  // namespace masterdata::testing
