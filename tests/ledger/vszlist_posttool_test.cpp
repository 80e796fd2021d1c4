// posttool report vszlista on the posting test company: the invoice rows with their classes,
// settlements, posting lists and the left-out text, by partners and by accounts, at both
// cut-offs, grouped and narrowed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ledger/vszlist.h"
#include "ledger_tool_fixture.h"

namespace ledger::testing {
namespace {

class VszlistPosttoolTest : public LedgerToolTest {
 protected:
  VszlistPosttoolTest() {
    // Underpaid: 12,700 with 5,000 paid.
    entry("000001", "E00", {{"KELTE", "20250110"}, {"FIZHAT", "20250125"}, {"HIVSZAM", "A1"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-1"}});
    line("tart", "000001", "311", 12700);
    line("kov", "000001", "911", 12700);
    entry("000002", "B00", {{"KELTE", "20250201"}, {"HIVSZAM", "A1"}, {"KOD", "ADOS"}, {"BIZSZAM", "BK-1"}});
    line("tart", "000002", "384", 5000);
    line("kov", "000002", "311", 5000);
    // Settled by two payments whose cents only add up as whole cents.
    entry("000003", "E00", {{"KELTE", "20250115"}, {"FIZHAT", "20250130"}, {"HIVSZAM", "a2"}, {"KOD", "MAGAN"}, {"BIZSZAM", "SZ-2"}});
    line("tart", "000003", "311", 100);
    line("kov", "000003", "911", 100);
    entry("000004", "B00", {{"KELTE", "20250120"}, {"HIVSZAM", "A2"}, {"KOD", "MAGAN"}, {"BIZSZAM", "BK-2"}});
    line("tart", "000004", "384", 33.33);
    line("kov", "000004", "311", 33.33);
    entry("000011", "B00", {{"KELTE", "20250121"}, {"HIVSZAM", "A2"}, {"KOD", "MAGAN"}, {"BIZSZAM", "BK-3"}});
    line("tart", "000011", "384", 66.67);
    line("kov", "000011", "311", 66.67);
    // Unsettled at the period's end, paid after it.
    entry("000005", "E00", {{"KELTE", "20250120"}, {"FIZHAT", "20250304"}, {"HIVSZAM", "A3"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-3"}});
    line("tart", "000005", "311", 1000);
    line("kov", "000005", "911", 1000);
    entry("000006", "B00", {{"KELTE", "20250310"}, {"HIVSZAM", "A3"}, {"KOD", "ADOS"}, {"BIZSZAM", "BK-4"}});
    line("tart", "000006", "384", 1000);
    line("kov", "000006", "311", 1000);
    // Without a reference: named in the left-out text; one of the year before is not.
    entry("000007", "E00", {{"KELTE", "20250125"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-4"}});
    line("tart", "000007", "311", 300);
    line("kov", "000007", "911", 300);
    entry("000012", "E00", {{"KELTE", "20241215"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-0"}});
    line("tart", "000012", "311", 300);
    line("kov", "000012", "911", 300);
    // Overpaid.
    entry("000008", "E00", {{"KELTE", "20250130"}, {"HIVSZAM", "A4"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-5"}});
    line("tart", "000008", "311", 500);
    line("kov", "000008", "911", 500);
    entry("000009", "B00", {{"KELTE", "20250205"}, {"HIVSZAM", "A4"}, {"KOD", "ADOS"}, {"BIZSZAM", "BK-5"}});
    line("tart", "000009", "384", 800);
    line("kov", "000009", "311", 800);
    // A cash sale: settled by its own cash entry.
    entry("000010", "P00", {{"KELTE", "20250105"}, {"KOD", "MAGAN"}, {"BIZSZAM", "PT-1"}, {"AFAMOD", "EB"}});
    line("tart", "000010", "381", 2540);
    line("kov", "000010", "911", 2540);
    // A purchase invoice, not in the customer list.
    entry("000013", "S00", {{"KELTE", "20250110"}, {"HIVSZAM", "B1"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-9"}});
    line("tart", "000013", "521", 400);
    line("kov", "000013", "454", 400);
  }

  std::string run(const std::string& answers) {
    const posting::testing::ToolRun r = posttool("report " + co() + " vszlista " + answers);
    EXPECT_EQ(r.code, 0) << errors();
    return r.out;
  }
};

const std::string kCustomers = "--kind V --basis 1 --from 20250101 --to 20250228 --today 20250401 ";

TEST_F(VszlistPosttoolTest, RowsClassesSettlementsAndPostingsOfTheCustomerInvoices) {
  EXPECT_EQ(run(kCustomers + "--cutoff period --by partners --select all"),
            "row,MAGAN,,20250105,,PT-1,HUF,2540.00,0.00,0.00,4,,2540.00,0.00,0.00\n"
            "row,ADOS,A1,20250110,20250125,SZ-1,HUF,12700.00,0.00,0.00,2,,5000.00,0.00,7700.00\n"
            "row,MAGAN,a2,20250115,20250130,SZ-2,HUF,100.00,0.00,0.00,4,,100.00,0.00,0.00\n"
            "row,ADOS,A3,20250120,20250304,SZ-3,HUF,1000.00,0.00,0.00,1,,0.00,0.00,1000.00\n"
            "row,ADOS,A4,20250130,,SZ-5,HUF,500.00,0.00,0.00,3,,800.00,0.00,-300.00\n"
            "settlement,,P00,2540.00,P,PT-1,20250105,0.00\n"
            "posting,,000010\n"
            "settlement,A1,B00,5000.00,000002,BK-1,20250201,0.00\n"
            "posting,A1,000001\n"
            "settlement,a2,B00,33.33,000004,BK-2,20250120,0.00\n"
            "settlement,a2,B00,66.67,000011,BK-3,20250121,0.00\n"
            "posting,a2,000003\n"
            "posting,A3,000005\n"
            "settlement,A4,B00,800.00,000009,BK-5,20250205,0.00\n"
            "posting,A4,000008\n"
            "left out,\"000007,\"\n");
}

struct VszlistCase {
  const char* what;
  std::string answers;
  std::vector<std::string> rows;  //!< reference and class of each row, in order
};

TEST_F(VszlistPosttoolTest, CutOffSelectionGroupingAndNarrowingChooseTheRows) {
  // Paid back instead of paid (a payment of sign "-"): settled -100 of 100, in no class.
  entry("000014", "E00", {{"KELTE", "20250205"}, {"FIZHAT", "20250301"}, {"HIVSZAM", "A5"}, {"KOD", "KULF"}, {"BIZSZAM", "SZ-6"}});
  line("tart", "000014", "311", 100);
  line("kov", "000014", "911", 100);
  entry("000015", "B00", {{"KELTE", "20250210"}, {"HIVSZAM", "A5"}, {"KOD", "KULF"}, {"BIZSZAM", "BK-6"}, {"BIZTIP", "-"}});
  line("tart", "000015", "384", 100);
  line("kov", "000015", "311", 100);
  // A partner whose code holds a quote: narrowing to it must not break the filter.
  add("vsz", {{{"KOD", "O'K"}, {"NEV", "Idézőjel Bt."}}});
  entry("000016", "E00", {{"KELTE", "20250206"}, {"FIZHAT", "20250301"}, {"HIVSZAM", "A6"}, {"KOD", "O'K"}, {"BIZSZAM", "SZ-7"}});
  line("tart", "000016", "311", 50);
  line("kov", "000016", "911", 50);
  const std::vector<VszlistCase> cases = {
      {"settled up to today: the payment after the period counts",
       kCustomers + "--cutoff today --by partners --select all",
       {":4", "A1:2", "a2:4", "A3:4", "A4:3", "A5:", "A6:1"}},
      {"by the customer account", kCustomers + "--cutoff period --by accounts --select 311",
       {"A1:2", "a2:4", "A3:1", "A4:3", "A5:", "A6:1"}},
      {"one partner chosen", kCustomers + "--cutoff period --by partners --select MAGAN", {":4", "a2:4"}},
      {"unsettled only", kCustomers + "--cutoff period --by partners --select all --group 1", {"A3:1", "A6:1"}},
      {"underpaid only", kCustomers + "--cutoff period --by partners --select all --group 2", {"A1:2"}},
      {"overpaid only", kCustomers + "--cutoff period --by partners --select all --group 3", {"A4:3"}},
      {"every unsettled class, the one in no class among them",
       kCustomers + "--cutoff period --by partners --select all --group 6", {"A1:2", "A3:1", "A4:3", "A5:", "A6:1"}},
      {"settled, narrowed to one partner", kCustomers + "--cutoff period --by partners --select all --group 4 --narrow magan",
       {":4", "a2:4"}},
      {"narrowed to the code holding a quote",
       kCustomers + "--cutoff period --by partners --select all --narrow \"o'k\"", {"A6:1"}},
      {"due dates up to the day, an empty one among them; payments after it do not count",
       "--kind V --basis 2 --from 20250131 --today 20250401 --cutoff period --by partners --select all",
       {":4", "A1:1", "a2:4", "A4:1"}},
      {"the suppliers", "--kind S --basis 1 --from 20250101 --to 20250228 --today 20250401 --cutoff period --by partners --select all",
       {"B1:1"}},
  };
  for (const VszlistCase& c : cases) {
    std::vector<std::string> got;
    for (const std::string& line : text_lines(run(c.answers))) {
      const std::vector<std::string> f = csv_fields(line);
      if (f[0] == "row") got.push_back(f[2] + ":" + f[10]);
    }
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

TEST_F(VszlistPosttoolTest, ThePrintsByOwnerWithSubtotalsAndTheGrandTotal) {
  const std::string answers = kCustomers + "--cutoff period --by partners --select all ";
  // The browse's columns by reference within the owner: subtotals, a rule between owners, the
  // grand total after a rule.
  EXPECT_EQ(run(answers + "--print 2 --order 3"),
            "HEADER1,Vevő számlák és kiegyenlítéseik\n"
            "HEADER2,Számla kelte: 2025.01.01 - 2025.02.28\n"
            "HEADER3,\n"
            "LISTAVEGE,\n"
            "0000000001,CCDDZZZ,4,555555555555555,Adószámos Kft.,,,,0,0,0,,,,,,,,,\n"
            "0000000002,CCDDNNN,0,,A1,SZ-1,20250110,20250125,12700,5000,7700,,,,,,,,,\n"
            "0000000003,CCDDNNN,0,,A3,SZ-3,20250120,20250304,1000,0,1000,,,,,,,,,\n"
            "0000000004,CCDDNNN,0,,A4,SZ-5,20250130,,500,800,-300,,,,,,,,,\n"
            "0000000005,CCDDNNN,0,555555555555555,Összesen:,,,,14200,5800,8400,,,,,,,,,\n"
            "9999998,CCDDNNN,0,,,,,,0,0,0,,,,,,,,,\n"
            "0000000007,CCDDZZZ,4,555555555555555,Magánszemély,,,,0,0,0,,,,,,,,,\n"
            "0000000008,CCDDNNN,0,,,PT-1,20250105,,2540,2540,0,,,,,,,,,\n"
            "0000000009,CCDDNNN,0,,a2,SZ-2,20250115,20250130,100,100,0,,,,,,,,,\n"
            "0000000010,CCDDNNN,0,555555555555555,Összesen:,,,,2640,2640,0,,,,,,,,,\n"
            "9999998,CCDDNNN,0,,,,,,0,0,0,,,,,,,,,\n"
            "0000000012,CCDDNNN,4,555555555555555,Mindösszesen:,,,,16840,8440,8400,,,,,,,,,\n");
  // After "Rendezett számlák" only the settled invoices, with their settlements; the cash sale
  // carries its own payment on its row, without settlement or rule rows.
  EXPECT_EQ(run(answers + "--group 4 --print 1"),
            "HEADER1,Vevő számlák és kiegyenlítéseik - Rendezett számlák\n"
            "HEADER2,Számla kelte: 2025.01.01 - 2025.02.28\n"
            "HEADER3,\n"
            "LISTAVEGE,\n"
            "0000000001,CCCCDDZZZ,4,555555555555555,MAGAN,Magánszemély,,,,,0,0,0,,,,,,,\n"
            "0000000002,CCCCDDZZ,0,,Számla,,Pénztár,PT-1,20250105,,2540,2540,,,,,,,,\n"
            "0000000003,CCCCDDZZ,0,,Számla,a2,,SZ-2,20250115,20250130,100,0,,,,,,,,\n"
            "0000000004,CCCCDDZN,0,,Kiegyenlítés,,Bank,BK-2,20250120,,0,33.33,,,,,,,,\n"
            "0000000005,CCCCDDZN,0,,,,Bank,BK-3,20250121,,0,66.67,,,,,,,,\n"
            "9999998,CCCCDDNZ,0,,,,,,,,0,0,,,,,,,,\n"
            "0000000007,CCCCDDNZ,0,555555555555555,Összesen:,,,,,,2640,2640,,,,,,,,\n"
            "0000000008,CCCCDDNZ,4,555555555555555,Mindösszesen:,,,,,,2640,2640,,,,,,,,\n");
}

// A euro invoice of 390,000 paid with 385,000 and its exchange loss of 5,000, a forint invoice
// with an exchange gain, and an open invoice of the opening (reversals: VszlistHistoryTest).
class VszlistExchangeTest : public LedgerToolTest {
 protected:
  VszlistExchangeTest() {
    settled_euro_invoice({"000001", "000002", "000003", "EU1", "1", "20250110", "20250201", 390000, 385000, "V"});
    entry("000004", "E00", {{"KELTE", "20250112"}, {"HIVSZAM", "FT1"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-2"}});
    line("tart", "000004", "311", 1000);
    line("kov", "000004", "911", 1000);
    entry("000005", "E00", {{"KELTE", "20250220"}, {"HIVSZAM", "FT1"}, {"KOD", "ADOS"}, {"BIZSZAM", "AK-2"}, {"BIZTIP", "N"}});
    line("tart", "000005", "311", 30);
    line("kov", "000005", "311", 30);
    // An exchange difference without a reference is no invoice and is not named either.
    entry("000006", "E00", {{"KELTE", "20250221"}, {"KOD", "ADOS"}, {"BIZSZAM", "AK-3"}, {"BIZTIP", "N"}});
    line("tart", "000006", "311", 10);
    line("kov", "000006", "311", 10);
    add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                      {"KELTE", "20241210"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-1"}, {"DNEM", "HUF"}, {"KIEGY", "200"}}});
    add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NETTO", "1000"}, {"AFA", "270"}}});
  }

  //! A customer invoice of 1,000.00 EUR of partner KULF, paid in full in the euro bank, and the
  //! exchange difference entry between the two forint values: ids, reference, the number's
  //! suffix of the three documents ("SZ-", "BK-", "AK-"), the invoice's and the payment's date.
  struct EuroInvoice {
    const char *invoice, *payment, *difference, *reference, *number, *kelte, *paid_on;
    double value, paid;
    const char* type;
  };
  void settled_euro_invoice(const EuroInvoice& e) {
    const std::string number = e.number;
    entry(e.invoice, "E00", {{"KELTE", e.kelte}, {"HIVSZAM", e.reference}, {"KOD", "KULF"}, {"BIZSZAM", "SZ-" + number},
                             {"DNEM", "EUR"}});
    line("tart", e.invoice, "311", e.value, 1000);
    line("kov", e.invoice, "911", e.value, 1000);
    entry(e.payment, "B01", {{"KELTE", e.paid_on}, {"HIVSZAM", e.reference}, {"KOD", "KULF"}, {"BIZSZAM", "BK-" + number},
                             {"DNEM", "EUR"}});
    line("tart", e.payment, "385", e.paid, 1000);
    line("kov", e.payment, "311", e.paid, 1000);
    entry(e.difference, "E00", {{"KELTE", e.paid_on}, {"HIVSZAM", e.reference}, {"KOD", "KULF"}, {"BIZSZAM", "AK-" + number},
                                {"BIZTIP", e.type}});
    line("tart", e.difference, "311", std::fabs(e.value - e.paid));
    line("kov", e.difference, "311", std::fabs(e.value - e.paid));
  }

  std::string rows_of(const std::string& answers) {
    const posting::testing::ToolRun r = posttool("report " + co() + " vszlista " + answers);
    EXPECT_EQ(r.code, 0) << errors();
    std::string out;
    for (const std::string& line : text_lines(r.out))
      if (line.rfind("row,", 0) == 0 || line.rfind("left out,", 0) == 0) out += line + "\n";
    return out;
  }
};

TEST_F(VszlistExchangeTest, ExchangeDifferencesByModeAndTheOpeningInvoice) {
  const std::string period = "--kind V --basis 1 --from 20250101 --to 20250228 --today 20250401 --cutoff period --by partners --select all";
  // Forint mode: the loss lowers the euro invoice to what was paid, the gain raises the other.
  EXPECT_EQ(rows_of(period),
            "row,KULF,EU1,20250110,,SZ-1,EUR,385000.00,1000.00,0.00,4,,385000.00,1000.00,0.00\n"
            "row,ADOS,FT1,20250112,,SZ-2,HUF,1030.00,0.00,0.00,1,,0.00,0.00,1030.00\n");
  // Currency mode: only the euro invoice, compared in euros, its loss beside it.
  EXPECT_EQ(rows_of(period + " --currency"),
            "row,KULF,EU1,20250110,,SZ-1,EUR,390000.00,1000.00,-5000.00,4,,385000.00,1000.00,0.00\n");
  // The opening invoice on the year's first due date, with what was settled before the opening.
  EXPECT_EQ(rows_of("--kind V --basis 2 --from 20250101 --today 20250401 --cutoff today --by partners --select ADOS --opening I"),
            "row,ADOS,NY1,20241210,20241231,NYSZ-1,HUF,1270.00,0.00,0.00,2,,200.00,0.00,1070.00\n"
            "row,ADOS,FT1,20250112,,SZ-2,HUF,1030.00,0.00,0.00,1,,0.00,0.00,1030.00\n");
  // Without it only the invoice without a due date (an empty date is before every day).
  EXPECT_EQ(rows_of("--kind V --basis 2 --from 20250101 --today 20250401 --cutoff today --by partners --select ADOS --opening N"),
            "row,ADOS,FT1,20250112,,SZ-2,HUF,1030.00,0.00,0.00,1,,0.00,0.00,1030.00\n");
}

// Rows that a list must take without failing: an opening row of another kind than "E" or
// "S" adds nothing, one without lines adds a zero value, and an invoice of a document type
// that is not in the table counts as of sign "+".
TEST_F(VszlistExchangeTest, UnusualRowsAddNothingOrTheirPlainValue) {
  add("anal_fej", {{{"NY_FEJAZON", "000002"}, {"V_SZ", "X"}, {"HIVSZAM", "NY2"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                    {"KELTE", "20241211"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-2"}, {"DNEM", "HUF"}},
                   {{"NY_FEJAZON", "000003"}, {"V_SZ", "E"}, {"HIVSZAM", "NY3"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                    {"KELTE", "20241212"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-3"}, {"DNEM", "HUF"}}});
  add("anal_tet", {{{"NY_FEJAZON", "000002"}, {"NETTO", "700"}, {"AFA", "0"}}});
  entry("000011", "E00", {{"KELTE", "20250113"}, {"HIVSZAM", "FT2"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-3"}, {"BIZTIP", "Q"}});
  line("tart", "000011", "311", 500);
  line("kov", "000011", "911", 500);
  EXPECT_EQ(rows_of("--kind V --basis 2 --from 20250101 --today 20250401 --cutoff today --by partners --select ADOS "
                    "--opening I"),
            "row,ADOS,NY1,20241210,20241231,NYSZ-1,HUF,1270.00,0.00,0.00,2,,200.00,0.00,1070.00\n"
            "row,ADOS,NY3,20241212,20241231,NYSZ-3,HUF,0.00,0.00,0.00,4,,0.00,0.00,0.00\n"
            "row,ADOS,FT1,20250112,,SZ-2,HUF,1030.00,0.00,0.00,1,,0.00,0.00,1030.00\n"
            "row,ADOS,FT2,20250113,,SZ-3,HUF,500.00,0.00,0.00,1,,0.00,0.00,500.00\n");
}

TEST_F(VszlistExchangeTest, OnlyTheListsOwnKindsExchangeDifferencesAndTheCutOffCount) {
  // Entries that share the forint invoice's reference: a supplier journal's exchange difference
  // and a customer one after the cut-off; one walk over the reference meets both, neither counts.
  entry("000007", "S00", {{"KELTE", "20250215"}, {"HIVSZAM", "FT1"}, {"KOD", "ADOS"}, {"BIZSZAM", "AK-4"}, {"BIZTIP", "N"}});
  line("tart", "000007", "454", 70);
  line("kov", "000007", "454", 70);
  entry("000008", "E00", {{"KELTE", "20250305"}, {"HIVSZAM", "FT1"}, {"KOD", "ADOS"}, {"BIZSZAM", "AK-5"}, {"BIZTIP", "N"}});
  line("tart", "000008", "311", 40);
  line("kov", "000008", "311", 40);
  const std::string period = "--kind V --basis 1 --from 20250101 --to 20250228 --today 20250401 --by partners --select ADOS";
  struct Case {
    const char* cutoff;
    const char* row;
  };
  for (const Case& c : {Case{"period", "row,ADOS,FT1,20250112,,SZ-2,HUF,1030.00,0.00,0.00,1,,0.00,0.00,1030.00\n"},
                        Case{"today", "row,ADOS,FT1,20250112,,SZ-2,HUF,1070.00,0.00,0.00,1,,0.00,0.00,1070.00\n"}})
    EXPECT_EQ(rows_of(period + " --cutoff " + c.cutoff), c.row) << c.cutoff;
}

TEST_F(VszlistExchangeTest, TheCurrencyPrintOfOneCurrencyHasItsCurrencyTotals) {
  const std::string out = posttool("report " + co() +
                                   " vszlista --kind V --basis 1 --from 20250101 --to 20250228 --today 20250401 --cutoff period "
                                   "--by partners --select all --currency --print 2").out;
  // The currency row and the forint row of the invoice; one currency: currency subtotal and total.
  EXPECT_EQ(out,
            "HEADER1,Vevő számlák és kiegyenlítéseik\n"
            "HEADER2,Számla kelte: 2025.01.01 - 2025.02.28\n"
            "HEADER3,\n"
            "LISTAVEGE,\n"
            "0000000001,CCDDCZZZZ,4,555555555555555,Ausland GmbH,,,,,0,0,0,0,,,,,,,\n"
            "0000000002,CCDDCNNZN,0,,EU1,SZ-1,20250110,,EUR,1000,1000,0,0,,,,,,,\n"
            "0000000003,CCDDCNNNN,0,,,,,,HUF,390000,385000,-5000,0,,,,,,,\n"
            "0000000004,CCDDCNNZN,0,555555555555555,Összesen:,,,,EUR,1000,1000,0,0,,,,,,,\n"
            "0000000005,CCDDCNNNN,0,555555555555555,,,,,HUF,390000,385000,-5000,0,,,,,,,\n"
            "9999998,CCDDCNNNN,0,,,,,,,0,0,0,0,,,,,,,\n"
            "0000000007,CCDDCNNZN,4,555555555555555,Mindösszesen:,,,,EUR,1000,1000,0,0,,,,,,,\n"
            "0000000008,CCDDCNNNN,4,555555555555555,,,,,HUF,390000,385000,-5000,0,,,,,,,\n");
}

// Invoices with a history, written as the journal writes them (`posttool add`, `posttool
// reverse`): an invoice and its reversal, a December invoice reversed in January, and an
// invoice with a credit note of sign "-" and a payment.
class VszlistHistoryTest : public LedgerToolTest {
 protected:
  VszlistHistoryTest() {
    reverse(add("--journal E00 --kelte 20250110 --fizhat 20250125 --hivszam H1 --partner ADOS --bizszam SZ-1 "
                "--t 311=1000 --k 911=1000"),
            "20250201");
    reverse(add("--journal E00 --kelte 20241210 --fizhat 20241231 --hivszam H3 --partner ADOS --bizszam SZ-0 "
                "--t 311=500 --k 911=500"),
            "20250105");
    add("--journal E00 --kelte 20250115 --fizhat 20250130 --hivszam H2 --partner MAGAN --bizszam SZ-2 --t 311=1000 --k 911=1000");
    add("--journal E00 --kelte 20250120 --hivszam H2 --partner MAGAN --bizszam JSZ-2 --biztip - --t 311=200 --k 911=200");
    add("--journal B00 --kelte 20250125 --hivszam H2 --partner MAGAN --bizszam BK-1 --t 384=300 --k 311=300");
    reverse(add("--journal E00 --kelte 20250118 --hivszam H4 --partner KULF --bizszam SZ-4 --dnem EUR --rate 400 "
                "--t 311=40000/100 --k 911=40000/100"),
            "20250120");
  }
  //! The new entry's id.
  std::string add(const std::string& args) {
    const posting::testing::ToolRun r = posttool("add " + co() + " " + args);
    EXPECT_EQ(r.code, 0) << args << ": " << errors();
    return r.out.substr(0, 6);
  }
  void reverse(const std::string& id, const std::string& date) {
    EXPECT_EQ(posttool("reverse " + co() + " " + id + " --kelte " + date + " --konyveles " + date).code, 0) << errors();
  }
  //! Per row "reference:value:class:history", then per row its postings "reference>ids".
  std::vector<std::string> rows_of(const std::string& answers) {
    const posting::testing::ToolRun r = posttool("report " + co() + " vszlista --kind V --basis 1 --today 20250401 "
                                                 "--cutoff period --by partners " + answers);
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::string> out;
    std::map<std::string, std::string> postings;
    for (const std::string& line : text_lines(r.out)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f[0] == "row") out.push_back(f[2] + ":" + f[7] + ":" + f[10] + ":" + f[11]);
      if (f[0] == "posting") postings[f[1]] += (postings[f[1]].empty() ? "" : ",") + f[2];
    }
    for (const auto& [reference, ids] : postings) out.push_back(reference + ">" + ids);
    return out;
  }
};

TEST_F(VszlistHistoryTest, AReversalJoinsItsInvoicesRowAndACreditNoteSumsIntoIt) {
  const std::vector<VszlistCase> cases = {
      {"the reversed invoice one row marked S at 0, settled; the reversal of December's invoice a row of its own "
       "marked H; the credit note lowers its invoice",
       "--from 20250101 --to 20250228 --select all",
       {"H3:-500.00:1:H", "H1:0.00:4:S", "H2:800.00:2:", "H4:0.00:4:S", "H1>000001,000002", "H2>000005,000006",
        "H3>000004", "H4>000008,000009"}},
      {"December: the invoice marked S, its January reversal after the period not counted",
       "--from 20241201 --to 20241231 --select all",
       {"H3:500.00:1:S", "H3>000003"}},
  };
  for (const VszlistCase& c : cases) EXPECT_EQ(rows_of(c.answers), c.rows) << c.what;
}

// The browse's layout takes its history column (the "E" variant) only while a shown row has a
// history: narrowed to the partner without one, the plain layout.
TEST_F(VszlistHistoryTest, ThePrintsHistoryColumnFollowsTheShownRows) {
  struct Case {
    const char* what;
    std::string answers;
    std::vector<std::string> rows;  //!< types and cells A to G of the invoice rows
  };
  const std::string answers = "--from 20250101 --to 20250228 --select all --print 2 --order 3";
  const std::vector<Case> cases = {
      {"every partner: the reversed invoice names its correcting entry", answers,
       {"CCCDDNNN|H1|SZ-1|H: SZ-1|20250110|20250125|0|0", "CCCDDNNN|H3|SZ-0|E: SZ-0|20250105|20241231|-500|0",
        "CCCDDNNN|H4|SZ-4|H: SZ-4|20250118||0|0", "CCCDDNNN|H2|SZ-2||20250115|20250130|800|300"}},
      {"narrowed to the partner without a history", answers + " --narrow MAGAN",
       {"CCDDNNN|H2|SZ-2|20250115|20250130|800|300|500"}},
      {"in currency: the euro invoice and its reversal", answers + " --currency",
       {"CCCDDCNNZN|H4|SZ-4|H: SZ-4|20250118||EUR|0", "CCCDDCNNNN||||||HUF|0"}},
  };
  for (const Case& c : cases) {
    const posting::testing::ToolRun r =
        posttool("report " + co() + " vszlista --kind V --basis 1 --today 20250401 --cutoff period --by partners " + c.answers);
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::string> got;
    for (const std::string& line : text_lines(r.out)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f.size() < 11 || f[0] == "9999998" || f[3] == "555555555555555" || f[2] != "0") continue;
      std::string row = f[1];
      for (std::size_t i = 4; i <= 10; ++i) row += "|" + f[i];
      got.push_back(row);
    }
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

// A euro invoice paid at a higher rate with its exchange gain is the mirror of the one paid at
// a lower rate with its loss: both settled at 0, each difference among its invoice's postings.
TEST_F(VszlistExchangeTest, AGainMirrorsALossAndEachIsAmongItsInvoicesPostings) {
  settled_euro_invoice({"000011", "000012", "000013", "EU3", "3", "20250111", "20250202", 385000, 390000, "N"});
  const posting::testing::ToolRun r = posttool("report " + co() +
                                               " vszlista --kind V --basis 1 --from 20250101 --to 20250228 --today 20250401 "
                                               "--cutoff period --by partners --select KULF");
  EXPECT_EQ(r.code, 0) << errors();
  std::vector<std::string> got;
  for (const std::string& line : text_lines(r.out)) {
    const std::vector<std::string> f = csv_fields(line);
    if (f[0] == "row") got.push_back(f[2] + " " + f[7] + " " + f[10] + " " + f[14]);
    if (f[0] == "posting") got.push_back(f[1] + " " + f[2]);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"EU1 385000.00 4 0.00", "EU3 390000.00 4 0.00", "EU1 000001", "EU1 000003",
                                           "EU3 000011", "EU3 000013"}));
}

// Currency subtotals only where one currency holds: an owner with a euro and a dollar invoice
// has none, two owners each in one currency have their own, and the grand total over both
// currencies is in forints alone.
TEST_F(VszlistExchangeTest, CurrencySumsOnlyWhereOneCurrencyHolds) {
  entry("000011", "E00", {{"KELTE", "20250115"}, {"HIVSZAM", "US1"}, {"KOD", "KULF"}, {"BIZSZAM", "SZ-11"}, {"DNEM", "USD"}});
  line("tart", "000011", "311", 36000, 100);
  line("kov", "000011", "911", 36000, 100);
  entry("000012", "E00", {{"KELTE", "20250116"}, {"HIVSZAM", "US2"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-12"}, {"DNEM", "USD"}});
  line("tart", "000012", "311", 72000, 200);
  line("kov", "000012", "911", 72000, 200);
  entry("000013", "E00", {{"KELTE", "20250117"}, {"HIVSZAM", "EU2"}, {"KOD", "MAGAN"}, {"BIZSZAM", "SZ-13"}, {"DNEM", "EUR"}});
  line("tart", "000013", "311", 39500, 100);
  line("kov", "000013", "911", 39500, 100);
  struct Case {
    const char* what;
    std::string print_and_select;
    std::vector<std::string> sums;  //!< types and cells of the owners' heading and sum rows
  };
  const std::vector<Case> cases = {
      {"the browse's layout, one owner in two currencies: forints only", "--print 2 --select KULF",
       {"CCDDCZZZZ|Ausland GmbH|||||0|0|0|0", "CCDDCNNNN|Összesen:||||HUF|426000|385000|-5000|36000",
        "CCDDCNNNN|Mindösszesen:||||HUF|426000|385000|-5000|36000"}},
      {"the browse's layout, two owners each in one currency: their own currency sums, forints in all",
       "--print 2 --select ADOS,MAGAN",
       {"CCDDCZZZZ|Adószámos Kft.|||||0|0|0|0", "CCDDCNNZN|Összesen:||||USD|200|0|0|200", "CCDDCNNNN|||||HUF|72000|0|0|72000",
        "CCDDCZZZZ|Magánszemély|||||0|0|0|0", "CCDDCNNZN|Összesen:||||EUR|100|0|0|100", "CCDDCNNNN|||||HUF|39500|0|0|39500",
        "CCDDCNNNN|Mindösszesen:||||HUF|111500|0|0|111500"}},
      // The forint value of layout 1 is after the exchange difference; no currency value in two
      // currencies, not even a 0.
      {"with settlements, one owner in two currencies", "--print 1 --select KULF",
       {"CCCCDDZCZCZZZZ|KULF|Ausland GmbH|||||0||0||0|0|0",
        "CCCCDDCZCNNZZ|Összesen:|||||||0|HUF|421000|0|0|385000",
        "CCCCDDCZCNNZZ|Mindösszesen:|||||||0|HUF|421000|0|0|385000"}},
      {"with settlements, one owner in one currency", "--print 1 --select MAGAN",
       {"CCCCDDZCZCZZZZ|MAGAN|Magánszemély|||||0||0||0|0|0",
        "CCCCDDCNCNNZZ|Összesen:||||||EUR|100|HUF|39500|0|0|0",
        "CCCCDDCNCNNZZ|Mindösszesen:||||||EUR|100|HUF|39500|0|0|0"}},
  };
  for (const Case& c : cases) {
    const posting::testing::ToolRun r = posttool("report " + co() +
                                                 " vszlista --kind V --basis 1 --from 20250101 --to 20250228 "
                                                 "--today 20250401 --cutoff period --by partners --currency --order 3 " +
                                                 c.print_and_select);
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::string> sums;
    for (const std::string& line : text_lines(r.out)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f.size() < 17 || f[3] != "555555555555555") continue;
      std::string row = f[1];
      for (std::size_t i = 4; i <= 16; ++i) row += "|" + f[i];
      while (row.back() == '|') row.pop_back();
      sums.push_back(row);
    }
    EXPECT_EQ(sums, c.sums) << c.what;
  }
}

// The class compares whole cents (v the value, s the settled sum).
TEST(VszlistClassTest, ClassesOfValueAndSettledSum) {
  const struct {
    double v, s;
    const char* jel;
  } cases[] = {{100, 0, "1"},   {100, 40, "2"},  {100, 100, "4"}, {100, 140, "3"}, {100, -100, ""},
               {0, 0, "4"},     {-100, -100, "4"}, {100, 33.33 + 33.33 + 33.34, "4"}, {0.004, 0, "4"}};
  for (const auto& c : cases) EXPECT_EQ(settlement_class(c.v, c.s), c.jel) << c.v << " " << c.s;
}

// The store keeps every record of a row; the sums and the next key count them all.
TEST(VszlistStoreTest, TenThousandAndOneRecordsOnOneRow) {
  SettlementStore store;
  for (int i = 0; i < 10001; ++i) store.add({7, "B00", 0.01, "000001", "", "", 0.02});
  store.add({8, "B00", 5, "000002", "", "", 0});
  EXPECT_EQ(store.of(7).size(), 10001u);
  EXPECT_DOUBLE_EQ(store.KIEGYOSSZ(3, 7), 100.01);
  EXPECT_DOUBLE_EQ(store.KIEGYOSSZ(7, 7), 200.02);
  EXPECT_EQ(store.KULCSKEPZES(7), "00000710002");
  EXPECT_EQ(store.KULCSKEPZES(8), "0000080002");
  EXPECT_EQ(store.KULCSKEPZES(9), "0000090001");
  EXPECT_TRUE(store.of(9).empty());
}

}  // namespace
}  // namespace ledger::testing
