// The opening customer and supplier invoices through posttool on the posting test company: the
// invoice's checks and saving rules, one reference per invoice across both kinds and the
// posted entries, the currency and cash-accounting amounts, the lines' ids and categories, and
// the deletions a VAT return forbids.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "year_end_fixture.h"

namespace closing {
namespace {

using OpeningAnalyticsRow = std::map<std::string, std::string>;

// Drives the opening-invoice commands of posttool against the tables of a test company and judges
// them by exit code, output, messages and the rows left behind. The constructor sets up the shared
// tables and empties both invoice tables, and gtest builds a new fixture for each test. Tests
// write through invoice() and tool(), then read back through header() and line_ids(). printed()
// instead runs the report and cuts its text into cells. Rows that posttool should not or need not
// write itself, such as posted entries and VAT return rows, are put straight into the tables.
class OpeningAnalyticsTest : public closing::testing::YearEndTestOf<posting::testing::PosttoolTest> {
 protected:
  // A table can consist of up to three files, so each extension is tried and one that does not
  // exist is skipped without a failure. Overwriting lets these copies replace files of the same
  // name already in the program folder.
  OpeningAnalyticsTest() {
    // The VAT rates are a shared code table of the program folder.
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    // So are the list's layout and captions.
    for (const char* table : {"kodtabla", "tablafej", "tabfej", "tabla", "cellak", "forditas"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(table) + ext)))
          std::filesystem::copy_file(etalon / (std::string(table) + ext), program_ / "etalon" / (std::string(table) + ext),
                                     std::filesystem::copy_options::overwrite_existing);
    // The tests count all rows of these two tables and take front() or back() as their own row,
    // which holds only if nothing is there beforehand.
    clear("anal_fej");
    clear("anal_tet");
  }
  // The arguments travel as one string after the company code, so an empty value has to be written
  // as '' inside it, or the option would be left without a value.
  posting::testing::ToolRun tool(const std::string& args) { return posttool("nyitoanal " + co() + " " + args); }
  //! A new invoice of `kind` with reference `ref` and the further options; its id ("" when refused).
  std::string invoice(const std::string& kind, const std::string& ref, const std::string& more = "") {
    // The default account suits the kind, 311 for "E" and 454 otherwise. Further options are
    // appended last, so a second --szamla in them comes after this one and is the one the warning
    // test relies on.
    const std::string account = kind == "E" ? "311" : "454";
    const posting::testing::ToolRun r =
        tool("add " + kind + " --kelte 20241215 --hivszam " + ref + " --partner ADOS --szamla " + account + " " + more);
    // The id is the first line of the output. A non-zero exit becomes "", which is how callers
    // tell a refusal from a stored invoice.
    return r.code == 0 ? r.out.substr(0, r.out.find('\n')) : "";
  }
  // An unknown id gives an empty map, so a following at() throws and fails the test instead of
  // comparing against a made-up default.
  OpeningAnalyticsRow header(const std::string& id) {
    for (const auto& r : rows("anal_fej"))
      if (r.at("NY_FEJAZON") == id) return r;
    return {};
  }
  // Ids come in the order of the table's rows and are not sorted; the test that reuses a freed id
  // depends on seeing that order.
  std::vector<std::string> line_ids(const std::string& id) {
    std::vector<std::string> out;
    for (const auto& r : rows("anal_tet"))
      if (r.at("NY_FEJAZON") == id) out.push_back(r.at("NY_TETAZON"));
    return out;
  }
  bool said(const std::string& utf8) { return errors().find(utf8) != std::string::npos; }
  // The name is read from the table, so expected report text follows whatever the test company
  // holds. Tables store CP852 while the printed list is compared in UTF-8, hence the conversion.
  std::string partner_name(const std::string& kod) {
    for (const auto& r : rows("vsz"))
      if (r.at("KOD") == kod) return rt::core::cp852_to_utf8(r.at("NEV"));
    return {};
  }
  std::string account_name(const std::string& kod) {
    for (const auto& r : rows("szamla"))
      if (r.at("KOD") == kod) return rt::core::cp852_to_utf8(r.at("NEV"));
    return {};
  }
  //! Columns A and B of each row of the printed list of `kind` ("posttool report nyitoan"),
  //! joined by "|", "-" for the rule between two invoices; the run's output in out_, its
  //! HEADER2 row in header2_.
  std::vector<std::string> printed(const std::string& kind) {
    const posting::testing::ToolRun r = posttool("report " + co() + " nyitoan --kind " + kind);
    EXPECT_EQ(r.code, 0) << errors();
    out_ = r.out;
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Only rows closed by a newline are taken; text after the last newline is ignored.
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string row = r.out.substr(start, end - start);
      // This has to come before the skip below, because "HEADER2," also begins with "HEADER" and
      // would be passed over unseen. The prefix stays in header2_.
      if (row.rfind("HEADER2,", 0) == 0) header2_ = row;
      if (row.rfind("HEADER", 0) == 0 || row.rfind("LISTAVEGE", 0) == 0) continue;
      // Splits one CSV row. Quotes switch the state and are dropped, and a comma within them is
      // kept, so "127,000.00 HUF" in quotes stays one field. Starting with one empty field makes a
      // row with five separating commas give six fields.
      std::vector<std::string> f(1);
      bool quoted = false;
      for (const char ch : row) {
        if (ch == '"') quoted = !quoted;
        else if (ch == ',' && !quoted) f.emplace_back();
        else f.back() += ch;
      }
      // Columns A and B are the fields at index 4 and 5, and at() throws on a shorter row. Both
      // must be empty for a rule: a currency amount has an empty label but a value, and comes out
      // as "|10.00 EUR".
      cells.push_back(f.at(4).empty() && f.at(5).empty() ? "-" : f.at(4) + "|" + f.at(5));
    }
    return cells;
  }
  std::string out_, header2_;
};

TEST_F(OpeningAnalyticsTest, ANewInvoiceTakesItsDefaultsAndItsReferenceInCapitals) {
  const std::string id = invoice("E", "abc", "--kiegy 27000");
  ASSERT_FALSE(id.empty()) << errors();
  const OpeningAnalyticsRow h = header(id);
  EXPECT_EQ(h.at("V_SZ"), "E");
  EXPECT_EQ(h.at("HIVSZAM"), "ABC");
  EXPECT_EQ(h.at("KONYVELES"), "20241215");
  EXPECT_EQ(h.at("TELJDAT"), "20241215") << "an empty performance date takes the document date";
  EXPECT_EQ(h.at("DNEM"), "HUF");
  EXPECT_EQ(h.at("FIZMOD"), "A");
  EXPECT_EQ(h.at("KOD"), "ADOS");
  // Amounts are compared as numbers, so the padding or decimals of the stored text do not matter.
  EXPECT_EQ(std::stod(h.at("KIEGY")), 27000);
  // A supplier account on a customer invoice is only warned.
  const std::string other = invoice("E", "abd", "--szamla 454");
  EXPECT_FALSE(other.empty());
  EXPECT_TRUE(said("Nem vevő típus számlát választott (vagy nincs beállítva a számlakeretben).")) << errors();
}

TEST_F(OpeningAnalyticsTest, OneReferenceOneInvoiceAcrossKindsAndPostedEntries) {
  const std::string id = invoice("E", "ABC");
  ASSERT_FALSE(id.empty()) << errors();
  // Two posted entries that differ in their second argument, E00 against B00: the first blocks its
  // reference for invoices, the second does not.
  entry("000050", "E00", {{"HIVSZAM", "POSTED"}, {"KONYVTIPUS", "S"}});
  entry("000051", "B00", {{"HIVSZAM", "PAID"}, {"KONYVTIPUS", "S"}});
  struct Case {
    std::string kind, ref, message;
  };
  // The first case shows that the check ignores both case and kind: "abc" on a supplier invoice
  // collides with the customer invoice's "ABC". An invoice's reference and a posted entry's
  // reference are refused with different messages.
  const std::vector<Case> refused = {
      {"S", "abc", "Létező hivatkozás, nem adható."},
      {"E", "ABC", "Létező hivatkozás, nem adható."},
      {"E", "posted", "Azonos hivatkozás több helyen."},
      {"E", "", "Kötelező kitölteni."},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(invoice(c.kind, c.ref.empty() ? "''" : c.ref), "") << c.ref;
    EXPECT_TRUE(said(c.message)) << c.ref << ": " << errors();
  }
  // Still the one invoice from the start, so none of the four refusals left a row behind.
  EXPECT_EQ(rows("anal_fej").size(), 1u);
  EXPECT_FALSE(invoice("S", "paid").empty()) << "a reference only a bank entry carries is free";
  // Its own reference on a change, also when a posted entry carries it meanwhile.
  entry("000052", "E00", {{"HIVSZAM", "ABC"}, {"KONYVTIPUS", "S"}});
  EXPECT_EQ(tool("change " + id + " --hivszam abc --szoveg Másik").code, 0) << errors();
  // Keeping its own reference is allowed, but moving to one that a posted entry carries is not,
  // and the refused change leaves the stored reference as it was.
  EXPECT_EQ(tool("change " + id + " --hivszam posted").code, 1);
  EXPECT_EQ(header(id).at("HIVSZAM"), "ABC");
}

TEST_F(OpeningAnalyticsTest, CurrencyAndCashAccountingAmounts) {
  EXPECT_EQ(invoice("E", "EUR0", "--dnem EUR --arf 0"), "");
  EXPECT_TRUE(said("Devizás számlánál az árfolyam nem lehet 0.")) << errors();
  // The amounts agree at the rate of 400: 10 EUR settled is 4000 forints, and the line's 100 and
  // 27 EUR are 40000 and 10800.
  const std::string eur = invoice("E", "EUR1", "--dnem EUR --arf 400 --kiegy 4000 --dkiegy 10 --arfkulonb 5");
  ASSERT_FALSE(eur.empty()) << errors();
  ASSERT_EQ(tool("line " + eur + " --afamod EB --afakulcs 27 --netto 40000 --afa 10800 --dnetto 100 --dafa 27").code, 0)
      << errors();
  // Checked before the change to forints, so that the zero found afterwards is known to come from
  // the change.
  EXPECT_EQ(std::stod(rows("anal_tet").front().at("DAFA")), 27);
  // Changed to forints: the header's currency amounts and every line's go.
  ASSERT_EQ(tool("change " + eur + " --dnem HUF").code, 0) << errors();
  const OpeningAnalyticsRow h = header(eur);
  for (const char* f : {"ARF", "DKIEGY", "ARFKULONB"}) EXPECT_EQ(std::stod(h.at(f)), 0) << f;
  EXPECT_EQ(std::stod(rows("anal_tet").front().at("DNETTO")), 0);
  EXPECT_EQ(std::stod(rows("anal_tet").front().at("DAFA")), 0);

  struct Case {
    std::string more;
    bool ok;
    double pf_afa;
  };
  // The cash-accounting VAT must stay below the settled amount: against 1000, 1000 is refused
  // while 999 and -999 pass. Where it has no meaning it is stored as 0 without a refusal, either
  // because the invoice is not under cash accounting (N) or because nothing is settled.
  const std::vector<Case> cases = {
      {"--pforg I --kiegy 1000 --pfafa 1000", false, 0}, {"--pforg I --kiegy 1000 --pfafa 999", true, 999},
      {"--pforg I --kiegy 1000 --pfafa -999", true, -999}, {"--pforg N --kiegy 1000 --pfafa 500", true, 0},
      {"--pforg I --pfafa 500", true, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each case its own reference, PF1 to PF5; a repeated one would be refused
    // for that reason and hide the rule under test.
    const std::string id = invoice("S", "PF" + std::to_string(++n), c.more);
    EXPECT_EQ(!id.empty(), c.ok) << c.more << ": " << errors();
    if (!id.empty()) {
      EXPECT_EQ(std::stod(header(id).at("PF_AFA")), c.pf_afa) << c.more;
    }
  }
}

TEST_F(OpeningAnalyticsTest, LinesTakeTheFirstFreeIdAndTheirCategoryRules) {
  const std::string id = invoice("S", "SZ1", "--pforg I --kiegy 1000 --pfafa 200");
  ASSERT_FALSE(id.empty()) << errors();
  // Ends in a space so that each call can append its own options, the category first of all.
  const std::string line = "line " + id + " --afakulcs 27 --netto 1000 --afa 270 ";
  EXPECT_EQ(tool(line + "--afamod EB").code, 1) << "a sales category on a supplier invoice";
  EXPECT_EQ(tool(line + "--afamod ''").code, 1);
  EXPECT_TRUE(said("Kötelező kitölteni."));
  EXPECT_EQ(tool(line + "--afamod BB --tafakulcs 27").out, "001\n") << errors();
  EXPECT_EQ(tool(line + "--afamod BB").out, "002\n");
  EXPECT_EQ(rows("anal_tet").front().at("T_AFAKULCS"), "") << "the technical rate only for BF and BK";
  ASSERT_EQ(tool("delete " + id + " 001").code, 0) << errors();
  // The freed 001 is given out again, not 003. The new row stands after 002 in the table, which is
  // why the ids read 002, 001.
  EXPECT_EQ(tool(line + "--afamod BB").out, "001\n");
  EXPECT_EQ(line_ids(id), (std::vector<std::string>{"002", "001"}));
  // A reverse-charge line ends the invoice's cash accounting.
  EXPECT_EQ(tool(line + "--afamod BK --afakulcs 0 --tafakulcs 27").code, 0) << errors();
  EXPECT_TRUE(said("Az áfa kategória miatt a számla nem lehet pénzforgalmi szemléletű."));
  // The invoice began with PFORG "I" and PF_AFA 200; storing the BK line changed both in the
  // header, although the command only named a line.
  EXPECT_EQ(header(id).at("PFORG"), "N");
  EXPECT_EQ(std::stod(header(id).at("PF_AFA")), 0);
  EXPECT_EQ(rows("anal_tet").back().at("T_AFAKULCS"), "27");
}

TEST_F(OpeningAnalyticsTest, AnInvoiceGoesWithItsLinesUnlessAVatReturnNamesIt) {
  const std::string kept = invoice("E", "K1");
  const std::string gone = invoice("E", "G1");
  for (const std::string& id : {kept, gone})
    ASSERT_EQ(tool("line " + id + " --afamod EB --afakulcs 27 --netto 100 --afa 27").code, 0) << errors();
  add("afaan", {{{"NY_FEJAZON", kept}, {"NY_TETAZON", "001"}}});
  EXPECT_EQ(tool("delete " + kept + " 001").code, 1);
  EXPECT_EQ(tool("delete " + kept).code, 1);
  EXPECT_TRUE(said("Nem törölhető, áfa nyilvántartásban szerepel."));
  ASSERT_EQ(tool("delete " + gone).code, 0) << errors();
  EXPECT_EQ(rows("anal_fej").size(), 1u);
  // The lines go with their header, while the other invoice's line, which has the same line id
  // 001, stays.
  EXPECT_EQ(line_ids(gone), std::vector<std::string>{});
  EXPECT_EQ(line_ids(kept), std::vector<std::string>{"001"});
}

// The printed list's middle stage: the kind's invoices only, a forint invoice in twelve label
// rows and a currency one in fourteen, a rule between two (the list's first is dropped), the
// gross from the lines.
TEST_F(OpeningAnalyticsTest, TheListPrintsEachInvoiceOfTheKindUnderItsLabels) {
  const std::string huf = invoice("E", "P1", "--kiegy 27000 --bizszam B-1 --fizhat 20250115");
  const std::string eur = invoice("E", "P2", "--dnem EUR --arf 400 --dkiegy 10 --kiegy 4000 --bizszam B-2");
  // A supplier invoice that must not show up in the customer list; without it the filter by kind
  // would go untested.
  ASSERT_FALSE(invoice("S", "P3").empty()) << errors();
  ASSERT_EQ(tool("line " + huf + " --afamod EB --afakulcs 27 --netto 100000 --afa 27000").code, 0) << errors();
  ASSERT_EQ(tool("line " + eur + " --afamod EB --afakulcs 27 --netto 40000 --afa 10800 --dnetto 100 --dafa 27").code, 0)
      << errors();
  const std::vector<std::string> cells = printed("E");
  EXPECT_EQ(header2_, "HEADER2,Vevő");
  // The gross is the line's net plus VAT: 100000 + 27000 gives 127,000.00, and 40000 + 10800 gives
  // 50,800.00, with 100 + 27 = 127.00 EUR in an extra row without a label. P2 has no due date, so
  // its cell holds the payment method alone.
  const std::vector<std::string> expected = {
      "Bizonylatszám:|B-1", "Hivatkozás:|P1", "Bizonylat kelte:|2024.12.15", "Könyvelés:|2024.12.15",
      "Teljesítés dátuma:|2024.12.15", "Fizetési határidő:|2025.01.15 Fizetési mód: Átutalás", "Pénzforgalmi:|",
      "Esemény:|", "Partner:|ADOS " + partner_name("ADOS"),
      "Vevő számla:|311 " + account_name("311"), "Számlaérték:|127,000.00 HUF", "Kiegyenlítés:|27,000.00 HUF",
      "-", "Bizonylatszám:|B-2", "Hivatkozás:|P2", "Bizonylat kelte:|2024.12.15", "Könyvelés:|2024.12.15",
      "Teljesítés dátuma:|2024.12.15", "Fizetési határidő:|Fizetési mód: Átutalás", "Pénzforgalmi:|",
      "Esemény:|", "Partner:|ADOS " + partner_name("ADOS"), "Vevő számla:|311 " + account_name("311"),
      "Számlaérték:|50,800.00 HUF", "|127.00 EUR (Árfolyam: 400.0000)", "Kiegyenlítés:|4,000.00 HUF", "|10.00 EUR"};
  EXPECT_EQ(cells, expected) << out_;
}

// The printed list looks each name up once a run and keeps it: every invoice still shows its
// own partner, account, payment method, cash-accounting name and gross, also after an invoice
// with other ones and when an invoice shares some of them with an earlier one.
TEST_F(OpeningAnalyticsTest, ThePrintedListShowsEachInvoiceItsOwnNamesAndGross) {
  // Adds a second payment method, so that the invoices can differ in its name too.
  add("fmkod", {{{"KOD", "Z"}, {"NEV", "Beszámítás"}}});
  struct Case {
    std::string ref, partner, account, fizmod, pforg, netto, afa;
    std::string method, cash, gross;  // as printed
  };
  // R2 differs from R1 in every name, R3 returns to R1's partner, account and method with the
  // other cash-accounting name, and R4 joins R2's partner to R1's account. A name kept under the
  // wrong key, or carried over from the previous invoice, would therefore show in one of them.
  const std::vector<Case> cases = {
      {"R1", "ADOS", "311", "A", "N", "100000", "27000", "Átutalás", "Nem pénzforgalmi", "127,000.00"},
      {"R2", "MAGAN", "454", "Z", "I", "1000", "50", "Beszámítás", "Pénzforgalmi áfa", "1,050.00"},
      {"R3", "ADOS", "311", "A", "I", "2000", "540", "Átutalás", "Pénzforgalmi áfa", "2,540.00"},
      {"R4", "MAGAN", "311", "Z", "N", "10", "0", "Beszámítás", "Nem pénzforgalmi", "10.00"}};
  for (const Case& c : cases) {
    // Calls the tool directly because invoice() always passes ADOS as the partner. R2's supplier
    // account on a customer invoice brings only a warning, so the exit code is still 0.
    const posting::testing::ToolRun r = tool("add E --kelte 20241215 --hivszam " + c.ref + " --partner " + c.partner +
                                             " --szamla " + c.account + " --fizmod " + c.fizmod + " --pforg " + c.pforg);
    ASSERT_EQ(r.code, 0) << c.ref << ": " << errors();
    const std::string id = r.out.substr(0, r.out.find('\n'));
    ASSERT_EQ(tool("line " + id + " --afamod EB --afakulcs 27 --netto " + c.netto + " --afa " + c.afa).code, 0)
        << c.ref << ": " << errors();
  }
  // The invoices' blocks by their reference, in whatever order the list takes them.
  std::map<std::string, std::vector<std::string>> blocks;
  std::vector<std::string> block;
  // Files the collected cells under the text that follows the reference label, then empties the
  // block for the next invoice. The label's length is counted in bytes, as substr() needs for its
  // accented letters.
  const auto close_block = [&] {
    for (const std::string& cell : block)
      if (cell.rfind("Hivatkozás:|", 0) == 0) blocks[cell.substr(std::string("Hivatkozás:|").size())] = block;
    block.clear();
  };
  for (const std::string& cell : printed("E")) {
    if (cell == "-") close_block();
    else block.push_back(cell);
  }
  // Rules stand only between invoices, so the last block has none after it and must be closed
  // here, or one invoice would be missing.
  close_block();
  // Has to stop the test on a mismatch, since blocks[c.ref] below would quietly insert an empty
  // block for a missing reference.
  ASSERT_EQ(blocks.size(), cases.size()) << out_;
  for (const Case& c : cases) {
    const std::vector<std::string>& b = blocks[c.ref];
    const auto has = [&b](const std::string& cell) { return std::find(b.begin(), b.end(), cell) != b.end(); };
    EXPECT_TRUE(has("Fizetési határidő:|Fizetési mód: " + c.method)) << c.ref << "\n" << out_;
    EXPECT_TRUE(has("Pénzforgalmi:|" + c.cash)) << c.ref << "\n" << out_;
    EXPECT_TRUE(has("Partner:|" + c.partner + " " + partner_name(c.partner))) << c.ref << "\n" << out_;
    EXPECT_TRUE(has("Vevő számla:|" + c.account + " " + account_name(c.account))) << c.ref << "\n" << out_;
    EXPECT_TRUE(has("Számlaérték:|" + c.gross + " HUF")) << c.ref << "\n" << out_;
  }
}

TEST_F(OpeningAnalyticsTest, VerifyFindsWhatTheRulesForbidAndNothingInWhatTheyWrite) {
  const std::string eur = invoice("E", "V1", "--dnem EUR --arf 400 --dkiegy 5");
  const std::string huf = invoice("S", "V2", "--pforg I --kiegy 100 --pfafa 20");
  for (const std::string& id : {eur, huf})
    ASSERT_EQ(tool("line " + id + " --afamod " + (id == eur ? "EB" : "BB") + " --afakulcs 27 --netto 100 --afa 27").code, 0)
        << errors();
  const posting::testing::ToolRun clean = posttool("verify " + co());
  EXPECT_EQ(clean.code, 0) << clean.out;
  EXPECT_EQ(clean.out.find("opening"), std::string::npos) << clean.out;

  // Written past the tool's checks, and each row breaks two rules: 000901 repeats V1 and has a
  // rate of 3 on a forint invoice, 000902 lacks a kind and carries VAT of 5 with PFORG "N".
  add("anal_fej", {{{"NY_FEJAZON", "000901"}, {"V_SZ", "E"}, {"HIVSZAM", "V1"}, {"DNEM", "HUF"}, {"ARF", "3"}},
                   {{"NY_FEJAZON", "000902"}, {"V_SZ", ""}, {"HIVSZAM", "V9"}, {"PF_AFA", "5"}, {"PFORG", "N"}}});
  // Points to an invoice id that no header has.
  add("anal_tet", {{{"NY_FEJAZON", "000999"}, {"NY_TETAZON", "001"}}});
  add("ev_azon", {{{"EV", "2019"}, {"JEL", "1"}, {"TAZON", "000001"}}});
  const std::string out = posttool("verify " + co()).out;
  // Each finding is searched for as a piece of the whole output, so neither their order nor
  // further findings matter.
  for (const std::string finding :
       {"opening reference twice,V1", "forint opening invoice with currency amounts,000901",
        "opening invoice without reference or kind,000902", "cash-accounting VAT without cash accounting,000902",
        "opening line without invoice,000999,001", "year-end row of a year without business year,000001,2019"})
    EXPECT_NE(out.find(finding), std::string::npos) << finding << "\n" << out;
}

}  // namespace
}  // namespace closing
