// The designed tables run from MAIN by keys: a small table designed through "8 - Táblázat
// tervezés" (a table, an item row with its account, a sum row marking it), then printed through
// "6 - Táblázat nyomtatása" and through F10 of the year list, the viewer showing the values the
// lines give; without right 13 the designer only shows. A new account term offers the account
// picker on its bar; a sum's terms start from the stored ones and offer the operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_INS;

class TablaMenuTest : public ShellTest {
 protected:
  TablaMenuTest() {
    log_in_without_window();
    add_company("KVK", "Könyvelő Kft.");
    add_rows("evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    // A sale of 1 000 on 311 against 911, and 250 of it paid into the bank.
    add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                        {"KONYVELES", "20250110"}, {"DNEM", "HUF"}},
                       {{"TAZON", "000002"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250120"},
                        {"KONYVELES", "20250120"}, {"DNEM", "HUF"}}});
    add_rows("tart", {{{"TAZON", "000001"}, {"SZAMLA", "311"}, {"ERTEK", "1000"}},
                      {{"TAZON", "000002"}, {"SZAMLA", "384"}, {"ERTEK", "250"}}});
    add_rows("kov", {{{"TAZON", "000001"}, {"SZAMLA", "911"}, {"ERTEK", "1000"}},
                     {{"TAZON", "000002"}, {"SZAMLA", "311"}, {"ERTEK", "250"}}});
  }
  void add_rows(const std::string& table, const std::vector<std::map<std::string, std::string>>& rows) const {
    add_company_rows("KVK", table, rows);
  }
  //! The stored table "01": "Vevők" (10) the debit less credit of 31, "Bevétel" (20) the normal
  //! balance of 9, "Összesen" (30) adding both.
  void stored_table() const {
    add_rows("tablfej", {{{"KOD", "01"}, {"NEV", "Eredménykimutatás"}, {"IDOSZAK", "1"}}});
    add_rows("tabltet", {{{"KOD", "01"}, {"SORSZ", "10"}, {"NEV", "Vevők"}, {"JELLEMZO", "1"}},
                         {{"KOD", "01"}, {"SORSZ", "20"}, {"NEV", "Bevétel"}, {"JELLEMZO", "1"}},
                         {{"KOD", "01"}, {"SORSZ", "30"}, {"NEV", "Összesen"}, {"JELLEMZO", "2"}}});
    add_rows("tabltet1", {{{"KOD", "01"}, {"SORSZ", "10"}, {"SZAMLA", "31"}, {"ERTEK", "4"}},
                          {{"KOD", "01"}, {"SORSZ", "20"}, {"SZAMLA", "9"}, {"ERTEK", "3"}},
                          {{"KOD", "01"}, {"SORSZ", "30"}, {"SOR", "10"}, {"MUVELET", "1"}},
                          {{"KOD", "01"}, {"SORSZ", "30"}, {"SOR", "20"}, {"MUVELET", "1"}}});
  }
  //! The period dialogue of a date-range table: January 2025 by posting date.
  void january() {
    type("20250101");
    keys({K_ENTER});
    type("20250131");
    keys({K_ENTER});
    keys({K_ENTER});  // "Könyvelés dátuma"
  }
  //! From the system menu into the row editor of the stored table "01": the designer, Enter on
  //! the table and its header form accepted as it stands.
  void row_editor() {
    open_company("KVK");
    type("4");
    keys({K_ENTER});
    type("8");
    keys({K_ENTER});
    keys({K_ENTER, K_ENTER, K_ENTER});  // the table, its name, its period kind
  }
  //! Enter on the current row of the row editor with its form accepted as it stands.
  void row_form() { keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER}); }
  //! Out of the company menu and the program, run; the first wait showing `marker`, checked to
  //! show each of `also` as well (wait_count() when no wait shows the marker).
  std::size_t run_to(const char* marker, std::initializer_list<const char*> also) {
    leave_all();
    EXPECT_EQ(run(), 0) << read("hiba.log");
    const std::size_t n = first_wait_showing(marker);
    EXPECT_LT(n, wait_count()) << marker;
    for (const char* text : also) EXPECT_TRUE(n < wait_count() && shows(n, text)) << text << "\n" << dump(n);
    return n;
  }
  //! Where the viewer showed the table: its wait, wait_count() when it never did.
  std::size_t viewer() const { return first_wait_showing("Eredménykimutatás"); }
  std::string dump(std::size_t n) const { return n < wait_count() ? screen_text(n) : "no such screen"; }
  //! The live rows of a company table as "FIELD=value" texts of the fields asked, in record order.
  std::vector<std::string> live(const std::string& table, const std::vector<std::string>& fields) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "KVK" / (table + ".dbf"), "TABLA_LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<std::string> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      std::string row;
      for (const std::string& f : fields) {
        const rt::core::Value v = area.get(f);
        row += (row.empty() ? "" : " ") +
               (v.is_number() ? rt::core::alltrim(rt::core::str(v.as_number(), 10, 0)) : rt::core::alltrim(v.as_text()));
      }
      out.push_back(rt::core::cp852_to_utf8(row));
    }
    ws.close(area.number());
    ws.select(previous);
    return out;
  }
};

TEST_F(TablaMenuTest, TheDesignerMakesATableWithAnItemAndASumRowCopiesAndDeletes) {
  add_rows("szamla", {{{"KOD", "311"}, {"NEV", "Belföldi vevők"}}, {{"KOD", "911"}, {"NEV", "Belföldi árbevétel"}}});
  open_company("KVK");
  type("4");
  keys({K_ENTER});
  type("8");
  keys({K_ENTER});
  keys({K_INS});  // a new table
  type("Eredménykimutatás");
  keys({K_ENTER, K_ENTER});  // the name, the period kind
  keys({K_INS});             // a new row: 10 proposed
  keys({K_ENTER});
  type("Vevők");
  keys({K_ENTER, K_ENTER});  // the caption, an item row
  keys({K_INS});             // its account
  type("311");
  keys({K_ENTER, K_ENTER});  // the account, "T forgalom"
  keys({K_INS});             // a standard account the database check keeps inactive
  type("491");
  keys({K_ENTER, K_ENTER});
  keys({K_ESC});  // the account panel
  keys({K_INS});             // a sum row: 20 proposed
  keys({K_ENTER});
  type("Összesen");
  keys({K_ENTER, rt::term::K_SPACE, K_DOWN, K_ENTER});  // "összegsor" from the opened list
  keys({K_ENTER, K_ENTER});          // row 10 marked, "összeadás"
  keys({K_ESC});                     // the sum's terms written
  keys({K_ESC});                     // the row editor
  keys({rt::term::K_F3});            // a copy
  type("I");
  keys({K_ENTER});  // the proposed name
  keys({rt::term::K_DEL});
  type("I");  // the copy deleted
  keys({K_ESC});  // the designer
  leave_all();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(live("tablfej", {"KOD", "NEV", "IDOSZAK"}), std::vector<std::string>{"01 Eredménykimutatás 1"});
  EXPECT_EQ(live("tabltet", {"KOD", "SORSZ", "NEV", "JELLEMZO"}),
            (std::vector<std::string>{"01 10 Vevők 1", "01 20 Összesen 2"}));
  EXPECT_EQ(live("tabltet1", {"KOD", "SORSZ", "SOR", "SZAMLA", "ERTEK", "MUVELET"}),
            (std::vector<std::string>{"01 10 0 311 1 0", "01 10 0 491 1 0", "01 20 10  0 1"}));
  const std::vector<std::string> szamla = live("szamla", {"KOD", "TORLES"});
  for (const char* standard : {"491 T", "492 T", "493 T", "59 T"})
    EXPECT_NE(std::find(szamla.begin(), szamla.end(), standard), szamla.end()) << standard << " inactive again";
  EXPECT_TRUE(ever_showed("Eredménykimutatás - másolat")) << "the copy stood in the list before its deletion";
  const std::size_t panel = first_wait_showing("[Összegzett táblázat sorok]");
  ASSERT_LT(panel, wait_count());
}

TEST_F(TablaMenuTest, TheListsMenuPrintsAStoredTableWithTheValuesOfTheLines) {
  stored_table();
  open_company("KVK");
  type("2");
  keys({K_ENTER});
  type("6");
  keys({K_ENTER});
  keys({K_ENTER});  // the table
  january();
  keys({K_ESC});  // the viewer
  keys({K_ESC});  // the print list
  leave_all();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("3.");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "Vevők")) << dump(n);
  EXPECT_TRUE(shows(n, "750.00")) << dump(n);
  EXPECT_TRUE(shows(n, "1,000.00")) << dump(n);
  EXPECT_TRUE(shows(n, "Összesen (+1+2)")) << dump(n);
  EXPECT_TRUE(shows(n, "1,750.00")) << dump(n);
}

TEST_F(TablaMenuTest, F10OfTheYearListPrintsAYearlyTableByMonthsWithTypedValues) {
  add_rows("tablfej", {{{"KOD", "01"}, {"NEV", "Havi vevők"}, {"IDOSZAK", "2"}}});
  add_rows("tabltet", {{{"KOD", "01"}, {"SORSZ", "10"}, {"NEV", "Vevők"}, {"JELLEMZO", "1"}},
                       {{"KOD", "01"}, {"SORSZ", "20"}, {"NEV", "Kézi"}, {"JELLEMZO", "1"}}});
  add_rows("tabltet1", {{{"KOD", "01"}, {"SORSZ", "10"}, {"SZAMLA", "31"}, {"ERTEK", "1"}}});
  open_company("KVK");
  type("7");
  keys({K_ENTER, rt::term::K_F10});  // the year list, its tables
  keys({K_ENTER});                   // the table
  type("2025");
  keys({K_ENTER});  // the year
  keys({K_ENTER});  // "Havi bontásban"
  for (int month = 1; month <= 12; ++month) {
    type(std::to_string(month));
    keys({K_ENTER});
  }
  keys({K_ESC});  // the viewer
  keys({K_ESC});  // the print list
  keys({K_ESC});  // the year list
  keys({K_ESC});  // the company menu
  leave();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  EXPECT_LT(first_wait_showing("Nincs főkönyvi számla rendelve a sorhoz. Érték rögzítés."), wait_count());
  EXPECT_LT(first_wait_showing("Hónap : 2025.12"), wait_count());
  // The viewer: the months as headings ("2025." over "01" in the narrow columns), January's
  // debit of 311 and the twelve typed values.
  const std::size_t n = first_wait_showing("Megnevezés       01    02");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "Havi vevők")) << dump(n);
  EXPECT_TRUE(shows(n, "1.  Vevők") || shows(n, "1. │Vevők")) << dump(n);
  EXPECT_TRUE(shows(n, "│1,000│ 0.00│")) << dump(n);
  EXPECT_TRUE(shows(n, "│ 1.00│ 2.00│")) << dump(n);
  EXPECT_TRUE(shows(n, "│12.00")) << dump(n);
}

TEST_F(TablaMenuTest, WithoutRight13TheDesignerOnlyShows) {
  std::string rights(30, '1');
  rights[12] = '2';
  log_in_without_window(rights);
  stored_table();
  open_company("KVK");
  type("4");
  keys({K_ENTER});
  type("8");
  keys({K_ENTER});
  keys({K_INS, rt::term::K_DEL, rt::term::K_F3});  // nothing
  keys({K_ENTER});                                 // the row editor, for viewing
  keys({K_INS, rt::term::K_DEL});                  // nothing
  keys({K_ESC});                                   // the row editor
  keys({K_ESC});                                   // the designer
  leave_all();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Táblázat tervezése - Eredménykimutatás");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "[Összegzett táblázat sorok]") || shows(n, "Belföldi") || shows(n, "31")) << dump(n);
  EXPECT_FALSE(ever_showed("[Új táblázat(Ins)]"));
  EXPECT_FALSE(ever_showed("[Új sor(Ins)]"));
  EXPECT_TRUE(ever_showed("[Kiválasztás(Enter)]"));
  EXPECT_EQ(live("tabltet", {"SORSZ"}), (std::vector<std::string>{"10", "20", "30"}));
  EXPECT_EQ(live("tabltet1", {"SORSZ"}).size(), 4u);
}

TEST_F(TablaMenuTest, ANewAccountTermOffersThePickerOnItsBarAndOnlyOnTheAccount) {
  add_rows("szamla", {{{"KOD", "311"}, {"NEV", "Belföldi vevők"}}, {{"KOD", "911"}, {"NEV", "Belföldi árbevétel"}}});
  stored_table();
  row_editor();
  row_form();                                  // row 10, an item row: its account panel
  keys({K_INS});                               // a new account term
  keys({rt::term::K_F3});                      // the account picker
  keys({K_ESC});                               // nothing chosen
  type("911");
  keys({K_ENTER});
  keys({rt::term::K_F3});                      // on the list box: nothing
  keys({rt::term::K_SPACE, K_DOWN, K_ENTER});  // "K forgalom" from the opened list
  keys({K_ESC, K_ESC, K_ESC});                 // the panel, the row editor, the designer
  const std::size_t form = run_to("Tartalom  :", {"[Listából(F3)]", "[ (OK) ]", "[Kilépés(Esc)]"});
  ASSERT_LT(form, wait_count());
  const std::size_t picker = first_wait_showing("[Bővítés(Ins)]");
  ASSERT_LT(picker, wait_count()) << "F3 on the account opened no picker";
  EXPECT_GT(picker, form);
  std::size_t pickers = 0;
  for (std::size_t n = picker; n < wait_count(); ++n) pickers += shows(n, "[Bővítés(Ins)]") ? 1 : 0;
  EXPECT_EQ(pickers, 1u) << "F3 on the list box opened the picker again";
  EXPECT_EQ(live("tabltet1", {"SORSZ", "SZAMLA", "ERTEK"}),
            (std::vector<std::string>{"10 31 4", "20 9 3", "30  0", "30  0", "10 911 2"}));
}

TEST_F(TablaMenuTest, ASumsTermsStartFromTheStoredOnesAndTheOperationIsChosen) {
  stored_table();
  add_rows("tabltet", {{{"KOD", "01"}, {"SORSZ", "15"}, {"NEV", "Egyéb"}, {"JELLEMZO", "1"}},
                       {{"KOD", "01"}, {"SORSZ", "25"}, {"NEV", "Fejléc"}, {"JELLEMZO", "3"}}});
  row_editor();
  keys({K_DOWN, K_DOWN, K_DOWN, K_DOWN});  // row 30, the sum
  row_form();                              // its terms: 10 and 20 added
  keys({K_ENTER});                         // row 10 unmarked
  keys({K_ENTER, K_ENTER});                // marked again with the operation offered first
  keys({K_DOWN, K_ENTER, K_ESC});          // row 15: the choice left, the row stays unmarked
  keys({K_DOWN, K_ENTER});                 // row 20 unmarked
  keys({K_ENTER, K_DOWN, K_ENTER});        // marked again: "kivonás"
  keys({K_DOWN, K_ENTER, K_ENTER});        // row 25, a heading: its message
  keys({K_DOWN, K_ENTER, K_ENTER});        // row 30 itself: its message
  keys({K_ESC, K_ESC, K_ESC});             // the terms written, the row editor, the designer
  run_to("[Kijelölés be/ki(Enter)]",
         {"*│összeadás │  10│Vevők", " │          │  15│Egyéb", "*│összeadás │  20│Bevétel"});
  const std::size_t offered = first_wait_showing("kivonás");
  ASSERT_LT(offered, wait_count());
  EXPECT_TRUE(shows(offered, "összeadás")) << dump(offered);
  for (const char* refused : {"Fejsor, nem tartalmaz adatot.", "Önmagát nem lehet kijelölni összegzésre."})
    EXPECT_LT(first_wait_showing(refused), wait_count()) << refused;
  std::vector<std::string> sum;
  for (const std::string& t : live("tabltet1", {"SORSZ", "SOR", "MUVELET"}))
    if (t.starts_with("30 ")) sum.push_back(t);
  std::sort(sum.begin(), sum.end());
  EXPECT_EQ(sum, (std::vector<std::string>{"30 10 1", "30 20 2"}));
}

}  // namespace
}  // namespace shell::testing
