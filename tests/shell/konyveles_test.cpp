// "1 - Könyvelés" of the company menu, run from MAIN by keys: the refusal of a company without
// business years, the journal choice and browse of a company that has them, and the invoice
// quick search of the browse and the periodic cash report of the lists' menu reached by keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using rt::term::K_ALT_X;
using rt::term::K_ENTER;
using rt::term::K_ESC;

class PostingMenuTest : public ShellTest {
 protected:
  PostingMenuTest() {
    log_in_without_window();
    add_company("KVK", "Könyvelő Kft.");
  }
  //! Appends rows (field to UTF-8 text) to a table of the company, before it is opened.
  void add_rows(const std::string& table, const std::vector<std::map<std::string, std::string>>& rows) const {
    add_company_rows("KVK", table, rows);
  }
  //! From the company menu into the posting function.
  void posting() {
    open_company("KVK");
    type("1");
    keys({K_ENTER});
  }
};

TEST_F(PostingMenuTest, ACompanyWithoutBusinessYearsIsRefused) {
  posting();
  keys({K_ENTER});  // the message
  keys({K_ESC});    // the company menu
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Szerviz feladatok - nyitó mérleg, de legalább a nyitó év megadása szükséges."));
  EXPECT_FALSE(ever_showed("Napló választás"));
}

TEST_F(PostingMenuTest, TheJournalChoiceLeadsToTheBrowseOfTheJournal) {
  add_rows("evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
  add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                      {"KONYVELES", "20250111"}, {"SZOVEG", "Nyitó tétel"}, {"BIZSZAM", "V-1"}, {"DNEM", "HUF"}}});
  posting();
  type("V00");
  keys({K_ENTER});  // the journal
  keys({K_ESC});    // back to the journal choice
  keys({K_ESC});    // out of posting
  keys({K_ESC});    // the company menu
  leave();
  EXPECT_EQ(run(), 0);
  const std::size_t choice = first_wait_showing("Könyvelés - Napló választás");
  ASSERT_LT(choice, wait_count());
  EXPECT_TRUE(shows(choice, "Napló választás"));
  const std::size_t browse = first_wait_showing("Napló: Vegyes");
  ASSERT_LT(browse, wait_count());
  EXPECT_TRUE(at(browse, 4, 2, "000001 │ 2025.01.10 │ 2025.01.11 │ Nyitó tétel"));
  EXPECT_TRUE(at(browse, 26, 2, "V00"));
  EXPECT_TRUE(at(browse, 27, 2, "Normál"));
  EXPECT_TRUE(shows(browse + 1, "Könyvelés - Napló választás")) << "Esc went back to the journal choice";
}

TEST_F(PostingMenuTest, TheQuickSearchAndTheCashReportAreReachedByKeys) {
  add_rows("evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
  // Alt-X in the browse of a journal: the search form, left with Esc, gives the browse back.
  posting();
  type("V00");
  keys({K_ENTER, K_ALT_X});
  keys({K_ESC});  // the search form
  keys({K_ESC});  // back to the journal choice
  keys({K_ESC});  // out of posting
  // "P" of "2 - Listák /lekérdezések": the cash report's account choice, left with Esc.
  type("2");
  keys({K_ENTER});
  type("P");
  keys({K_ENTER});
  keys({K_ESC});  // the account choice
  keys({K_ESC});  // the lists' menu
  keys({K_ESC});  // the company menu
  leave();
  EXPECT_EQ(run(), 0) << read("hiba.log");
  const std::size_t search = first_wait_showing("[Számla gyorskereső]");
  ASSERT_LT(search, wait_count());
  EXPECT_TRUE(shows(search, "Napló: Vegyes")) << "over the browse it was called from";
  EXPECT_TRUE(shows(search + 1, "Napló: Vegyes"));
  EXPECT_FALSE(shows(search + 1, "[Számla gyorskereső]")) << "Esc closed the form";
  const std::size_t report = first_wait_showing("Jelölje ki az egy listába kerülő pénztár számlákat.");
  ASSERT_LT(report, wait_count());
  EXPECT_GT(report, search);
  EXPECT_TRUE(shows(report, "Pénztárjelentés"));
}

}  // namespace
}  // namespace shell::testing
