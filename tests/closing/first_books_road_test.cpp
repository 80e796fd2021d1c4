// A new company's first books from the system menu, by keys on the headless screen, as a new
// user goes: the company made with Ins in the register, its books taking over the demo
// company's settings, a partner and the euro added, then the service menu's start year, an
// opening balance in two postings, the opening customer and supplier invoices and trial balance
// I of the year. What the screens wrote is read back by python3-dbfread, an independent reader,
// and hledger balances the opening from `posttool export` as trial balance I opens it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../crash/dbfread_print.h"
#include "../ledger/ledger_tool_fixture.h"
#include "etalon.h"
#include "opening_keys.h"
#include "runtime/core/date.h"
#include "shell_fixture.h"

namespace closing {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_F4;
using rt::term::K_INS;
using rt::term::K_LEFT;
using rt::term::K_PGDN;
using ledger::testing::LedgerToolTest;

class FirstBooksRoadTest : public shell::testing::ShellTest {
 protected:
  FirstBooksRoadTest() : today_(rt::core::stod("20260210")) {
    log_in_without_window();
    EXPECT_EQ(etalon::add_company(std::filesystem::path(VORN_SOURCE_DIR) / "demo-company",
                                  std::filesystem::path(VORN_SOURCE_DIR) / "etalon", dir(), "2025"),
              etalon::CompanyOutcome::added);
  }
  //! The live records of the new company's tables as python3-dbfread reads them, one line a
  //! record ("table|field|..."), of the tables named.
  std::vector<std::string> read_back(const std::vector<std::string>& tables) {
    write("dbfread_print.py", crash_testing::kDbfreadPrint);
    std::string out;
    EXPECT_TRUE(LedgerToolTest::shell("/usr/bin/python3 " + (dir() / "dbfread_print.py").string() + " " +
                                          (dir() / "ELSO").string() + " 2>&1",
                                      out))
        << out;
    std::vector<std::string> lines;
    for (const std::string& line : ledger::testing::text_lines(out))
      for (const std::string& t : tables)
        if (line.starts_with(t + "|")) lines.push_back(line);
    return lines;
  }

  rt::core::FixedToday today_;
};

TEST_F(FirstBooksRoadTest, ANewCompanysOpeningBalanceAndOpeningInvoicesFromTheSystemMenu) {
  auto& b = screen();
  // "2": the register; a new company, its books with the demo company's settings.
  type("2");
  keys({K_ENTER, K_INS});
  type("ELSO");
  keys({K_ENTER});
  type("Első Kft.");
  keys({K_ENTER, K_ENTER});
  type("1011");
  keys({K_ENTER, K_F10});
  keys({K_ENTER});  // the tax-id warning
  keys({K_F2});
  type("I");
  keys({K_ENTER});  // DEMO, the only other company with books
  keys({K_ESC});
  // "1": the new company, second in the choice; a partner in "4" → "2".
  type("1");
  keys({K_ENTER, K_DOWN, K_ENTER});
  type("4");
  keys({K_ENTER});
  type("2");
  keys({K_ENTER, K_INS});
  type("VEVO1");
  keys({K_ENTER});
  type("Vevő Kft.");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // the name, the addressee, the country code and name
  type("1011");
  keys({K_ENTER, K_ENTER});
  type("Fő utca 1.");
  keys({K_ENTER, K_ENTER, K_ENTER});
  keys({K_ESC, K_ESC});
  // The euro, which a company does not take over, in "5" → "2".
  type("5");
  keys({K_ENTER});
  type("2");
  keys({K_ENTER, K_INS});
  type("eur");
  keys({K_ENTER});
  type("euró");
  keys({K_ENTER});
  type("1");
  keys({K_ENTER, K_ESC, K_ESC});
  // "9" → "4": the start year and the opening balance in two postings.
  type("9");
  keys({K_ENTER});
  type("4");
  keys({K_ENTER});
  keys({rt::term::K_HOME});
  type("2025");
  keys({K_ENTER});
  testing::opening_header(b, "", "Nyitó eszközök", "NY-1");
  testing::opening_pair(b, "3841", "491", "1000000", "1100000");
  keys({K_LEFT, K_LEFT, K_INS});  // a second debit half
  type("311");
  keys({K_ENTER});
  type("100000");
  keys({K_ENTER, K_ESC});
  testing::opening_header(b, "", "Nyitó források", "NY-2");
  testing::opening_pair(b, "491", "411", "1100000");
  keys({K_ESC});
  // F2: a forint invoice of 127,000 with 27,000 settled and a euro one; F4: a supplier invoice
  // under cash accounting.
  keys({K_F2});
  testing::opening_invoice(b, {.kelte = "20241215", .szoveg = "Nyitó számla", .bizszam = "SZ-1", .hivszam = "vny1",
                               .partner = "VEVO1", .szamla = "311", .kiegy = "27000"});
  testing::opening_invoice_line(b, "100000", "27000");
  keys({K_ESC});
  testing::opening_invoice(b, {.kelte = "20241220", .szoveg = "Euró számla", .bizszam = "SZ-2", .hivszam = "VNY2",
                               .partner = "VEVO1", .szamla = "311", .dnem = "EUR", .arf = "400"});
  testing::opening_invoice_line(b, "40000", "10800", "100", "27");
  keys({K_ESC, K_ESC});
  keys({K_F4});
  testing::opening_invoice(b, {.kelte = "20241210", .szoveg = "Szállítói számla", .bizszam = "B-1", .hivszam = "SNY1",
                               .partner = "VEVO1", .pforg_key = "P", .szamla = "454"});
  testing::opening_invoice_line(b, "20000", "5400");
  keys({K_ESC, K_ESC});
  keys({K_ESC, K_ESC});  // the opening postings, the service menu
  // Trial balance I of 2025 with its opening: "2" → "2", every account marked.
  type("2");
  keys({K_ENTER});
  type("2");
  keys({K_ENTER, K_INS, K_F10});
  type("20250101");
  keys({K_ENTER});
  type("20251231");
  keys({K_ENTER});
  type("I");  // with the opening
  type("N");  // every account, turnover or not
  keys({K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN});  // to the end of the chart
  keys({K_ESC, K_ESC, K_ESC});  // the viewer, the lists' menu, the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");

  for (const char* shown : {"Induló nyitó év:", "Nyitó analitika rögzítése - VEVŐ", "Nyitó analitika rögzítése - SZÁLLÍTÓ",
                            "127,000.00 HUF", "Vevő Kft."})
    EXPECT_TRUE(ever_showed(shown)) << shown;
  // The start year, its two opening postings with their lines, and the invoices with theirs.
  EXPECT_EQ(read_back({"evek", "ev_azon", "tart", "kov"}),
            (std::vector<std::string>{"ev_azon|2025|1|000001", "ev_azon|2025|1|000002", "evek|2025|20250101||",
                                      "kov|000001|491|1100000.00|0.00|0.00|0|0.00",
                                      "kov|000002|411|1100000.00|0.00|0.00|0|0.00",
                                      "tart|000001|3841|1000000.00|0.00|0.00|0|0.00",
                                      "tart|000001|311|100000.00|0.00|0.00|0|0.00",
                                      "tart|000002|491|1100000.00|0.00|0.00|0|0.00"}));
  const std::vector<std::string> headers = read_back({"tetel"});
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_TRUE(headers[0].starts_with("tetel|000001|V00|N|0|20250101|20250101|||||Nyitó eszközök|NY-1|||HUF")) << headers[0];
  EXPECT_TRUE(headers[1].starts_with("tetel|000002|V00|N|0|20250101|20250101|||||Nyitó források|NY-2|||HUF")) << headers[1];
  EXPECT_EQ(read_back({"anal_fej", "anal_tet"}),
            (std::vector<std::string>{
                "anal_fej|000001|E|SZ-1|Nyitó számla|20241215|20241215|20241215||A|VNY1|VEVO1|311|HUF|0.0000|27000.00|0.00|0.00||0",
                "anal_fej|000002|E|SZ-2|Euró számla|20241220|20241220|20241220||A|VNY2|VEVO1|311|EUR|400.0000|0.00|0.00|0.00||0",
                "anal_fej|000003|S|B-1|Szállítói számla|20241210|20241210|20241210||A|SNY1|VEVO1|454|HUF|0.0000|0.00|0.00|0.00|I|0",
                "anal_tet|000001|001|EB|27||B02|||100000.00|27000|0.00|0.00",
                "anal_tet|000002|001|EB|27||B02|||40000.00|10800|100.00|27.00",
                "anal_tet|000003|001|BB|27||BB|||20000.00|5400|0.00|0.00"}));

  // hledger, which knows nothing of our tables, balances the exported books on the day after
  // the first day as the opening: 491 at zero.
  // Trial balance I opens the year with the opening postings, 491 at zero; hledger below gives
  // the same opening column.
  ASSERT_LT(first_wait_showing("╔Főkönyvi kivonat"), wait_count());
  for (const char* row : {"║311     │Belföldi vev│T  │      100,000│            0│            0│      100,000│",
                          "║3841    │Elszámolási │T  │    1,000,000│            0│            0│    1,000,000│",
                          "║411     │Jegyzett tők│K  │    1,100,000│            0│            0│             │    1,100,000",
                          "║491     │Nyitómérleg │   │            0│            0│            0│             │            0",
                          "║        │Összesen:   │   │            0│            0│            0│    1,100,000│    1,100,000"})
    EXPECT_TRUE(ever_showed(row)) << row;

  if (!LedgerToolTest::has_hledger()) GTEST_SKIP() << "hledger is not installed (scripts/install-deps.sh)";
  const std::string journal = (dir() / "elso.journal").string();
  std::string out;
  ASSERT_TRUE(LedgerToolTest::shell(std::string(VORN_BIN_DIR) + "/posttool export " + (dir() / "ELSO").string() +
                                        " --journal-file " + journal + " 2>&1",
                                    out))
      << out;
  EXPECT_EQ(LedgerToolTest::hledger_balances(journal, "-e 2025-01-02"),
            (std::map<std::string, double>{{"311", 100000}, {"3841", 1000000}, {"411", -1100000}}));
  EXPECT_TRUE(LedgerToolTest::shell(std::string(VORN_BIN_DIR) + "/posttool verify " + (dir() / "ELSO").string() + " 2>&1",
                                    out))
      << out;
  // Every index the screens kept equals a rebuild (a shared table's index file lies beside the
  // company's without its table, as the register copies it).
  std::string check = std::string(VORN_BIN_DIR) + "/dbftool check";
  for (const auto& e : std::filesystem::directory_iterator(dir() / "ELSO")) {
    const std::filesystem::path table = dir() / "ELSO" / (e.path().stem().string() + ".dbf");
    if (e.path().extension() == ".cdx" && std::filesystem::exists(table)) check += " " + table.string();
  }
  EXPECT_TRUE(LedgerToolTest::shell(check + " 2>&1", out)) << out;
}

}  // namespace
}  // namespace closing
