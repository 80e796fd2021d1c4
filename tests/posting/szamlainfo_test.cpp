// The invoice, settlement, opening-invoice and account objects over small companies written
// here: an entry is its header and its debit and credit lines.
#include "posting/szamlainfo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "invoice_fixture.h"
#include "../services/company_tables.h"
#include "framework/procedfok.h"
#include "masterdata/biztip.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace posting::testing {
namespace {

using services::testing::Row;
using Entry = InvoiceEntry;
using InvoiceInfoTest = InvoiceCompanyTest;

//! The amounts of an object as one comparable text.
std::string value_text(const szamlainfo& s) {
  auto f = [](double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); };
  return f(s.netto) + " " + f(s.afa) + " " + f(s.brutto) + " | " + f(s.dnetto) + " " + f(s.dafa) + " " +
         f(s.dbrutto) + " | " + f(s.arfkulonb) + " | " + f(s.afa_netto) + " " + f(s.afa_afa);
}

const Row kAm27 = {{"AFAMOD", "AM"}, {"AFAKULCS", "27"}};

TEST_F(InvoiceInfoTest, ValueOfAnInvoice) {
  auto with = [](Row row, const Row& more) {
    row.insert(more.begin(), more.end());
    return row;
  };
  post({
      // A sales invoice: VAT on the credit side only.
      {"000001", "E00", "S1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      // The same typed as a credit note.
      {"000002", "E00", "S2", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, with(kAm27, {{"BIZTIP", "-"}})},
      // A purchase: the debit VAT counts, the credit side is not looked at.
      {"000003", "S00", "P1", {{"511", 8000}, {"466", 2160}}, {{"454", 10160}}, kAm27},
      // Base of "BT" and "BG" from the VAT and the rate; a rate of 0 gives none.
      {"000004", "S00", "BT1", {{"511", 1000}, {"466", 123}}, {{"454", 1123}}, {{"AFAMOD", "BT"}, {"AFAKULCS", "27"}}},
      {"000005", "S00", "BG0", {{"511", 1000}, {"466", 123}}, {{"454", 1123}}, {{"AFAMOD", "BG"}, {"AFAKULCS", "0"}}},
      // An "I" category takes the gross the VAT was taken out of, not the debit total.
      {"000006", "S00", "I1", {{"511", 10300}, {"466", 2700}}, {{"454", 13000}}, {{"AFAMOD", "IK"}, {"AFAKULCS", "27"}}},
      {"000007", "S00", "I0", {{"511", 10300}, {"466", 2700}}, {{"454", 13000}}, {{"AFAMOD", "IK"}, {"AFAKULCS", "0"}}},
      // VAT to whole forints before the net is derived.
      {"000008", "E00", "R4", {{"311", 12700.4}}, {{"911", 10000}, {"467", 2700.4}}, kAm27},
      {"000009", "E00", "R5", {{"311", 12700.5}}, {{"911", 10000}, {"467", 2700.5}}, kAm27},
      // A euro invoice with central-bank values.
      {"000010", "E00", "EU1", {{"311", 127000, 317.5, 128270}},
       {{"911", 100000, 250, 101000}, {"467", 27000, 67.5, 27270}}, with(kAm27, {{"DNEM", "EUR"}, {"PFORG", "N"}})},
      // An invoice and its exchange difference, then a difference typed "X" (sign "-").
      {"000011", "E00", "K1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000012", "E00", "K1", {{"311", 500}}, {{"976", 500}}, {{"BIZTIP", "N"}}},
      {"000013", "E00", "K2", {{"311", 500}}, {{"976", 500}}, {{"BIZTIP", "X"}}},
      // "E" and "V" with one reference: only "E" counts.
      {"000014", "V00", "EV", {{"311", 50}}, {{"467", 50}}, kAm27},
      {"000015", "E00", "EV", {{"311", 1270}}, {{"911", 1000}, {"467", 270}}, kAm27},
      // Cash and general entries without a category are no invoice; with one they are.
      {"000016", "P00", "C1", {{"381", 100}}, {{"311", 100}}, {{"DNEM", "HUF"}}},
      {"000017", "V00", "V1", {{"311", 100}}, {{"911", 100}}},
      {"000018", "P00", "C2", {{"381", 127}}, {{"911", 100}, {"467", 27}}, kAm27},
      {"000019", "P00", "C2", {{"381", 50}}, {{"311", 50}}},
      // Without a category the return VAT is the VAT and there is no base.
      {"000020", "S00", "N1", {{"511", 1000}, {"466", 270}}, {{"454", 1270}}},
  });
  struct Case {
    std::string reference, expected;
  };
  const std::vector<Case> cases = {
      {"S1", "10000.00 2700.00 12700.00 | 0.00 0.00 0.00 | 0.00 | 10000.00 2700.00"},
      {"s1", "10000.00 2700.00 12700.00 | 0.00 0.00 0.00 | 0.00 | 10000.00 2700.00"},
      {"S2", "-10000.00 -2700.00 -12700.00 | 0.00 0.00 0.00 | 0.00 | -10000.00 -2700.00"},
      {"P1", "8000.00 2160.00 10160.00 | 0.00 0.00 0.00 | 0.00 | 8000.00 2160.00"},
      {"BT1", "1000.00 123.00 1123.00 | 0.00 0.00 0.00 | 0.00 | 456.00 123.00"},  // 123 x 100 / 27
      {"BG0", "1000.00 123.00 1123.00 | 0.00 0.00 0.00 | 0.00 | 0.00 123.00"},
      {"I1", "10300.00 2700.00 13000.00 | 0.00 0.00 0.00 | 0.00 | 10000.00 2700.00"},
      {"I0", "10300.00 2700.00 13000.00 | 0.00 0.00 0.00 | 0.00 | 10300.00 2700.00"},
      {"R4", "10000.40 2700.00 12700.40 | 0.00 0.00 0.00 | 0.00 | 10000.00 2700.00"},
      {"R5", "9999.50 2701.00 12700.50 | 0.00 0.00 0.00 | 0.00 | 10000.00 2701.00"},
      {"EU1", "100000.00 27000.00 127000.00 | 250.00 67.50 317.50 | 0.00 | 101000.00 27270.00"},
      {"K1", "10000.00 2700.00 12700.00 | 0.00 0.00 0.00 | 500.00 | 10000.00 2700.00"},
      {"K2", "0.00 0.00 0.00 | 0.00 0.00 0.00 | -500.00 | 0.00 0.00"},
      {"EV", "1000.00 270.00 1270.00 | 0.00 0.00 0.00 | 0.00 | 1000.00 270.00"},
      {"C1", "0.00 0.00 0.00 | 0.00 0.00 0.00 | 0.00 | 0.00 0.00"},
      {"V1", "0.00 0.00 0.00 | 0.00 0.00 0.00 | 0.00 | 0.00 0.00"},
      {"C2", "100.00 27.00 127.00 | 0.00 0.00 0.00 | 0.00 | 100.00 27.00"},
      {"N1", "1000.00 270.00 1270.00 | 0.00 0.00 0.00 | 0.00 | 0.00 270.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_text(szamlainfo{}.szamla_ertek(c.reference, false)), c.expected) << c.reference;

  const szamlainfo euro = szamlainfo{}.szamla_ertek("EU1", false);
  EXPECT_EQ(euro.dnem, "EUR");
  EXPECT_EQ(euro.pforg, "N");
  // A cash entry found for the reference gives its currency although it is no invoice.
  EXPECT_EQ(szamlainfo{}.szamla_ertek("C1", false).dnem, "HUF");
}

TEST_F(InvoiceInfoTest, NotFoundKeepsNoValueAndTheOpeningInvoiceStandsIn) {
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"HIVSZAM", "O1"}, {"V_SZ", "E"}, {"DNEM", "EUR"}, {"PFORG", "I"},
                    {"ARFKULONB", "12"}, {"KIEGY", "500"}, {"DKIEGY", "2"}, {"PF_AFA", "270"}}});
  add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"AFAMOD", "AM"}, {"AFAKULCS", "27"},
                    {"NETTO", "1000"}, {"AFA", "270"}, {"DNETTO", "2.5"}, {"DAFA", "0.68"}}});
  const szamlainfo none = szamlainfo{}.szamla_ertek("O1", false);
  EXPECT_FALSE(none.dnem.has_value());
  EXPECT_FALSE(none.pforg.has_value());
  EXPECT_FALSE(none.korrekcio.has_value());
  EXPECT_EQ(value_text(none), "0.00 0.00 0.00 | 0.00 0.00 0.00 | 0.00 | 0.00 0.00");

  const szamlainfo opening = szamlainfo{}.szamla_ertek("O1", true);
  EXPECT_EQ(opening.dnem, "EUR");
  EXPECT_EQ(opening.pforg, "I");
  EXPECT_EQ(value_text(opening), "1000.00 270.00 1270.00 | 2.50 0.68 3.18 | 12.00 | 1000.00 270.00");

  EXPECT_FALSE(szamlainfo{}.szamla_ertek("NOWHERE", true).dnem.has_value());
}

TEST_F(InvoiceInfoTest, ReversalLinksNameTheOtherDocument) {
  post({
      {"000001", "E00", "R1", {{"311", 127}}, {{"911", 100}, {"467", 27}}, {{"STORNO", "000002"}, {"BIZSZAM", "SZ-1"}}},
      {"000002", "E00", "R1", {{"311", -127}}, {{"911", -100}, {"467", -27}}, {{"ST_TT", "000001"}, {"BIZSZAM", "J-1"}}},
      {"000003", "E00", "R2", {{"311", -127}}, {{"911", -100}, {"467", -27}}, {{"ST_TT", "000001"}}},
      {"000004", "E00", "R3", {{"311", 127}}, {{"911", 100}, {"467", 27}}, {{"STORNO", "000099"}}},
  });
  const szamlainfo reversed = szamlainfo{}.szamla_ertek("R1", false);
  EXPECT_EQ(reversed.korrekcio, "J-1");
  EXPECT_FALSE(reversed.elozmeny.has_value());
  EXPECT_EQ(reversed.brutto, 0);  // the pair cancels out
  const szamlainfo correcting = szamlainfo{}.szamla_ertek("R2", false);
  EXPECT_EQ(correcting.elozmeny, "SZ-1");
  EXPECT_FALSE(correcting.korrekcio.has_value());
  // A link to an entry no longer stored names nothing.
  EXPECT_FALSE(szamlainfo{}.szamla_ertek("R3", false).korrekcio.has_value());
  EXPECT_EQ(szamlainfo{}.tetel_ertek("000002").elozmeny, "SZ-1");
}

TEST_F(InvoiceInfoTest, ValueOfOneEntry) {
  post({
      {"000001", "E00", "S1", {{"311", 12700.5}}, {{"911", 10000}, {"467", 2700.5}}, kAm27},
      {"000002", "E00", "S1", {{"311", 1270}}, {{"911", 1000}, {"467", 270}}, kAm27},
      {"000003", "E00", "K", {{"311", 500}}, {{"976", 500}}, {{"BIZTIP", "V"}, {"DNEM", "EUR"}}},
  });
  const szamlainfo one = szamlainfo{}.tetel_ertek("000001");
  EXPECT_EQ(value_text(one), "9999.50 2701.00 12700.50 | 0.00 0.00 0.00 | 0.00 | 10000.00 2701.00");
  EXPECT_EQ(one.dnem, "   ");
  // A loss lowers the customer invoice's value.
  EXPECT_EQ(value_text(szamlainfo{}.tetel_ertek("000003")), "0.00 0.00 0.00 | 0.00 0.00 0.00 | -500.00 | 0.00 0.00");
  const szamlainfo missing = szamlainfo{}.tetel_ertek("000099");
  EXPECT_FALSE(missing.dnem.has_value());
  EXPECT_EQ(value_text(missing), "0.00 0.00 0.00 | 0.00 0.00 0.00 | 0.00 | 0.00 0.00");
}

// A credit note written with negative amounts is its positive twin negated in every value, the
// return's base too, of every kind of category; a gross of its own sign keeps its base.
TEST_F(InvoiceInfoTest, ANegativeEntryIsItsPositiveTwinNegated) {
  struct Case {
    std::string name, journal;
    std::vector<InvoiceLine> debit, credit;
    services::testing::Row header;
  };
  const std::vector<Case> cases = {
      {"a sale at 27%", "E00", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"a purchase at 27%", "S00", {{"511", 8000}, {"466", 2160}}, {{"454", 10160}}, kAm27},
      {"a margin-scheme purchase", "S00", {{"511", 1000}, {"466", 123}}, {{"454", 1123}},
       {{"AFAMOD", "BT"}, {"AFAKULCS", "27"}}},
      {"a reverse charge", "S00", {{"511", 10300}, {"466", 2700}}, {{"454", 13000}},
       {{"AFAMOD", "IK"}, {"AFAKULCS", "27"}}},
      {"an exempt sale", "E00", {{"311", 5000}}, {{"911", 5000}}, {{"AFAMOD", "AM"}, {"AFAKULCS", "0"}}},
      {"a euro sale", "E00", {{"311", 127000, 317.5, 128270}},
       {{"911", 100000, 250, 101000}, {"467", 27000, 67.5, 27270}}, {{"AFAMOD", "AM"}, {"AFAKULCS", "27"}, {"DNEM", "EUR"}}},
  };
  auto negated = [](std::vector<InvoiceLine> lines) {
    for (InvoiceLine& l : lines) {
      l.ft = -l.ft;
      l.cur = -l.cur;
      l.mnb = -l.mnb;
    }
    return lines;
  };
  auto minus = [](const std::string& text) {
    std::string out, word;
    std::istringstream in(text);
    while (in >> word) {
      if (!out.empty()) out += ' ';
      out += word == "|" || word == "0.00" ? word : word[0] == '-' ? word.substr(1) : "-" + word;
    }
    return out;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plus = rt::core::strzero(++n, 6), neg = rt::core::strzero(++n, 6);
    post({{plus, c.journal, "P" + plus, c.debit, c.credit, c.header},
          {neg, c.journal, "N" + neg, negated(c.debit), negated(c.credit), c.header}});
    const szamlainfo positive = szamlainfo{}.tetel_ertek(plus);
    ASSERT_GT(positive.brutto, 0);
    EXPECT_EQ(value_text(szamlainfo{}.tetel_ertek(neg)), minus(value_text(positive)));
  }
}

// A difference is the change of the invoice's forint value: a customer invoice gains by "N" and
// "Y", loses by "V" and "X"; in a purchase journal the same types count the other way round,
// so a supplier invoice paid with less than its value ends at its settled amount. Other types
// keep their sign in every journal.
TEST_F(InvoiceInfoTest, ExchangeDifferencesCountByTheirJournal) {
  struct Case {
    std::string type, journal, arfkulonb, brutto;
  };
  const std::vector<Case> cases = {
      {"N", "E00", "500.00", "0.00"},   {"V", "E00", "-500.00", "0.00"}, {"X", "E00", "-500.00", "0.00"},
      {"Y", "E00", "500.00", "0.00"},   {"N", "S00", "-500.00", "0.00"}, {"V", "S00", "500.00", "0.00"},
      {"X", "S00", "500.00", "0.00"},   {"Y", "S00", "-500.00", "0.00"}, {"N", "E01", "500.00", "0.00"},
      {"N", "S01", "-500.00", "0.00"},  {"V", "B00", "-500.00", "0.00"}, {"-", "S00", "0.00", "-500.00"},
      {" ", "S00", "0.00", "500.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = rt::core::strzero(++n, 6);
    post({{id, c.journal, "D" + id, {{"454", 500}}, {{"976", 500}}, {{"BIZTIP", c.type}}}});
    const szamlainfo one = szamlainfo{}.tetel_ertek(id);
    EXPECT_EQ(rt::core::alltrim(rt::core::str(one.arfkulonb, 15, 2)), c.arfkulonb) << c.type << " " << c.journal;
    EXPECT_EQ(rt::core::alltrim(rt::core::str(one.brutto, 15, 2)), c.brutto) << c.type << " " << c.journal;
    // The same rule as the sign the screens and lists ask for one document.
    EXPECT_EQ(masterdata::BELOJEL(c.type, c.journal), one.arfkulonb + one.brutto < 0 ? "-" : "+")
        << c.type << " " << c.journal;
  }
  // The worked purchase: an invoice of 390,000 paid with 385,000; the gain "N" of 5,000 lowers
  // it to what was paid.
  post({{"000090", "S00", "P390", {{"511", 390000}}, {{"454", 390000}}, {{"AFAMOD", "AM"}, {"AFAKULCS", "0"}}},
        {"000091", "S00", "P390", {{"454", 5000}}, {{"976", 5000}}, {{"BIZTIP", "N"}}},
        {"000092", "B00", "P390", {{"454", 385000}}, {{"384", 385000}}}});
  const szamlainfo invoice = szamlainfo{}.szamla_ertek("P390", false);
  EXPECT_DOUBLE_EQ(invoice.brutto + invoice.arfkulonb - szamlainfo{}.szamla_kiegy("P390", false).brutto, 0);
}

TEST_F(InvoiceInfoTest, SettlementsOfAReference) {
  post({
      {"000001", "E00", "S1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "B00", "S1", {{"384", 10000, 25}}, {{"311", 10000, 25}}, {{"DNEM", "EUR"}}},
      // A cash payment without a category settles too; its currency is the last kind's.
      {"000003", "P00", "S1", {{"381", 2700}}, {{"311", 2700}}, {{"DNEM", "HUF"}}},
      {"000004", "B00", "O1", {{"384", 400, 1}}, {{"311", 400, 1}}, {{"DNEM", "EUR"}}},
      {"000005", "B00", "O2", {{"384", 400}}, {{"311", 400}}, {{"DNEM", "HUF"}}},
  });
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"HIVSZAM", "O1"}, {"DNEM", "EUR"}, {"KIEGY", "500"}, {"DKIEGY", "2"}},
                   {{"NY_FEJAZON", "000002"}, {"HIVSZAM", "O2"}, {"DNEM", "EUR"}, {"KIEGY", "500"}, {"DKIEGY", "2"}}});
  const szamlainfo paid = szamlainfo{}.szamla_kiegy("S1", true);
  EXPECT_EQ(value_text(paid), "12700.00 0.00 12700.00 | 25.00 0.00 25.00 | 0.00 | 0.00 0.00");
  EXPECT_EQ(paid.dnem, "HUF");
  // Settled before the opening: the currency part only in the invoice's own currency.
  EXPECT_EQ(value_text(szamlainfo{}.szamla_kiegy("O1", true)), "400.00 0.00 900.00 | 1.00 0.00 3.00 | 0.00 | 0.00 0.00");
  EXPECT_EQ(value_text(szamlainfo{}.szamla_kiegy("O1", false)), "400.00 0.00 400.00 | 1.00 0.00 1.00 | 0.00 | 0.00 0.00");
  EXPECT_EQ(value_text(szamlainfo{}.szamla_kiegy("O2", true)), "400.00 0.00 900.00 | 0.00 0.00 0.00 | 0.00 | 0.00 0.00");
  EXPECT_FALSE(szamlainfo{}.szamla_kiegy("NONE", true).dnem.has_value());
}

TEST_F(InvoiceInfoTest, OpeningInvoiceReturnValues) {
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"HIVSZAM", "O1"}, {"V_SZ", "S"}, {"DNEM", "HUF"}, {"KIEGY", "100"}}});
  add("anal_tet", {
                      {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"AFAMOD", "AM"}, {"AFAKULCS", "27"}, {"NETTO", "1000"}, {"AFA", "270"}},
                      // Margin scheme: the full VAT taken out of the gross, 1000 x 27 / 127.
                      {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "002"}, {"AFAMOD", "BT"}, {"AFAKULCS", "27"}, {"NETTO", "1000"}},
                      // A negative line gives both values negative.
                      {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "003"}, {"AFAMOD", "BG"}, {"AFAKULCS", "27"}, {"NETTO", "-500"}},
                      {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "004"}, {"AFAMOD", "BT"}, {"AFAKULCS", "0"}, {"NETTO", "300"}},
                  });
  const nyitoanalinfo o = nyitoanalinfo{}.nyitoanal_ertek("o1");
  EXPECT_EQ(o.v_sz, "S");
  EXPECT_EQ(o.kiegy, 100);
  EXPECT_DOUBLE_EQ(o.netto, 1800);
  EXPECT_DOUBLE_EQ(o.afa, 270);
  EXPECT_DOUBLE_EQ(o.brutto, 2070);
  EXPECT_DOUBLE_EQ(o.szamla_netto, 1000 + 787 - 394 + 300);
  EXPECT_DOUBLE_EQ(o.szamla_afa, 270 + 213 - 106);

  const nyitoanalinfo none = nyitoanalinfo{}.nyitoanal_ertek("O9");
  EXPECT_FALSE(none.dnem.has_value());
  EXPECT_FALSE(none.v_sz.has_value());
  EXPECT_EQ(none.brutto, 0);

  // Without a reference: the caller's current opening invoice.
  framework::DBOPEN("TEST", "anal_fej", dir());
  rt::dbf::workspace().find("ANAL_FEJ")->go_top();
  EXPECT_DOUBLE_EQ(nyitoanalinfo{}.nyitoanal_ertek().szamla_afa, 377);
  framework::DBCLOSE("TEST");
}

TEST_F(InvoiceInfoTest, AccountData) {
  add("szamla", {{{"KOD", "311"}, {"TIPUS", "E"}, {"T_FT", "100"}, {"K_FT", "40"}},
                 {{"KOD", "384A"}, {"TIPUS", "E"}, {"DNEM", "EUR"}, {"ERTMOD", "1"}}});
  const szamlaszaminfo huf = szamlaszaminfo{}.szamlaszam("311");
  EXPECT_EQ(huf.tipus, "E");
  EXPECT_EQ(huf.dnem, "HUF");
  EXPECT_EQ(huf.t_ft, 100);
  EXPECT_EQ(huf.k_ft, 40);
  const szamlaszaminfo eur = szamlaszaminfo{}.szamlaszam("384a");
  EXPECT_EQ(eur.dnem, "EUR");
  EXPECT_EQ(eur.ertmod, 1);
  const szamlaszaminfo none = szamlaszaminfo{}.szamlaszam("999");
  EXPECT_FALSE(none.tipus.has_value());
  EXPECT_EQ(none.dnem, "");
}

// The quick search reads a reference's entries of every kind in one walk: its payments must be
// what szamla_kiegy gives and its exchange differences those of each entry, kind by kind.
TEST_F(InvoiceInfoTest, OneWalkOverAReferenceGivesItsPaymentsAndExchangeDifferences) {
  post({
      {"000001", "E00", "R1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "S00", "R1", {{"454", 300}}, {{"976", 300}}, {{"BIZTIP", "N"}}},
      {"000003", "B00", "r1", {{"384", 5000, 12.5}}, {{"311", 5000, 12.5}}, {{"DNEM", "EUR"}}},
      {"000004", "V00", "R1", {{"869", 40}}, {{"311", 40}}, {{"BIZTIP", "V"}}},
      {"000005", "E00", "R1", {{"311", 70}}, {{"976", 70}}, {{"BIZTIP", "X"}}},
      {"000006", "P00", "R1", {{"381", 2000}}, {{"311", 2000}}, {{"DNEM", "HUF"}}},
      // A general entry of the reference that is no exchange difference, and a reference that
      // begins with the other.
      {"000007", "V00", "R1", {{"311", 10}}, {{"911", 10}}},
      {"000008", "B00", "R10", {{"384", 900}}, {{"311", 900}}},
      {"000009", "S00", "R10", {{"454", 20}}, {{"976", 20}}, {{"BIZTIP", "N"}}},
  });
  struct Case {
    std::string reference;
    std::vector<std::string> exchange_differences;  // the entries, in kind and record order
  };
  const std::vector<Case> cases = {{"R1", {"000005", "000002", "000004"}},
                                   {"r1", {"000005", "000002", "000004"}},
                                   {"R10", {"000009"}},
                                   {"R", {}},
                                   {"NONE", {}}};
  // The single queries first: they open the tables under the aliases InvoiceQueries keeps open.
  std::vector<szamlainfo> settled;
  std::vector<std::vector<double>> differences;
  for (const Case& c : cases) {
    settled.push_back(szamlainfo{}.szamla_kiegy(c.reference, false));
    differences.emplace_back();
    for (const std::string& id : c.exchange_differences)
      differences.back().push_back(szamlainfo{}.tetel_ertek(id).arfkulonb);
  }
  InvoiceQueries queries;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const InvoiceQueries::ReferenceValues got = queries.of_reference(cases[i].reference);
    EXPECT_EQ(value_text(got.settled), value_text(settled[i])) << cases[i].reference;
    EXPECT_EQ(got.settled.dnem, settled[i].dnem) << cases[i].reference;
    EXPECT_EQ(got.arfkulonb, differences[i]) << cases[i].reference;
  }
  EXPECT_EQ(value_text(settled[0]), "7000.00 0.00 7000.00 | 12.50 0.00 12.50 | 0.00 | 0.00 0.00");
  EXPECT_EQ(differences[0].size(), 3u);
}

// The residue run asks each reference's invoice of the run's held query: it must be what
// szamla_ertek without the opening gives, for each kind that can hold the invoice, when asked
// between the other held queries (which leave its area on another order and record).
TEST_F(InvoiceInfoTest, TheHeldInvoiceQueryGivesWhatTheSingleOneGives) {
  post({
      {"000001", "E00", "R1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "E00", "R1", {{"311", 70}}, {{"976", 70}}, {{"BIZTIP", "X"}}},
      {"000003", "B00", "R1", {{"384", 5000, 12.5}}, {{"311", 5000, 12.5}}, {{"DNEM", "EUR"}}},
      {"000004", "S00", "S5", {{"511", 1000}, {"466", 270}}, {{"454", 1270}}, {{"DNEM", "EUR"}, {"STORNO", "000001"}}},
      {"000005", "V00", "V7", {{"311", 10}}, {{"911", 10}}},
      {"000006", "V00", "V7", {{"311", 127}}, {{"911", 100}, {"467", 27}}, kAm27},
      {"000007", "P00", "P9", {{"381", 40}}, {{"311", 40}}},
      {"000008", "P00", "P9", {{"311", 254}}, {{"911", 200}, {"467", 54}}, kAm27},
  });
  const std::vector<std::string> references = {"R1", "r1", "S5", "V7", "P9", "R", "NONE"};
  std::vector<szamlainfo> single;
  for (const std::string& reference : references) single.push_back(szamlainfo{}.szamla_ertek(reference, false));
  InvoiceQueries queries;
  for (std::size_t i = 0; i < references.size(); ++i) {
    SCOPED_TRACE(references[i]);
    queries.settled(references[(i + 1) % references.size()]);
    queries.of_reference(references[(i + 2) % references.size()]);
    const szamlainfo got = queries.invoice(references[i]);
    EXPECT_EQ(value_text(got), value_text(single[i]));
    EXPECT_EQ(got.dnem, single[i].dnem);
    EXPECT_EQ(got.pforg, single[i].pforg);
    EXPECT_EQ(got.korrekcio, single[i].korrekcio);
    EXPECT_EQ(got.elozmeny, single[i].elozmeny);
  }
  EXPECT_EQ(value_text(single[0]), value_text(szamlainfo{}.szamla_ertek("R1", true)));
  EXPECT_NE(value_text(single[0]), value_text(single[5]));  // the invoice of R1 is not nothing
  EXPECT_TRUE(single[2].korrekcio.has_value());
}

// The residue run asks each reference's invoice and what settled it from one walk over its
// entries: each must be what szamla_ertek and szamla_kiegy without the opening give, whichever
// kinds the reference has (the invoice's kind chosen E, S, V, P, but the walk meeting them as
// B, E, P, S, V), asked between the other held queries.
TEST_F(InvoiceInfoTest, OneWalkGivesTheInvoiceAndWhatSettledIt) {
  post({
      // An invoice with a difference, paid by bank and cash in two currencies.
      {"000001", "E00", "R1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "E00", "R1", {{"311", 70}}, {{"976", 70}}, {{"BIZTIP", "X"}}},
      {"000003", "B00", "R1", {{"384", 5000, 12.5}}, {{"311", 5000, 12.5}}, {{"DNEM", "EUR"}}},
      {"000004", "P00", "R1", {{"381", 2000}}, {{"311", 2000}}, {{"DNEM", "HUF"}}},
      // A purchase invoice reversed, and a sales entry of the same reference after it in the
      // choice: the sales one is the invoice.
      {"000005", "S00", "S5", {{"511", 1000}, {"466", 270}}, {{"454", 1270}}, {{"DNEM", "EUR"}, {"STORNO", "000001"}}},
      {"000006", "E00", "S5", {{"311", 254}}, {{"911", 200}, {"467", 54}}, {{"AFAMOD", "AM"}, {"AFAKULCS", "27"}, {"DNEM", "HUF"}}},
      // A purchase invoice alone, paid by bank.
      {"000007", "S00", "S6", {{"511", 500}}, {{"454", 500}}, {{"PFORG", "N"}, {"ST_TT", "000006"}}},
      {"000008", "B00", "S6", {{"454", 500}}, {{"384", 500}}},
      // General entries: one without a VAT category, one with; a cash entry that settles.
      {"000009", "V00", "V7", {{"311", 10}}, {{"911", 10}}},
      {"000010", "V00", "V7", {{"311", 127}}, {{"911", 100}, {"467", 27}}, kAm27},
      {"000011", "P00", "V7", {{"381", 127}}, {{"311", 127}}},
      // Cash entries only: the one with a VAT category is the invoice, both settle.
      {"000012", "P00", "P9", {{"381", 40}}, {{"311", 40}}},
      {"000013", "P00", "P9", {{"311", 254}}, {{"911", 200}, {"467", 54}}, kAm27},
      // Cash entries and a general one after them in the walk: the general one is the invoice.
      {"000014", "P00", "Q1", {{"311", 254}}, {{"911", 200}, {"467", 54}}, kAm27},
      {"000015", "V00", "Q1", {{"311", 127}}, {{"911", 100}, {"467", 27}}, kAm27},
      // Payments without an invoice, and a reference beginning with another.
      {"000016", "B00", "B8", {{"384", 900}}, {{"311", 900}}},
      {"000017", "B00", "R10", {{"384", 900}}, {{"311", 900}}},
      {"000018", "S00", "R10", {{"454", 20}}, {{"976", 20}}, {{"BIZTIP", "N"}}},
  });
  const std::vector<std::string> references = {"R1", "r1", "S5", "S6", "V7", "P9", "Q1", "B8", "R10", "R", "NONE"};
  std::vector<szamlainfo> invoice, settled;
  for (const std::string& reference : references) {
    invoice.push_back(szamlainfo{}.szamla_ertek(reference, false));
    settled.push_back(szamlainfo{}.szamla_kiegy(reference, false));
  }
  InvoiceQueries queries;
  for (std::size_t i = 0; i < references.size(); ++i) {
    SCOPED_TRACE(references[i]);
    queries.settled(references[(i + 1) % references.size()]);
    queries.of_reference(references[(i + 2) % references.size()]);
    const InvoiceQueries::InvoiceAndSettled got = queries.invoice_and_settled(references[i]);
    EXPECT_EQ(value_text(got.invoice), value_text(invoice[i]));
    EXPECT_EQ(got.invoice.dnem, invoice[i].dnem);
    EXPECT_EQ(got.invoice.pforg, invoice[i].pforg);
    EXPECT_EQ(got.invoice.korrekcio, invoice[i].korrekcio);
    EXPECT_EQ(got.invoice.elozmeny, invoice[i].elozmeny);
    EXPECT_EQ(value_text(got.settled), value_text(settled[i]));
    EXPECT_EQ(got.settled.dnem, settled[i].dnem);
  }
  // The cases tell apart what they are meant to.
  EXPECT_EQ(invoice[2].dnem, std::optional<std::string>("HUF"));  // S5: the sales entry, not the purchase one
  EXPECT_TRUE(invoice[3].elozmeny.has_value());
  EXPECT_NE(value_text(invoice[5]), value_text(szamlainfo{}));   // P9: the cash entry with a category
  EXPECT_NE(value_text(invoice[6]), value_text(invoice[5]));     // Q1: the general entry, not the cash one
  EXPECT_EQ(settled[0].dnem, std::optional<std::string>("HUF"));  // R1: the cash entry's, after the bank's
  EXPECT_FALSE(invoice[7].dnem.has_value());                      // B8: no invoice
}

// The letters' collection sums every entry of its walk with one EntrySums: each answer must be
// what KIGYUJT gives for the entry alone, whatever type, sign, journal and currency came before.
TEST_F(InvoiceInfoTest, TheHeldEntrySumsGiveWhatKigyujtGivesForEachEntry) {
  post({
      {"000001", "E00", "R1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "E00", "R1", {{"311", 70}}, {{"976", 70}}, {{"BIZTIP", "X"}}},
      {"000003", "B00", "R1", {{"384", 5000, 12.5}}, {{"311", 5000, 12.5}}, {{"DNEM", "EUR"}}},
      {"000004", "S00", "S5", {{"511", 1000}, {"466", 270}}, {{"454", 1270}}, {{"DNEM", "EUR"}}},
      {"000005", "V00", "V7", {{"311", 10}}, {{"911", 10}}, {{"BIZTIP", "V"}}},
      {"000006", "P00", "P9", {{"311", 254}}, {{"911", 200}, {"467", 54}}, kAm27},
  });
  framework::OwnerScope tables("TEST.ENTRYSUMS");
  rt::dbf::WorkArea& tetel = tables.open("tetel", dir());
  rt::dbf::WorkArea& tart = tables.open("tart", dir());
  rt::dbf::WorkArea& kov = tables.open("kov", dir());
  framework::area_index(tart).set_order("tazon");
  framework::area_index(kov).set_order("tazon");
  const auto text = [](const EntryValues& e) {
    auto f = [](double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); };
    return f(e.netto) + " " + f(e.afa) + " | " + f(e.dnetto) + " " + f(e.dafa) + " | " + f(e.arfkulonb) + " | " +
           f(e.afa_netto) + " " + f(e.afa_afa);
  };
  std::vector<std::string> alone, held;
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) alone.push_back(text(KIGYUJT(tetel, tart, kov)));
  EntrySums sums(tart, kov);
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) held.push_back(text(sums.of(tetel)));
  EXPECT_EQ(held, alone);
  ASSERT_EQ(alone.size(), 6u);
  EXPECT_EQ(alone[0], "10000.00 2700.00 | 0.00 0.00 | 0.00 | 10000.00 2700.00");
}

// A run that writes lines through its own areas on tart and kov has its queries read the
// lines through them: each answer must be what the single queries give, whatever order and
// record the caller left the areas on, and a line written through them between two questions
// must be in the second answer.
TEST_F(InvoiceInfoTest, QueriesThroughTheCallersLineAreasGiveWhatTheSingleOnesGive) {
  post({
      {"000001", "E00", "R1", {{"311", 12700}}, {{"911", 10000}, {"467", 2700}}, kAm27},
      {"000002", "E00", "R1", {{"311", 70}}, {{"976", 70}}, {{"BIZTIP", "X"}}},
      {"000003", "B00", "R1", {{"384", 5000, 12.5}}, {{"311", 5000, 12.5}}, {{"DNEM", "EUR"}}},
      {"000004", "S00", "S5", {{"511", 1000}, {"466", 270}}, {{"454", 1270}}, {{"DNEM", "EUR"}}},
      {"000005", "B00", "S5", {{"454", 1270}}, {{"384", 1270}}},
      {"000006", "P00", "P9", {{"311", 254}}, {{"911", 200}, {"467", 54}}, kAm27},
  });
  framework::OwnerScope tables("TEST.LINES");
  rt::dbf::WorkArea& tetel = tables.open("tetel", dir(), "TEST_TETEL");
  rt::dbf::WorkArea& tart = tables.open("tart", dir(), "TEST_TART");
  rt::dbf::WorkArea& kov = tables.open("kov", dir(), "TEST_KOV");
  framework::area_index(tetel).set_order("tazon");
  InvoiceQueries queries(InvoiceQueries::Lines{tart, kov});
  // Where the caller leaves its areas between two questions: the order by name ("" natural)
  // and the record, 0 at the end.
  struct Case {
    std::string reference, entry, order;
    std::uint32_t record;
  };
  const std::vector<Case> cases = {{"R1", "000003", "tazon", 1}, {"S5", "000005", "szamla", 3},
                                   {"P9", "000006", "", 0},      {"R1", "000001", "szamla", 0},
                                   {"S5", "000004", "", 2}};
  const auto ask = [&](const Case& c) {
    for (rt::dbf::WorkArea* lines : {&tart, &kov}) {
      framework::area_index(*lines).set_order(c.order);
      if (c.record == 0) lines->go_bottom(), lines->skip();
      else lines->go_to(c.record);
    }
    const InvoiceQueries::InvoiceAndSettled both = queries.invoice_and_settled(c.reference);
    EXPECT_TRUE(framework::area_index(tetel).seek(c.entry, true));
    return std::tuple{value_text(both.invoice), value_text(both.settled), value_text(queries.entry(tetel))};
  };
  const auto single = [&](const Case& c) {
    return std::tuple{value_text(szamlainfo{}.szamla_ertek(c.reference, false)),
                      value_text(szamlainfo{}.szamla_kiegy(c.reference, false)),
                      value_text(szamlainfo{}.tetel_ertek(c.entry))};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference + " " + c.entry + " " + c.order);
    EXPECT_EQ(ask(c), single(c));
  }
  // A payment's line grows through the caller's area: the next answer has it.
  const Case payment = cases[0];
  const auto before = ask(payment);
  framework::area_index(tart).set_order("tazon");
  ASSERT_TRUE(framework::area_index(tart).seek("000003", true));
  rt::dbf::workspace().select(tart.number());
  framework::REC_LOCK();
  tart.put("ERTEK", rt::core::Value::number(6000, 2));
  tart.commit();
  tart.unlock();
  const auto after = ask(payment);
  EXPECT_EQ(after, single(payment));
  EXPECT_NE(std::get<1>(after), std::get<1>(before));
  EXPECT_NE(std::get<2>(after), std::get<2>(before));
}

TEST_F(InvoiceInfoTest, TheCallersEntryStaysWhereItStood) {
  post({{"000001", "E00", "S1", {{"311", 127}}, {{"911", 100}, {"467", 27}}, kAm27},
        {"000002", "E00", "S2", {{"311", 127}}, {{"911", 100}, {"467", 27}}, kAm27}});
  framework::DBOPEN("TEST", "tetel", dir());
  rt::dbf::WorkArea& tetel = framework::current_area();
  framework::area_index(tetel).set_order("tazon");
  tetel.go_to(2);
  const int selected = rt::dbf::workspace().current_number();
  EXPECT_EQ(szamlainfo{}.szamla_ertek("S1", true).brutto, 127);
  EXPECT_EQ(szamlainfo{}.szamla_kiegy("S1", true).brutto, 0);
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
  EXPECT_EQ(tetel.recno(), 2u);
  EXPECT_EQ(framework::area_index(tetel).order_name(), "TAZON");
  framework::DBCLOSE("TEST");
}

}  // namespace
}  // namespace posting::testing
