// "5 - Deviza modul" -> "1 - Árfolyamkülönbözet könyvelése" driven by keys from the company menu
// on the headless screen: the bank journal chosen, the payment's row in the panel, one
// difference posted through the form, and the entry, its lines and the payment's link stored.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "shell_fixture.h"

namespace currency {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;

class ArfkulonbScreenTest : public shell::testing::ShellTest {
 protected:
  ArfkulonbScreenTest() : today_(rt::core::stod("20250315")) {
    log_in_without_window();
    add_company("DEV", "Deviza Kft.");
    add_company_rows("DEV", "szamla", {{{"KOD", "385"}, {"NEV", "Deviza bank"}, {"DNEM", "EUR"}},
                                       {{"KOD", "876"}, {"NEV", "Árfolyamveszteség"}},
                                       {{"KOD", "911"}, {"NEV", "Árbevétel"}}});
    add_company_rows("DEV", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}}});
    add_company_rows("DEV", "g_tart", {{{"KOD", "E00AV"}, {"SZAMLA", "876"}, {"SZAZALEK", "100"}}});
    add_company_rows("DEV", "g_kov", {{{"KOD", "E00AV"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}}});
    // The customer invoice of 1,000.00 EUR at 390, paid with 1,000.00 EUR at 385: a loss of 5,000.
    add_company_rows("DEV", "tetel",
                     {{{"TAZON", "000001"}, {"NAPLO", "E00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250105"},
                       {"KONYVELES", "20250105"}, {"TELJDAT", "20250105"}, {"HIVSZAM", "E-1"}, {"DNEM", "EUR"},
                       {"BIZTIP", "E"}},
                      {{"TAZON", "000002"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                       {"KONYVELES", "20250110"}, {"HIVSZAM", "E-1"}, {"BIZSZAM", "BK-7"}, {"DNEM", "EUR"},
                       {"BIZTIP", "B"}}});
    add_company_rows("DEV", "tart", {{{"TAZON", "000001"}, {"SZAMLA", "311"}, {"ERTEK", "390000"}, {"DERTEK", "1000"}},
                                     {{"TAZON", "000002"}, {"SZAMLA", "385"}, {"ERTEK", "385000"}, {"DERTEK", "1000"}}});
    add_company_rows("DEV", "kov", {{{"TAZON", "000001"}, {"SZAMLA", "911"}, {"ERTEK", "390000"}, {"DERTEK", "1000"}},
                                    {{"TAZON", "000002"}, {"SZAMLA", "311"}, {"ERTEK", "385000"}, {"DERTEK", "1000"}}});
    add_company_rows("DEV", "arfolyam",
                     {{{"TAZON", "000001"}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250105"},
                       {"ARF", "390"}},
                      {{"TAZON", "000002"}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                       {"ARF", "385"}}});
  }
  void set_parameters() {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& razon =
        ws.open(dir() / "DEV" / "razon.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    razon.go_top();
    if (razon.eof()) razon.append_blank();
    else razon.lock_record();
    razon.put("VARFV", rt::core::Value(std::string("AV")));
    razon.put("TAZON", rt::core::Value(std::string("000002")));  // the last id given
    razon.unlock();
    ws.close(ws.current_number());
  }
  //! From the company menu into "1 - Árfolyamkülönbözet könyvelése", at its journal picker.
  void to_the_screen() {
    set_parameters();
    open_company("DEV");
    type("5");
    keys({K_ENTER});
    type("1");
    keys({K_ENTER});
  }
  //! Live rows of a company table, field -> UTF-8 text.
  std::vector<std::map<std::string, std::string>> live(const std::string& table) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "DEV" / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<std::map<std::string, std::string>> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      std::map<std::string, std::string> row;
      for (const char* f : {"TAZON", "NAPLO", "BIZTIP", "HIVSZAM", "ARFTAZON", "SZAMLA", "ERTEK", "NOTESZ", "DNEM"}) {
        if (area.field_pos(f) < 0) continue;
        const rt::core::Value v = area.get(f);
        row[f] = v.is_number() ? rt::core::alltrim(rt::core::str(v.as_number(), 20, 2))
                               : rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
      }
      out.push_back(row);
    }
    ws.close(ws.current_number());
    return out;
  }

 private:
  rt::core::FixedToday today_;
};

TEST_F(ArfkulonbScreenTest, OneDifferenceIsPostedFromTheCompanyMenu) {
  to_the_screen();
  keys({K_ENTER});  // the bank journal in the picker
  keys({K_ENTER});  // the payment: the type picker on "V"
  keys({K_ENTER});  // the type taken, then the form
  keys({K_F10});    // stored as proposed
  keys({K_ESC, K_ESC, K_ESC, K_ESC});  // the browse, the picker, the sub-menu, the company menu
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Árfolyam különbözet - Napló választás", "Kapcsolódó számla teljesítés dátuma: 2025.01.05",
                           "[Tömeges -gyorsított- könyvelés(F6)]", "[könyvelésre vár(Alt-N)]",
                           "Kiegyenlítéskori árfolyam:    385.0000", "[Nyugtázás(F10)]",
                           // the row read again after the store: the posted difference
                           "Azonosító                : 000003", "T: 876                 5,000.00   K: 311"})
    EXPECT_TRUE(ever_showed(text)) << text;
  const auto tetel = live("tetel");
  ASSERT_EQ(tetel.size(), 3u);
  const auto& difference = tetel[2];
  EXPECT_EQ(difference.at("NAPLO"), "E00");
  EXPECT_EQ(difference.at("BIZTIP"), "V");
  EXPECT_EQ(difference.at("HIVSZAM"), "E-1");
  EXPECT_EQ(difference.at("TAZON"), "000003");
  EXPECT_EQ(difference.at("DNEM"), "HUF");
  EXPECT_EQ(difference.at("NOTESZ"), "000002 azonosítójú könyvelési tétel árfolyam különbözete");
  EXPECT_EQ(tetel[1].at("ARFTAZON"), difference.at("TAZON"));
  std::vector<std::string> lines;
  for (const char* table : {"tart", "kov"})
    for (const auto& r : live(table))
      if (r.at("TAZON") == difference.at("TAZON")) lines.push_back(std::string(table) + " " + r.at("SZAMLA") + " " + r.at("ERTEK"));
  EXPECT_EQ(lines, (std::vector<std::string>{"tart 876 5000.00", "kov 311 5000.00"}));
}

// Rows without a difference to post, the panel saying why: Enter on them does nothing.
TEST_F(ArfkulonbScreenTest, EnterOnARowWithoutADifferenceDoesNothing) {
  add_company_rows("DEV", "tetel",
                   {{{"TAZON", "000004"}, {"NAPLO", "E00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250105"},
                     {"KONYVELES", "20250105"}, {"TELJDAT", "20250105"}, {"HIVSZAM", "E-2"}, {"DNEM", "EUR"}},
                    {{"TAZON", "000005"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250111"},
                     {"KONYVELES", "20250111"}, {"HIVSZAM", "E-2"}, {"DNEM", "EUR"}, {"BIZTIP", "B"}},
                    {{"TAZON", "000006"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250112"},
                     {"KONYVELES", "20250112"}, {"HIVSZAM", "NINCS"}, {"DNEM", "EUR"}, {"BIZTIP", "B"}}});
  add_company_rows("DEV", "tart", {{{"TAZON", "000004"}, {"SZAMLA", "311"}, {"ERTEK", "39000"}, {"DERTEK", "100"}},
                                   {{"TAZON", "000005"}, {"SZAMLA", "385"}, {"ERTEK", "39000"}, {"DERTEK", "100"}},
                                   {{"TAZON", "000006"}, {"SZAMLA", "385"}, {"ERTEK", "3900"}, {"DERTEK", "10"}}});
  add_company_rows("DEV", "kov", {{{"TAZON", "000004"}, {"SZAMLA", "911"}, {"ERTEK", "39000"}, {"DERTEK", "100"}},
                                  {{"TAZON", "000005"}, {"SZAMLA", "311"}, {"ERTEK", "39000"}, {"DERTEK", "100"}},
                                  {{"TAZON", "000006"}, {"SZAMLA", "311"}, {"ERTEK", "3900"}, {"DERTEK", "10"}}});
  for (const char* id : {"000004", "000005", "000006"})
    add_company_rows("DEV", "arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"},
                                          {"DATUM", "20250105"}, {"ARF", "390"}}});
  to_the_screen();
  keys({K_ENTER});                        // the bank journal
  keys({rt::term::K_DOWN, K_ENTER});      // the payment at the invoice's own rate
  keys({rt::term::K_DOWN, K_ENTER});      // the payment without an invoice
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  struct Case {
    const char* panel;
  };
  std::size_t from = 0;
  for (const Case& c : {Case{"Nincs árfolyamkülönbözet."}, Case{"Nincs kapcsolódó számla."}}) {
    SCOPED_TRACE(c.panel);
    std::size_t n = from;
    while (n < wait_count() && !shows(n, c.panel)) ++n;
    ASSERT_LT(n + 1, wait_count());
    EXPECT_EQ(wait(n + 1), wait(n)) << screen_text(n + 1);
    from = n + 1;
  }
  EXPECT_FALSE(ever_showed("Bizonylat típusok"));
  EXPECT_EQ(live("tetel").size(), 5u);
}

// F6 posts the proposal of every payment of the journal; Enter on the payment then says it is
// posted before the type picker, whose Esc writes nothing more.
TEST_F(ArfkulonbScreenTest, TheBulkRunPostsAndALinkedPaymentSaysSoOnEnter) {
  to_the_screen();
  keys({K_ENTER});           // the bank journal
  keys({rt::term::K_F6});    // the bulk run
  keys({K_ENTER});           // "Könyvelés befejeződött."
  keys({K_ENTER});           // on the posted payment
  keys({K_ENTER});           // "Lekönyvelt árfolyam különbözet!"
  keys({K_ESC});             // the type picker: nothing stored
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Könyvelés befejeződött."));
  EXPECT_FALSE(ever_showed("Nem könyvelt tételek száma"));
  EXPECT_TRUE(ever_showed("Lekönyvelt árfolyam különbözet!"));
  const auto tetel = live("tetel");
  ASSERT_EQ(tetel.size(), 3u);
  EXPECT_EQ(tetel[1].at("ARFTAZON"), "000003");
  EXPECT_EQ(tetel[2].at("BIZTIP"), "V");
  int lines = 0;
  for (const char* table : {"tart", "kov"})
    for (const auto& r : live(table)) lines += r.at("TAZON") == "000003" && r.at("ERTEK") == "5000.00" ? 1 : 0;
  EXPECT_EQ(lines, 2);
}

// The posting right of the bank journal's kind ("0" none, "2" query) refuses Enter and F6
// before anything; with it, the store still needs the right of the sales journal the
// difference goes into. Nothing is written in any case.
TEST_F(ArfkulonbScreenTest, EnterAndTheBulkRunNeedThePostingRightOfBothJournals) {
  struct Case {
    char bank, sales;
    std::vector<std::vector<int>> steps;  // after the bank journal is chosen
    const char* shown;                    // besides the refusal
  };
  const std::vector<Case> cases = {
      // Enter and F6 each say it, one key each.
      {'0', '1', {{K_ENTER}, {K_ENTER}, {rt::term::K_F6}, {K_ENTER}}, nullptr},
      {'2', '1', {{K_ENTER}, {K_ENTER}, {rt::term::K_F6}, {K_ENTER}}, nullptr},
      // The type picker and the form come first; F10's store refuses, then F6 counts it failed.
      {'1', '0', {{K_ENTER}, {K_ENTER}, {K_F10}, {K_ENTER}, {rt::term::K_F6}, {K_ENTER}, {K_ENTER}},
       "Nem könyvelt tételek száma: 1"},
  };
  set_parameters();
  for (const Case& c : cases) {
    std::string rights(30, '1');
    rights[13] = c.sales;  // the sales journals' right
    rights[15] = c.bank;   // the bank journals' right
    log_in_without_window(rights);
    open_company("DEV");
    type("5");
    keys({K_ENTER});
    type("1");
    keys({K_ENTER});
    keys({K_ENTER});  // the bank journal in the picker
    for (const auto& step : c.steps) keys(step);
    keys({K_ESC, K_ESC, K_ESC, K_ESC});
    leave();
    ASSERT_EQ(run(), 0) << c.bank << c.sales << read("hiba.log");
    EXPECT_TRUE(ever_showed("Az adott naplóra nincs könyvelési jogosultsága.")) << c.bank << c.sales;
    if (c.shown) {
      EXPECT_TRUE(ever_showed(c.shown)) << c.bank << c.sales;
    }
    const auto tetel = live("tetel");
    EXPECT_EQ(tetel.size(), 2u) << c.bank << c.sales;
    for (const auto& r : tetel) EXPECT_EQ(r.at("ARFTAZON"), "") << c.bank << c.sales;
  }
}

// A payment of an opening invoice (500.00 EUR at 395, paid at 390) in a company with two sales
// journals: the journal of its difference is asked once, Esc in the picker only repeats that
// one must be chosen, and the difference of 2,500 is posted into the journal chosen.
TEST_F(ArfkulonbScreenTest, AnOpeningInvoicesDifferenceGoesIntoTheSalesJournalChosen) {
  add_company_rows("DEV", "naplo", {{{"KOD", "E01"}, {"NEV", "Vevő számlák 1"}}, {{"KOD", "E02"}, {"NEV", "Vevő számlák 2"}}});
  for (const char* journal : {"E01", "E02"}) {
    add_company_rows("DEV", "g_tart", {{{"KOD", std::string(journal) + "AV"}, {"SZAMLA", "876"}, {"SZAZALEK", "100"}}});
    add_company_rows("DEV", "g_kov", {{{"KOD", std::string(journal) + "AV"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}}});
  }
  add_company_rows("DEV", "anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY-1"}, {"DNEM", "EUR"},
                                        {"ARF", "395"}, {"TELJDAT", "20241201"}}});
  add_company_rows("DEV", "tetel", {{{"TAZON", "000004"}, {"NAPLO", "B00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250112"},
                                     {"KONYVELES", "20250112"}, {"HIVSZAM", "NY-1"}, {"DNEM", "EUR"}, {"BIZTIP", "B"}}});
  add_company_rows("DEV", "tart", {{{"TAZON", "000004"}, {"SZAMLA", "385"}, {"ERTEK", "195000"}, {"DERTEK", "500"}}});
  add_company_rows("DEV", "kov", {{{"TAZON", "000004"}, {"SZAMLA", "311"}, {"ERTEK", "195000"}, {"DERTEK", "500"}}});
  add_company_rows("DEV", "arfolyam", {{{"TAZON", "000004"}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"},
                                        {"DATUM", "20250112"}, {"ARF", "390"}}});
  to_the_screen();
  keys({K_ENTER});                    // the bank journal
  keys({rt::term::K_DOWN});           // the opening invoice's payment: the question
  keys({K_ENTER});                    // "Nyitó analitika érintett, ..."
  keys({K_ESC});                      // no journal chosen
  keys({K_ENTER});                    // "Kötelező vevő naplót választani."
  type("E02");                        // the second sales journal
  keys({K_ENTER});
  keys({K_ENTER});                    // the payment: the type picker on "V"
  keys({K_ENTER});                    // the type taken, then the form
  keys({K_F10});                      // stored as proposed
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("határozza meg melyik vevő naplóba kerüljön az árfolyam különbözet könyvelési tétel."));
  EXPECT_TRUE(ever_showed("Kötelező vevő naplót választani."));
  const auto tetel = live("tetel");
  ASSERT_EQ(tetel.size(), 4u);
  EXPECT_EQ(tetel[1].at("ARFTAZON"), "");
  EXPECT_EQ(tetel[2].at("ARFTAZON"), tetel[3].at("TAZON"));
  EXPECT_EQ(tetel[3].at("NAPLO"), "E02");
  EXPECT_EQ(tetel[3].at("BIZTIP"), "V");
  EXPECT_EQ(tetel[3].at("HIVSZAM"), "NY-1");
  std::vector<std::string> lines;
  for (const char* table : {"tart", "kov"})
    for (const auto& r : live(table))
      if (r.at("TAZON") == tetel[3].at("TAZON")) lines.push_back(std::string(table) + " " + r.at("SZAMLA") + " " + r.at("ERTEK"));
  EXPECT_EQ(lines, (std::vector<std::string>{"tart 876 2500.00", "kov 311 2500.00"}));
}

// F2's form shows the razon codes and stores all eight as typed, upper case; Esc leaves them.
TEST_F(ArfkulonbScreenTest, TheParameterFormStoresTheEightCodesUnlessLeftWithEsc) {
  to_the_screen();
  keys({K_ENTER});  // the bank journal
  keys({rt::term::K_F2});
  for (const char* code : {"vn", "vnj", "vv", "vvj", "sn", "snj", "sv", "svj"}) {
    retype(code);
    keys({K_ENTER});
  }
  keys({rt::term::K_F2});
  retype("XX");
  keys({K_ESC});
  keys({K_ESC, K_ESC, K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* text : {"Árfolyamkülönbözet gazdasági eseményei",
                           "Minden érintett Vevő/Szállító naplóban azonos gazdasági esemény kód",
                           "alatt kell szerepelnie!", "Kimenő számla (vevő)", "Bejövő számla (szállító)",
                           "- Árfolyam nyereség    :     Javító biz.:", "- Árfolyam veszteség   :     Javító biz.:"})
    EXPECT_TRUE(ever_showed(text)) << text;
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& razon =
      ws.open(dir() / "DEV" / "razon.dbf", "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  razon.go_top();
  std::vector<std::string> stored;
  for (const char* field : {"VARFNY", "VARFNYJ", "VARFV", "VARFVJ", "SZARFNY", "SZARFNYJ", "SZARFV", "SZARFVJ"})
    stored.push_back(rt::core::alltrim(razon.get(field).as_text()));
  ws.close(ws.current_number());
  EXPECT_EQ(stored, (std::vector<std::string>{"VN", "VNJ", "VV", "VVJ", "SN", "SNJ", "SV", "SVJ"}));
}

}  // namespace
}  // namespace currency
