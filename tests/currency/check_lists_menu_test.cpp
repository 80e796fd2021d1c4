// The duplicate-entry and missing-invoice lists, the accounting-data export ("2 - Listák
// /lekérdezések" -> "E - Egyeztető, ellenőrző listák") and the invoice book ("3 - ÁFA
// nyilvántartás" -> "4 - Számlakönyv") driven by keys from the company menu, on one company
// whose sound entries carry one planted fault of each kind: each list shows its fault once and
// nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "shell_fixture.h"
#include "../support/whole_file.h"

namespace currency {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;

class CheckListsMenuTest : public shell::testing::ShellTest {
 protected:
  CheckListsMenuTest() : today_(rt::core::stod("20250315")) {
    log_in_without_window();
    add_company("ELL", "Ellenőr Kft.");
    add_company_rows("ELL", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}},
                                       {{"KOD", "521"}, {"NEV", "Anyagköltség"}},
                                       {{"KOD", "381"}, {"NEV", "Pénztár"}, {"TIPUS", "P"}}});
    add_company_rows("ELL", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    struct Entry {
      const char* id;
      const char* naplo;
      const char* kelte;
      const char* konyveles;
      const char* hivszam;
      const char* afamod;
      const char* debit;
      const char* credit;
      const char* amount;
      const char* notesz;
    };
    // Outgoing invoices 1, 2 and 4 (3 is missing) and a bank entry naming 3; the settlement of
    // invoice 1; a general entry posted twice, apart only in posting date and note; a purchase
    // invoice and its cash settlement.
    for (const Entry& e : {Entry{"000001", "E00", "20250110", "20250110", "E-1", "EA", "311", "911", "1270", ""},
                           Entry{"000002", "E00", "20250112", "20250112", "E-2", "EA", "311", "911", "635", ""},
                           Entry{"000004", "E00", "20250114", "20250114", "E-4", "EA", "311", "911", "100", ""},
                           Entry{"000005", "B00", "20250120", "20250120", "E-3", "", "384", "311", "500", ""},
                           Entry{"000006", "B00", "20250121", "20250121", "E-1", "", "384", "311", "1270", ""},
                           Entry{"000008", "V00", "20250125", "20250125", "", "", "521", "454", "300", "első"},
                           Entry{"000009", "V00", "20250125", "20250126", "", "", "521", "454", "300", "második"},
                           Entry{"000010", "S00", "20250115", "20250115", "S-1", "BA", "521", "454", "1000", ""},
                           Entry{"000011", "P00", "20250116", "20250116", "S-1", "", "454", "381", "1000", ""}}) {
      add_company_rows("ELL", "tetel",
                       {{{"TAZON", e.id}, {"NAPLO", e.naplo}, {"KONYVTIPUS", "S"}, {"KELTE", e.kelte},
                         {"KONYVELES", e.konyveles}, {"TELJDAT", e.kelte}, {"HIVSZAM", e.hivszam},
                         {"BIZSZAM", *e.hivszam ? e.hivszam : "V-1"}, {"AFAMOD", e.afamod}, {"DNEM", "HUF"},
                         {"NOTESZ", e.notesz}}});
      add_company_rows("ELL", "tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", e.amount}}});
      add_company_rows("ELL", "kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", e.amount}}});
    }
  }

  //! From the company menu into row `row` (1-based) of the check lists' pick list.
  void check_list(int row) {
    open_company("ELL");
    type("2");
    keys({K_ENTER});
    type("E");
    keys({K_ENTER});
    for (int i = 1; i < row; ++i) keys({K_DOWN});
    keys({K_ENTER});
  }
  //! From the company menu into the invoice book of the outgoing (1) or incoming (2) invoices.
  void book(int which) {
    open_company("ELL");
    type("3");
    keys({K_ENTER});
    type("4");
    keys({K_ENTER});
    keys({K_DOWN, K_ENTER});  // "Számlakönyv nyomtatás"
    for (int i = 1; i < which; ++i) keys({K_DOWN});
    keys({K_ENTER});
  }
  void january() {
    type("20250101");
    keys({K_ENTER});
    type("20250131");
    keys({K_ENTER});
  }
  //! Out of the pick list, the sub-menu and the company menu, and out of the program.
  void leave_lists() {
    keys({K_ESC, K_ESC, K_ESC});
    leave();
  }
  //! The rows of the first screen that showed `utf8`, as UTF-8 text.
  std::vector<std::string> screen_showing(const std::string& utf8) const {
    const std::size_t n = first_wait_showing(utf8);
    std::vector<std::string> out;
    if (n >= wait_count()) return out;
    for (const std::string& row : wait(n)) out.push_back(rt::core::cp852_to_utf8(row));
    return out;
  }
  //! The rows of `screen` holding `piece`.
  static std::vector<std::string> rows_with(const std::vector<std::string>& screen, const std::string& piece) {
    std::vector<std::string> out;
    for (const std::string& row : screen)
      if (row.find(piece) != std::string::npos) out.push_back(row);
    return out;
  }

 private:
  rt::core::FixedToday today_;
};

TEST_F(CheckListsMenuTest, TheDuplicateListShowsThePairPostedTwiceAndNothingElse) {
  check_list(3);
  january();
  keys({K_ESC});  // the viewer
  leave_lists();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::vector<std::string> screen = screen_showing("<-->");
  ASSERT_FALSE(screen.empty()) << "the list was never shown";
  const std::vector<std::string> pairs = rows_with(screen, "<-->");
  // The heading's "<-->" and one pair.
  ASSERT_EQ(pairs.size(), 2u);
  const std::string& pair = pairs[1];
  EXPECT_LT(pair.find("000008"), pair.find("000009")) << pair;
  EXPECT_NE(pair.find("2025.01.25"), std::string::npos) << pair;
  EXPECT_NE(pair.find("2025.01.26"), std::string::npos) << pair;
}

TEST_F(CheckListsMenuTest, TheMissingInvoiceListShowsTheBankEntryNamingTheGap) {
  check_list(4);
  keys({K_ENTER});  // "Vevő számlák"
  january();
  keys({K_ESC});  // the browse
  leave_lists();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::vector<std::string> screen = screen_showing("Kiegyenlítés");
  ASSERT_FALSE(screen.empty()) << "the list was never shown";
  const std::vector<std::string> listed = rows_with(screen, "B00");
  ASSERT_EQ(listed.size(), 1u);
  for (const char* piece : {"000005", "2025.01.20", "E-3", "500.00"})
    EXPECT_NE(listed[0].find(piece), std::string::npos) << piece << "\n" << listed[0];
}

TEST_F(CheckListsMenuTest, TheExportWritesBothFilesOfThePeriodIntoNav) {
  check_list(5);
  january();
  keys({K_ENTER});  // the closing message
  leave_lists();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("nav mappában."));
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir() / "nav")) {
    files[e.path().extension().string() + (e.path().filename().string().starts_with(".") ? " hidden" : "")] =
        support::testing::whole_file(e.path());
  }
  ASSERT_EQ(files.size(), 2u) << "a temporary was left, or a file is missing";
  ASSERT_TRUE(files.count(".txt") && files.count(".csv"));
  const std::string& txt = files[".txt"];
  // Every posting of January once: nine.
  std::size_t postings = 0;
  for (std::size_t at = txt.find("T-szamla="); at != std::string::npos; at = txt.find("T-szamla=", at + 1)) ++postings;
  EXPECT_EQ(postings, 9u);
  EXPECT_NE(txt.find("T-ertek=1270.00\r\n"), std::string::npos);
  // The column line and a row per line pair.
  const std::string& csv = files[".csv"];
  std::size_t lines = 0;
  for (char c : csv) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 10u);
}

TEST_F(CheckListsMenuTest, TheOutgoingBookListsEachNumberOnceTheSpoiledOneWithoutValues) {
  add_company_rows("ELL", "k_szla", {{{"BIZSZAM", "E-3"}, {"KELTE", "20250113"}, {"PARTNER", "Rontott Bt."}}});
  book(1);
  january();
  keys({K_ESC});  // the viewer
  keys({K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::vector<std::string> screen = screen_showing("Kimenő számlák könyve");
  ASSERT_FALSE(screen.empty()) << "the book was never shown";
  std::vector<std::string> numbers;
  for (const std::string& row : screen)
    for (const char* n : {"E-1 ", "E-2 ", "E-3 ", "E-4 ", "S-1 "})
      if (row.find(std::string("│") + n) != std::string::npos || row.find(std::string("║") + n) != std::string::npos)
        numbers.push_back(rt::core::alltrim(n));
  EXPECT_EQ(numbers, (std::vector<std::string>{"E-1", "E-2", "E-3", "E-4"}));
  // The partner column is ten wide; the value cells stay blank.
  const std::vector<std::string> spoiled = rows_with(screen, "Rontott Bt");
  ASSERT_EQ(spoiled.size(), 1u);
  EXPECT_NE(spoiled[0].find("│2025.01.13│          │          │   │            │          │"), std::string::npos)
      << spoiled[0];
  EXPECT_EQ(rows_with(screen, "1,270").size(), 1u);
}

TEST_F(CheckListsMenuTest, TheIncomingBookShowsACashSettledInvoiceOnceWithItsOwnValues) {
  book(2);
  january();
  keys({K_ESC});  // the viewer
  keys({K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::vector<std::string> screen = screen_showing("Bejövő számlák könyve");
  ASSERT_FALSE(screen.empty()) << "the book was never shown";
  const std::vector<std::string> invoices = rows_with(screen, "S-1");
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_NE(invoices[0].find("1,000"), std::string::npos) << invoices[0];
}

}  // namespace
}  // namespace currency
