// The project numbers run headless inside the program on a company made from the etalon: the
// company menu's "4" then "6" opens the screen; the picker and the field check run from the
// posting row, which stands in for a form with a project field.
#include "masterdata/temat.h"

#include <algorithm>

#include "company_fixture.h"
#include "framework/kodbe.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

Row project(std::string kod, std::string nev, std::string fix = "0") {
  return {{"KOD", kod}, {"NEV", nev}, {"FIX", fix}};
}

class ProjectTest : public CompanyTest {
 protected:
  ProjectTest() {
    set_rows("temaszam", {project("ALT", "Általános", "1"), project("P100", "Raktár"), project("P200", "Bolt")});
  }
  std::vector<std::string> codes() { return column("temaszam", "KOD"); }
};

TEST_F(ProjectTest, TheScreenMarksBuiltInNumbersAndShowsTheLanguageNames) {
  write("PARAM.INI", rt::core::utf8_to_cp852("[global]\r\nverzio=2024-1.0\r\ntelepites=\r\nnyelv1=Angol\r\nnyelv2=Német\r\n"));
  set_rows("temaszam", {{{"KOD", "P300"}, {"NEV", "Iroda"}, {"NEV1", "Office"}, {"NEV2", "Büro"}}}, true);
  open_master("6");
  type("P3");
  leave_master();
  EXPECT_EQ(run(), 0);
  std::size_t n = first_wait_showing("[Segít(F1)]");
  ASSERT_LT(n, wait_count());
  // The window at row 3, column 10: the rows from its row 1, no headings.
  EXPECT_TRUE(at(n, 4, 11, "ALT       │Általános                │fix")) << wait(n)[4];
  EXPECT_TRUE(at(n, 5, 11, "P100")) << wait(n)[5];
  EXPECT_TRUE(shows(n, "Angol:"));
  EXPECT_TRUE(shows(n, "[Nyomtatás(F10)]"));
  EXPECT_TRUE(ever_showed("Office"));
  EXPECT_TRUE(ever_showed("Büro"));
}

TEST_F(ProjectTest, ANumberBeginningWithYIsRefusedInEitherCaseAndATakenOneSilently) {
  open_master("6");
  keys({K_INS});
  for (const char* refused : {"y12", "Y12", "p100"}) {
    type(refused);
    keys({K_ENTER});
    if (refused[0] != 'p') keys({K_ENTER});  // the message
    keys({K_HOME, K_CTRL_Y});
  }
  type("p300");
  keys({K_ENTER});
  type("Iroda");
  keys({K_ENTER});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Technikai okokból a témaszám 1. pozíciója nem lehet Y."));
  std::vector<Row> got = rows("temaszam", {"KOD", "NEV"});
  EXPECT_EQ(got.size(), 4u);
  EXPECT_NE(std::find(got.begin(), got.end(), Row{{"KOD", "P300"}, {"NEV", "Iroda"}}), got.end());
}

TEST_F(ProjectTest, BuiltInAndUsedNumbersStayAndAFreeOneGoesAfterTheQuestion) {
  set_rows("tema", {{{"TAZON", "000001"}, {"SZAMLA", "51"}, {"TEMASZAM", "P100"}}});
  open_master("6");
  keys({K_DEL, K_ENTER});          // ALT: built in
  keys({K_DOWN, K_DEL, K_ENTER});  // P100: shared to by a line
  keys({K_DOWN, K_DEL});           // P200: free
  type("I");
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Fix megjelölésű témaszámot nem lehet törölni."));
  EXPECT_TRUE(ever_showed("A témaszám forgalommal rendelkezik - nem lehet törölni."));
  EXPECT_EQ(codes(), (std::vector<std::string>{"ALT", "P100"}));
}

TEST_F(ProjectTest, ModifyingChangesTheNameButNotTheNumber) {
  open_master("6");
  type("P2");
  keys({K_ENTER, K_CTRL_Y});
  type("Webbolt");
  keys({K_ENTER});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(rows("temaszam", {"KOD", "NEV"})[2], (Row{{"KOD", "P200"}, {"NEV", "Webbolt"}}));
}

TEST_F(ProjectTest, WithoutRightFourTheEditKeysDoNothing) {
  log_in_without_window("1110");
  open_master("6");
  keys({K_INS, K_ENTER, K_DOWN, K_DEL});
  leave_master();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ever_showed("Témaszám  :"));
  EXPECT_FALSE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(codes().size(), 3u);
}

TEST_F(ProjectTest, F3OnTheProjectFieldOpensThePickerOnTheFieldsValue) {
  rt::core::Value value(std::string("P100      "));
  work = [&] { framework::KODBE("_TEMA", &value); };
  open_work();
  keys({K_DOWN, K_ENTER});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(value.as_text(), "P200      ");
  EXPECT_TRUE(ever_showed("Témaszám választás"));
}

TEST_F(ProjectTest, TheFieldCheckNamesOnlyWhatItFindsItselfAndKeepsATypedValueOnEsc) {
  std::vector<std::string> names;
  const auto screen = []() -> rt::term::Screen& { return rt::term::screen(); };
  expect_field_checks(
      {
          {"P100", "I", true, "P100"},
          {"X1", "N", true, "X1"},          // the picker, Esc
          {"X1", "I", false, "X1"},         // the picker, Esc
          {"X1", "I", true, "ALT       "},  // the picker, Enter on the first: no name
      },
      [&](const std::string& mode, std::string& value) {
        screen().say(20, 10, std::string(30, '.'));
        return KODGET_TEMASZAM(mode, framework::CodeNamePlace{20, 10, 0}, value);
      },
      {K_ESC, K_ESC, K_ENTER}, [&] { names.push_back(rt::core::cp852_to_utf8(rt::core::alltrim(screen().text(20, 10, 25)))); });
  // A value left by Esc blanks the name; a value the picker gave leaves the place alone.
  const std::string untouched(25, '.');
  EXPECT_EQ(names, (std::vector<std::string>{"Raktár", "", untouched, untouched}));
}

}  // namespace
}  // namespace masterdata::testing
