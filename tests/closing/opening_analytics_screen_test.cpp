// The opening customer and supplier invoices run by keys in the real program, from the company
// menu through the year list's F9: the list with its panel and bar, a new invoice through its
// form and its first line, the printed list, the deletion a VAT return forbids, the change to
// forints, and what a viewing right leaves, each checked in the tables after.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../reports/report_reading_backend.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/structure.h"
#include "opening_keys.h"
#include "shell_fixture.h"

namespace closing {
namespace {

using rt::term::K_DEL;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_F9;
using rt::term::K_INS;

using OpeningScreenRow = std::map<std::string, std::string>;

class OpeningAnalyticsScreenTest : public shell::testing::ShellTest {
 protected:
  explicit OpeningAnalyticsScreenTest(std::string rights = std::string(30, '1')) {
    log_in_without_window(rights);
    add_company("NYA", "Nyitó Kft.");
    add_company_rows("NYA", "szamla", {{{"KOD", "491"}, {"NEV", "Nyitó mérleg"}, {"EREDETI", "491"}}});
    add_company_rows("NYA", "evek", {{{"EV", "2025"}, {"NYITAS", "20250101"}, {"ZARAS", ""}}});
    add_company_rows("NYA", "vsz", {{{"KOD", "ADOS"}, {"NEV", "Adós Kft."}}, {{"KOD", "HITEL"}, {"NEV", "Hitelező Bt."}}});
  }
  //! From the company menu into the year list, F9 and the kind's row of the pick list.
  void enter(bool supplier) {
    open_company("NYA");
    type("7");
    keys({K_ENTER, K_F9});
    if (supplier) keys({K_DOWN});
    keys({K_ENTER});
  }
  //! Out of the analytics, the pick list, the year list, the company menu and the program.
  void leave_analytics() {
    keys({K_ESC, K_ESC, K_ESC, K_ESC});
    leave();
  }
  std::vector<OpeningScreenRow> live(const std::string& table) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir() / "NYA" / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<OpeningScreenRow> out;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      OpeningScreenRow r;
      for (const rt::dbf::Field& f : area.structure().fields()) {
        const rt::core::Value v = area.get(f.name);
        r[f.name] = v.is_number() ? rt::core::alltrim(rt::core::str(v.as_number(), 20, 2))
                                  : rt::core::alltrim(rt::core::cp852_to_utf8(v.as_text()));
      }
      out.push_back(r);
    }
    ws.close(ws.current_number());
    return out;
  }
  //! A stored EUR supplier invoice with one line, as the form writes them.
  void eur_invoice() {
    add_company_rows("NYA", "anal_fej",
                     {{{"NY_FEJAZON", "000001"}, {"V_SZ", "S"}, {"BIZSZAM", "B-7"}, {"HIVSZAM", "EURO1"}, {"KOD", "HITEL"},
                       {"SZAMLA", "454"}, {"KELTE", "20241210"}, {"KONYVELES", "20241210"}, {"TELJDAT", "20241210"},
                       {"FIZHAT", "20250110"}, {"FIZMOD", "A"}, {"DNEM", "EUR"}, {"ARF", "400"}, {"KIEGY", "4000"},
                       {"DKIEGY", "10"}, {"PFORG", "N"}, {"SZOVEG", "Anyag"}}});
    add_company_rows("NYA", "anal_tet",
                     {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"},
                       {"NETTO", "40000"}, {"AFA", "10800"}, {"DNETTO", "100"}, {"DAFA", "27"}}});
  }
};

// Ins: the form in new mode, then the new invoice's lines at once; the line's form proposes
// "EB" and "27" and the return rows' picker is left by Esc with the category's rows.
TEST_F(OpeningAnalyticsScreenTest, ANewCustomerInvoiceWithItsFirstLineFromTheYearListsF9) {
  enter(false);
  testing::opening_invoice(screen(), {.kelte = "20241215", .szoveg = "Nyitó számla", .bizszam = "SZ-1", .hivszam = "abc",
                                      .partner = "ADOS", .szamla = "311", .kiegy = "27000"});
  testing::opening_invoice_line(screen(), "100000", "27000");
  keys({K_ESC});  // the lines
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");

  for (const char* shown : {"Nyitó analitika rögzítése - VEVŐ", "[Új számla(Ins)]", "[Számla tételsorok(F2)]",
                            "[Módosít(Enter)]", "[Töröl(Del)]", "[Nyomtat(F10)]", "Vevő számla    :", "Számla tételsorok",
                            "Számla tételsor adatai", "ÁFA kategória        :", "Adós Kft.", "Hivatkozás"})
    EXPECT_TRUE(ever_showed(shown)) << shown;
  const auto invoices = live("anal_fej");
  ASSERT_EQ(invoices.size(), 1u);
  const OpeningScreenRow& h = invoices.front();
  EXPECT_EQ(h.at("V_SZ"), "E");
  EXPECT_EQ(h.at("HIVSZAM"), "ABC");
  EXPECT_EQ(h.at("KELTE"), "20241215");
  EXPECT_EQ(h.at("KONYVELES"), "20241215");
  EXPECT_EQ(h.at("TELJDAT"), "20241215");
  EXPECT_EQ(h.at("DNEM"), "HUF");
  EXPECT_EQ(h.at("FIZMOD"), "A");
  EXPECT_EQ(h.at("KOD"), "ADOS");
  EXPECT_EQ(h.at("SZAMLA"), "311");
  EXPECT_EQ(h.at("KIEGY"), "27000.00");
  EXPECT_EQ(h.at("PFORG"), "") << "cash accounting left as it was: no row chosen";
  const auto lines = live("anal_tet");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().at("NY_FEJAZON"), h.at("NY_FEJAZON"));
  EXPECT_EQ(lines.front().at("NY_TETAZON"), "001");
  EXPECT_EQ(lines.front().at("AFAMOD"), "EB");
  EXPECT_EQ(lines.front().at("AFAKULCS"), "27");
  EXPECT_FALSE(lines.front().at("AFASOR1").empty()) << "the category's return rows";
  EXPECT_EQ(lines.front().at("NETTO"), "100000.00");
  EXPECT_EQ(lines.front().at("AFA"), "27000.00");
  EXPECT_TRUE(ever_showed("127,000.00 HUF")) << "the panel's gross";

  // An independent reader (python3-dbfread) reads the same rows.
  const std::string script = (dir() / "read_opening.py").string();
  std::ofstream(script) << "import dbfread, sys\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/anal_fej.dbf', encoding='cp852'):\n"
                           "    print(r['V_SZ'], r['HIVSZAM'].strip(), r['KELTE'], r['KOD'].strip(), r['SZAMLA'].strip(),"
                           " r['DNEM'], '%.2f' % r['KIEGY'], repr(r['PFORG'].strip()))\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/anal_tet.dbf', encoding='cp852'):\n"
                           "    print(r['NY_TETAZON'], r['AFAMOD'], r['AFAKULCS'], '%.2f' % r['NETTO'], '%.0f' % r['AFA'])\n";
  FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + (dir() / "NYA").string() + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_EQ(out, "E ABC 20241215 ADOS 311 HUF 27000.00 ''\n001 EB 27 100000.00 27000\n");
}

// A new invoice's cash-accounting list opens on an empty row: the list's first row, "I", is then
// a choice like any other, and the invoice is stored under cash accounting.
TEST_F(OpeningAnalyticsScreenTest, ANewSupplierInvoiceIsPutUnderCashAccountingByItsList) {
  enter(true);
  testing::opening_invoice(screen(), {.kelte = "20241210", .hivszam = "PF1", .partner = "HITEL",
                                      .pforg_key = "P",  // "Pénzforgalmi áfa"
                                      .szamla = "454"});
  keys({K_ESC});                      // the lines
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const auto invoices = live("anal_fej");
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices.front().at("V_SZ"), "S");
  EXPECT_EQ(invoices.front().at("PFORG"), "I");
}

// F10 prints the kind's invoices: fourteen label rows for a currency invoice, the first framed
// (the rule row that opens each invoice shows from the second on); the second heading line names the kind.
TEST_F(OpeningAnalyticsScreenTest, F10PrintsACurrencyInvoiceInFourteenRows) {
  eur_invoice();
  reports::testing::ShownReport shown;
  adopt(new reports::testing::ReportReadingBackend(shown, {.last = 'B', .borders = true}));
  enter(true);
  keys({K_F10, K_ESC});
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(reports::testing::joined(shown.rows),
            reports::testing::joined({
                "CC 0 [TF7TF7]|Bizonylatszám:|B-7",
                "CC 0 []|Hivatkozás:|EURO1",
                "CC 0 []|Bizonylat kelte:|2024.12.10",
                "CC 0 []|Könyvelés:|2024.12.10",
                "CC 0 []|Teljesítés dátuma:|2024.12.10",
                "CC 0 []|Fizetési határidő:|2025.01.10 Fizetési mód: Átutalás",
                "CC 0 []|Pénzforgalmi:|Nem pénzforgalmi",
                "CC 0 []|Esemény:|Anyag",
                "CC 0 []|Partner:|HITEL Hitelező Bt.",
                "CC 0 []|Szállító számla:|454",
                "CC 0 []|Számlaérték:|50,800.00 HUF",
                "CC 0 []||127.00 EUR (Árfolyam: 400.0000)",
                "CC 0 []|Kiegyenlítés:|4,000.00 HUF",
                "CC 0 []||10.00 EUR",
            }));
  EXPECT_EQ(shown.header2, "Szállító");
  EXPECT_TRUE(ever_showed("Nyitó analitika rögzítése - SZÁLLÍTÓ"));
}

// Del of an invoice a VAT return names is refused before the question; Enter changes the
// currency invoice to forints, which zeroes its currency amounts and its line's; then Del
// deletes it with its line.
TEST_F(OpeningAnalyticsScreenTest, DelRefusedForADeclaredInvoiceAndAChangeToForintsZeroesTheLines) {
  eur_invoice();
  add_company_rows("NYA", "afaan", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}}});
  enter(true);
  keys({K_DEL, K_ENTER});  // refused: the message
  keys({K_ENTER});         // the form from its first field
  for (int i = 0; i < 11; ++i) keys({K_ENTER});
  type("HUF");
  keys({K_ENTER, K_ENTER});  // the currency, then the settled forints end the form
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nem törölhető, áfa nyilvántartásban szerepel."));
  const auto invoices = live("anal_fej");
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices.front().at("DNEM"), "HUF");
  for (const char* f : {"ARF", "DKIEGY", "ARFKULONB"}) EXPECT_EQ(invoices.front().at(f), "0.00") << f;
  const auto lines = live("anal_tet");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().at("DNETTO"), "0.00");
  EXPECT_EQ(lines.front().at("DAFA"), "0.00");
}

// A reverse-charge line on a cash-accounting invoice: the message, the invoice off cash
// accounting with its VAT 0, the technical rate kept; then Del with "I" deletes the first line.
TEST_F(OpeningAnalyticsScreenTest, AReverseChargeLineEndsCashAccountingAndDelDeletesALine) {
  add_company_rows("NYA", "anal_fej",
                   {{{"NY_FEJAZON", "000002"}, {"V_SZ", "S"}, {"BIZSZAM", "B-8"}, {"HIVSZAM", "PF1"}, {"KOD", "HITEL"},
                     {"SZAMLA", "454"}, {"KELTE", "20241210"}, {"KONYVELES", "20241210"}, {"TELJDAT", "20241210"},
                     {"FIZMOD", "A"}, {"DNEM", "HUF"}, {"KIEGY", "1000"}, {"PFORG", "I"}, {"PF_AFA", "200"}}});
  add_company_rows("NYA", "anal_tet", {{{"NY_FEJAZON", "000002"}, {"NY_TETAZON", "001"}, {"AFAMOD", "BB"},
                                        {"AFAKULCS", "27"}, {"NETTO", "1000"}, {"AFA", "270"}}});
  enter(true);
  keys({K_F2, K_INS});
  type("BF");
  keys({K_ENTER, K_ENTER});  // the category, the rate proposed
  type("27");
  keys({K_ENTER, K_ESC});  // the technical rate, the return rows' picker
  type("1000");
  keys({K_ENTER});
  type("270");
  keys({K_ENTER});
  keys({K_ENTER});  // the message
  keys({K_DEL});
  type("I");
  keys({K_ESC});  // the lines
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Az áfa kategória miatt a számla nem lehet pénzforgalmi szemléletű."));
  EXPECT_TRUE(ever_showed("Kéri a törlést?"));
  const auto invoices = live("anal_fej");
  ASSERT_EQ(invoices.size(), 1u);
  EXPECT_EQ(invoices.front().at("PFORG"), "N");
  EXPECT_EQ(invoices.front().at("PF_AFA"), "0.00");
  const auto lines = live("anal_tet");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().at("NY_TETAZON"), "002");
  EXPECT_EQ(lines.front().at("AFAMOD"), "BF");
  EXPECT_EQ(lines.front().at("T_AFAKULCS"), "27");
  EXPECT_EQ(lines.front().at("AFASOR1"), "FA");
}

// A reference another invoice has, of the other kind, is refused by the field; Esc leaves the
// form without a row. Del with "I" deletes the invoice with its lines.
TEST_F(OpeningAnalyticsScreenTest, ATakenReferenceIsRefusedAndDelDeletesTheInvoiceWithItsLines) {
  eur_invoice();
  enter(false);
  keys({K_INS});
  type("20241215");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  type("euro1");
  keys({K_ENTER, K_ENTER});  // refused: the message
  keys({K_ESC});             // the form
  keys({K_ESC, K_DOWN, K_ENTER});  // the customers' list, then the suppliers'
  keys({K_DEL});
  type("I");
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Létező hivatkozás, nem adható."));
  EXPECT_TRUE(live("anal_fej").empty());
  EXPECT_TRUE(live("anal_tet").empty());
}

// A euro invoice without a rate: the form ends, the refusal is shown and the form stays with
// what was typed; Esc then writes nothing.
TEST_F(OpeningAnalyticsScreenTest, AEuroInvoiceWithoutARateIsRefusedAndEscWritesNothing) {
  add_company_rows("NYA", "devtabla", {{{"KOD", "EUR"}, {"NEV", "euró"}, {"EGYSEG", "1"}}});
  enter(false);
  keys({K_INS});
  type("20241215");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // to the reference
  type("E1");
  keys({K_ENTER});
  type("ADOS");
  keys({K_ENTER, K_ENTER});
  type("311");
  keys({K_ENTER});
  type("EUR");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // the rate left 0, the amounts
  keys({K_ENTER});                                      // the refusal
  keys({K_ESC});                                        // the form again
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Devizás számlánál az árfolyam nem lehet 0."));
  EXPECT_TRUE(live("anal_fej").empty());
}

class OpeningAnalyticsViewingTest : public OpeningAnalyticsScreenTest {
 protected:
  OpeningAnalyticsViewingTest() : OpeningAnalyticsScreenTest(std::string(11, '1') + "2" + std::string(18, '1')) {}
};

// Below level 1 the writing keys do nothing in the list; F2 shows the lines, whose keys answer
// with the right's message; nothing is written.
TEST_F(OpeningAnalyticsViewingTest, ViewingLevelReadsTheLinesAndWritesNothing) {
  eur_invoice();
  enter(true);
  keys({K_INS, K_DEL, K_F2, K_INS, K_ENTER, K_ESC});
  leave_analytics();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Számla tételsorok"));
  EXPECT_TRUE(ever_showed("Hiányzó jogosultság a programrész használatára."));
  EXPECT_FALSE(ever_showed("Kéri a törlést?"));
  EXPECT_EQ(live("anal_fej").size(), 1u);
  EXPECT_EQ(live("anal_tet").size(), 1u);
}

}  // namespace
}  // namespace closing
