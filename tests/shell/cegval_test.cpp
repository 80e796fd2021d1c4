// The company choice, run headless inside the program: the system menu's "1" opens it, and
// the company menu's entry point (still to come) stands in to look at what the choice left.
#include "shell/cegval.h"
#include "services/ujfokpr_jog.h"

#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace rt::term;

//! What the company menu found when the choice handed over.
struct Arrival {
  std::string kod;
  std::string path1;
  std::string search_path;
  std::string company_name;
  bool ceg = false;
};

class CompanyChoiceTest : public ShellTest {
 protected:
  CompanyChoiceTest() {
    log_in_without_window();
    add_companies(dir(), {{"GAMMA", "Alfa Kft.", "20240101"},
                          {"ALFA", "Gamma Bt.", "20240101"},
                          {"BETA", "Béta Zrt.", "20240102"},
                          {"NINCS", "Aaa könyv nélkül", ""}});
    CEGMENU.install([this] {
      Arrival a;
      a.kod = rt::dbf::workspace().find("PARTNER")->get("KOD").as_text();
      a.path1 = framework::data_state().PATH1.string();
      a.search_path = framework::data_state().search_path.string();
      a.company_name = framework::ui_state().company_name;
      a.ceg = framework::ui_state().CEG;
      arrivals.push_back(a);
    });
  }
  ~CompanyChoiceTest() override { CEGMENU.uninstall(); }

  //! The wait whose screen shows the choice's window.
  std::size_t choice_wait() const {
    for (std::size_t n = 0; n < wait_count(); ++n)
      if (shows(n, "Cégválasztás")) return n;
    return wait_count();
  }

  std::vector<Arrival> arrivals;
};

TEST_F(CompanyChoiceTest, OffersOnlyCompaniesWithBooksByCodeAndHandsTheChoiceOver) {
  type("1");
  keys({K_ENTER});
  keys({K_DOWN, K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  const std::size_t n = choice_wait();
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "[Cég választása(Enter)]"));
  EXPECT_TRUE(shows(n, "ALFA    │Gamma Bt."));
  EXPECT_FALSE(shows(n, "NINCS")) << "a company without books is never offered";
  // Code order: ALFA, BETA, GAMMA.
  std::vector<std::size_t> rows;
  for (const char* code : {"ALFA    \xB3", "BETA    \xB3", "GAMMA   \xB3"})
    for (std::size_t r = 0; r < 45; ++r)
      if (wait(n)[r].find(code) != std::string::npos) rows.push_back(r);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_LT(rows[0], rows[1]);
  EXPECT_LT(rows[1], rows[2]);

  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(rt::core::alltrim(arrivals[0].kod), "BETA");
  EXPECT_EQ(arrivals[0].path1, (dir() / "BETA").string());
  EXPECT_EQ(arrivals[0].search_path, arrivals[0].path1);
  EXPECT_TRUE(arrivals[0].ceg);
  EXPECT_EQ(rt::core::alltrim(arrivals[0].company_name), rt::core::utf8_to_cp852("Béta Zrt."));
}

// After a switch to the name order the register is back in its own order, but on the row chosen.
TEST_F(CompanyChoiceTest, TheNameOrderChoosesByNameAndThePositionSurvivesTheOrder) {
  type("1");
  keys({K_ENTER});
  keys({K_TAB, K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(rt::core::alltrim(arrivals[0].kod), "GAMMA") << "\"Alfa Kft.\" is first by name";
  bool moved = false, stale = false;
  for (std::size_t n = 0; n < wait_count(); ++n) {
    if (!shows(n, "Cégválasztás")) continue;
    moved = moved || shows(n, "─────────||──");
    stale = stale || shows(n, "||───────||");
  }
  EXPECT_TRUE(moved) << "the search field stands under the name column";
  EXPECT_FALSE(stale) << "the code column's field is bare line once the order is by name";
}

TEST_F(CompanyChoiceTest, TheSearchMovesToTheFirstMatchAndAMissKeepsTheText) {
  type("1");
  keys({K_ENTER});
  type("GX");  // "X" finds nothing: the text stays "G"
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(rt::core::alltrim(arrivals[0].kod), "GAMMA");
  bool shown = false;
  for (std::size_t n = 0; n < wait_count(); ++n)
    if (shows(n, "Cégválasztás") && shows(n, "G─")) shown = true;
  EXPECT_TRUE(shown) << "the search text stands under the code column";
}

TEST_F(CompanyChoiceTest, EscChoosesNothingAndOpensNoCompany) {
  type("1");
  keys({K_ENTER});
  keys({K_DOWN, K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(arrivals.empty());
}

// A company restored for queries goes, books and row, when another company is chosen.
TEST_F(ShellTest, ChoosingAnotherCompanyRemovesTheQueryRestore) {
  log_in_without_window();
  add_companies(dir(), {{"ALFA", "Alfa Kft.", "20240101"}, {"LEKERD01", "Alfa lekérdezés", "20240101"}});
  std::filesystem::create_directories(dir() / "LEKERD01");
  std::ofstream(dir() / "LEKERD01" / "szamla.dbf") << "x";
  int opened = 0;
  CEGMENU.install([&] {
    if (++opened == 1) services::login_state().ARCHIV_LEKERD = "LEKERD01";
  });
  type("1");
  keys({K_ENTER, K_ENTER});  // ALFA; the restore is marked as the one in use
  type("1");
  keys({K_ENTER, K_ENTER});  // ALFA again: the restore goes
  keys({K_ENTER});           // the message saying so
  leave();
  EXPECT_EQ(run(), 0);
  CEGMENU.uninstall();
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(ever_showed("Céget váltott, a lekérdezésre visszatöltött állományt törlésre kerül a rendszerből."));
  EXPECT_FALSE(std::filesystem::exists(dir() / "LEKERD01"));
  bool row_left = false;
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "CHECK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (area.go_top(); !area.eof(); area.skip())
    if (rt::core::alltrim(area.get("KOD").as_text()) == "LEKERD01") row_left = true;
  ws.close(ws.current_number());
  EXPECT_FALSE(row_left);
}

// The register calls the choice with the new company left out: when that one is the only
// company with books, nothing can be chosen; Esc leaves the register on the row it stood on.
TEST_F(ShellTest, TheExceptedCodeIsNeverOfferedAndEscKeepsTheRegistersRow) {
  add_companies(dir(), {{"ALFA", "Alfa Kft.", "20240101"}, {"BETA", "Béta Zrt.", ""}, {"GAMMA", "Gamma", "20240101"}});
  std::vector<std::optional<std::string>> answers;
  std::uint32_t before = 0, after = 0;
  CEGEK.install([&] {
    rt::dbf::WorkArea& partner = *rt::dbf::workspace().find("PARTNER");
    partner.go_to(2);
    before = partner.recno();
    answers.push_back(company_choice::CEGVALASZT("GAMMA"));  // only ALFA: chosen by Enter
    partner.go_to(2);
    answers.push_back(company_choice::CEGVALASZT(" GAMMA  "));  // Esc
    after = partner.recno();
    answers.push_back(company_choice::CEGVALASZT("ALFA"));  // GAMMA offered: Esc
  });
  type("2");
  keys({K_ENTER});
  keys({K_ENTER, K_ESC, K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  CEGEK.uninstall();
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_EQ(rt::core::alltrim(*answers[0]), "ALFA");
  EXPECT_EQ(answers[1], std::optional<std::string>(""));
  EXPECT_EQ(after, before) << "Esc leaves the register where it was";
  bool gamma_offered = false, gamma_hidden = true;
  for (std::size_t n = 0; n < wait_count(); ++n) {
    if (!shows(n, "Cégválasztás")) continue;
    if (shows(n, "GAMMA   │")) gamma_offered = true;
    if (shows(n, "ALFA    │") && shows(n, "GAMMA   │")) gamma_hidden = false;
  }
  EXPECT_TRUE(gamma_offered);
  EXPECT_TRUE(gamma_hidden) << "the excepted code never stands beside the others";
}

TEST_F(ShellTest, ARegisterWhoseOnlyBooksAreTheExceptedCompanyOffersNothing) {
  add_companies(dir(), {{"ALFA", "Alfa Kft.", "20240101"}, {"BETA", "Béta Zrt.", ""}});
  std::optional<std::string> answer = "x";
  CEGEK.install([&] { answer = company_choice::CEGVALASZT("ALFA"); });
  type("2");
  keys({K_ENTER});
  keys({K_ENTER});  // the message
  leave();
  EXPECT_EQ(run(), 0);
  CEGEK.uninstall();
  EXPECT_FALSE(answer.has_value());
  EXPECT_TRUE(ever_showed("Nincs kiválasztható cég felvéve."));
  EXPECT_FALSE(ever_showed("Cégválasztás"));
}

}  // namespace
}  // namespace shell::testing
