// The collection of the balance-confirmation letters and the review marks over a small company
// written here: each case of invoices and settlements gives its `szla` and `kiegy` rows and its
// partner's currency, totals and mark.
#include "ledger/ekozlo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "../services/company_tables.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace ledger::testing {
namespace {

using services::testing::Row;

struct EkozloLine {
  std::string account;
  double ft;
  double cur = 0;
};

struct EkozloEntry {
  std::string id, journal, partner, reference, kelte;
  std::vector<EkozloLine> debit, credit;
  Row header = {};
};

const Row kEkozloSale = {{"AFAMOD", "AM"}, {"AFAKULCS", "27"}};

class EkozloTest : public services::testing::CompanyTablesTest {
 protected:
  EkozloTest() {
    for (const char* t : {"tetel", "tart", "kov", "anal_fej", "anal_tet", "szamla"}) table(t);
    table("biztip", true);
  }
  void post(const std::vector<EkozloEntry>& entries) {
    for (const EkozloEntry& e : entries) {
      Row header = e.header;
      header["TAZON"] = e.id;
      header["NAPLO"] = e.journal;
      header["KOD"] = e.partner;
      header["HIVSZAM"] = e.reference;
      header["KELTE"] = e.kelte;
      if (!header.count("BIZSZAM")) header["BIZSZAM"] = "B-" + e.id;
      if (!header.count("DNEM")) header["DNEM"] = "HUF";
      add("tetel", {header});
      for (const auto& [side, lines] : {std::pair{"tart", &e.debit}, std::pair{"kov", &e.credit}})
        for (const EkozloLine& l : *lines)
          add(side, {{{"TAZON", e.id}, {"SZAMLA", l.account}, {"ERTEK", std::to_string(l.ft)},
                      {"DERTEK", std::to_string(l.cur)}}});
    }
  }
  //! The report templates of the letters' tables and the shipped letter texts (flevel).
  void copy_letter_tables() {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* name : {"tablafej", "tabfej", "tabla", "cellak", "forditas"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(name) + ext)))
          std::filesystem::copy_file(etalon / (std::string(name) + ext), dir() / "etalon" / (std::string(name) + ext));
    for (const char* f : {"flevel.dbf", "flevel.fpt"}) std::filesystem::copy_file(etalon / f, dir() / f);
  }
  //! The letter tables and two partners' invoices: A's part paid, A's open one, B's open one.
  void letters_of_two_partners() {
    copy_letter_tables();
    post({
        {"000001", "E00", "A", "A1", "20260110", {{"311", 12700}}, {{"911", 12700}}, {{"FIZHAT", "20260125"}}},
        {"000002", "B00", "A", "A1", "20261130", {{"384", 5000}}, {{"311", 5000}}},
        {"000003", "E00", "A", "A3", "20260301", {{"311", 1000}}, {{"911", 1000}}},
        {"000004", "E00", "B", "B1", "20260401", {{"311", 800}}, {{"911", 800}}},
    });
  }
  static LetterAnswers answers(std::vector<std::string> partners) {
    LetterAnswers a;
    a.partners = std::move(partners);
    a.fordulonap = rt::core::stod("20261231");
    return a;
  }
};

std::string ekozlo_amount(double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); }

//! A partner's rows as one comparable text: "JEL HIVSZAM ERTEK1/ERTEK2 DNEM JEL1" each, then
//! the settlements of each row.
std::string ekozlo_rows(LetterCollection& c, const std::string& partner) {
  std::string out;
  for (const LetterInvoice& r : c.invoices(partner)) {
    if (!out.empty()) out += "; ";
    out += r.jel + " " + r.hivszam + " " + ekozlo_amount(r.ertek1) + "/" + ekozlo_amount(r.ertek2) + " " + r.dnem +
           " [" + r.jel1 + "]";
  }
  return out;
}

std::string ekozlo_partner(const reports::LetterPartner& p) {
  return p.code + " " + (p.currency ? *p.currency : std::string("-")) + " " + ekozlo_amount(p.invoiced) + "/" +
         ekozlo_amount(p.settled) + " [" + p.mark + "]";
}

TEST_F(EkozloTest, EachCaseOfInvoicesAndSettlementsGivesItsRowsTotalsAndMark) {
  post({
      // An unpaid sales invoice.
      {"000001", "E00", "A", "A1", "20260110", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kEkozloSale},
      // Paid 5 000 before the balance date and 7 700 after it.
      {"000002", "E00", "B", "B1", "20260110", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kEkozloSale},
      {"000003", "B00", "B", "B1", "20261130", {{"384", 5000}}, {{"311", 5000}}},
      {"000004", "B00", "B", "B1", "20270105", {{"384", 7700}}, {{"311", 7700}}},
      // A purchase paid in full.
      {"000005", "S00", "C", "C1", "20260201", {{"521", 10000}}, {{"454", 10000}}},
      {"000006", "B00", "C", "C1", "20260301", {{"454", 10000}}, {{"384", 10000}}},
      // An overpaid sales invoice.
      {"000007", "E00", "D", "D1", "20260110", {{"311", 1000}}, {{"911", 1000}}},
      {"000008", "B00", "D", "D1", "20260120", {{"384", 1500}}, {{"311", 1500}}},
      // A partner with a euro and a forint invoice.
      {"000009", "E00", "F", "F1", "20260110", {{"311", 4000, 10}}, {{"911", 4000, 10}}, {{"DNEM", "EUR"}}},
      {"000010", "E00", "F", "F2", "20260110", {{"311", 1000}}, {{"911", 1000}}, {{"DNEM", ""}}},
      // A cash sale with a reference, and two without one (lower-case partner code).
      {"000011", "P00", "G", "G1", "20260110", {{"381", 3000}}, {{"911", 3000}}, {{"AFAMOD", "EA"}}},
      {"000012", "P00", "h", "", "20260110", {{"381", 3000}}, {{"911", 3000}}, {{"AFAMOD", "EA"}}},
      {"000013", "P00", "H", "", "20260111", {{"381", 2000}}, {{"911", 2000}}, {{"AFAMOD", "EA"}}},
      // Never collected: no reference, type "X", after the balance date, a partner not chosen.
      {"000014", "E00", "A", "", "20260110", {{"311", 100}}, {{"911", 100}}},
      {"000015", "E00", "A", "A2", "20260110", {{"311", 100}}, {{"911", 100}}, {{"BIZTIP", "X"}}},
      {"000016", "E00", "A", "A3", "20270101", {{"311", 100}}, {{"911", 100}}},
      {"000017", "E00", "Z", "Z1", "20260110", {{"311", 100}}, {{"911", 100}}},
  });
  // An opening invoice without any earlier settlement.
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"HIVSZAM", "O1"}, {"V_SZ", "E"}, {"KOD", "K"}, {"KELTE", "20251201"},
                    {"DNEM", "HUF"}, {"KIEGY", "0"}}});
  add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"NETTO", "5000"}}});

  LetterCollection c;
  ASSERT_EQ(FLEV_KIGYUJT(c, answers({"A", "B", "C", "D", "F", "G", "H", "K"})), "");
  struct Case {
    std::string partner, rows, totals;
  };
  // Sales, purchases, opening invoices, cash invoices: partners in order of first appearance.
  const std::vector<Case> cases = {
      {"A", "E A1 12700.00/0.00 HUF [*]", "A HUF 12700.00/0.00 [*]"},
      {"B", "E B1 12700.00/5000.00 HUF [*]", "B HUF 12700.00/5000.00 [*]"},
      {"D", "E D1 1000.00/1500.00 HUF [*]", "D HUF 1000.00/1500.00 [*]"},
      {"F", "E F1 10.00/0.00 EUR [*]; E F2 1000.00/0.00 HUF [*]", "F - 0.00/0.00 [*]"},
      {"C", "S C1 10000.00/10000.00 HUF []", "C HUF -10000.00/-10000.00 []"},
      {"K", "E O1 5000.00/0.00 HUF [*]", "K HUF 5000.00/0.00 [*]"},
      {"G", "E G1 3000.00/3000.00 HUF []", "G HUF 3000.00/3000.00 []"},
      {"H", "E  3000.00/3000.00 HUF []; E  2000.00/2000.00 HUF []", "H HUF 5000.00/5000.00 []"},
  };
  ASSERT_EQ(c.CEGEK.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(ekozlo_rows(c, cases[i].partner), cases[i].rows) << cases[i].partner;
    EXPECT_EQ(ekozlo_partner(c.CEGEK[i]), cases[i].totals) << cases[i].partner;
  }
  // The settlements: one bank row before the date; the cash sale's own payment; the opening
  // invoice's undated earlier settlement of 0.
  auto settled = [&](const std::string& partner) {
    std::string out;
    for (const LetterInvoice& r : c.invoices(partner)) {
      for (const LetterSettlement& s : c.settlements(r.rec))
        out += "(" + s.bizszam + " " + s.kelte + " " + ekozlo_amount(s.ertek) + ")";
    }
    return out;
  };
  EXPECT_EQ(settled("B"), "(B-000003 20261130 5000.00)");
  EXPECT_EQ(settled("G"), "(B-000011 20260110 3000.00)");
  EXPECT_EQ(settled("K"), "(  0.00)");
}

TEST_F(EkozloTest, TheFilterMarksPartnersByTheirOpenInvoices) {
  post({
      {"000001", "E00", "A", "A1", "20260110", {{"311", 12700}}, {{"911", 12700}}},
      {"000002", "E00", "A", "A2", "20260110", {{"311", 500}}, {{"911", 500}}},
      {"000003", "B00", "A", "A2", "20260120", {{"384", 500}}, {{"311", 500}}},
      {"000004", "S00", "C", "C1", "20260201", {{"521", 10000}}, {{"454", 10000}}},
      {"000005", "B00", "C", "C1", "20260301", {{"454", 10000}}, {{"384", 10000}}},
      // Overpaid: open whatever the threshold, as an unpaid one is.
      {"000006", "E00", "D", "D1", "20260110", {{"311", 1000}}, {{"911", 1000}}},
      {"000007", "B00", "D", "D1", "20260120", {{"384", 1500}}, {{"311", 1500}}},
  });
  struct Case {
    LetterFilter filter;
    double threshold;
    std::string expected;  // per partner: mark, then the marks of its invoices in date order
  };
  const std::vector<Case> cases = {
      {LetterFilter::rendezetlen, 0, "A*:**|D*:*|C*:*"},
      // An unmarked partner keeps the marks the collection gave its invoices.
      {LetterFilter::rendezett, 0, "A:*.|D:*|C:."},
      {LetterFilter::rendezett, 1, "A:*.|D:*|C*:."},
      {LetterFilter::rendezetlen, 1, "A*:*.|D*:*|C:."},
      {LetterFilter::rendezetlen, 600, "A*:*.|D:*|C:."},
      {LetterFilter::osszes, 1, "A*:*.|D*:*|C*:."},
  };
  for (const Case& k : cases) {
    LetterCollection c;
    ASSERT_EQ(FLEV_KIGYUJT(c, answers({"A", "C", "D"})), "");
    CEGSZURES_ALKALMAZ(c, k.filter, k.threshold);
    std::string got;
    for (const reports::LetterPartner& p : c.CEGEK) {
      if (!got.empty()) got += "|";
      got += p.code + p.mark + ":";
      for (const LetterInvoice& r : c.invoices(p.code)) got += r.jel1.empty() ? "." : r.jel1;
    }
    EXPECT_EQ(got, k.expected) << static_cast<int>(k.filter) << " " << k.threshold;
  }
}

TEST_F(EkozloTest, TotalsFollowTheMarkedInvoicesOfASingleCurrencyPartner) {
  post({
      {"000001", "E00", "A", "A1", "20260110", {{"311", 12700}}, {{"911", 12700}}},
      {"000002", "E00", "A", "A2", "20260210", {{"311", 500}}, {{"911", 500}}},
      {"000003", "B00", "A", "A2", "20260220", {{"384", 500}}, {{"311", 500}}},
  });
  LetterCollection c;
  ASSERT_EQ(FLEV_KIGYUJT(c, answers({"A"})), "");
  EXPECT_EQ(ekozlo_partner(c.CEGEK[0]), "A HUF 13200.00/500.00 [*]");
  CEGOSSZESEN(c, 0, false, true, 1);
  EXPECT_EQ(ekozlo_partner(c.CEGEK[0]), "A HUF 12700.00/0.00 [*]");
  CEGOSSZESEN(c, 0, false, true, 0);
  EXPECT_EQ(ekozlo_partner(c.CEGEK[0]), "A HUF 13200.00/500.00 [*]");
}

TEST_F(EkozloTest, AnEmptyCollectionEndsWithItsMessage) {
  post({{"000001", "E00", "A", "A1", "20270110", {{"311", 100}}, {{"911", 100}}}});
  {
    LetterCollection c;
    EXPECT_EQ(rt::core::cp852_to_utf8(FLEV_KIGYUJT(c, answers({"A"}))), "Az adott időszakra eredménytelen a kigyűjtés.");
    EXPECT_TRUE(c.CEGEK.empty());
  }
  // The work tables go with the collection.
  for (const auto& e : std::filesystem::directory_iterator(dir()))
    EXPECT_FALSE(e.path().filename().string().starts_with("EK")) << e.path();
}

// The letter's tables over the shipped templates and the shipped "*" text: each kind of
// invoice gives its rows, each amount on its side.
TEST_F(EkozloTest, TheLetterTablesPutEachAmountOnItsSide) {
  copy_letter_tables();
  post({
      {"000001", "E00", "A", "A1", "20260110", {{"311", 12700}}, {{"911", 12700}}, {{"FIZHAT", "20260125"}}},
      {"000002", "B00", "A", "A1", "20261130", {{"384", 5000}}, {{"311", 5000}}},
      {"000003", "S00", "A", "A2", "20260201", {{"521", 10000}}, {{"454", 10000}}},
      {"000004", "B00", "A", "A2", "20260301", {{"454", 10000}}, {{"384", 10000}}},
      {"000005", "E00", "A", "A3", "20260301", {{"311", 1000}}, {{"911", 1000}}},
      {"000006", "B00", "A", "A3", "20260320", {{"384", 1500}}, {{"311", 1500}}},
  });
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"HIVSZAM", "O1"}, {"V_SZ", "S"}, {"KOD", "A"}, {"KELTE", "20251201"},
                    {"DNEM", "HUF"}, {"KIEGY", "0"}}});
  add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"NETTO", "5000"}}});
  framework::DBOPEN("EKOZLOTEST", "flevel", dir(), "FLEVEL");
  framework::current_area().go_top();
  LetterCollection c;
  LetterAnswers a = answers({"A"});
  ASSERT_EQ(FLEV_KIGYUJT(c, a), "");
  for (const std::string settled : {"N", "I"}) {
    a.settled = settled;
    const reports::LetterReport invoices = CEGSZAMLAI(c, a, 1);
    EXPECT_EQ(invoices.owner, invoices.prefix);
    // Incoming opening invoice with its undated earlier settlement of 0; an outgoing invoice
    // part paid; the settled purchase only with "I", its balance 0 in F; an overpaid sale.
    std::vector<std::string> expected = {
        "CCDDZZ 0 |Számla||2025.12.01||0|5000",
        "CCDDZZ 0 |Korábbi kiegyenlítés",
        "CCDDZZ 0 44444444|Számla összesen||||0|5000",
        "CCDDZZ 0 5555555|Egyenleg||||0|5000",
        "CCDDZZ 0 |Számla|B-000001|2026.01.10|2026.01.25|12700",
        "CCDDZZ 0 |Kiegyenlítés|B-000002|2026.11.30||0|5000",
        "CCDDZZ 0 44444444|Számla összesen||||12700|5000",
        "CCDDZZ 0 5555555|Egyenleg||||7700",
    };
    if (settled == "I")
      expected.insert(expected.end(), {"CCDDZZ 0 |Számla|B-000003|2026.02.01||0|10000",
                                       "CCDDZZ 0 |Kiegyenlítés|B-000004|2026.03.01||10000",
                                       "CCDDZZ 0 44444444|Számla összesen||||10000|10000", "CCDDZN 0 5555555|Egyenleg"});
    expected.insert(expected.end(), {"CCDDZZ 0 |Számla|B-000005|2026.03.01||1000",
                                     "CCDDZZ 0 |Kiegyenlítés|B-000006|2026.03.20||0|1500",
                                     "CCDDZZ 0 44444444|Számla összesen||||1000|1500",
                                     "CCDDZZ 0 5555555|Egyenleg||||0|500"});
    EXPECT_EQ(reports::testing::report_rows({.last = 'F', .cell_info = true}), expected) << settled;
    // The heads are the version's texts.
    EXPECT_EQ(rt::core::cp852_to_utf8(reports::TNEV("2E")), "Számlázott összeg");
    framework::LISTATABLAZARAS(invoices.owner, invoices.prefix);
  }
  const reports::LetterReport balance = CEGEGYENLEGTABLA(c, 1);
  const std::vector<std::string> expected = {"CNC 0 |Számlázott összeg:|-1300|HUF", "CNC 0 |Kiegyenlített összeg:|-3500|HUF",
                                             "CNC 0 555555|Egyenleg:|2200|HUF"};
  EXPECT_EQ(reports::testing::report_rows({.last = 'C', .cell_info = true}), expected);
  framework::LISTATABLAZARAS(balance.owner, balance.prefix);
}

// The letters of a run make each report's tables once and empty them for the next letter: each
// letter's rows and heads read as the tables made afresh for it give them, whatever the letter
// before left (more rows, a version's own head), and the tables go with the run.
TEST_F(EkozloTest, ARunsLettersReadAsIfEachMadeItsOwnTables) {
  letters_of_two_partners();
  framework::DBOPEN("EKOZLOTEST", "flevel", dir(), "FLEVEL");
  rt::dbf::WorkArea& flevel = framework::current_area();
  flevel.go_top();
  const auto set_head = [&flevel](const std::string& text) {
    flevel.lock_record();
    flevel.put("M13", rt::core::Value(rt::core::utf8_to_cp852(text)));
    flevel.unlock();
  };
  LetterCollection c;
  const LetterAnswers a = answers({"A", "B"});
  ASSERT_EQ(FLEV_KIGYUJT(c, a), "");
  ASSERT_EQ(c.CEGEK.size(), 2u);
  // The rows and the heads of the open report.
  const auto read = [](char last) {
    std::vector<std::string> out = reports::testing::report_rows({.last = last, .cell_info = true});
    for (const char* head : {"2B", "2C", "2D", "2E", "2F"}) out.push_back(rt::core::cp852_to_utf8(reports::TNEV(head)));
    return out;
  };
  const auto letter_files = [this] {
    int n = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir()))
      n += f.path().filename().string().rfind("LI", 0) == 0 || f.path().filename().string().rfind("li", 0) == 0;
    return n;
  };
  struct Case {
    int entry;
    const char* head;  // the version's M13; "" leaves the shipped caption
  };
  const std::vector<Case> cases = {{1, "Saját bizonylatszám"}, {2, ""}, {1, ""}, {2, "Másik fej"}};
  {
    const reports::LetterRun run = letter_run(c, a);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::to_string(k.entry) + " " + k.head);
      set_head(k.head);
      const reports::LetterReport fresh = CEGSZAMLAI(c, a, k.entry);
      const std::vector<std::string> fresh_invoices = read('F');
      reports::close_letter_report(fresh);
      const reports::LetterReport fresh_balance = CEGEGYENLEGTABLA(c, k.entry);
      const std::vector<std::string> fresh_balance_rows = read('C');
      reports::close_letter_report(fresh_balance);

      const reports::LetterReport balance = run.CEGEGYENLEGTABLA(k.entry);
      EXPECT_TRUE(balance.kept);
      EXPECT_EQ(read('C'), fresh_balance_rows);
      reports::close_letter_report(balance);
      const reports::LetterReport invoices = run.CEGSZAMLAI(k.entry);
      EXPECT_EQ(read('F'), fresh_invoices);
      reports::close_letter_report(invoices);
    }
    EXPECT_GT(letter_files(), 0);
  }
  EXPECT_EQ(letter_files(), 0);
}

// An invoice's settlements are read in one pass of kiegy and kept: each invoice's come out as
// the tag on REC gives them, and a row appended to kiegy since is among them.
TEST_F(EkozloTest, AnInvoicesSettlementsAreKiegysRowsOfItsRecordInRecordOrder) {
  letters_of_two_partners();
  LetterCollection c;
  const LetterAnswers a = answers({"A", "B"});
  ASSERT_EQ(FLEV_KIGYUJT(c, a), "");
  rt::dbf::WorkArea& k = c.kiegy();
  const auto by_tag = [&k](std::uint32_t rec) {
    std::vector<std::string> out;
    framework::area_index(k).set_order("rec");
    for (bool found = framework::area_index(k).seek(rt::core::str(rec, 7), true);
         found && !k.eof() && k.get("REC").as_number() == rec; k.skip())
      out.push_back(rt::core::alltrim(k.get("BIZSZAM").as_text()) + "|" + rt::core::alltrim(k.get("KELTE").as_text()) +
                    "|" + ekozlo_amount(k.get("ERTEK").as_number()));
    return out;
  };
  const auto kept = [&c](std::uint32_t rec) {
    std::vector<std::string> out;
    for (const LetterSettlement& s : c.settlements(rec)) {
      EXPECT_EQ(s.rec, rec);
      out.push_back(s.bizszam + "|" + s.kelte + "|" + ekozlo_amount(s.ertek));
    }
    return out;
  };
  const auto append = [&k](std::uint32_t rec, const char* bizszam) {
    k.append_record({{k.field_pos("REC"), rt::core::Value::number(rec, 0)},
                     {k.field_pos("BIZSZAM"), rt::core::Value(std::string(bizszam))},
                     {k.field_pos("KELTE"), rt::core::Value(std::string("20261201"))},
                     {k.field_pos("ERTEK"), rt::core::Value::number(10, 2)}});
  };
  // Each step appends (record, document) rows to kiegy first (none for the first).
  struct Case {
    std::vector<std::pair<std::uint32_t, const char*>> appended;
  };
  const std::vector<Case> cases = {{{}}, {{{1, "X-1"}}}, {{{3, "X-3"}, {1, "X-2"}}}, {{{99, "X-99"}}}};
  const std::uint32_t rows = c.szla().record_count();
  ASSERT_GE(rows, 3u);
  for (const Case& step : cases) {
    for (const auto& [rec, bizszam] : step.appended) append(rec, bizszam);
    for (std::uint32_t rec = 1; rec <= rows + 1; ++rec) {
      SCOPED_TRACE(rec);
      EXPECT_EQ(kept(rec), by_tag(rec));
    }
  }
  EXPECT_EQ(kept(1).back(), "X-2|20261201|10.00");
  EXPECT_EQ(kept(99), std::vector<std::string>{"X-99|20261201|10.00"});
}

// Inside the writers' letter loop a letter's tables are not closed but kept open for the next
// letter (reports rule 7): whatever order the letters ask for the two reports in, each reads as
// the tables made afresh for it, its tables stay open after its close until the loop ends, and
// the loop's end (a failed one too) leaves the aliases free for the next list.
TEST_F(EkozloTest, ALetterLoopKeepsItsTablesOpenFromLetterToLetter) {
  letters_of_two_partners();
  const auto text = [](const char* t) { return rt::core::Value(rt::core::utf8_to_cp852(t)); };
  make_table(dir(), "partner", {"NEV:C:50", "ORSZAG:C:20", "IRSZ:C:8", "VAROS:C:30", "UTCA:C:20", "UZ_NEV:C:25",
                                "TEL1:C:15", "BANK1:C:20", "BANK2:C:24", "ADOIG:C:20"},
             {{text("Próba Kft."), text(""), text("1111"), text("Budapest"), text("Fő utca 1."), text(""), text(""),
               text(""), text(""), text("")}});
  make_table(dir(), "vsz", {"KOD:C:10", "NEV:C:60", "CIMZETT:C:40", "ORSZAG:C:40", "IRSZ:C:8", "VAROS:C:30", "UTCA:C:50",
                            "FLEV:C:1"},
             {{text("A"), text("Vevő A"), text(""), text(""), text("6720"), text("Szeged"), text("Tisza 2."), text("")},
              {text("B"), text("Vevő B"), text(""), text(""), text("4025"), text("Debrecen"), text("Piac 3."), text("")}},
             {{"kod", "upper(kod)"}});
  // The sender's register row only (not the program's partner table, whose tags the index
  // check would make).
  rt::dbf::WorkArea& partner = framework::NET_USE(dir() / "partner", false, "PARTNER");
  LetterCollection c;
  const LetterAnswers a = answers({"A", "B"});
  ASSERT_EQ(FLEV_KIGYUJT(c, a), "");
  ASSERT_EQ(c.CEGEK.size(), 2u);
  const LetterTables tables;
  const auto read = [](char last) {
    std::vector<std::string> out = reports::testing::report_rows({.last = last, .cell_info = true});
    for (const char* head : {"2B", "2C", "2E"}) out.push_back(rt::core::cp852_to_utf8(reports::TNEV(head)));
    return out;
  };
  const auto open_tables = [] { return rt::dbf::workspace().find("TABLAFEJ") != nullptr; };

  // Each letter's tables in turn, 'E' the balance report, 'S' the invoices; the loop throws
  // after the letter `fail` (0: none).
  struct Case {
    std::vector<std::string> letters;  // by partner, in order
    int fail;
  };
  const std::vector<Case> cases = {
      {{"S", "S"}, 0},  {{"ES", "ES"}, 0}, {{"SS", "SE"}, 0}, {{"ESE", "SES"}, 0},
      {{"S", "SS"}, 1}, {{"E", ""}, 2},
  };
  const reports::LetterRun run = letter_run(c, a);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.letters[0] + "/" + k.letters[1] + " fail " + std::to_string(k.fail));
    // As the tables made afresh for each letter read, with the version of the letter.
    std::map<std::pair<int, char>, std::vector<std::string>> fresh;
    for (int entry = 1; entry <= 2; ++entry) {
      reports::letter_data(run, run.CEGEK[static_cast<std::size_t>(entry - 1)]);
      const reports::LetterReport balance = CEGEGYENLEGTABLA(c, entry);
      fresh[{entry, 'E'}] = read('C');
      reports::close_letter_report(balance);
      const reports::LetterReport invoices = CEGSZAMLAI(c, a, entry);
      fresh[{entry, 'S'}] = read('F');
      reports::close_letter_report(invoices);
    }
    ASSERT_FALSE(open_tables());
    int letters = 0;
    const auto write = [&](int entry, const reports::LetterPartner&, const reports::LetterData&) {
      for (const char kind : k.letters[static_cast<std::size_t>(entry - 1)]) {
        const reports::LetterReport report = kind == 'E' ? run.CEGEGYENLEGTABLA(entry) : run.CEGSZAMLAI(entry);
        EXPECT_EQ(read(kind == 'E' ? 'C' : 'F'), (fresh[{entry, kind}])) << entry << kind;
        reports::close_letter_report(report);
        EXPECT_TRUE(open_tables()) << entry << kind;
      }
      if (++letters == k.fail) throw std::runtime_error("letter failed");
    };
    if (k.fail == 0) {
      EXPECT_TRUE(reports::each_letter(run, write).empty());
    } else {
      EXPECT_THROW(reports::each_letter(run, write), std::runtime_error);
    }
    EXPECT_FALSE(open_tables());
    // Outside the loop a close closes at once.
    const reports::LetterReport again = run.CEGSZAMLAI(1);
    EXPECT_EQ(read('F'), (fresh[{1, 'S'}]));
    reports::close_letter_report(again);
    EXPECT_FALSE(open_tables());
  }
  framework::close_area(partner.number());
}

}  // namespace
}  // namespace ledger::testing
