// "5 - Deviza modul" -> "3 - Listák" -> "Deviza felhasználás árfolyam számítás" driven by keys
// from the company menu on the headless screen, over a year of euro movements worked by hand:
// the selection's refusals, the average list, the registered list with its opening rows of the
// marked account only, and the FIFO lists with their problem rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace currency {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using Rows = std::vector<std::map<std::string, std::string>>;

class DevlistaScreenTest : public shell::testing::ShellTest {
 protected:
  DevlistaScreenTest() {
    log_in_without_window();
    add_company("DEVL", "Deviza Kft.");
    add_company_rows("DEVL", "szamla",
                     {{{"KOD", "385"}, {"NEV", "Euró bank FIFO"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "1"}},
                      {{"KOD", "386"}, {"NEV", "Euró bank átlagáras"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "2"}},
                      {{"KOD", "387"}, {"NEV", "Euró bank napi"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "4"}},
                      {{"KOD", "388"}, {"NEV", "Euró pénztár napi"}, {"TIPUS", "P"}, {"DNEM", "EUR"}, {"ERTMOD", "4"}},
                      {{"KOD", "389"}, {"NEV", "Dollár bank"}, {"TIPUS", "B"}, {"DNEM", "USD"}, {"ERTMOD", "4"}},
                      {{"KOD", "911"}, {"NEV", "Árbevétel"}}});
    add_company_rows("DEVL", "devtabla", {{{"KOD", "EUR"}, {"NEV", "euró"}, {"EGYSEG", "1"}},
                                          {{"KOD", "USD"}, {"NEV", "dollár"}, {"EGYSEG", "1"}}});
    add_company_rows("DEVL", "evek", {{{"EV", "2024"}, {"NYITAS", "20240101"}}});
    add_company_rows("DEVL", "devnyito",
                     {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "1000"}, {"ARF", "380"}},
                      {{"EV", "2024"}, {"SZAMLA", "386"}, {"OSSZEG", "1000"}, {"ARF", "380"}},
                      {{"EV", "2024"}, {"SZAMLA", "387"}, {"OSSZEG", "200"}, {"ARF", "381"}},
                      {{"EV", "2024"}, {"SZAMLA", "388"}, {"OSSZEG", "-50"}, {"ARF", "382"}},
                      {{"EV", "2024"}, {"SZAMLA", "389"}, {"OSSZEG", "777"}, {"ARF", "350"}}});
  }
  //! An entry of the bank journal with one line a side and its own rate row.
  void movement(const std::string& id, const std::string& date, const std::string& debit, const std::string& credit,
                const std::string& amount, const std::string& rate, const std::string& text) {
    add_company_rows("DEVL", "tetel", {{{"TAZON", id}, {"NAPLO", "B01"}, {"KONYVTIPUS", "S"}, {"KELTE", date},
                                        {"KONYVELES", date}, {"SZOVEG", text}, {"DNEM", "EUR"}, {"BIZTIP", "B"}}});
    add_company_rows("DEVL", "tart", {{{"TAZON", id}, {"SZAMLA", debit}, {"ERTEK", "0"}, {"DERTEK", amount}}});
    add_company_rows("DEVL", "kov", {{{"TAZON", id}, {"SZAMLA", credit}, {"ERTEK", "0"}, {"DERTEK", amount}}});
    if (!rate.empty())
      add_company_rows("DEVL", "arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"},
                                             {"DATUM", date}, {"ARF", rate}}});
  }
  //! An outflow of the FIFO account with its batches.
  void usage(const std::string& id, const std::string& date, const std::vector<std::pair<std::string, std::string>>& batches) {
    double total = 0;
    for (const auto& [rate, amount] : batches) total += std::stod(amount);
    movement(id, date, "911", "385", std::to_string(total), "", "Kiadás " + id);
    for (const auto& [rate, amount] : batches)
      add_company_rows("DEVL", "arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "1"}, {"DNEM", "EUR"},
                                             {"DATUM", date}, {"ARF", rate}, {"OSSZEG", amount}}});
  }
  //! From the company menu into the selection, answered.
  //! `mode_key` the first letter of the mode's name in its list box ("" keeps "Napi árfolyam").
  void to_the_lists(const std::string& year, const std::string& dnem, const std::string& mode_key) {
    open_company("DEVL");
    type("5");
    keys({K_ENTER});
    type("3");
    keys({K_ENTER});
    keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});  // "Deviza felhasználás árfolyam számítás"
    retype(year);
    keys({K_ENTER});
    type(dnem);
    keys({K_ENTER});
    type(mode_key);
    keys({K_ENTER});
  }
  bool devlista_tables_left() const {
    for (const auto& e : std::filesystem::directory_iterator(dir() / "DEVL"))
      if (e.path().filename().string().starts_with("LI")) return true;
    return false;
  }
};

// The average list of the worked rows: 1,000.00 at 380, 500.00 at 390, 400.00 at 395.
TEST_F(DevlistaScreenTest, TheAverageListRunsTheAverageOverTheOpeningAndTheInflows) {
  movement("000001", "20240210", "386", "911", "500", "390", "Bevétel február");
  movement("000002", "20240305", "386", "911", "400", "395", "Bevétel március");
  movement("000003", "20240310", "911", "386", "300", "396", "Kiadás március");  // an outflow: not in the list
  to_the_lists("2024", "EUR", "Á");
  keys({K_ESC, K_ESC, K_ESC, K_ESC});  // the viewer, the pick list, the sub-menu, the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Átlagárfolyam lista", "Nyitó pénzkészlet", "Bevétel február", "383.3333", "385.7894"})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_FALSE(ever_showed("Kiadás március"));
  EXPECT_FALSE(devlista_tables_left());
}

// Two accounts of the mode: the marking window; the registered list shows the marked
// account's opening (a negative one on the out side) and no other account's, not the dollar
// account's either.
TEST_F(DevlistaScreenTest, TheRegisteredListTakesTheOpeningsOfTheMarkedAccountOnly) {
  movement("000001", "20240210", "388", "911", "100", "390", "Befizetés");
  movement("000002", "20240220", "911", "388", "30", "391", "Kifizetés");
  to_the_lists("2024", "EUR", "");
  keys({K_DOWN, K_DOWN, K_ENTER, K_ESC});  // 388 marked
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Jelölje ki a listára a számlaszámokat", "[Kijelöl/jelölést levesz (Enter)]",
                           "Nyilvántartási árfolyam lista", "Befizetés", "Kifizetés", "-50.00", "382"})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_FALSE(ever_showed("381")) << "387's opening is not listed";
  EXPECT_FALSE(ever_showed("777")) << "the dollar account's opening is in no euro list";
}

// The FIFO account's year of the worked example: the problem rows offer their list.
TEST_F(DevlistaScreenTest, TheFifoListsShowTheMatchingAndTheProblemRows) {
  movement("000001", "20240210", "385", "911", "500", "390", "Bevétel 1");
  movement("000002", "20240210", "385", "911", "300", "390", "Bevétel 2");
  movement("000003", "20240305", "385", "911", "400", "395", "Bevétel 3");
  movement("000004", "20240402", "385", "911", "200", "390", "Bevétel 4");
  usage("000010", "20240220", {{"380", "1000"}, {"390", "200"}});
  usage("000011", "20240310", {{"390", "600"}, {"395", "100"}});
  usage("000012", "20240312", {{"400", "50"}});
  usage("000013", "20240405", {{"390", "300"}});
  to_the_lists("2024", "EUR", "F");
  keys({K_ENTER});           // "Deviza felhasználás lista"
  keys({K_ENTER, K_ESC});    // "Lista összeállítása", its viewer
  keys({K_DOWN, K_ENTER, K_ESC});  // the problem rows, their viewer
  keys({K_ESC});             // the pick of the two
  keys({K_DOWN, K_ENTER, K_ESC});  // the itemised list
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Kérem válasszon!", "Deviza felhasználás  tételes lista", "Kilépés választás nélkül",
                           // FIFO11: the two inflows of 10 Feb at 390 merged, 395 used only by 10 Mar
                           "1,000.00│380         │        1,000.00│            0.00",
                           "800.00│390         │          800.00│            0.00",
                           "400.00│395         │          100.00│          300.00",
                           "200.00│390         │          200.00│            0.00",
                           // FIFO12: a rate no inflow has, and what 5 Apr found used up
                           "Dátum és/vagy árfolyam problémás tételek", "2024.03.12│           50.00│400         │000012",
                           "2024.04.05│          100.00│390         │000013",
                           // FIFO2: each batch a row, the opening first
                           "Deviza felhasználás tételes lista", "2024.01.01│Nyitó pénzkészlet",
                           "2024.02.20│Kiadás 000010         │             │           │       200.00│390"})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_FALSE(devlista_tables_left());
}

// The selection: a year not above 2000 and "HUF" keep their fields; a mode without accounts
// says so; Esc in the first field leaves.
TEST_F(DevlistaScreenTest, TheSelectionRefusesWhatCannotBeListed) {
  open_company("DEVL");
  type("5");
  keys({K_ENTER});
  type("3");
  keys({K_ENTER});
  keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});
  retype("2000");
  keys({K_ENTER});  // stays
  retype("2024");
  keys({K_ENTER});
  type("HUF");
  keys({K_ENTER});  // stays
  retype("USD");
  keys({K_ENTER});
  type("F");
  keys({K_ENTER});  // no USD account of mode 1
  keys({K_ENTER});  // the message
  keys({K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Ezt a devizanem/értékelési módot nem rendelték bank/pénztár típusú számlához."));
}

// Two accounts of the mode and none marked: the message, and no list.
TEST_F(DevlistaScreenTest, NoAccountMarkedListsNothing) {
  to_the_lists("2024", "EUR", "");
  keys({K_ESC});    // the marking window, nothing marked
  keys({K_ENTER});  // the message
  keys({K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Jelölje ki a listára a számlaszámokat"));
  EXPECT_TRUE(ever_showed("Nem jelölt ki főkönyvi számlát a lekérdezéshez."));
  EXPECT_FALSE(ever_showed("Nyilvántartási árfolyam lista"));
  EXPECT_FALSE(devlista_tables_left());
}

}  // namespace
}  // namespace currency
