// Cash-accounting VAT in the collection: which payments are declared and when, the split of a
// payment by the invoice's lines, opening invoices with their note, and the rounding that
// makes a fully paid invoice's declared VAT equal its VAT.
#include "vat/afakigy_pf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "vat_company.h"

namespace vat {
namespace {

using posting::testing::Row;

std::string amount(double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); }

//! One VAT line of a test invoice: an entry of its own in the invoice's journal.
struct InvoiceLine {
  const char* afamod;
  const char* afakulcs;
  const char* afasor;
  double net;
  double vat;
};

class CashAccountingTest : public testing::VatCompanyTest {
 protected:
  //! A purchase invoice (journal S00) of `reference`, one entry per line from `first_id` on;
  //! each line debits the cost and the input VAT and credits the supplier.
  void invoice(int first_id, const std::string& reference, const std::vector<InvoiceLine>& lines,
               const std::string& pforg = "I", const std::string& kelte = "20250105") {
    int id = first_id;
    for (const InvoiceLine& l : lines) {
      const std::string tazon = entry_id(id++);
      entry(tazon, "S00",
            {{"HIVSZAM", reference}, {"KELTE", kelte}, {"TELJDAT", kelte}, {"PFORG", pforg}, {"AFAMOD", l.afamod},
             {"AFAKULCS", l.afakulcs}, {"AFASOR1", l.afasor}});
      line("tart", tazon, "5211", l.net);
      if (l.vat != 0) line("tart", tazon, "466", l.vat);
      line("kov", tazon, "454", l.net + l.vat);
    }
  }
  //! A payment of `gross` on `reference` in journal `naplo` ("B00" bank, "P00" cash).
  void payment(int id, const std::string& reference, double gross, const std::string& kelte,
               const std::string& naplo = "B00", Row extra = {}) {
    extra["HIVSZAM"] = reference;
    extra["KELTE"] = kelte;
    entry(entry_id(id), naplo, extra);
    line("tart", entry_id(id), "454", gross);
    line("kov", entry_id(id), naplo == "P00" ? "381" : "384", gross);
  }
  //! An opening invoice of the opening analytics with its lines, cash accounting.
  void opening(const std::string& fejazon, const std::string& v_sz, const std::string& reference, double kiegy,
               double pf_afa, const std::vector<InvoiceLine>& lines, double arfkulonb = 0) {
    add("anal_fej", {{{"NY_FEJAZON", fejazon}, {"V_SZ", v_sz}, {"HIVSZAM", reference}, {"DNEM", "HUF"},
                      {"KIEGY", amount(kiegy)}, {"PFORG", "I"}, {"PF_AFA", amount(pf_afa)}, {"KELTE", "20241115"},
                      {"ARFKULONB", amount(arfkulonb)}}});
    int n = 0;
    for (const InvoiceLine& l : lines)
      add("anal_tet", {{{"NY_FEJAZON", fejazon}, {"NY_TETAZON", rt::core::strzero(++n, 3)}, {"AFAMOD", l.afamod},
                        {"AFAKULCS", l.afakulcs}, {"AFASOR1", l.afasor}, {"NETTO", amount(l.net)},
                        {"AFA", amount(l.vat)}}});
  }
  static std::string entry_id(int id) { return rt::core::strzero(id, 6); }

  //! The state of a collection of `key` on the test edition, as the collection sets it up.
  static Gyujtes collection(const std::string& key) {
    const PeriodDays days = period_days(key);
    Gyujtes g;
    g.key = key;
    g.first_month = days.first.substr(0, 6);
    g.last_month = days.last.substr(0, 6);
    g.rows = SOROK_FELTOLT("2465");
    return g;
  }
  //! Runs the cash-accounting part of a collection: the payments, then the rounding.
  static void collect(Gyujtes& g) {
    AFAKIGY_PF(g);
    PF_KEREKIT(g);
  }

  //! The afaan rows of payment `id`, in record order.
  std::vector<std::map<std::string, std::string>> payment_rows(int id) {
    std::vector<std::map<std::string, std::string>> out;
    for (auto& r : rows("afaan"))
      if (r.at("PF_TAZON") == entry_id(id)) out.push_back(r);
    return out;
  }
  //! Net and VAT declared for payment `id`, summed over its rows.
  std::pair<double, double> declared(int id) {
    std::pair<double, double> sum;
    for (const auto& r : payment_rows(id)) {
      sum.first += std::stod(r.at("PF_NETTO"));
      sum.second += std::stod(r.at("PF_AFA"));
    }
    return sum;
  }
  static const AfaSorErtek& row(const Gyujtes& g, const char* code, const char* rate) {
    const int index = SOROK_ELEM(g.rows, code, rate);
    EXPECT_NE(index, 0) << code << "/" << rate;
    return g.rows[static_cast<std::size_t>(std::max(index, 1) - 1)];
  }
  //! What the afaan rows of period `key` hold, normal and self-revision apart, for comparing
  //! with the row table: {net, VAT, self-revision net, self-revision VAT}.
  std::vector<double> afaan_totals(const std::string& key) {
    std::vector<double> t(4, 0);
    for (const auto& r : rows("afaan")) {
      if (r.at("AFAHONAP") != key) continue;
      const int base = r.at("ONRHONAP").empty() ? 0 : 2;
      t[base] += std::stod(r.at("PF_NETTO"));
      t[base + 1] += std::stod(r.at("PF_AFA"));
    }
    return t;
  }
};

TEST(CashAccountingSplit, SharesAddUpToTheGrossWithTheRemainderOnOneLine) {
  struct Case {
    const char* what;
    double gross;
    std::vector<double> weights;
    std::vector<double> shares;
  };
  const std::vector<Case> cases = {
      {"proportional", 60'000, {100'000, 50'000}, {40'000, 20'000}},
      {"a single line takes it all", 1'234.5, {7}, {1'234.5}},
      {"too little: the first line with a share", 100, {1, 1, 1}, {34, 33, 33}},
      {"too little: a line without a share is passed over", 3, {1, 4, 4}, {0, 2, 1}},
      {"too much: the first line that stays above 0", 2, {1, 3}, {1, 1}},
      {"zero weight: the whole gross on the first line", 500, {0, 0}, {500, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(pf_shares(c.gross, c.weights), c.shares) << c.what;
}

TEST(CashAccountingSplit, VatOfAShareByRateAndCategory) {
  struct Case {
    double share;
    const char* rate;
    const char* category;
    double vat;
  };
  const std::vector<Case> cases = {
      {127'000, "27", "BB", 27'000}, {40'000, "27", "BB", 8'504}, {20'000, "5", "BB", 952},
      {127'000, "27", "BT", 18'900}, {127'000, "27", "BG", 13'500}, {127'000, "AM", "BB", 0},
      {-127'000, "27", "BB", -27'000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pf_vat_of_share(c.share, c.rate, c.category), c.vat) << c.share << " " << c.rate << " " << c.category;
}

TEST_F(CashAccountingTest, APaymentIsSplitByTheInvoiceLines) {
  struct Case {
    const char* what;
    std::vector<InvoiceLine> lines;
    double paid;
    std::vector<std::pair<double, double>> declared;  // net, VAT per line
  };
  const std::vector<Case> cases = {
      {"paid in one", {{"BB", "27", "BB", 100'000, 27'000}}, 127'000, {{100'000, 27'000}}},
      {"part of one 27 % line", {{"BB", "27", "BB", 200'000, 54'000}}, 127'000, {{100'000, 27'000}}},
      {"two rates", {{"BB", "27", "BB", 100'000, 27'000}, {"BB", "5", "BB", 50'000, 2'500}}, 60'000,
       {{31'496, 8'504}, {19'048, 952}}},
      {"margin scheme 70 %", {{"BT", "27", "BB", 200'000, 54'000}}, 127'000, {{108'100, 18'900}}},
      {"margin scheme 50 %", {{"BG", "27", "BB", 200'000, 54'000}}, 127'000, {{113'500, 13'500}}},
      {"refund", {{"BB", "27", "BB", 200'000, 54'000}}, -127'000, {{-100'000, -27'000}}},
      {"zero weight", {{"BB", "27", "BB", 0, 0}, {"BB", "5", "BB", 0, 0}}, 127'000, {{100'000, 27'000}, {0, 0}}},
  };
  int id = 100;
  for (const Case& c : cases) {
    const std::string reference = "SZ-" + std::to_string(id);
    const int first_line = id;
    invoice(first_line, reference, c.lines);
    const int paid_by = id + 50;
    payment(paid_by, reference, c.paid, "20250210");
    Gyujtes g = collection("20251n");
    AFAKIGY_PF(g);
    const auto got = payment_rows(paid_by);
    ASSERT_EQ(got.size(), c.declared.size()) << c.what;
    double net = 0, vat = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].at("TAZON"), entry_id(first_line + static_cast<int>(i))) << c.what;
      EXPECT_EQ(got[i].at("AFAHONAP"), "20251n") << c.what;
      EXPECT_EQ(got[i].at("ONRHONAP"), "") << c.what;
      EXPECT_EQ(std::stod(got[i].at("PF_NETTO")), c.declared[i].first) << c.what << " line " << i;
      EXPECT_EQ(std::stod(got[i].at("PF_AFA")), c.declared[i].second) << c.what << " line " << i;
      EXPECT_EQ(got[i].at("ERTEK"), got[i].at("PF_AFA")) << c.what;
      net += c.declared[i].first;
      vat += c.declared[i].second;
    }
    // Every line names row BB: its rate's row when the form has one, else the row without a rate.
    double row_net = 0, row_vat = 0;
    for (const AfaSorErtek& r : g.rows) {
      row_net += r.amount(4) + r.amount(8);
      row_vat += r.amount(5) + r.amount(9);
    }
    EXPECT_EQ(row_net, net) << c.what;
    EXPECT_EQ(row_vat, vat) << c.what;
    EXPECT_EQ(row(g, "BB", "5").amount(5), c.lines.size() > 1 ? c.declared[1].second : 0) << c.what;
    id += 100;
  }
}

TEST_F(CashAccountingTest, WhichPaymentsTheWalkDeclares) {
  invoice(1, "CASH", {{"BB", "27", "BB", 1'000'000, 270'000}});
  invoice(2, "ORDINARY", {{"BB", "27", "BB", 1'000, 270}}, "");
  invoice(3, "DECLARED", {{"BB", "27", "BB", 1'000, 270}});
  invoice(4, "DECLARED-IN-ONE", {{"BB", "27", "BB", 800, 200}});
  add("afaan", {{{"AFAHONAP", "20244n"}, {"TAZON", entry_id(3)}, {"ERTEK", "270"}},
                {{"AFAHONAP", "20244n"}, {"TAZON", entry_id(4)}, {"ERTEK", "200"}}});
  struct Case {
    const char* what;
    int id;
    const char* reference;
    const char* kelte;
    const char* naplo;
    Row extra;
    const char* onrhonap;  // nullptr: not declared
  };
  const std::vector<Case> cases = {
      {"in the period", 10, "CASH", "20250210", "B00", {}, ""},
      {"on the first day", 11, "CASH", "20250101", "B00", {}, ""},
      {"on the last day", 12, "CASH", "20250331", "B00", {}, ""},
      {"before the period: self-revision", 13, "CASH", "20241120", "B00", {}, "202411"},
      {"cash payment", 14, "CASH", "20250301", "P00", {}, ""},
      {"after the period", 15, "CASH", "20250401", "B00", {}, nullptr},
      {"bank entry without a reference", 16, "", "20250210", "B00", {}, nullptr},
      {"invoice not cash accounting", 17, "ORDINARY", "20250210", "B00", {}, nullptr},
      {"invoice declared the ordinary way", 18, "DECLARED", "20250210", "B00", {}, nullptr},
      {"invoice declared the ordinary way, paid in one", 20, "DECLARED-IN-ONE", "20250210", "B00", {}, nullptr},
      {"no invoice of the reference", 19, "NOWHERE", "20250210", "B00", {}, nullptr},
  };
  for (const Case& c : cases) payment(c.id, c.reference, 1'000, c.kelte, c.naplo, c.extra);
  // A cash entry with a VAT category is its own invoice, declared in full.
  entry(entry_id(30), "P00",
        {{"KELTE", "20250215"}, {"PFORG", "I"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"}, {"AFASOR1", "BB"}});
  line("tart", entry_id(30), "5211", 10'000);
  line("tart", entry_id(30), "466", 2'700);
  line("kov", entry_id(30), "381", 12'700);
  entry(entry_id(31), "P00", {{"KELTE", "20250215"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"}, {"AFASOR1", "BB"}});
  line("tart", entry_id(31), "5211", 10'000);
  line("tart", entry_id(31), "466", 2'700);
  line("kov", entry_id(31), "381", 12'700);

  Gyujtes g = collection("20251n");
  collect(g);
  for (const Case& c : cases) {
    const auto got = payment_rows(c.id);
    if (c.onrhonap == nullptr) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].at("ONRHONAP"), c.onrhonap) << c.what;
    EXPECT_EQ(got[0].at("TAZON"), entry_id(1)) << c.what;
    EXPECT_EQ(declared(c.id), std::make_pair(787.0, 213.0)) << c.what;
  }
  EXPECT_EQ(declared(30), std::make_pair(10'000.0, 2'700.0));
  EXPECT_EQ(payment_rows(30).at(0).at("TAZON"), entry_id(30));
  EXPECT_TRUE(payment_rows(31).empty());
  // Self-revision items in columns 8 and 9, the rest in 4 and 5.
  const AfaSorErtek& bb = row(g, "BB", "27");
  EXPECT_EQ(bb.amount(4), 4 * 787 + 10'000);
  EXPECT_EQ(bb.amount(5), 4 * 213 + 2'700);
  EXPECT_EQ(bb.amount(8), 787);
  EXPECT_EQ(bb.amount(9), 213);

  // A payment is declared once: the next collection passes the declared ones over.
  const std::size_t before = rows("afaan").size();
  Gyujtes again = collection("20252n");
  collect(again);
  EXPECT_EQ(rows("afaan").size(), before + 1);  // only the April payment
  EXPECT_EQ(payment_rows(15).at(0).at("AFAHONAP"), "20252n");
}

TEST_F(CashAccountingTest, PaidInFullTheDeclaredVatEqualsTheInvoiceVat) {
  // 4,236 + 8,465 paid on 12,701: 901 + 1,800 VAT declared by the split, one forint more than
  // the invoice's 2,700, and one forint of net less than its 10,001.
  invoice(1, "R1", {{"BB", "27", "BB", 10'001, 2'700}});
  payment(10, "R1", 4'236, "20250115");
  payment(11, "R1", 8'465, "20250220");
  Gyujtes g = collection("20251n");
  collect(g);
  EXPECT_EQ(declared(10), std::make_pair(3'336.0, 900.0));  // the first payment takes the remainder
  EXPECT_EQ(declared(11), std::make_pair(6'665.0, 1'800.0));
  EXPECT_EQ(payment_rows(10).at(0).at("ERTEK"), "900.00");
  EXPECT_EQ(row(g, "BB", "27").amount(4), 10'001);
  EXPECT_EQ(row(g, "BB", "27").amount(5), 2'700);
  ASSERT_EQ(g.reszfizetett.size(), 1u);
  EXPECT_EQ(rt::core::alltrim(g.reszfizetett[0].hivszam), "R1");
  EXPECT_EQ(g.reszfizetett[0].pf_tazon, entry_id(10));
}

TEST_F(CashAccountingTest, TheRemainderGoesOnTheFirstPaymentOfTheCollectionInItsOwnColumns) {
  invoice(1, "R2", {{"BB", "27", "BB", 10'001, 2'700}});
  payment(10, "R2", 4'236, "20241215");
  payment(11, "R2", 8'465, "20250220");
  // The December payment was declared in the last quarter: this collection's first is February.
  Gyujtes previous = collection("20244n");
  collect(previous);
  EXPECT_EQ(declared(10), std::make_pair(3'335.0, 901.0));  // not paid in full yet
  Gyujtes g = collection("20251n");
  collect(g);
  EXPECT_EQ(declared(10), std::make_pair(3'335.0, 901.0));
  EXPECT_EQ(declared(11), std::make_pair(6'666.0, 1'799.0));
  EXPECT_EQ(declared(10).second + declared(11).second, 2'700);

  // A self-revision payment declared first takes the remainder in the self-revision columns,
  // even when a later payment of the collection is a normal item: afaan and the rows agree.
  invoice(2, "R3", {{"BB", "27", "BB", 10'001, 2'700}});
  payment(20, "R3", 4'236, "20250320");
  payment(21, "R3", 8'465, "20250410");
  Gyujtes late = collection("20252n");
  collect(late);
  EXPECT_EQ(payment_rows(20).at(0).at("ONRHONAP"), "202503");
  EXPECT_EQ(declared(20), std::make_pair(3'336.0, 900.0));
  const AfaSorErtek& bb = row(late, "BB", "27");
  EXPECT_EQ(afaan_totals("20252n"), (std::vector<double>{bb.amount(4), bb.amount(5), bb.amount(8), bb.amount(9)}));
}

TEST_F(CashAccountingTest, OpeningInvoicesAndTheNoteOnThosePaidInFull) {
  opening("000001", "S", "NY-1", 0, 0, {{"BB", "27", "BB", 100'000, 27'000}});
  opening("000002", "E", "NY-2", 27'000, 5'000, {{"EB", "27", "B02", 100'000, 27'000}});
  opening("000003", "S", "NY-3", 0, 0, {{"BT", "27", "BB", 100'000, 18'900}});
  opening("000004", "S", "NY-4", 0, 0, {{"BB", "27", "BB", 100'000, 27'000}});
  opening("000005", "S", "NY-5", 0, 0, {{"BT", "27", "BB", -100'000, -18'900}});
  payment(10, "NY-1", 127'000, "20250110");  // paid in one
  payment(11, "NY-2", 100'000, "20250110");  // completes what was settled before the opening
  payment(12, "NY-3", 118'900, "20250110");  // margin scheme paid in one
  payment(13, "NY-4", 27'000, "20250110");   // a part: no note
  payment(14, "NY-5", -118'900, "20250110");  // a margin-scheme credit note refunded in one
  Gyujtes g = collection("20251n");
  collect(g);

  const auto first = payment_rows(10);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].at("TAZON"), "");
  EXPECT_EQ(first[0].at("NY_FEJAZON"), "000001");
  EXPECT_EQ(first[0].at("NY_TETAZON"), "001");
  EXPECT_EQ(declared(10), std::make_pair(100'000.0, 27'000.0));
  // 21,260 by the split; the opening declared 5,000 before: 740 more completes 27,000.
  EXPECT_EQ(declared(11), std::make_pair(78'740.0, 22'000.0));
  EXPECT_EQ(declared(12), std::make_pair(70'000.0, 18'900.0));
  EXPECT_EQ(declared(13), std::make_pair(21'260.0, 5'740.0));
  EXPECT_EQ(declared(14), std::make_pair(-70'000.0, -18'900.0));
  EXPECT_EQ(row(g, "B02", "27").amount(5), 22'000);

  EXPECT_EQ(rt::core::cp852_to_utf8(g.nyito_megjegyzes),
            "Pénzforgalmi szemléletű nyitó analitikában szereplő számla teljes mértékben kiegyenlítésre került.\r\n"
            "Kerekítésbeli lehetséges eltérések miatt kérem ellenőrizze a következő nyitó analitika hivatkozásokat:\r\n"
            "Szállító - NY-1\r\nVevő - NY-2\r\nSzállító - NY-3\r\nSzállító - NY-5");
}

// A difference changes the invoice's forint value: a loss of 1,000 lowers the customer invoice,
// so 126,000 completes it and a gain of 1,000 asks 128,000; 127,000 completes neither.
TEST_F(CashAccountingTest, AnOpeningInvoiceIsCompleteWithItsExchangeDifference) {
  opening("000001", "E", "NY-6", 0, 0, {{"EB", "27", "B02", 100'000, 27'000}}, -1'000);
  opening("000002", "E", "NY-7", 0, 0, {{"EB", "27", "B02", 100'000, 27'000}}, 1'000);
  opening("000003", "E", "NY-8", 0, 0, {{"EB", "27", "B02", 100'000, 27'000}}, 1'000);
  payment(10, "NY-6", 126'000, "20250110");
  payment(11, "NY-7", 127'000, "20250110");
  payment(12, "NY-8", 128'000, "20250110");
  Gyujtes g = collection("20251n");
  collect(g);
  EXPECT_EQ(rt::core::cp852_to_utf8(g.nyito_megjegyzes),
            "Pénzforgalmi szemléletű nyitó analitikában szereplő számla teljes mértékben kiegyenlítésre került.\r\n"
            "Kerekítésbeli lehetséges eltérések miatt kérem ellenőrizze a következő nyitó analitika hivatkozásokat:\r\n"
            "Vevő - NY-6\r\nVevő - NY-8");
}

TEST_F(CashAccountingTest, TheCollectionDeclaresThePaymentsBesideTheOrdinaryPostings) {
  parameter("BEVALLAS", "2");
  // An ordinary sale, declared by its VAT date; the cash-accounting purchase only by its payments.
  entry(entry_id(1), "E00",
        {{"HIVSZAM", "V-1"}, {"KELTE", "20250110"}, {"TELJDAT", "20250110"}, {"AFAMOD", "EB"}, {"AFAKULCS", "27"},
         {"AFASOR1", "B02"}});
  line("tart", entry_id(1), "311", 1'270'000);
  line("kov", entry_id(1), "911", 1'000'000);
  line("kov", entry_id(1), "467", 270'000);
  invoice(2, "R1", {{"BB", "27", "BB", 10'001, 2'700}});
  payment(10, "R1", 4'236, "20250115");
  payment(11, "R1", 8'465, "20250220");
  payment(12, "R1", 1, "20250405");  // after the period: left for the next one

  PeriodChoice choice;
  choice.outcome = PeriodChoice::Outcome::chosen;
  choice.key = "20251n";
  choice.first_month = "202501";
  choice.last_month = "202503";
  const CollectionResult result = collect_period(choice, company_vat());
  ASSERT_TRUE(result.done) << rt::core::cp852_to_utf8(result.message);

  std::vector<std::string> afaan;
  for (const auto& r : rows("afaan"))
    afaan.push_back(r.at("AFAHONAP") + " " + r.at("TAZON") + " " + r.at("PF_TAZON") + " " + r.at("ERTEK") + " " +
                    r.at("PF_NETTO") + " " + r.at("PF_AFA"));
  EXPECT_EQ(afaan, (std::vector<std::string>{"20251n 000001  270000.00 0.00 0.00",
                                             "20251n 000002 000010 900.00 3336.00 900.00",
                                             "20251n 000002 000011 1800.00 6665.00 1800.00"}));
  std::vector<std::string> afabev;
  for (const auto& r : rows("afabev"))
    afabev.push_back(r.at("AFAHONAP") + " " + r.at("AFASOR") + "/" + r.at("AFAKULCS") + " " + r.at("ONREV") + " " +
                     r.at("NETTO") + " " + r.at("AFA"));
  EXPECT_EQ(afabev, (std::vector<std::string>{"20251n B02/27  1000 270", "20251n BB/  10 3"}));
  const auto afazar = rows("afazar");
  ASSERT_EQ(afazar.size(), 1u);
  EXPECT_EQ(afazar[0].at("BEF"), "270000.00");
  EXPECT_EQ(afazar[0].at("VISSZ"), "2700.00");
  EXPECT_EQ(afazar[0].at("S21"), "267");
  EXPECT_EQ(result.note, "");
}

}  // namespace
}  // namespace vat
