// posttool report hidol on the posting test company: the bands of the days past due, the open
// rows with their settlements and postings, what is not listed (settled exactly, overpaid, an
// unsettled credit note, an opening invoice its earlier settlement covers), and both prints.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ledger/hidolist.h"
#include "ledger_tool_fixture.h"
#include "runtime/core/literal.h"

namespace ledger::testing {
namespace {

using rt::core::operator""_852;

// Days past due d = cut-off - due date against the seven bands; an empty due date is d = 0.
TEST(HidolistBandTest, DaysPastDueFallInTheirBands) {
  const std::string cutoff = "20250331";
  const struct {
    const char* due;
    int days;
    int band;
  } cases[] = {{"20250405", -5, 1}, {"20250331", 0, 1}, {"20250330", 1, 2},  {"20250301", 30, 2},  {"20250228", 31, 3},
               {"20250130", 60, 3}, {"20250129", 61, 4}, {"20241231", 90, 4}, {"20241230", 91, 5}, {"20241001", 181, 6},
               {"20241002", 180, 5}, {"20240405", 360, 6}, {"20240404", 361, 7}, {"", 0, 1},        {"        ", 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(aging_band(cutoff, c.due), c.band) << c.due << " d=" << c.days;
  EXPECT_EQ(aging_band_text(1), "Nem lejárt"_852);
  EXPECT_EQ(aging_band_text(2), " 0 - 30 nap");
  EXPECT_EQ(aging_band_text(7), "360 napon túli"_852);
}

class HidolistPosttoolTest : public LedgerToolTest {
 protected:
  HidolistPosttoolTest() {
    // Band 4 at 31 March: partly paid, a payment after the cut-off not counted.
    invoice("000001", "H1", "ADOS", "20250101", "20250115", "SZ-1", 1000);
    payment("000002", "B00", "H1", "ADOS", "20250201", "BK-1", 400);
    payment("000003", "B00", "H1", "ADOS", "20250405", "BK-2", 600);
    // Settled exactly, overpaid, an unsettled credit note: not listed.
    invoice("000004", "H2", "ADOS", "20250105", "20250120", "SZ-2", 500);
    payment("000005", "B00", "H2", "ADOS", "20250210", "BK-3", 500);
    invoice("000006", "H3", "MAGAN", "20250106", "20250125", "SZ-3", 300);
    payment("000007", "P00", "H3", "MAGAN", "20250211", "PT-1", 400);
    invoice("000008", "H4", "MAGAN", "20250107", "20250125", "SZ-4", 200, "-");
    // Band 3 by its invoice, its credit note due in band 1 counted in.
    invoice("000009", "H5", "MAGAN", "20250120", "20250215", "SZ-5", 800);
    invoice("000010", "H5", "MAGAN", "20250301", "20250410", "SZ-6", 100, "-");
    // A euro invoice paid with less, the loss closing it: not listed.
    entry("000011", "E00", {{"KELTE", "20250110"}, {"FIZHAT", "20250125"}, {"HIVSZAM", "H6"}, {"KOD", "KULF"},
                            {"BIZSZAM", "SZ-7"}, {"DNEM", "EUR"}});
    line("tart", "000011", "311", 390000, 1000);
    line("kov", "000011", "911", 390000, 1000);
    payment("000012", "B01", "H6", "KULF", "20250201", "BK-4", 385000);
    entry("000013", "E00", {{"KELTE", "20250201"}, {"HIVSZAM", "H6"}, {"KOD", "KULF"}, {"BIZSZAM", "AK-1"}, {"BIZTIP", "V"}});
    line("tart", "000013", "311", 5000);
    line("kov", "000013", "311", 5000);
    // Another partner's open invoice in band 4.
    invoice("000016", "H8", "MAGAN", "20250108", "20250126", "SZ-10", 150);
    // Without a due date: not yet due.
    invoice("000014", "H7", "ADOS", "20250301", "", "SZ-8", 250);
    // A supplier invoice.
    entry("000015", "S00", {{"KELTE", "20250101"}, {"FIZHAT", "20250110"}, {"HIVSZAM", "B1"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-9"}});
    line("tart", "000015", "521", 400);
    line("kov", "000015", "454", 400);
    // Opening invoices: one partly settled before the opening, one covered.
    add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"KOD", "ADOS"}, {"SZAMLA", "311"},
                      {"KELTE", "20241210"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-1"}, {"DNEM", "HUF"}, {"KIEGY", "200"}},
                     {{"NY_FEJAZON", "000002"}, {"V_SZ", "E"}, {"HIVSZAM", "NY2"}, {"KOD", "MAGAN"}, {"SZAMLA", "311"},
                      {"KELTE", "20241211"}, {"FIZHAT", "20241231"}, {"BIZSZAM", "NYSZ-2"}, {"DNEM", "HUF"}, {"KIEGY", "100"}},
                     // Nothing settled before the opening: its "Nyitó" record of 0 all the same.
                     {{"NY_FEJAZON", "000003"}, {"V_SZ", "E"}, {"HIVSZAM", "NY3"}, {"KOD", "MAGAN"}, {"SZAMLA", "311"},
                      {"KELTE", "20241120"}, {"FIZHAT", "20241201"}, {"BIZSZAM", "NYSZ-3"}, {"DNEM", "HUF"}, {"KIEGY", "0"}}});
    add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NETTO", "1000"}, {"AFA", "270"}},
                     {{"NY_FEJAZON", "000002"}, {"NETTO", "100"}, {"AFA", "0"}},
                     {{"NY_FEJAZON", "000003"}, {"NETTO", "50"}, {"AFA", "0"}}});
  }

  void invoice(const std::string& id, const std::string& ref, const std::string& kod, const std::string& kelte,
               const std::string& fizhat, const std::string& bizszam, double value, const std::string& biztip = "") {
    entry(id, "E00", {{"KELTE", kelte}, {"FIZHAT", fizhat}, {"HIVSZAM", ref}, {"KOD", kod}, {"BIZSZAM", bizszam},
                      {"BIZTIP", biztip}});
    line("tart", id, "311", value);
    line("kov", id, "911", value);
  }
  void payment(const std::string& id, const std::string& naplo, const std::string& ref, const std::string& kod,
               const std::string& kelte, const std::string& bizszam, double value) {
    entry(id, naplo, {{"KELTE", kelte}, {"HIVSZAM", ref}, {"KOD", kod}, {"BIZSZAM", bizszam}});
    line("tart", id, naplo[0] == 'B' ? "384" : "381", value);
    line("kov", id, "311", value);
  }

  std::string run(const std::string& answers) {
    const posting::testing::ToolRun r = posttool("report " + co() + " hidol " + answers + " --today 20250401");
    EXPECT_EQ(r.code, 0) << errors();
    return r.out;
  }
  //! The references of the listed rows, in order.
  std::vector<std::string> references(const std::string& answers) {
    std::vector<std::string> out;
    for (const std::string& line : text_lines(run(answers))) {
      const std::vector<std::string> f = csv_fields(line);
      if (f[0] == "row") out.push_back(f[2]);
    }
    return out;
  }
};

TEST_F(HidolistPosttoolTest, TheOpenRowsOfABandWithTheirSettlementsAndPostings) {
  EXPECT_EQ(run("--kind V --cutoff 20250331 --band 4 --by partners --select all"),
            "row,ADOS,H1,20250101,20250115,SZ-1,HUF,1000.00,0.00,0.00,2,,400.00,0.00,600.00\n"
            "row,MAGAN,H8,20250108,20250126,SZ-10,HUF,150.00,0.00,0.00,1,,0.00,0.00,150.00\n"
            "row,ADOS,NY1,20241210,20241231,NYSZ-1,HUF,1270.00,0.00,0.00,2,,200.00,0.00,1070.00\n"
            "settlement,H1,B00,400.00,000002,BK-1,20250201,0.00\n"
            "posting,H1,000001\n"
            "posting,H8,000016\n"
            "settlement,NY1,,200.00,N,,,0.00\n"
            "posting,NY1,\n");
  EXPECT_EQ(run("--kind V --cutoff 20250331 --band 5 --by partners --select all"),
            "row,MAGAN,NY3,20241120,20241201,NYSZ-3,HUF,50.00,0.00,0.00,1,,0.00,0.00,50.00\n"
            "settlement,NY3,,0.00,N,,,0.00\n"
            "posting,NY3,\n");
}

struct HidolistCase {
  const char* what;
  std::string answers;
  std::vector<std::string> references;
};

TEST_F(HidolistPosttoolTest, BandKindAndSelectionChooseTheRows) {
  const std::string customers = "--kind V --cutoff 20250331 --by partners --select all --band ";
  const std::vector<HidolistCase> cases = {
      {"not yet due: no due date; the credit note due later stays with its invoice", customers + "1", {"H7"}},
      {"0 to 30 days: nothing", customers + "2", {}},
      {"31 to 60 days: the invoice less its credit note", customers + "3", {"H5"}},
      {"61 to 90 days: the open ones", customers + "4", {"H1", "H8", "NY1"}},
      {"91 to 180 days: the opening row settled by nothing", customers + "5", {"NY3"}},
      {"181 to 360 days", customers + "6", {}},
      {"over 360 days", customers + "7", {}},
      {"by the customer account", "--kind V --cutoff 20250331 --band 4 --by accounts --select 311", {"H1", "H8", "NY1"}},
      {"one partner: the settled, the overpaid and the credit note left out",
       "--kind V --cutoff 20250331 --band 4 --by partners --select MAGAN", {"H8"}},
      {"a later cut-off: the late payment settles H1", "--kind V --cutoff 20250415 --band 4 --by partners --select all", {"H8"}},
      {"a later cut-off: the opening row moves on", "--kind V --cutoff 20250415 --band 5 --by partners --select all", {"NY1", "NY3"}},
      {"the suppliers", "--kind S --cutoff 20250331 --band 4 --by partners --select all", {"B1"}},
  };
  for (const HidolistCase& c : cases) EXPECT_EQ(references(c.answers), c.references) << c.what;
}

TEST_F(HidolistPosttoolTest, ThePrintsByPartnerAndCombined) {
  const std::string answers = "--kind V --cutoff 20250331 --band 4 --by partners --select all --print ";
  // By partner: a heading row per owner, its invoices, its subtotal and a rule; the total
  // carries the subtotals' caption.
  EXPECT_EQ(run(answers + "1"),
            "HEADER2,Fordulónap: 2025.03.31\n"
            "HEADER3,Intervallum: 61- 90 nap\n"
            "LISTAVEGE,\n"
            "0000000001,CCDCZZZ,4,555555555555555,ADOS,Adószámos Kft.,,,0,0,0,,,,,,,,,\n"
            "0000000002,CCDDNNN,0,,,SZ-1,20250101,20250115,1000,400,600,,,,,,,,,\n"
            "0000000003,CCDDNNN,0,,,NYSZ-1,20241210,20241231,1270,200,1070,,,,,,,,,\n"
            "0000000004,CCDDNNN,0,555555555555555,,Összesen:,,,2270,600,1670,,,,,,,,,\n"
            "9999998,CCDDNNN,0,,,,,,0,0,0,,,,,,,,,\n"
            "0000000006,CCDCZZZ,4,555555555555555,MAGAN,Magánszemély,,,0,0,0,,,,,,,,,\n"
            "0000000007,CCDDNNN,0,,,SZ-10,20250108,20250126,150,0,150,,,,,,,,,\n"
            "0000000008,CCDDNNN,0,555555555555555,,Összesen:,,,150,0,150,,,,,,,,,\n"
            "0000000009,CCDDNNN,4,555555555555555,,Összesen:,,,2420,600,1820,,,,,,,,,\n");
  // Combined: every invoice in owner order and one total; a band text beginning with a blank
  // follows caption 121 as it is.
  EXPECT_EQ(run(answers + "2"),
            "HEADER2,Fordulónap: 2025.03.31\n"
            "HEADER3,Intervallum: 61- 90 nap\n"
            "LISTAVEGE,\n"
            "0000000001,CDDNNN,0,,SZ-1,20250101,20250115,1000,400,600,,,,,,,,,,\n"
            "0000000002,CDDNNN,0,,NYSZ-1,20241210,20241231,1270,200,1070,,,,,,,,,,\n"
            "0000000003,CDDNNN,0,,SZ-10,20250108,20250126,150,0,150,,,,,,,,,,\n"
            "0000000004,CDDNNN,4,555555555555555,Összesen:,,,2420,600,1820,,,,,,,,,,\n");
  // A band text without a leading blank gets one.
  EXPECT_NE(run("--kind V --cutoff 20250331 --band 1 --by partners --select all --print 2").find("HEADER3,Intervallum: Nem lejárt\n"),
            std::string::npos);
}

}  // namespace
}  // namespace ledger::testing
