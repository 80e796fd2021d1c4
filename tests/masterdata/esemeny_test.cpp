// Posting templates run headless inside the program on a company made from the etalon: the
// company menu's "4" then "3" asks the journal and opens its templates; the template screen as
// posting opens it, the picker and the field check run from the posting row (`work`).
#include "masterdata/esemeny.h"

#include <algorithm>
#include <tuple>

#include "company_fixture.h"
#include "framework/kodbe.h"
#include "runtime/core/names.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using esemeny::GKontir;
using esemeny::GSor;
using esemeny::Oldal;

Row sablon(std::string naplo, std::string kod, std::string nev, std::string afamod = "", std::string afakulcs = "",
           std::string import = "") {
  return {{"NAPLO", naplo}, {"KOD", kod}, {"NEV", nev}, {"AFAMOD", afamod}, {"AFAKULCS", afakulcs}, {"IMPORT", import}};
}
Row split(std::string kod, std::string szamla, std::string szazalek = "0", std::string kerekites = "0") {
  return {{"KOD", kod}, {"SZAMLA", szamla}, {"SZAZALEK", szazalek}, {"KEREKITES", kerekites}};
}

class TemplateTest : public CompanyTest {
 protected:
  TemplateTest() {
    set_rows("szamla",
             {{{"KOD", "911"}, {"NEV", "Belföldi árbevétel"}},
              {{"KOD", "522"}, {"NEV", "Bérleti díjak"}},
              {{"KOD", "3841"}, {"NEV", "Forint bankszámla"}}},
             true);
  }
  //! Into the template screen of the main journal of `kind`, found by the picker's search.
  void open_templates(const std::string& kind = "E") {
    open_master("3");
    type(kind);
    keys({K_ENTER});
  }
  //! Out of the template screen, the journal picker and the program.
  void leave_templates() {
    keys({K_ESC});
    leave_master();
  }
  std::vector<Row> splits(const std::string& table) { return rows(table, {"KOD", "SZAMLA", "SZAZALEK", "KEREKITES"}); }
  std::vector<Row> templates() { return rows("gazdesem", {"NAPLO", "KOD", "NEV", "AFAMOD", "AFAKULCS", "IMPORT"}); }
};

// ---- The line table ---------------------------------------------------------------------------

GSor tart(std::string szamla, double p = 0) { return {.tart_szamla = std::move(szamla), .tart_szazalek = p}; }
GSor kov(std::string szamla, double p = 0) { return {.kov_szamla = std::move(szamla), .kov_szazalek = p}; }
GSor both(std::string t, double tp, std::string k, double kp) {
  return {.tart_szamla = std::move(t), .tart_szazalek = tp, .kov_szamla = std::move(k), .kov_szazalek = kp};
}

TEST(TemplateLines, PercentagesPassOnlyWhenBothSidesSumToZeroOrBothToAHundred) {
  struct Case {
    const char* what;
    GKontir sorok;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"debit 100, credit 0", {tart("311", 100), kov("911")}, false},
      {"all 0", {both("311", 0, "911", 0)}, true},
      {"both 100", {both("311", 100, "911", 100)}, true},
      {"split credit", {both("311", 100, "911", 78.74), kov("467", 21.26)}, true},
      {"credit 99.99", {both("311", 100, "911", 78.73), kov("467", 21.26)}, false},
      {"fractions that sum to 100 at 2 decimals", {both("311", 33.333, "911", 100), tart("312", 33.333), tart("313", 33.334)}, true},
      {"both 50", {both("311", 50, "911", 50)}, false},
      {"empty", {}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(esemeny::szazalek_rendben(c.sorok), c.ok) << c.what;
}

TEST(TemplateLines, DeletingASidePacksEachColumnUpwardsAndKeepsOneBlankRow) {
  struct Case {
    const char* what;
    GKontir before;
    std::size_t row;
    Oldal oldal;
    GKontir after;
  };
  const std::vector<Case> cases = {
      {"the first debit goes: the second moves up, the credits stay in order",
       {both("311", 0, "911", 0), both("381", 0, "467", 0)}, 0, Oldal::tartozik,
       {both("381", 0, "911", 0), kov("467")}},
      {"the first credit goes", {both("311", 0, "911", 0), both("381", 0, "467", 0)}, 0, Oldal::kovetel,
       {both("311", 0, "467", 0), tart("381")}},
      {"a credit-only row stays when its empty debit side is deleted", {kov("911")}, 0, Oldal::tartozik, {kov("911")}},
      {"the last line goes", {tart("311")}, 0, Oldal::tartozik, {GSor{}}},
  };
  for (const Case& c : cases) {
    GKontir sorok = c.before;
    esemeny::torol(sorok, c.row, c.oldal);
    EXPECT_EQ(sorok, c.after) << c.what;
  }
}

TEST(TemplateLines, ANewSideFillsTheFirstFreePlaceOfItsColumn) {
  GKontir sorok{GSor{}};
  esemeny::beir(sorok, Oldal::kovetel, {"911", 100, 0});
  esemeny::beir(sorok, Oldal::tartozik, {"311", 100, 0});
  esemeny::beir(sorok, Oldal::kovetel, {"467", 0, 0});
  // A credit-only first row keeps its credit when a debit is added.
  EXPECT_EQ(sorok, (GKontir{both("311", 100, "911", 100), kov("467")}));
}

TEST(TemplateLines, CategoriesFollowTheJournalKind) {
  struct Case {
    char fajta;
    const char* kategoria;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{'E', "EB", true}, {'E', "BB", false}, {'E', "", true}, {'S', "BT", true},
                                         {'S', "II", true}, {'S', "EB", false}, {'P', "EB", true}, {'V', "BB", true}})
    EXPECT_EQ(esemeny::AFAMODELL(c.fajta, c.kategoria), c.ok) << c.fajta << " " << c.kategoria;
}

// ---- The template screen from the menu ----------------------------------------------------

TEST_F(TemplateTest, ATemplateIsCreatedWithItsHeadThenItsLines) {
  open_templates();
  keys({K_INS});
  type("a1");
  keys({K_ENTER});
  type("Eladás 27%");
  keys({K_ENTER});
  type("EB");
  keys({K_ENTER});
  type("27");
  keys({K_ENTER, K_ENTER});  // the import flag stays blank
  // The line editor: the debit side (a digit starts the entry of an empty table), then the
  // credit side with two lines.
  type("311");
  keys({K_ENTER});
  type("100");
  keys({K_ENTER, K_ENTER});
  keys({K_RIGHT, K_RIGHT, K_RIGHT});  // over the separator onto the credit side
  keys({K_INS});
  type("911");
  keys({K_ENTER});
  type("78.74");
  keys({K_ENTER, K_ENTER});
  keys({K_INS});
  type("467");
  keys({K_ENTER});
  type("21.26");
  keys({K_ENTER, K_ENTER});
  keys({K_ESC});
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Gazdasági események - Vevő számlák"));
  EXPECT_EQ(templates(), (std::vector<Row>{sablon("E00", "A1", "Eladás 27%", "EB", "27")}));
  EXPECT_EQ(splits("g_tart"), (std::vector<Row>{split("E00A1", "311", "100.00")}));
  EXPECT_EQ(splits("g_kov"), (std::vector<Row>{split("E00A1", "911", "78.74"), split("E00A1", "467", "21.26")}));
}

TEST_F(TemplateTest, UnevenPercentagesAreRefusedUntilTheSidesMatch) {
  set_rows("gazdesem", {sablon("V00", "A1", "Vegyes")});
  set_rows("g_tart", {split("V00A1", "311", "100")});
  set_rows("g_kov", {split("V00A1", "911", "0")});
  open_templates("V");
  keys({K_F3, K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // the head unchanged
  keys({K_ESC, K_ENTER});                             // debit 100, credit 0: refused
  keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT});  // onto the credit percentage
  type("100");                                 // a digit starts changing the cell
  keys({K_ENTER});
  keys({K_ESC});
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Százalék megoszlás hiba!"));
  EXPECT_EQ(splits("g_kov"), (std::vector<Row>{split("V00A1", "911", "100.00")}));
}

TEST_F(TemplateTest, ASalesTemplateRefusesAPurchaseCategory) {
  open_templates();
  keys({K_INS});
  type("B1");
  keys({K_ENTER});
  type("Vegyes eladás");
  keys({K_ENTER});
  type("BB");
  keys({K_ENTER});  // refused without a message: the cursor stays
  keys({K_HOME, K_CTRL_Y});
  type("EE");
  keys({K_ENTER, K_ENTER, K_ENTER});
  keys({K_ESC});  // the empty line editor
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(templates(), (std::vector<Row>{sablon("E00", "B1", "Vegyes eladás", "EE")}));
}

TEST_F(TemplateTest, ACodeChangeMovesTheLinesAndATakenCodeIsRefused) {
  set_rows("gazdesem", {sablon("V00", "A1", "Első"), sablon("V00", "B2", "Második")});
  set_rows("g_tart", {split("V00A1", "311", "100"), split("V00B2", "381", "100")});
  set_rows("g_kov", {split("V00A1", "911", "100"), split("V00B2", "311", "100")});
  open_templates("V");
  keys({K_F3});
  type("B2");
  keys({K_ENTER, K_ENTER});  // "Létező kód!"
  keys({K_HOME, K_CTRL_Y});
  type("C3");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  keys({K_ESC});  // the lines as they were
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Létező kód!"));
  EXPECT_EQ(column("gazdesem", "KOD"), (std::vector<std::string>{"C3", "B2"}));
  std::vector<Row> debit = splits("g_tart");
  std::sort(debit.begin(), debit.end());
  EXPECT_EQ(debit, (std::vector<Row>{split("V00B2", "381", "100.00"), split("V00C3", "311", "100.00")}));
  EXPECT_EQ(column("g_kov", "KOD"), (std::vector<std::string>{"V00C3", "V00B2"}));
}

TEST_F(TemplateTest, DelInTheLineEditorMovesTheSecondDebitUpAndLeavesTheCredits) {
  set_rows("gazdesem", {sablon("V00", "A1", "Vegyes")});
  set_rows("g_tart", {split("V00A1", "311"), split("V00A1", "381")});
  set_rows("g_kov", {split("V00A1", "911"), split("V00A1", "467")});
  open_templates("V");
  keys({K_F3, K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  keys({K_DEL});
  type("I");
  keys({K_ESC});
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Kéri a sor törlést?"));
  EXPECT_EQ(column("g_tart", "SZAMLA"), (std::vector<std::string>{"381"}));
  EXPECT_EQ(column("g_kov", "SZAMLA"), (std::vector<std::string>{"911", "467"}));
}

TEST_F(TemplateTest, DeletingATemplateTakesItsLinesAndLeavesTheOthers) {
  set_rows("gazdesem", {sablon("V00", "A1", "Első"), sablon("V00", "B2", "Második")});
  set_rows("g_tart", {split("V00A1", "311", "100"), split("V00B2", "381", "100")});
  set_rows("g_kov", {split("V00A1", "911", "100"), split("V00B2", "311", "100")});
  open_templates("V");
  keys({K_DEL});
  type("I");
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(column("gazdesem", "KOD"), (std::vector<std::string>{"B2"}));
  EXPECT_EQ(column("g_tart", "KOD"), (std::vector<std::string>{"V00B2"}));
  EXPECT_EQ(column("g_kov", "KOD"), (std::vector<std::string>{"V00B2"}));
}

TEST_F(TemplateTest, TabSearchesTheJournalsTemplatesByName) {
  // By code Alma comes first; by name the search finds Zebra, before Zsák.
  set_rows("gazdesem", {sablon("V00", "A1", "Alma"), sablon("E00", "A2", "Zokni"), sablon("V00", "B2", "Zsák"),
                        sablon("V00", "C3", "Zebra")});
  open_templates("V");
  keys({K_TAB});
  type("ZE");
  keys({K_DEL});
  type("I");
  leave_templates();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(column("gazdesem", "NEV"), (std::vector<std::string>{"Alma", "Zokni", "Zsák"}));
  EXPECT_FALSE(ever_showed("Zokni")) << "only the journal's templates are listed";
}

TEST_F(TemplateTest, ASecondImportDefaultOfASalesJournalIsStoredWithAWarning) {
  set_rows("gazdesem", {sablon("E00", "A1", "Import", "EB", "27", "I")});
  open_templates();
  std::size_t panel = 0;
  keys({K_INS});
  type("A2");
  keys({K_ENTER});
  type("Másik");
  keys({K_ENTER, K_ENTER, K_ENTER});
  type("i");
  keys({K_ENTER});
  keys({K_ENTER});  // the warning
  keys({K_ESC});    // the empty line editor
  leave_templates();
  EXPECT_EQ(run(), 0);
  panel = first_wait_showing("Számla importálásakor alapértelemezett(ajánlás):");
  ASSERT_LT(panel, wait_count());
  EXPECT_TRUE(at(panel, 27, 51, "Igen"));
  EXPECT_TRUE(ever_showed("Kimenő számla importhoz alapértelmezett gazdasági eseményt csak egyet határozzon meg."));
  EXPECT_EQ(column("gazdesem", "IMPORT"), (std::vector<std::string>{"I", "I"}));
}

TEST_F(TemplateTest, WithoutTheTemplateRightF3OnlyShowsTheLines) {
  // Right 8 (templates) "0"; the journal rights 14 to 20 "1".
  log_in_without_window("1111111011111111111111111111");
  set_rows("gazdesem", {sablon("E00", "A1", "Eladás")});
  set_rows("g_tart", {split("E00A1", "311", "100")});
  set_rows("g_kov", {split("E00A1", "911", "100")});
  open_templates();
  keys({K_INS, K_DEL, K_F3});
  keys({K_DEL, K_ESC});
  leave_templates();
  EXPECT_EQ(run(), 0);
  const std::size_t n = first_wait_showing("[Megtekint(F3)]");
  ASSERT_LT(n, wait_count());
  EXPECT_FALSE(shows(n, "[Létrehozás(Ins)]"));
  EXPECT_FALSE(shows(n, "[Törlés(Del)]"));
  EXPECT_TRUE(at(n, 30, 5, "311")) << wait(n)[30];
  EXPECT_FALSE(ever_showed("Kód                 :"));
  EXPECT_FALSE(ever_showed("Kéri"));
  EXPECT_EQ(splits("g_tart"), (std::vector<Row>{split("E00A1", "311", "100.00")}));
}

TEST_F(TemplateTest, AJournalWithoutRightIsRefused) {
  log_in_without_window("1111111111111011111111111111");  // 14, sales journals: "0"
  open_templates("E");
  keys({K_ENTER});
  keys({K_ESC, K_ESC, K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("A kiválasztott naplóra nincs jogosultsága."));
  EXPECT_FALSE(ever_showed("Gazdasági események - "));
}

// ---- The picker and the field check ------------------------------------------------------------

TEST_F(TemplateTest, F3OnATemplateFieldPicksFromTheJournalOfItsForm) {
  set_rows("gazdesem", {sablon("V00", "A1", "Vegyes első"), sablon("E00", "A1", "Eladás"), sablon("V00", "B2", "Vegyes második")});
  rt::core::Value value(std::string("A1 "));
  work = [&] {
    rt::core::NameScope names;
    names.bind("KODBE_ESEM", rt::core::Value(std::string("V00")));
    framework::KODBE("KKOD", &value);
  };
  open_work();
  keys({K_DOWN, K_ENTER});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(value.as_text(), "B2 ");
  EXPECT_TRUE(ever_showed("Kontirkód választás"));
  EXPECT_FALSE(ever_showed("Eladás"));
}

TEST_F(TemplateTest, TheFieldCheckFindsTheJournalsCodesAndKeepsATypedValueOnEsc) {
  set_rows("gazdesem", {sablon("V00", "A1", "Vegyes első"), sablon("E00", "C3", "Eladás")});
  std::vector<std::string> names;
  const auto screen = []() -> rt::term::Screen& { return rt::term::screen(); };
  expect_field_checks(
      {
          {"A1", "I", true, "A1"},
          {"", "N", true, ""},
          {"C3", "N", true, "C3"},   // another journal's: the picker, Esc
          {"C3", "I", false, "C3"},  // the picker, Esc
          {"X", "I", true, "A1 "},   // the picker, Enter on the first
      },
      [&](const std::string& mode, std::string& value) {
        screen().say(20, 10, std::string(30, '.'));
        return KODGET_KKOD(mode, framework::CodeNamePlace{20, 10, 0}, value, "V00");
      },
      {K_ESC, K_ESC, K_ENTER}, [&] { names.push_back(rt::core::cp852_to_utf8(rt::core::alltrim(screen().text(20, 10, 30)))); });
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "Vegyes első");
  EXPECT_EQ(names[4], std::string(30, '.'));  // a picked code names nothing
}

// ---- From posting ------------------------------------------------------------------------------

class TemplateFromPostingTest : public TemplateTest {
 protected:
  TemplateFromPostingTest() {
    set_rows("gazdesem", {sablon("E00", "A1", "Eladás 27%  ", "EB", "27"), sablon("E00", "B2", "Üres")});
    set_rows("g_tart", {split("E00A1", "311", "100")});
    set_rows("g_kov", {split("E00A1", "911", "78.74"), split("E00A1", "467", "21.26")});
    work = [this] { GAZDESEM("E00", &lines, '1', &name); };
  }
  std::vector<services::KontirSor> lines{services::KontirSor{}};
  std::string name;
};

TEST_F(TemplateFromPostingTest, EnterCopiesTheTemplatesLinesAndNameIntoAnEmptyEntry) {
  open_work();
  keys({K_ENTER});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(name, rt::core::utf8_to_cp852("Eladás 27%"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(rt::core::alltrim(lines[0].tart_szamla), "311");
  EXPECT_EQ(lines[0].tart_szazalek, 100);
  EXPECT_EQ(rt::core::alltrim(lines[0].kov_szamla), "911");
  EXPECT_EQ(lines[0].kov_szazalek, 78.74);
  EXPECT_TRUE(rt::core::alltrim(lines[1].tart_szamla).empty());
  EXPECT_EQ(rt::core::alltrim(lines[1].kov_szamla), "467");
  EXPECT_EQ(lines[1].kov_szazalek, 21.26);
  EXPECT_EQ(lines[1].kov_ft, 0);
}

TEST_F(TemplateFromPostingTest, ATemplateWithoutLinesCopiesNothing) {
  open_work();
  keys({K_DOWN, K_ENTER, K_ENTER});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Hiányzó kontirozás, nincs mit bemásolni."));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].tart_szamla.empty());
  EXPECT_TRUE(name.empty());
}

TEST_F(TemplateFromPostingTest, TheLinesOfATemplateByCodeAreWhatEnterCopies) {
  struct Case {
    std::string naplo, kod;
    bool found;
    std::size_t rows;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"E00", "A1", true, 2, "Eladás 27%"},
      {"e00", "a1", true, 2, "Eladás 27%"},
      {"E00", "B2", false, 0, ""},  // no lines
      {"S00", "A1", false, 0, ""},  // another journal's code
      {"E00", "Z9", false, 0, ""},
  };
  std::vector<std::tuple<bool, std::size_t, std::string>> got;
  work = [&] {
    for (const Case& c : cases) {
      std::vector<services::KontirSor> out;
      std::string nev;
      const bool found = esemeny_sorai(c.naplo, c.kod, out, nev);
      got.emplace_back(found, out.size(), rt::core::cp852_to_utf8(nev));
    }
  };
  open_work();
  leave_work();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[i], std::make_tuple(cases[i].found, cases[i].rows, cases[i].name)) << i;
}

TEST_F(TemplateFromPostingTest, InsOffersTheEntrysLinesToANewTemplateAndEnterIsNotOffered) {
  lines = {{.tart_szamla = "311       ", .tart_ft = 1270, .tart_szazalek = 100, .kov_szamla = "911       ", .kov_ft = 1000,
            .kov_szazalek = 78.74},
           {.kov_szamla = "467       ", .kov_ft = 270, .kov_szazalek = 21.26}};
  open_work();
  keys({K_ENTER});  // not offered: nothing happens
  keys({K_INS});
  type("C3");
  keys({K_ENTER});
  type("Másolt");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  type("I");        // "Kimásolja a könyvelési tételt?"
  keys({K_ESC});    // the lines as copied
  keys({K_ESC});
  leave_work();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Kimásolja a könyvelési tételt?"));
  EXPECT_FALSE(ever_showed("[Bemásolás(Enter)]"));
  EXPECT_EQ(lines.size(), 2u);  // the entry keeps its lines
  std::vector<Row> debit = splits("g_tart");
  EXPECT_EQ(debit.back(), split("E00C3", "311", "100.00"));
  std::vector<Row> credit = splits("g_kov");
  ASSERT_EQ(credit.size(), 4u);
  EXPECT_EQ(credit[2], split("E00C3", "911", "78.74"));
  EXPECT_EQ(credit[3], split("E00C3", "467", "21.26"));
}

}  // namespace
}  // namespace masterdata::testing
