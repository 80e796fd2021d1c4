// The journal screen, the journal picker and the filter screen run headless inside the program
// from the company menu ("4 - Törzsadatállományok"), driven by keys and the mouse over a company
// whose postings, templates and filters the tests write.
#include <filesystem>
#include <string>
#include <vector>

#include "framework/kodbe.h"
#include "masterdata/naplok.h"
#include "masterdata/szurok.h"
#include "shell/menu.h"
#include "shell_fixture.h"
#include "table_rows.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using shell::testing::ShellTest;
namespace fsys = std::filesystem;

class CompanyScreenTest : public ShellTest {
 protected:
  CompanyScreenTest() {
    log_in_without_window();
    add_company("PARAM", "Param Kft.");
  }

  fsys::path folder() const { return dir() / "PARAM"; }

  //! Into the company menu and its master-data sub-menu, then the row `key`.
  void open_master_data(const std::string& key) {
    open_company("PARAM");
    type("4");
    keys({K_ENTER});
    type(key);
    keys({K_ENTER});
  }
  //! A left click (press and release) at a screen cell.
  void click(int row, int col) {
    screen().mouse(K_LBUTTONDOWN, row, col, true);
    screen().mouse(K_LBUTTONUP, row, col);
  }
  //! Esc out of the sub-menu, the company menu and the program.
  void leave_all() {
    keys({K_ESC, K_ESC});
    leave();
  }

  //! Appends rows to a table of the company (UTF-8 text; numbers as text). The index is built
  //! when the program first opens the table.
  void add_rows(const std::string& table, const std::vector<Row>& rows) const {
    write_table_rows(folder(), table, rows, true);
  }
  //! One field of every live row of a company table, trimmed (UTF-8), in physical order.
  std::vector<std::string> column(const std::string& table, const std::string& field) const {
    return column_of(read_table_rows(folder() / (table + ".dbf"), {field}, shown), field);
  }
  //! The difference between every tag of a company table and a fresh build ("" when equal).
  std::string tag_faults(const std::string& table) const {
    return testing::tag_faults(folder() / (table + ".dbf"));
  }

  //! The first wait from `from` on whose screen the text stands; fails when none.
  std::size_t first_showing(const std::string& utf8, std::size_t from = 0) const {
    for (std::size_t n = from; n < wait_count(); ++n)
      if (shows(n, utf8)) return n;
    ADD_FAILURE() << "never shown: " << utf8;
    return wait_count() - 1;
  }
  //! The screen at a wait as UTF-8 text, for a failing test's message.
  std::string dump(std::size_t n) const {
    std::string out;
    for (const auto& row : wait(n)) out += rt::core::cp852_to_utf8(row) + "\n";
    return out;
  }
};

// Screen places of the journal screen: its window from row 3, column 10 (frame included), the
// list from the window's row 3 (screen row 6), the code column from screen column 11.
constexpr int kFirstJournalRow = 6;
constexpr int kCodeCol = 11;

class JournalScreenTest : public CompanyScreenTest {
 protected:
  //! Two sales postings, a sales template with its splits and a purchase template.
  void sales_books() const {
    add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "E00"}, {"KONYVELES", "20240105"}},
                       {{"TAZON", "000002"}, {"NAPLO", "E00"}, {"KONYVELES", "20240106"}}});
    add_rows("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}, {"NEV", "Áruértékesítés"}},
                          {{"NAPLO", "S00"}, {"KOD", "001"}, {"NEV", "Anyagbeszerzés"}}});
    add_rows("g_tart", {{{"KOD", "E00001"}, {"SZAMLA", "311"}}, {{"KOD", "S00001"}, {"SZAMLA", "211"}}});
    add_rows("g_kov", {{{"KOD", "E00001"}, {"SZAMLA", "911"}}, {{"KOD", "E00001"}, {"SZAMLA", "467"}}});
  }
};

TEST_F(JournalScreenTest, ListsTheJournalsWithTheEditBar) {
  add_rows("naplo", {{{"KOD", "B01"}, {"NEV", "OTP"}, {"FIX", "0"}}});
  open_master_data("4");
  keys({K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  const std::size_t n = first_showing("[Naplófajták]");
  EXPECT_TRUE(at(n, 0, 1, "[Param Kft.-Naplófajták]")) << dump(n);
  EXPECT_TRUE(at(n, 3, 10, "╔[Naplófajták]═")) << dump(n);
  EXPECT_TRUE(at(n, 4, kCodeCol, "Kód      Megnevezés")) << dump(n);
  const std::vector<std::string> rows = {"B00    │ Bank                 │ fix", "   B01 │ OTP                  │    ",
                                         "E00    │ Vevő számlák         │ fix", "P00    │ Pénztár              │ fix"};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_TRUE(at(n, kFirstJournalRow + static_cast<int>(i), kCodeCol, rows[i])) << rows[i] << "\n" << dump(n);
  EXPECT_TRUE(at(n, 20, 20, "───")) << "the rule on the window's fifth-last row\n" << dump(n);
  EXPECT_TRUE(shows(n, "[Bővítés(Ins)]    [Módosítás(Enter)]    [Napló alábontás(F2)]"));
  EXPECT_TRUE(shows(n, "[Törlés(Del)]    [Segít(F1)]    [Kilépés(Esc)]"));
}

TEST_F(JournalScreenTest, SubdivideTwiceThenDeleteAndAddFromTheKeyboard) {
  sales_books();
  open_master_data("4");
  type("E");                       // the search goes to E00
  keys({K_F2, K_ENTER});           // subdivide; the warning goes on a key
  type("I");
  type("Belföld");
  keys({K_ENTER});
  keys({K_BS, K_DOWN, K_F2});      // E00 again: empty now, so no warning
  type("I");
  type("Export");
  keys({K_ENTER});
  keys({K_DOWN, K_DEL, K_ENTER});  // E00: fixed
  keys({K_ENTER, K_ENTER});        // E00: fixed, so no renaming
  keys({K_DOWN, K_DEL, K_ENTER});  // E01: its template
  keys({K_DOWN, K_DEL});           // E02: empty
  type("I");
  keys({K_INS});                   // a new main journal
  type("Q");
  keys({K_ENTER});
  type("Saját napló");
  keys({K_ENTER, K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);

  EXPECT_TRUE(ever_showed("Olyan naplót akar alábontani, amely napló már forgalommal"));
  EXPECT_TRUE(ever_showed("Kéri az alábontást?"));
  EXPECT_TRUE(ever_showed("Fix megjelölésű naplót nem lehet törölni."));
  EXPECT_TRUE(ever_showed("Fix naplót nem lehet módopsítani."));
  EXPECT_TRUE(ever_showed("A naplóhoz gazdasági esemény van rendelve - nem törölhető."));
  const std::size_t asked = first_showing("Kéri a törlést?");
  EXPECT_TRUE(shows(first_showing("Kéri a törlést?"), "   E02 │ Export")) << dump(asked);
  EXPECT_EQ(column("naplo", "KOD"), (std::vector<std::string>{"E00", "S00", "B00", "P00", "V00", "X00", "E01", "Q00"}));
  EXPECT_EQ(column("naplo", "NEV").back(), "Saját napló");
  EXPECT_EQ(column("naplo", "NEV").at(6), "Belföld");
  EXPECT_EQ(column("naplo", "FIX").back(), "0");
  EXPECT_EQ(column("tetel", "NAPLO"), (std::vector<std::string>{"E01", "E01"}));
  EXPECT_EQ(column("gazdesem", "NAPLO"), (std::vector<std::string>{"E01", "S00"}));
  EXPECT_EQ(column("g_tart", "KOD"), (std::vector<std::string>{"E01001", "S00001"}));
  EXPECT_EQ(column("g_kov", "KOD"), (std::vector<std::string>{"E01001", "E01001"}));
  for (const char* table : {"naplo", "tetel", "gazdesem", "g_tart", "g_kov"}) EXPECT_EQ(tag_faults(table), "") << table;
}

TEST_F(JournalScreenTest, ANewMainJournalNeedsAFreeKindLetter) {
  open_master_data("4");
  keys({K_INS});
  type("e");
  keys({K_ENTER, K_ESC});  // E00 exists: the letter is not accepted, and Esc leaves the form
  keys({K_INS});
  type("z");
  keys({K_ENTER});
  type("Zárás");
  keys({K_ENTER, K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(column("naplo", "KOD"), (std::vector<std::string>{"E00", "S00", "B00", "P00", "V00", "X00", "Z00"}));
  EXPECT_EQ(column("naplo", "NEV").back(), "Zárás");
  EXPECT_EQ(tag_faults("naplo"), "");
}

TEST_F(JournalScreenTest, TheMouseMovesAndAClickOnTheCurrentRowRenames) {
  add_rows("naplo", {{{"KOD", "B01"}, {"NEV", "OTP"}, {"FIX", "0"}}});
  open_master_data("4");
  click(kFirstJournalRow + 1, kCodeCol + 3);  // onto B01
  click(kFirstJournalRow + 1, kCodeCol + 3);  // on the current row: Enter
  type("K&H bank");
  keys({K_ENTER, K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(column("naplo", "NEV").back(), "K&H bank");
  const std::size_t n = first_showing("Napló kódja:");
  EXPECT_TRUE(ever_showed("Napló kódja:  B01")) << dump(n);
}

TEST_F(JournalScreenTest, WithoutTheMasterDataRightOnlyHelpAndEscAct) {
  std::string rights(30, '1');
  rights[3] = '0';
  log_in_without_window(rights);
  sales_books();
  open_master_data("4");
  type("E");
  keys({K_F2, K_DEL, K_INS, K_ENTER, K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  const std::size_t n = first_showing("[Naplófajták]");
  EXPECT_FALSE(shows(n, "[Bővítés(Ins)]"));
  EXPECT_FALSE(shows(n, "[Törlés(Del)]"));
  EXPECT_TRUE(shows(n, "[Segít(F1)]    [Kilépés(Esc)]"));
  EXPECT_FALSE(ever_showed("Kéri az alábontást?"));
  EXPECT_FALSE(ever_showed("Fix naplót nem lehet módopsítani."));
  EXPECT_EQ(column("naplo", "KOD").size(), 6u);
  EXPECT_EQ(column("tetel", "NAPLO"), (std::vector<std::string>{"E00", "E00"}));
}

TEST_F(JournalScreenTest, F3OnAJournalFieldReachesThePicker) {
  add_rows("naplo", {{{"KOD", "B01"}, {"NEV", "OTP"}, {"FIX", "0"}}});
  framework::PickedCode picked;
  // A journal field of some form: the dispatcher picks by the field's name.
  shell::NAPLO.install([&] {
    rt::core::Value code(std::string("   "));
    framework::KODBE("_NAPLO", &code);
    picked = code.as_text();
  });
  open_master_data("4");
  type("B0");
  keys({K_DOWN, K_ENTER});
  leave_all();
  EXPECT_EQ(run(), 0);
  shell::NAPLO.install(&masterdata::NAPLO);
  EXPECT_EQ(picked, "B01");
  const std::size_t n = first_showing("[Napló választás]");
  EXPECT_TRUE(at(n, 3, 5, "╔[Napló választás]")) << dump(n);
  EXPECT_TRUE(at(n, 4, 6, "B00    │ Bank                 │ fix")) << "no headings\n" << dump(n);
  EXPECT_TRUE(shows(n, "[Kiválaszt(Enter)]    [Kilépés(Esc)]"));
}

TEST_F(JournalScreenTest, ThePickersWindowStandsWhereItsModePutsIt) {
  std::vector<std::string> picked;
  shell::NAPLO.install([&] {
    picked.push_back(NAPLOVAL(JournalPicking::journal_move_target));
    picked.push_back(NAPLOVAL(std::nullopt, 3));
  });
  open_master_data("4");
  type("V");
  keys({K_ENTER});
  keys({K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  shell::NAPLO.install(&masterdata::NAPLO);
  EXPECT_EQ(picked, (std::vector<std::string>{"V00", ""})) << "Esc answers an empty text";
  const std::size_t target = first_showing("[Cél napló választása]");
  EXPECT_TRUE(at(target, 25, 35, "╔[Cél napló választása]")) << dump(target);
  EXPECT_TRUE(at(target, 26, 36, "B00    │ Bank                 │ fix")) << dump(target);
  // The other mode: untitled, 25 rows above the bottom, at column 5.
  std::size_t other = target + 1;
  while (other < wait_count() && !at(other, 20, 6, "B00    │ Bank")) ++other;
  ASSERT_LT(other, wait_count()) << "the untitled picker never showed";
  EXPECT_TRUE(at(other, 19, 5, "╔══════")) << dump(other);
}

// Screen places of the filter screen: its window from row 10, column 10, the names from
// screen row 14, column 11.
constexpr int kFirstFilterRow = 14;
constexpr int kNameCol = 11;

class FilterScreenTest : public CompanyScreenTest {
 protected:
  FilterScreenTest() {
    add_rows("szurok", {{{"KOD", "0001"}, {"NEV", "Autó"}}, {{"KOD", "0002"}, {"NEV", "Iroda"}}});
    add_rows("tetszuro", {{{"TAZON", "000001"}, {"KOD", "0001"}},
                          {{"TAZON", "000002"}, {"KOD", "0001"}},
                          {{"TAZON", "000001"}, {"KOD", "0002"}}});
  }
};

TEST_F(FilterScreenTest, AddRenameAndDeleteFromTheCompanyMenu) {
  open_master_data("5");
  keys({K_INS});
  type("Bérleti díj");
  keys({K_ENTER});                        // made and current, between the two by name
  click(kFirstFilterRow + 2, kNameCol + 2);  // onto Iroda
  click(kFirstFilterRow + 2, kNameCol + 2);  // on the current row: rename
  type("Irodaszer");
  keys({K_ENTER});
  keys({K_DEL});                          // Autó, at the top again
  type("I");
  keys({K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);

  const std::size_t n = first_showing("[Egyéni szűrők könyvelési tételekre]");
  EXPECT_TRUE(at(n, 10, 10, "╔[Egyéni szűrők könyvelési tételekre]")) << dump(n);
  EXPECT_TRUE(at(n, 12, kNameCol, "Megnevezés")) << dump(n);
  EXPECT_TRUE(at(n, kFirstFilterRow, kNameCol, "Autó ")) << dump(n);
  EXPECT_TRUE(shows(n, "[Új felvétel(Ins)]    [Törlés(Del)]")) << dump(n);
  EXPECT_TRUE(shows(n, "[Kiválaszt(Enter)]    [Kilépés(Esc)]")) << dump(n);
  bool listed = false;  // the new filter in the list, between the two by name
  for (std::size_t k = n; k < wait_count() && !listed; ++k)
    listed = at(k, kFirstFilterRow + 1, kNameCol, "Bérleti díj") && at(k, kFirstFilterRow + 2, kNameCol, "Iroda ");
  EXPECT_TRUE(listed);
  EXPECT_TRUE(ever_showed("Kéri a törlést? "));
  EXPECT_EQ(column("szurok", "KOD"), (std::vector<std::string>{"0002", "0003"}));
  EXPECT_EQ(column("szurok", "NEV"), (std::vector<std::string>{"Irodaszer", "Bérleti díj"}));
  EXPECT_EQ(column("tetszuro", "KOD"), std::vector<std::string>{"0002"}) << "Autó's memberships went with it";
  for (const char* table : {"szurok", "tetszuro"}) EXPECT_EQ(tag_faults(table), "") << table;
}

TEST_F(FilterScreenTest, WithoutTheMasterDataRightTheEditKeysDoNothing) {
  std::string rights(30, '1');
  rights[3] = '0';
  log_in_without_window(rights);
  open_master_data("5");
  keys({K_INS, K_DEL, K_ENTER, K_ESC});
  leave_all();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ever_showed("Új egyéni szűrő felvétele"));
  EXPECT_FALSE(ever_showed("Kéri a törlést? "));
  EXPECT_FALSE(ever_showed("Megnevezés módosítás"));
  EXPECT_EQ(column("szurok", "NEV"), (std::vector<std::string>{"Autó", "Iroda"}));
  EXPECT_EQ(column("tetszuro", "KOD").size(), 3u);
}

}  // namespace
}  // namespace masterdata::testing
