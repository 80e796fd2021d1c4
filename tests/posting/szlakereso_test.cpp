// The invoice quick search's collection over a small company of invoices,
// payments, cash entries and opening-analytics invoices: which rows come, with
// what gross and what paid.
#include "posting/szlakereso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice_fixture.h"
#include "posting_company.h"
#include "runtime/core/strfn.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using services::testing::Row;

class QuickSearchTest : public InvoiceCompanyTest {
 protected:
  QuickSearchTest() {
    const Row am27 = {{"AFAMOD", "AM"}, {"AFAKULCS", "27"}};
    const auto with = [&](Row more) {
      more.insert(am27.begin(), am27.end());
      return more;
    };
    post({
        // Partner P1: a purchase of 2023 half paid by bank, one of 2024, and a
        // sale of 2024.
        {"000001",
         "S00",
         "SZ1",
         {{"511", 10000}, {"466", 2700}},
         {{"454", 12700}},
         with({{"KOD", "P1"}, {"KELTE", "20230510"}})},
        {"000002", "B00", "sz1", {{"454", 5000}}, {{"384", 5000}}, {{"KOD", "P1"}, {"KELTE", "20230601"}}},
        {"000003",
         "S00",
         "SZ2",
         {{"511", 1000}, {"466", 270}},
         {{"454", 1270}},
         with({{"KOD", "P1"}, {"KELTE", "20240220"}})},
        {"000004",
         "E00",
         "V1",
         {{"311", 12700}},
         {{"911", 10000}, {"467", 2700}},
         with({{"KOD", "P1"}, {"KELTE", "20240301"}})},
        // An exchange difference on SZ2: it adds to the gross, it is no invoice
        // of its own.
        {"000005", "V00", "SZ2", {{"869", 30}}, {{"454", 30}}, {{"KOD", "P1"}, {"KELTE", "20240315"}, {"BIZTIP", "N"}}},
        // Partner P2: a purchase paid in cash with a category, and two general
        // entries and
        // a cash payment, all three without a reference.
        {"000006",
         "P00",
         "KP1",
         {{"511", 1000}, {"466", 270}},
         {{"381", 1270}},
         {{"KOD", "P2"}, {"KELTE", "20240305"}, {"AFAMOD", "BK"}, {"AFAKULCS", "27"}}},
        {"000007", "V00", "", {{"511", 300}}, {{"454", 300}}, {{"KOD", "P2"}, {"KELTE", "20240305"}, {"AFAMOD", "BK"}}},
        {"000008", "V00", "", {{"511", 400}}, {{"454", 400}}, {{"KOD", "P2"}, {"KELTE", "20240305"}, {"AFAMOD", "BK"}}},
        {"000009", "P00", "", {{"454", 999}}, {{"381", 999}}, {{"KOD", "P2"}, {"KELTE", "20240306"}}},
    });
    // The opening analytics of P1: a supplier invoice partly paid before the
    // opening, and a customer invoice.
    add("anal_fej", {{{"NY_FEJAZON", "000001"},
                      {"HIVSZAM", "O1"},
                      {"V_SZ", "S"},
                      {"KOD", "P1"},
                      {"KELTE", "20221215"},
                      {"BIZSZAM", "NY-1"},
                      {"DNEM", "HUF"},
                      {"KIEGY", "200"}},
                     {{"NY_FEJAZON", "000002"},
                      {"HIVSZAM", "O2"},
                      {"V_SZ", "E"},
                      {"KOD", "P1"},
                      {"KELTE", "20221220"},
                      {"BIZSZAM", "NY-2"},
                      {"DNEM", "HUF"}}});
    add("anal_tet", {{{"NY_FEJAZON", "000001"},
                      {"NY_TETAZON", "001"},
                      {"AFAMOD", "AM"},
                      {"AFAKULCS", "27"},
                      {"NETTO", "1000"},
                      {"AFA", "270"}},
                     {{"NY_FEJAZON", "000002"},
                      {"NY_TETAZON", "001"},
                      {"AFAMOD", "AM"},
                      {"AFAKULCS", "27"},
                      {"NETTO", "500"},
                      {"AFA", "135"}}});
  }
};

//! A row as one comparable text: partner, reference, date, journal, gross,
//! paid.
std::string quick_search_row(const SzlaKeresSor& s) {
  auto f = [](double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); };
  return s.kod + "|" + s.hivszam + "|" + s.kelte + "|" + s.naplo + "|" + f(s.brutto) + "|" + f(s.kiegy);
}

struct SearchCase {
  const char* what;
  SzlaKeresFeltetel f;
  std::vector<std::string> rows;
};

void expect_rows(const std::vector<SearchCase>& cases) {
  for (const SearchCase& c : cases) {
    std::vector<std::string> got;
    for (const SzlaKeresSor& s : KERES_SOROK(c.f)) got.push_back(quick_search_row(s));
    EXPECT_EQ(got, c.rows) << c.what;
  }
}

TEST_F(QuickSearchTest, TheRowsOfEachSearch) {
  expect_rows({
      {"a partner's purchases of every year, with its opening invoice",
       {.partner = "P1"},
       {"P1|O1|20221215||1270.00|200.00", "P1|SZ1|20230510|S00|12700.00|5000.00", "P1|SZ2|20240220|S00|1300.00|0.00"}},
      {"both sides: the sales invoice and the customer invoice of the opening "
       "too",
       {.partner = "P1", .oldal = "O"},
       {"P1|O1|20221215||1270.00|200.00", "P1|O2|20221220||635.00|0.00", "P1|SZ1|20230510|S00|12700.00|5000.00",
        "P1|SZ2|20240220|S00|1300.00|0.00", "P1|V1|20240301|E00|12700.00|0.00"}},
      {"sales only",
       {.partner = "P1", .oldal = "E"},
       {"P1|O2|20221220||635.00|0.00", "P1|V1|20240301|E00|12700.00|0.00"}},
      {"a date range, each end included",
       {.tol = "20230510", .ig = "20240220"},
       {"P1|SZ1|20230510|S00|12700.00|5000.00", "P1|SZ2|20240220|S00|1300.00|0.00"}},
      {"a cash purchase settles itself; entries without a reference are a row "
       "each, paid nothing; equal dates "
       "keep the order of collection",
       {.partner = "P2"},
       {"P2|KP1|20240305|P00|1270.00|1270.00", "P2||20240305|V00|300.00|0.00", "P2||20240305|V00|400.00|0.00"}},
      {"a value range over the forint gross",
       {.ertek_tol = 1270, .ertek_ig = 1300},
       {"P1|O1|20221215||1270.00|200.00", "P1|SZ2|20240220|S00|1300.00|0.00", "P2|KP1|20240305|P00|1270.00|1270.00"}},
      {"nothing found", {.partner = "P9"}, {}},
  });
}

// ---- A month's edges ----------------------------------------------------------------------

// Invoices of every kind the search reads, on the days around March 2024 (a leap February): a
// month is sought as a range of the date tag per kind, and each kind's range must stop at the
// month's last day without leaking into the next kind's entries.
class QuickSearchMonthTest : public InvoiceCompanyTest {
 protected:
  QuickSearchMonthTest() {
    const auto purchase = [](const char* id, const char* journal, const char* reference, const char* kelte,
                             double net, Row more = {}) {
      more.insert({{"KOD", "P3"}, {"KELTE", kelte}, {"AFAMOD", "BK"}, {"AFAKULCS", "27"}});
      return InvoiceEntry{id, journal, reference, {{"511", net}, {"466", net * 0.27}}, {{"454", net * 1.27}}, more};
    };
    post({
        purchase("000001", "S00", "FEB29", "20240229", 100),
        purchase("000002", "S00", "MAR01", "20240301", 200),
        purchase("000003", "S00", "MAR15", "20240315", 300),
        purchase("000004", "S00", "MAR31", "20240331", 400),
        purchase("000005", "S00", "APR01", "20240401", 500),
        // The other kinds on the month's edges, and a sale on its last day.
        purchase("000006", "P00", "KP31", "20240331", 1000),
        purchase("000007", "P00", "KP01", "20240401", 2000),
        purchase("000008", "V00", "VV01", "20240301", 3000),
        purchase("000009", "V00", "VV29", "20240229", 4000),
        {"000010", "E00", "SALE31", {{"311", 1270}}, {{"911", 1000}, {"467", 270}},
         {{"KOD", "P4"}, {"KELTE", "20240331"}, {"AFAMOD", "AM"}}},
        // Paid after the month: the payment's date does not matter.
        {"000011", "B00", "MAR31", {{"454", 100}}, {{"384", 100}}, {{"KOD", "P3"}, {"KELTE", "20240410"}}},
    });
  }
};

TEST_F(QuickSearchMonthTest, AMonthTakesItsFirstAndLastDayAndNothingAround) {
  expect_rows({
      {"March: the 1st and the 31st of each kind, not 29 February or 1 April",
       {.tol = "20240301", .ig = "20240331"},
       {"P3|MAR01|20240301|S00|254.00|0.00", "P3|VV01|20240301|V00|3810.00|0.00",
        "P3|MAR15|20240315|S00|381.00|0.00", "P3|MAR31|20240331|S00|508.00|100.00",
        "P3|KP31|20240331|P00|1270.00|1270.00"}},
      {"both sides: the sale of the month's last day too",
       {.tol = "20240301", .ig = "20240331", .oldal = "O"},
       {"P3|MAR01|20240301|S00|254.00|0.00", "P3|VV01|20240301|V00|3810.00|0.00",
        "P3|MAR15|20240315|S00|381.00|0.00", "P4|SALE31|20240331|E00|1270.00|0.00",
        "P3|MAR31|20240331|S00|508.00|100.00", "P3|KP31|20240331|P00|1270.00|1270.00"}},
      {"a leap February ends on the 29th",
       {.tol = "20240201", .ig = "20240229"},
       {"P3|FEB29|20240229|S00|127.00|0.00", "P3|VV29|20240229|V00|5080.00|0.00"}},
      {"April starts on the 1st",
       {.tol = "20240401", .ig = "20240430"},
       {"P3|APR01|20240401|S00|635.00|0.00", "P3|KP01|20240401|P00|2540.00|2540.00"}},
      {"one day, the month's last", {.tol = "20240331", .ig = "20240331"},
       {"P3|MAR31|20240331|S00|508.00|100.00", "P3|KP31|20240331|P00|1270.00|1270.00"}},
      {"an empty month", {.tol = "20240101", .ig = "20240131"}, {}},
      {"a month and a partner", {.tol = "20240301", .ig = "20240331", .partner = "P4", .oldal = "O"},
       {"P4|SALE31|20240331|E00|1270.00|0.00"}},
  });
}

// The walk over the period stands on the area the invoice queries read a reversal's document
// number with (a seek on another order, the record put back): after an entry that names the
// entry reversing it, or the one it reverses, the walk must go on from that entry, not from
// where the seek left the area, and each reference's walk must begin at its own entries.
class QuickSearchReversalTest : public InvoiceCompanyTest {
 protected:
  QuickSearchReversalTest() {
    const auto purchase = [](const char* id, const char* reference, const char* kelte, double net, Row more) {
      more.insert({{"KOD", "P5"}, {"KELTE", kelte}, {"AFAMOD", "BK"}, {"AFAKULCS", "27"}});
      return InvoiceEntry{id, "S00", reference, {{"511", net}, {"466", net * 0.27}}, {{"454", net * 1.27}}, more};
    };
    post({
        purchase("000001", "R1", "20240301", 100, {{"STORNO", "000004"}}),
        purchase("000002", "R2", "20240302", 200, {{"ST_TT", "000005"}}),
        purchase("000003", "R3", "20240303", 300, {}),
        purchase("000004", "R4", "20240331", 400, {{"ST_TT", "000001"}}),
        purchase("000005", "R5", "20240305", 500, {{"STORNO", "000002"}}),
        {"000006", "B00", "R3", {{"454", 50}}, {{"384", 50}}, {{"KOD", "P5"}, {"KELTE", "20240410"}}},
    });
  }
};

TEST_F(QuickSearchReversalTest, TheWalkGoesOnFromAnEntryWhoseReversalWasLookedUp) {
  expect_rows({
      {"March, every entry linked but one",
       {.tol = "20240301", .ig = "20240331"},
       {"P5|R1|20240301|S00|127.00|0.00", "P5|R2|20240302|S00|254.00|0.00", "P5|R3|20240303|S00|381.00|50.00",
        "P5|R5|20240305|S00|635.00|0.00", "P5|R4|20240331|S00|508.00|0.00"}},
      {"from the second day", {.tol = "20240302", .ig = "20240331"},
       {"P5|R2|20240302|S00|254.00|0.00", "P5|R3|20240303|S00|381.00|50.00", "P5|R5|20240305|S00|635.00|0.00",
        "P5|R4|20240331|S00|508.00|0.00"}},
  });
}

// ---- The form and the result window
// --------------------------------------------------------------

class QuickSearchScreenTest : public PostingCompanyTest {
 protected:
  QuickSearchScreenTest() {
    program_folder_and_company_record();
    add("vsz", {{{"KOD", "SZALL1"}, {"NEV", "Első Szállító Kft."}}});
    // A forint purchase of 100 000 and a euro purchase, both of SZALL1; a sale
    // of 100 000.
    invoice("000001", "S00", "SZ-1", 100000, {{"KOD", "SZALL1"}, {"BIZSZAM", "B-1"}});
    invoice("000002", "S00", "SZ-2", 254000, {{"KOD", "SZALL1"}, {"BIZSZAM", "B-2"}, {"DNEM", "EUR"}}, 800);
    invoice("000003", "E00", "V-1", 100000, {{"KOD", "SZALL1"}, {"BIZSZAM", "V-1"}});
  }
  void invoice(const std::string& id, const std::string& naplo, const std::string& hivszam, double gross, Row fields,
               double dgross = 0) {
    fields["HIVSZAM"] = hivszam;
    fields["AFAMOD"] = "AM";
    entry(id, naplo, fields);
    line("tart", id, "511", gross, dgross);
    line("kov", id, "454", gross, dgross);
  }
};

TEST_F(QuickSearchScreenTest, AValueRangeWithoutItsEndIsOneValueAndAPurchaseSearchListsNoSale) {
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});  // no dates, no partner
  backend().type("100000");
  backend().keys({rt::term::K_ENTER, rt::term::K_PGDN});  // the end left 0
  backend().keys({rt::term::K_ESC});                      // the result window
  SZLA_KERES();
  EXPECT_TRUE(backend().ever_showed("Számla gyorskereső eredménye"));
  EXPECT_TRUE(backend().ever_showed("SZ-1"));
  EXPECT_FALSE(backend().ever_showed("SZ-2")) << "254 000 is outside 100 000 to 100 000";
  EXPECT_FALSE(backend().ever_showed("V-1")) << "a purchase search lists no sale";
}

TEST_F(QuickSearchScreenTest, AEuroInvoiceShowsItsForintsInTheListAndItsEurosUnderIt) {
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER});
  backend().type("SZALL1");
  backend().keys({rt::term::K_ENTER, rt::term::K_PGDN});
  backend().keys({rt::term::K_DOWN, rt::term::K_ESC});
  SZLA_KERES();
  EXPECT_TRUE(backend().ever_showed("Első Szállító Kft."));
  EXPECT_TRUE(backend().ever_showed("254,000.00"));
  EXPECT_TRUE(backend().ever_showed("Számlaérték : 800.00 EUR"));
}

TEST_F(QuickSearchScreenTest, ASearchWithoutValuesOrWithoutRowsIsToldAndTheKeysComeBack) {
  bool mine = false;
  rt::term::input().set_key(rt::term::K_F2, [&](const rt::term::KeyCall&) { mine = true; });
  backend().keys({rt::term::K_PGDN, rt::term::K_ENTER});
  SZLA_KERES();
  EXPECT_TRUE(backend().ever_showed("Nem határozott meg kereső paramétert."));
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});
  backend().type("5");
  backend().keys({rt::term::K_ENTER, rt::term::K_PGDN, rt::term::K_ENTER});
  SZLA_KERES();
  EXPECT_TRUE(backend().ever_showed("Nincs a feltételnek megfelelő számla."));
  EXPECT_TRUE(rt::term::input().bindings().contains(rt::term::K_F2)) << "the caller's keys are back";
  rt::term::input().set_key(rt::term::K_F2, {});
  EXPECT_FALSE(mine);
}

}  // namespace
}  // namespace posting::testing
