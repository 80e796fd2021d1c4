// F2 of the FIFO batch editor reached by keys from "1 - Könyvelés": a euro payment out of the
// FIFO bank account opened in the bank journal, its currency header's batch editor, the usage
// lists of the account and back. The lists' report tables open and close selected, so the
// entry's area the editor had selected must be selected again when they return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "currency/devlista.h"
#include "posting/konyvel_dev.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace currency {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F1;
using rt::term::K_F2;

class FifolekScreenTest : public shell::testing::ShellTest {
 protected:
  FifolekScreenTest() : fifolek_screen_today_(rt::core::stod("20250315")) {
    log_in_without_window();
    add_company("FIFL", "Deviza Kft.");
    add_company_rows("FIFL", "szamla",
                     {{{"KOD", "385"}, {"NEV", "Euró bank FIFO"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "1"}}});
    add_company_rows("FIFL", "devtabla", {{{"KOD", "EUR"}, {"NEV", "euró"}, {"EGYSEG", "1"}}});
    add_company_rows("FIFL", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    add_company_rows("FIFL", "devnyito", {{{"EV", "2025"}, {"SZAMLA", "385"}, {"OSSZEG", "500"}, {"ARF", "400"}}});
    // A payment of 60.00 EUR out of 385 with one stored batch at 400.
    add_company_rows("FIFL", "tetel",
                     {{{"TAZON", "000001"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                       {"KONYVELES", "20250110"}, {"SZOVEG", "Szállító fizetés"}, {"BIZSZAM", "BK-1"},
                       {"DNEM", "EUR"}, {"BIZTIP", "B"}}});
    add_company_rows("FIFL", "tart", {{{"TAZON", "000001"}, {"SZAMLA", "454"}, {"ERTEK", "24000"}, {"DERTEK", "60"}}});
    add_company_rows("FIFL", "kov", {{{"TAZON", "000001"}, {"SZAMLA", "385"}, {"ERTEK", "24000"}, {"DERTEK", "60"}}});
    add_company_rows("FIFL", "arfolyam", {{{"TAZON", "000001"}, {"FORMA", "1"}, {"TIPUS", "1"}, {"DNEM", "EUR"},
                                           {"DATUM", "20250110"}, {"ARF", "400"}, {"OSSZEG", "60"}}});
    // The lists as the program installs them, with the area selected on each side of the call.
    posting::FIFOLEK.install([this](std::string account, std::string currency, std::string year) {
      selected_before_ = selected_alias();
      FIFOLEK(account, currency, year);
      selected_after_ = selected_alias();
    });
  }
  static std::string selected_alias() {
    const rt::dbf::WorkArea* area = rt::dbf::workspace().current();
    return area == nullptr ? std::string("(none)") : area->alias();
  }

  std::string selected_before_, selected_after_;

 private:
  rt::core::FixedToday fifolek_screen_today_;
};

TEST_F(FifolekScreenTest, TheLineEditorGoesOnAfterTheUsageListsOfTheBatchEditor) {
  open_company("FIFL");
  type("1");
  keys({K_ENTER});
  type("B00");
  keys({K_ENTER});  // the bank journal's browse
  keys({K_ENTER});  // the payment: its line editor
  type("D");        // the currency view
  keys({K_F1});     // the currency header: the batch editor of 385
  keys({K_F2});     // the usage lists of 385 in 2025
  keys({K_ENTER});  // "Deviza felhasználás lista"
  keys({K_ESC});    // its viewer
  keys({K_ESC});    // the pick list
  keys({K_ESC});    // the batch editor: the batches stored again
  keys({K_ESC});    // the currency view
  keys({K_ESC});    // the line editor
  keys({K_ESC, K_ESC, K_ESC});  // the journal browse, the journal choice, the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"FIFO devizafelhasználás rögzítése", "[Deviza felhasználás lekérdezés(F2)]",
                           "Deviza felhasználás  tételes lista", "500.00"})
    EXPECT_TRUE(ever_showed(text)) << text;
  EXPECT_NE(selected_before_, "");
  EXPECT_NE(selected_before_, "(none)");
  EXPECT_EQ(selected_after_, selected_before_) << "the lists leave the batch editor's selection as they found it";
}

}  // namespace
}  // namespace currency
