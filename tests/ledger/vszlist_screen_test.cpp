// The customer invoice list driven by keys from the company menu ("2 - Listák /lekérdezések" ->
// "5 - Vevő/szállító számlák és kiegyenlítéseik") on the headless screen: the dialogue, the
// left-out memo, the browse with its coloured balances, the settlement view, the grouping and
// the narrowing picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../runtime/print/print_tools.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "invoice_screen_fixture.h"

namespace ledger {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F1;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_F3;
using rt::term::K_INS;

class VszlistScreenTest : public testing::InvoiceScreenTest {
 protected:
  VszlistScreenTest() {
    log_in_without_window();
    add_company("VSL", "Számlás Kft.");
    add_company_rows("VSL", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}}});
    add_company_rows("VSL", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    add_company_rows("VSL", "vsz", {{{"KOD", "ADOS"}, {"NEV", "Adós Kft."}}, {{"KOD", "MAGAN"}, {"NEV", "Magán"}}});
    add_entries("VSL", {{"000001", "E00", "20250110", "", "A1", "ADOS", "SZ-1", "311", "911", "12700"},
                        {"000002", "B00", "20250201", "", "A1", "ADOS", "BK-1", "384", "311", "5000"},
                        {"000003", "E00", "20250115", "", "A2", "MAGAN", "SZ-2", "311", "911", "100"},
                        {"000004", "B00", "20250120", "", "A2", "MAGAN", "BK-2", "384", "311", "100"},
                        {"000005", "E00", "20250120", "", "", "ADOS", "SZ-3", "311", "911", "300"}});
  }

  //! From the company menu through the dialogue (customers, invoice date, the first two
  //! months, settled up to the period's end, every partner) to the memo.
  void to_the_list() {
    open_company("VSL");
    type("2");
    keys({K_ENTER});
    type("5");
    keys({K_ENTER});
    keys({K_ENTER});  // customers
    keys({K_ENTER});  // by invoice date
    type("20250101");
    keys({K_ENTER});
    type("20250228");
    keys({K_ENTER});
    keys({K_ENTER});       // settled up to the period's end
    keys({K_ENTER});       // by the partner master
    keys({K_INS, K_F10});  // every partner
    keys({K_ESC});         // the left-out memo
  }
  void out_of_the_program() {
    keys({K_ESC, K_ESC, K_ESC});  // the browse, the lists menu, the company menu
    leave();
  }

  rt::core::FixedToday today_{rt::core::stod("20250401")};
};

TEST_F(VszlistScreenTest, TheDialogueTheMemoAndTheBrowseWithItsColouredBalances) {
  to_the_list();
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  // The memo names the invoice without a reference.
  EXPECT_TRUE(ever_showed("A következő könyvelési tételek nem kerültek be a listába, hiányzó hivatkozás miatt:"));
  EXPECT_TRUE(ever_showed("000005,"));
  const std::size_t list = first_wait_showing("Hivatkozás");
  ASSERT_LT(list, wait_count());
  EXPECT_TRUE(at(list, 2, 3, "Vevő          : Összes kijelölt")) << screen_text(list);
  EXPECT_TRUE(at(list, 3, 3, "Számla kelte  : 2025.01.01 - 2025.02.28")) << screen_text(list);
  EXPECT_TRUE(at(list, 4, 3, "Csoportosítás : -")) << screen_text(list);
  EXPECT_TRUE(shows(list, "A1              │2025.01.10│SZ-1")) << screen_text(list);
  EXPECT_TRUE(shows(list, "12,700.00")) << screen_text(list);
  EXPECT_TRUE(shows(list, "7,700.00")) << screen_text(list);
  EXPECT_TRUE(shows(list, "[Vevő szűkítés(F1)]")) << screen_text(list);
  // The underpaid row's balance on red, the settled one's not.
  int underpaid = -1, settled = -1;
  for (int r = 8; r < 34; ++r) {
    if (wait(list)[static_cast<std::size_t>(r)].find("A1 ") != std::string::npos) underpaid = r;
    if (wait(list)[static_cast<std::size_t>(r)].find("A2 ") != std::string::npos) settled = r;
  }
  ASSERT_GE(underpaid, 0) << screen_text(list);
  ASSERT_GE(settled, 0);
  EXPECT_EQ(rt::term::attr_bg(colour(list, underpaid, 96)), rt::term::kRed);
  EXPECT_NE(rt::term::attr_bg(colour(list, settled, 96)), rt::term::kRed);
}

TEST_F(VszlistScreenTest, SettlementViewGroupingAndNarrowing) {
  to_the_list();
  keys({K_F2});  // the first row (A1): its bank payment
  keys({K_ESC});
  keys({K_F3, K_DOWN, K_ENTER});  // "Rendezett számlák"
  keys({K_F1, K_DOWN, K_ENTER});  // narrowed to MAGAN
  keys({K_F1});                   // and back to every partner
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  const std::size_t view = first_wait_showing("[Könyvelési mód(Enter)]");
  std::size_t settlements = view;
  while (settlements < wait_count() && !shows(settlements, "BK-1")) ++settlements;
  ASSERT_LT(settlements, wait_count());
  EXPECT_TRUE(shows(settlements, "Bank   │BK-1                          │2025.02.01│")) << screen_text(settlements);
  EXPECT_TRUE(shows(settlements, "5,000.00")) << screen_text(settlements);

  const std::size_t grouped = first_wait_showing("Csoportosítás : Rendezett számlák");
  ASSERT_LT(grouped, wait_count());
  EXPECT_TRUE(shows(grouped, "A2 ")) << screen_text(grouped);
  EXPECT_FALSE(shows(grouped, "SZ-1")) << screen_text(grouped);

  std::size_t picker = grouped;
  while (picker < wait_count() && !shows(picker, "Név")) ++picker;
  ASSERT_LT(picker, wait_count());
  EXPECT_TRUE(shows(picker, "Adós Kft.")) << screen_text(picker);
  const std::size_t narrowed = first_wait_showing("Vevő          : MAGAN Magán");
  ASSERT_LT(narrowed, wait_count());
  EXPECT_TRUE(at(narrowed, 4, 3, "Csoportosítás : -")) << screen_text(narrowed);  // grouping back to none
  EXPECT_TRUE(shows(narrowed, "A2 ")) << screen_text(narrowed);
  EXPECT_FALSE(shows(narrowed, "SZ-1")) << screen_text(narrowed);
  std::size_t last = wait_count() - 1;
  while (last > narrowed && !shows(last, "Hivatkozás")) --last;
  EXPECT_GT(last, narrowed);
  EXPECT_TRUE(at(last, 2, 3, "Vevő          : Összes kijelölt")) << screen_text(last);
}

// Every choice of F3's two pick lists: the grouping's text in the heading and the rows it
// shows (A1 underpaid, A2 settled), one of them while narrowed to ADOS; a grouping with no row
// takes Enter and F2 without opening anything.
TEST_F(VszlistScreenTest, EachGroupingShowsItsTextAndItsRows) {
  struct Case {
    std::vector<int> keys;  //!< from the browse
    const char* heading;    //!< row 4 from column 3
    bool a1, a2;
  };
  const std::vector<Case> cases = {
      {{K_F3, K_ENTER, K_ENTER}, "Csoportosítás : Kiegyenlítés nélküli számlák", false, false},
      {{K_F3, K_ENTER, K_DOWN, K_ENTER}, "Csoportosítás : Alúlfizetett számlák", true, false},
      {{K_F3, K_ENTER, K_DOWN, K_DOWN, K_ENTER}, "Csoportosítás : Túlfizetett számlák", false, false},
      {{K_F3, K_ENTER, K_DOWN, K_DOWN, K_DOWN, K_ENTER}, "Csoportosítás : Rendezetlen számlák", true, false},
      {{K_F3, K_DOWN, K_ENTER}, "Csoportosítás : Rendezett számlák", false, true},
      {{K_F3, K_DOWN, K_DOWN, K_ENTER}, "Csoportosítás : -", true, true},
      {{K_F1, K_ENTER, K_F3, K_ENTER, K_DOWN, K_ENTER}, "Csoportosítás : Alúlfizetett számlák", true, false},
      {{K_F3, K_DOWN, K_ENTER}, "Csoportosítás : Rendezett számlák", false, false},
  };
  to_the_list();
  for (const Case& c : cases) keys(c.keys);
  keys({K_ENTER, K_F2});  // nothing is shown under the last grouping
  out_of_the_program();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  std::size_t from = first_wait_showing("Hivatkozás");
  ASSERT_LT(from, wait_count());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    // The first wait after the previous case's that shows the heading and no pick list.
    std::size_t n = from + 1;
    while (n < wait_count() && (!at(n, 4, 3, c.heading) || shows(n, "Kérem válasszon!"))) ++n;
    ASSERT_LT(n, wait_count());
    EXPECT_EQ(shows(n, "A1 "), c.a1) << screen_text(n);
    EXPECT_EQ(shows(n, "A2 "), c.a2) << screen_text(n);
    from = n;
  }
  EXPECT_TRUE(at(from, 2, 3, "Vevő          : ADOS Adós Kft.")) << screen_text(from);
  ASSERT_LT(from + 2, wait_count());
  for (std::size_t n = from + 1; n <= from + 2; ++n) EXPECT_EQ(wait(n), wait(from)) << screen_text(n);
}

// The opening-analytics question on the due-date basis: asked only on the business year's
// first day with an open customer invoice of the opening due by then, and its answer decides
// whether that invoice is listed.
TEST_F(VszlistScreenTest, TheOpeningQuestionIsAskedOnlyOnTheYearsFirstDayWithAnOpeningInvoice) {
  add_company_rows("VSL", "anal_fej",
                   {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                     {"KELTE", "20241210"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-1"}, {"DNEM", "HUF"}},
                    {{"NY_FEJAZON", "000002"}, {"V_SZ", "S"}, {"HIVSZAM", "NY2"}, {"KOD", "ADOS"}, {"SZAMLA", "454"},
                     {"KELTE", "20241210"}, {"FIZHAT", "20250102"}, {"BIZSZAM", "NYSZ-2"}, {"DNEM", "HUF"}}});
  add_company_rows("VSL", "anal_tet", {{{"NY_FEJAZON", "000001"}, {"NETTO", "1000"}, {"AFA", "270"}},
                                       {{"NY_FEJAZON", "000002"}, {"NETTO", "500"}, {"AFA", "0"}}});
  struct Case {
    const char* due;    //!< the due date asked
    const char* kind;   //!< "" customers, else Down for suppliers
    const char* answer;  //!< "" when the question must not come
    bool listed;
  };
  for (const Case& c : {Case{"20250101", "", "I", true}, Case{"20250101", "", "N", false},
                        Case{"20250102", "", "", false}, Case{"20250101", "S", "", false}}) {
    SCOPED_TRACE(std::string(c.due) + c.kind + c.answer);
    log_in_without_window();
    open_company("VSL");
    type("2");
    keys({K_ENTER});
    type("5");
    keys({K_ENTER});
    if (*c.kind) keys({K_DOWN});
    keys({K_ENTER, K_DOWN, K_ENTER});  // the kind, then the due date's basis
    type(c.due);
    keys({K_ENTER, K_ENTER, K_ENTER});  // settled up to it, by the partner master
    keys({K_INS, K_F10});               // every partner
    if (*c.answer) type(c.answer);
    if (!*c.kind) keys({K_ESC});  // the left-out memo
    out_of_the_program();
    ASSERT_EQ(run(), 0) << read("hiba.log");
    EXPECT_EQ(ever_showed("Nyitó analitika kerüljön a listába?"), *c.answer != 0);
    const std::size_t list = first_wait_showing("Hivatkozás");
    ASSERT_LT(list, wait_count());
    EXPECT_EQ(shows(list, "NY1 "), c.listed) << screen_text(list);
    EXPECT_FALSE(shows(list, "NY2 ")) << screen_text(list);
  }
}

// A cash sale paid by its own cash entry is settled; F2 on it says so instead of a view.
TEST_F(VszlistScreenTest, F2OnACashSaleSaysItIsPaidInTheCashJournal) {
  add_company_rows("VSL", "tetel", {{{"TAZON", "000006"}, {"NAPLO", "P00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250105"},
                                     {"KONYVELES", "20250105"}, {"KOD", "MAGAN"}, {"BIZSZAM", "PT-1"}, {"AFAMOD", "EB"},
                                     {"DNEM", "HUF"}}});
  add_company_rows("VSL", "tart", {{{"TAZON", "000006"}, {"SZAMLA", "381"}, {"ERTEK", "2540"}}});
  add_company_rows("VSL", "kov", {{{"TAZON", "000006"}, {"SZAMLA", "911"}, {"ERTEK", "2540"}}});
  to_the_list();
  keys({K_F2});     // the first row: the cash sale of 5 January
  keys({K_ENTER});  // the message
  out_of_the_program();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t list = first_wait_showing("Hivatkozás");
  ASSERT_LT(list, wait_count());
  EXPECT_TRUE(shows(list, "PT-1")) << screen_text(list);
  EXPECT_TRUE(ever_showed("Kp. fizetéses számla pénztár naplóba könyvelve. (egyszerűsítve)"));
}

TEST_F(VszlistScreenTest, F10PrintsTheShownRowsInTheBrowsesLayout) {
  to_the_list();
  keys({K_F10});
  type("2");          // the browse's layout
  keys({K_ENTER});    // by invoice date
  keys({K_ESC});      // the viewer
  out_of_the_program();
  ASSERT_EQ(run(), 0);
  const std::size_t viewer = first_wait_showing("Mindösszesen:");
  ASSERT_LT(viewer, wait_count());
  EXPECT_TRUE(shows(viewer, "Adós Kft.")) << screen_text(viewer);
  EXPECT_TRUE(shows(viewer, "Összesen:")) << screen_text(viewer);
  EXPECT_TRUE(ever_showed("Hogyan készüljön a lista?"));
}

// The browse's layout printed from the viewer's F10 to the PDF printer: the document's text
// carries the list's heading, each partner's subtotal and the grand total.
TEST_F(VszlistScreenTest, TheBrowsesLayoutPrintedFromTheViewerReadsBackFromThePdf) {
  const std::filesystem::path pdf = dir() / "pdf";
  std::filesystem::create_directories(pdf);
  add_program_rows("info", {{{"NEV", "MS_PDF"}, {"TARTALOM", pdf.string()}}});
  to_the_list();
  keys({K_F10});
  type("2");                 // the browse's layout
  keys({K_ENTER});           // by invoice date
  keys({K_F10});             // the viewer prints
  keys({K_ENTER, K_ENTER});  // the PDF printer and its file
  keys({K_ESC});             // the viewer
  out_of_the_program();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nyomtatásra elküldve."));
  const std::vector<std::string> files = vorn_test::files_in(pdf);
  ASSERT_EQ(files.size(), 1u);
  const std::string text = vorn_test::run_output("pdftotext -layout '" + (pdf / files[0]).string() + "' -");
  for (const char* printed : {"Vevő számlák és kiegyenlítéseik", "Adós Kft.", "Magán", "Összesen:", "Mindösszesen:"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;
}

}  // namespace
}  // namespace ledger
