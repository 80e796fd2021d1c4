// A new company's first books from the system menu, by keys on the headless screen, as a new
// user goes: the company made with Ins in the register, its books taking over the demo
// company's settings, a partner and the euro added, then the service menu's start year, an
// opening balance in two postings, the opening customer and supplier invoices and trial balance
// I of the year. What the screens wrote is read back by python3-dbfread, an independent reader,
// and hledger balances the opening from `posttool export` as trial balance I opens it. The road
// goes on through an ordinary entry, a bank entry settling an opening invoice and the year end
// into the next year's trial balance I; and its shortest stretch, to trial balance I, is walked
// once more in the real program in a terminal of its own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../crash/dbfread_print.h"
#include "../ledger/ledger_tool_fixture.h"
#include "etalon.h"
#include "opening_keys.h"
#include "posting/szamlainfo.h"
#include "runtime/core/date.h"
#include "runtime/dbf/table.h"
#include "shell/dolgozo.h"
#include "shell_fixture.h"

namespace closing {
namespace {

using rt::term::K_ALT_S;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F3;
using rt::term::K_F5;
using rt::term::K_F6;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_F4;
using rt::term::K_INS;
using rt::term::K_LEFT;
using rt::term::K_PGDN;
using rt::term::K_RIGHT;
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

  //! From the system menu: the company made in the register with the demo company's settings,
  //! a partner and the euro, then "9" → "4": the start year 2025, the opening balance in two
  //! postings, two opening customer invoices (forints "VNY1" of 127,000 with 27,000 settled, and
  //! euros "VNY2") and a supplier invoice under cash accounting ("SNY1"). It ends in the company
  //! menu of the new company.
  void first_books() {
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
  }
  //! "1": journal `naplo` chosen, Ins, and the header of a new entry to its number: the
  //! document date `kelte` (the posting date takes it), the text and the number.
  void new_entry(const std::string& naplo, const std::string& kelte, const std::string& szoveg,
                 const std::string& bizszam) {
    type("1");
    keys({K_ENTER});
    type(naplo);
    keys({K_ENTER, K_INS});
    type(kelte);
    keys({K_ENTER, K_ENTER});
    type(szoveg);
    keys({K_ENTER});
    type(bizszam);
    keys({K_ENTER});
  }
  //! "2" → "2": trial balance I from `from` to `to` with the opening, every account marked,
  //! paged to the end of the chart; it ends in the company menu.
  void trial_balance_I(const std::string& from, const std::string& to) {
    type("2");
    keys({K_ENTER});
    type("2");
    keys({K_ENTER, K_INS, K_F10});
    type(from);
    keys({K_ENTER});
    type(to);
    keys({K_ENTER});
    type("I");  // with the opening
    type("N");  // every account, turnover or not
    keys({K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN, K_PGDN});  // to the end of the chart
    keys({K_ESC, K_ESC});  // the viewer, the lists' menu
  }

  rt::core::FixedToday today_;
};

TEST_F(FirstBooksRoadTest, ANewCompanysOpeningBalanceAndOpeningInvoicesFromTheSystemMenu) {
  first_books();
  trial_balance_I("20250101", "20251231");
  keys({K_ESC});  // the company menu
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

// The road goes on from the first books: an ordinary entry in "V00" shown on the customers'
// account card and in trial balance I with the opening; a bank entry settling the forint
// opening invoice through its reference (the panel, F5's proposal of the open amount, the
// reference picker's opening analytics and the editor's related invoices); a new customer
// invoice under that reference refused; then the year closed, locked and the next one opened
// from the year list, whose trial balance I opens every balance-sheet account with its closing.
TEST_F(FirstBooksRoadTest, AnEntryABankSettlementOfAnOpeningInvoiceAndTheNextYearsOpening) {
  first_books();
  // "1": an ordinary entry in "V00", 311 against 3841.
  new_entry("V00", "20250310", "Vegyes tétel", "V-1");
  keys({K_F10});
  type("311");
  keys({K_ENTER});
  type("50000");
  keys({K_ENTER, K_RIGHT, K_INS});
  type("3841");
  keys({K_ENTER});
  type("50000");
  keys({K_ENTER, K_ESC});
  keys({K_ESC, K_ESC});  // the browse, the journal choice
  // "2" → "1": the account card of 311 over the year, then trial balance I.
  type("2");
  keys({K_ENTER});
  type("1");
  keys({K_ENTER});
  type("311");
  keys({K_ENTER, K_F10});
  type("20250101");
  keys({K_ENTER});
  type("20251231");
  keys({K_ENTER});
  keys({K_ENTER, K_ENTER});  // column A the entry id, in the order of the ids
  type("N");                 // every item
  keys({K_ESC, K_ESC});      // the viewer, the lists' menu
  trial_balance_I("20250101", "20251231");
  // A bank entry in "B01": the reference asked through F3 and F6 first, then typed.
  new_entry("B01", "20250320", "Banki jóváírás", "B-1");
  keys({K_F3, K_F6, K_ESC, K_ESC});  // the opening analytics' references, back, nothing picked
  type("VNY1");
  keys({K_ENTER, K_F10});
  // Both accounts without amounts, then F5 with its proposal taken.
  type("3841");
  keys({K_ENTER, K_ENTER, K_RIGHT, K_INS});
  type("311");
  keys({K_ENTER, K_ENTER});
  keys({K_F5, K_ENTER});
  keys({K_ALT_S, K_ESC});
  keys({K_ESC});         // written
  keys({K_ESC, K_ESC});  // the browse, the journal choice
  // A new customer invoice under the same reference: refused by the field, then left.
  new_entry("E00", "20250325", "Számla", "E-1");
  retype("VNY1");
  keys({K_ENTER, K_ENTER});          // the message
  keys({K_ESC, K_ESC, K_ESC});       // the header form, the browse, the journal choice
  // "7": F5 with the cost method set and the closing run, F6 locks it, F2 opens 2026.
  type("7");
  keys({K_ENTER});
  keys({K_F5});
  keys({K_DOWN, K_ENTER});  // the method
  type("I");                // to set it
  keys({K_ENTER});          // "Összeköltség eljárás"
  keys({K_ENTER});          // the run
  type("20260115");
  keys({K_ENTER});
  keys({K_F6});
  type("20260120");
  keys({K_ENTER});
  keys({K_F2, K_ENTER});  // the first day proposed
  keys({K_ESC});
  trial_balance_I("20260101", "20260210");
  keys({K_ESC});  // the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");

  // The card: the opening balance of 311, then the entry.
  const std::size_t card = first_wait_showing("╔Főkönyvi karton");
  ASSERT_LT(card, wait_count());
  for (const char* row : {"│Nyitó:    │           │           │     │ 100,000.00│",
                          "║ 000003│2025.03.10│V-1  │    │Vegyes tét│  50,000.00│           │3841 │ 150,000.00│"})
    EXPECT_TRUE(shows(card, row)) << row << "\n" << screen_text(card);
  // Trial balance I of 2025: the opening and the entry, 491 at zero.
  for (const char* row : {"║311     │Belföldi vev│T  │      100,000│       50,000│            0│      150,000│",
                          "║3841    │Elszámolási │T  │    1,000,000│            0│       50,000│      950,000│",
                          "║491     │Nyitómérleg │   │            0│            0│            0│             │            0",
                          "║        │Összesen:   │   │            0│       50,000│       50,000│    1,100,000│    1,100,000"})
    EXPECT_TRUE(ever_showed(row)) << row;

  // The bank entry: the panel of the opening invoice, its reference among the opening
  // analytics' ones, F5's proposal of what is open, and the invoice listed by Alt-S.
  for (const char* shown : {"║ 2024.12.15  SZ-1                                   127,000.00 HUF          27,000.00   ║",
                            "Nyitó analitikában szereplő hivatkozások",
                            "║VNY1                          │SZ-1                │Vevő    │2024.12.15│VEVO1",
                            "║Nyitó anal.│     │SZ-1         │2024.12.15│      127,000.00 HUF"})
    EXPECT_TRUE(ever_showed(shown)) << shown;
  bool proposed = false;
  for (std::size_t n = first_wait_showing("Banki jóváírás"); n < wait_count() && !proposed; ++n)
    proposed = at(n, 19, 5, "3841") && !shows(n, "100,000.00   │") && at(n, 29, 58, "100,000.00 HUF");
  EXPECT_TRUE(proposed) << "F5 on lines without amounts proposes the 100,000 left open";
  EXPECT_TRUE(ever_showed("Azonos hivatkozás több helyen."));
  EXPECT_TRUE(ever_showed("a főkönyvi naplókban és a nyitó analitikában vezetett hivatkozás rendszert."));

  // Trial balance I of 2026 opens with the closing of 2025.
  for (const char* row : {"║311     │Belföldi vev│T  │       50,000│            0│            0│       50,000│",
                          "║3841    │Elszámolási │T  │    1,050,000│            0│            0│    1,050,000│",
                          "║        │Összesen:   │   │            0│            0│            0│    1,100,000│    1,100,000"})
    EXPECT_TRUE(ever_showed(row)) << row;

  // 2025 closed with the cost method "1" and locked, 2026 opened; no customer invoice written.
  EXPECT_EQ(read_back({"evek"}),
            (std::vector<std::string>{"evek|2025|20250101|20260120|1", "evek|2026|20260101||"}));
  std::vector<std::string> entries;  // journal and kind of each entry
  for (const std::string& h : read_back({"tetel"})) entries.push_back(h.substr(13, 5));
  EXPECT_EQ(entries, (std::vector<std::string>{"V00|N", "V00|N", "V00|S", "B01|S", "V00|Z", "V00|Z", "V00|N", "V00|N"}));

  // Settled: the 27,000 before the opening and the 100,000 of the bank entry.
  const auto path1 = framework::data_state().PATH1;
  framework::data_state().PATH1 = dir() / "ELSO";
  EXPECT_EQ(posting::szamlainfo{}.szamla_kiegy("VNY1", true).brutto, 127000);
  framework::data_state().PATH1 = path1;
}
// Once more in the real program, in a terminal of its own: a user logs in, picks a company the
// register has just made (the demo company's settings, no year yet), gives it its start year
// and one opening posting in "9" → "4", and trial balance I of the year opens with it.
TEST_F(FirstBooksRoadTest, TheRealProgramOpensTrialBalanceIWithTheFirstOpeningPosting) {
  if (!shell::testing::ProgramRun::available()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh)";
  // The company as the register makes its books from the demo company, without a year.
  const std::filesystem::path source = dir() / "elso-source";
  std::filesystem::copy(std::filesystem::path(VORN_SOURCE_DIR) / "demo-company", source,
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(source / "books" / "evek.tbl");
  std::string partner = read("elso-source/partner.tbl");
  const std::string demo = "\"DEMO\",\"Minta Kereskedelmi és Szolgáltató Kft.\"";
  partner.replace(partner.find(demo), demo.size(), "\"ELSO\",\"Első Kft.\"");
  write("elso-source/partner.tbl", partner);
  ASSERT_EQ(etalon::add_company(source, std::filesystem::path(VORN_SOURCE_DIR) / "etalon", dir(), "2025"),
            etalon::CompanyOutcome::added);
  // A user with every right; the password column as wide as the program makes it.
  std::filesystem::remove(dir() / "dolgozo.cdx");  // made again by the catalogue at the first open
  std::filesystem::remove(dir() / "dolgozo.dbf");
  rt::dbf::Table::create(dir() / "dolgozo.dbf",
                         rt::dbf::Structure({rt::dbf::parse_field_spec("KOD:C:2:0"), rt::dbf::parse_field_spec("NEV:C:25:0"),
                                             rt::dbf::parse_field_spec("PASSW:C:128:0"),
                                             rt::dbf::parse_field_spec("JOGOK:C:30:0")}));
  {
    rt::dbf::Workspace ws;
    rt::dbf::WorkArea& users = ws.open(dir() / "dolgozo.dbf");
    users.append_blank();
    users.put("KOD", rt::core::Value(std::string("AB")));
    users.put("NEV", rt::core::Value(std::string("Anna")));
    users.put("PASSW", rt::core::Value(shell::dolgozo::password_hash("TITK")));
    users.put("JOGOK", rt::core::Value(std::string(30, '1')));
    users.unlock();
    ws.close_all();
  }
  std::filesystem::copy_file(std::filesystem::path(VORN_BIN_DIR) / "rodaro", dir() / "rodaro",
                             std::filesystem::copy_options::overwrite_existing);

  shell::testing::ProgramRun program(dir(), dir() / "rodaro");
  // Waits for `shown`, then sends the keys: "=" and text typed, else tmux's key names ("IC" is Ins).
  const auto step = [&](const std::string& shown, std::initializer_list<std::string> keys) {
    EXPECT_TRUE(program.wait_for(shown)) << shown << "\n" << program.screen();
    for (const std::string& k : keys) k.starts_with("=") ? program.type(k.substr(1)) : program.key(k);
  };
  step("1 - Könyvelési rendszer", {"=1", "Enter"});
  step("Azonosító", {"=AB", "Enter", "=TITK"});
  step("ELSO", {"Down", "Enter"});
  step("9 - Szerviz feladatok", {"=9", "Enter", "=4", "Enter"});
  step("Induló nyitó év:", {"Home", "=2025", "Enter"});
  step("[Új tétel(Ins)]", {"IC", "Enter", "Enter", "=Nyitó mérleg", "Enter", "=NY-1", "Enter"});
  step("[Fejrész(F1)]", {"=3841", "Enter", "=1000000", "Enter", "Right", "Right", "IC", "=411", "Enter", "=1000000",
                         "Enter"});
  // Back to the company menu one key at a time, each sent once the screen before it has gone:
  // a form clears the keys typed ahead when it ends, and the company menu shows through while
  // the service menu is still open (only the open one carries the title "[Almenü]"), and its
  // picture stays after it closes, so a key sent early is lost or goes to the wrong menu.
  const auto leave = [&](const std::function<bool(const std::string&)>& arrived) {
    program.key("Escape");
    EXPECT_TRUE(shell::testing::ProgramRun::poll(std::chrono::seconds(20), [&] { return arrived(program.screen()); }))
        << program.screen();
  };
  leave([](const std::string& s) { return s.find("[Fejrész(F1)]") == std::string::npos; });  // the line editor
  leave([](const std::string& s) { return s.find("[Almenü]") != std::string::npos; });       // the opening's browse
  leave([](const std::string& s) { return s.find("[Almenü]") == std::string::npos; });       // the service menu
  step("2 - Listák /lekérdezések", {"=2", "Enter", "=2", "Enter"});
  step("Számlakeret", {"IC", "F10", "=20250101", "Enter", "=20251231", "Enter", "=I", "=N"});
  step("╔Főkönyvi kivonat", {"NPage", "NPage"});  // to the accounts of class 3
  // The opening: 3841 against 411, both on the page of classes 3 and 4.
  for (const char* row : {"║3841    │Elszámolási │T  │    1,000,000│            0│            0│    1,000,000│",
                          "║411     │Jegyzett tők│K  │    1,000,000│            0│            0│             │    1,000,000"})
    EXPECT_TRUE(program.wait_for(row)) << row << "\n" << program.screen();
  // Out to the system menu's question, an Escape each time the screen has changed; one lost to
  // a form that ended meanwhile is sent again once the screen has stood still.
  EXPECT_TRUE(program.wait_for("╔Főkönyvi kivonat")) << program.screen();
  for (int sent = 0; sent < 8 && program.screen().find("Kilép a programból?") == std::string::npos; ++sent) {
    const std::string before = program.screen();
    program.key("Escape");
    shell::testing::ProgramRun::poll(std::chrono::seconds(5), [&] { return program.screen() != before; });
  }
  step("Kilép a programból?", {"=I"});
  EXPECT_EQ(program.exit_code(), 0) << read("hiba.log");
  EXPECT_EQ(program.error_output(), "");
}

}  // namespace
}  // namespace closing
