// The aging list driven by keys from the company menu ("2 - Listák /lekérdezések" -> "8 -
// Határidőn túli követelések/tartozások") on the headless screen: the dialogue, the browse of
// one band, Enter on an opening row, the settlement view, the narrowing and its bar item, and
// F10 printing every chosen partner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/term/keys.h"
#include "invoice_screen_fixture.h"

namespace ledger {
namespace {

using rt::term::K_CTRL_Y;
using rt::term::K_DOWN;
using rt::term::K_END;
using rt::term::K_HOME;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F1;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_INS;

class HidolistScreenTest : public testing::InvoiceScreenTest {
 protected:
  HidolistScreenTest() {
    log_in_without_window();
    add_company("HID", "Lejárt Kft.");
    add_company_rows("HID", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}}});
    add_company_rows("HID", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    add_company_rows("HID", "vsz", {{{"KOD", "ADOS"}, {"NEV", "Adós Kft."}}, {{"KOD", "MAGAN"}, {"NEV", "Magán"}}});
    // At 31 March, band " 61- 90 nap": A1 part paid, A2 open, A3 settled (not listed).
    add_entries("HID", {{"000001", "E00", "20250110", "20250120", "A1", "ADOS", "SZ-1", "311", "911", "12700"},
                        {"000002", "B00", "20250201", "", "A1", "ADOS", "BK-1", "384", "311", "5000"},
                        {"000003", "E00", "20250115", "20250125", "A2", "MAGAN", "SZ-2", "311", "911", "100"},
                        {"000004", "E00", "20250116", "20250126", "A3", "MAGAN", "SZ-3", "311", "911", "300"},
                        {"000005", "B00", "20250120", "", "A3", "MAGAN", "BK-2", "384", "311", "300"}});
    // An opening invoice partly settled before the opening.
    add_company_rows("HID", "anal_fej",
                     {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                       {"KELTE", "20241210"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-1"}, {"DNEM", "HUF"},
                       {"KIEGY", "200"}}});
    add_company_rows("HID", "anal_tet", {{{"NY_FEJAZON", "000001"}, {"NETTO", "1000"}, {"AFA", "270"}}});
  }

  //! From the company menu through the dialogue (customers, 31 March, band 4, every partner)
  //! to the browse.
  void to_the_list(const std::string& cutoff = "20250331") {
    open_company("HID");
    type("2");
    keys({K_ENTER});
    type("8");
    keys({K_ENTER});
    keys({K_ENTER});  // customer receivables
    if (cutoff.empty()) keys({K_HOME, K_CTRL_Y});
    else type(cutoff);
    keys({K_ENTER});
    keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});  // " 61- 90 nap"
    keys({K_ENTER});                          // by the partner master
    keys({K_INS, K_F10});                     // every partner
  }
  void out_of_the_program() {
    keys({K_ESC, K_ESC, K_ESC});  // the browse, the lists menu, the company menu
    leave();
  }
  //! The last screen from `from` on that shows `text`; wait_count() when none.
  std::size_t next_showing(std::size_t from, const std::string& text) {
    while (from < wait_count() && !shows(from, text)) ++from;
    return from;
  }

  rt::core::FixedToday today_{rt::core::stod("20250401")};
};

TEST_F(HidolistScreenTest, TheDialogueAndTheBrowseOfOneBand) {
  to_the_list();
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Fordulónap :            (bizonylat kelte alapján)"));
  EXPECT_TRUE(ever_showed("Intervallum választás:"));
  EXPECT_TRUE(ever_showed("360 napon túli"));
  const std::size_t list = first_wait_showing("Bizonylatszam");
  ASSERT_LT(list, wait_count());
  EXPECT_TRUE(at(list, 2, 3, "Vevői követelések")) << screen_text(list);
  EXPECT_TRUE(at(list, 3, 3, "Fordulónap : 2025.03.31  Intervallum:  61- 90 nap")) << screen_text(list);
  EXPECT_TRUE(at(list, 4, 3, "Partner    : Összes kijelölt")) << screen_text(list);
  EXPECT_TRUE(shows(list, "Fiz. hat")) << screen_text(list);
  EXPECT_TRUE(shows(list, "SZ-1                │2025.01.10│2025.01.20│      12,700.00│       5,000.00│       7,700.00"))
      << screen_text(list);
  EXPECT_TRUE(shows(list, "SZ-2 ")) << screen_text(list);
  EXPECT_TRUE(shows(list, "NYSZ-1 ")) << screen_text(list);
  EXPECT_FALSE(shows(list, "SZ-3")) << screen_text(list);  // settled
  EXPECT_TRUE(shows(list, "[Vevő szűkítés(F1)]")) << screen_text(list);
}

// Without a cut-off day no invoice has days past due: the list comes up with no row.
TEST_F(HidolistScreenTest, AnEmptyCutOffDayListsNothing) {
  to_the_list("");
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  const std::size_t list = first_wait_showing("Bizonylatszam");
  ASSERT_LT(list, wait_count());
  EXPECT_TRUE(at(list, 3, 3, "Fordulónap :     .  .    Intervallum:  61- 90 nap")) << screen_text(list);
  for (const char* invoice : {"SZ-1 ", "SZ-2 ", "SZ-3 ", "NYSZ-1 "})
    EXPECT_FALSE(shows(list, invoice)) << invoice << "\n" << screen_text(list);
}

// The opening row's "Nyitó" record has no entry behind it: Enter in the settlement view leaves
// the view as it is.
TEST_F(HidolistScreenTest, EnterOnTheOpeningRecordOpensNothing) {
  to_the_list();
  keys({K_END, K_F2});  // the opening row's settlements
  keys({K_ENTER});      // on its "Nyitó" record
  keys({K_ESC});        // the view
  out_of_the_program();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t view = next_showing(first_wait_showing("[Könyvelési mód(Enter)]"), "Nyitó  ");
  ASSERT_LT(view + 1, wait_count());
  EXPECT_TRUE(shows(view, "200.00")) << screen_text(view);
  EXPECT_EQ(wait(view + 1), wait(view)) << screen_text(view + 1);
}

TEST_F(HidolistScreenTest, OpeningRowSettlementsNarrowingAndF10) {
  to_the_list();
  keys({K_END, K_ENTER});  // the opening row: no postings
  keys({K_ENTER});
  keys({K_F2});  // its "Nyitó" settlement
  keys({K_ESC});
  keys({K_F1, K_DOWN, K_ENTER});  // narrowed to MAGAN
  keys({K_F10});                  // lifts the narrowing and prints
  type("1");                      // by partner
  keys({K_ESC});                  // the viewer
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Nyitó tétel, nem tartozik hozzá könyvelési mód."));
  const std::size_t view = first_wait_showing("[Könyvelési mód(Enter)]");
  const std::size_t settlement = next_showing(view, "Nyitó  ");
  ASSERT_LT(settlement, wait_count());
  EXPECT_TRUE(shows(settlement, "200.00")) << screen_text(settlement);

  const std::size_t narrowed = first_wait_showing("Partner    : MAGAN Magán");
  ASSERT_LT(narrowed, wait_count());
  EXPECT_TRUE(shows(narrowed, "[Összes kijelölt partner(F1)]")) << screen_text(narrowed);
  EXPECT_TRUE(shows(narrowed, "SZ-2 ")) << screen_text(narrowed);
  EXPECT_FALSE(shows(narrowed, "SZ-1 ")) << screen_text(narrowed);

  const std::size_t viewer = next_showing(narrowed, "Hogyan készüljön a lista?");
  ASSERT_LT(viewer, wait_count());
  const std::size_t printed = next_showing(viewer, "Magán");
  ASSERT_LT(printed, wait_count());
  EXPECT_TRUE(shows(printed, "Adós Kft.")) << screen_text(printed);
  EXPECT_TRUE(shows(printed, "Határidőn túli vevő követelések")) << screen_text(printed);
  EXPECT_TRUE(shows(printed, "Összesen:")) << screen_text(printed);
  // Back in the browse, every partner again.
  std::size_t last = wait_count() - 1;
  while (last > printed && !shows(last, "Bizonylatszam")) --last;
  ASSERT_GT(last, printed);
  EXPECT_TRUE(at(last, 4, 3, "Partner    : Összes kijelölt")) << screen_text(last);
  EXPECT_TRUE(shows(last, "[Vevő szűkítés(F1)]")) << screen_text(last);
  EXPECT_TRUE(shows(last, "SZ-1 ")) << screen_text(last);
}

}  // namespace
}  // namespace ledger
