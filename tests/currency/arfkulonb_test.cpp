// The row of a currency payment against its invoice: the invoice found, the values 17 and 18,
// the proposal from the company's templates, and what the panel says of a row that cannot be
// posted; on the posting test company with the difference codes and templates of E00 and S00.
#include "currency/arfkulonb.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../posting/posting_company.h"
#include "arfkulonb_fixture.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"

namespace currency {
namespace {

using posting::testing::Row;

class ArfkulonbRowTest : public testing::ArfkulonbCompany<posting::testing::PostingCompanyTest> {};

// The form shows the eight codes as stored; typed ones are upper-cased and stored together, and
// Esc stores nothing.
TEST_F(ArfkulonbRowTest, TheParameterFormStoresTheEightCodesUnlessLeftWithEsc) {
  auto stored = [this] {
    std::vector<std::string> codes;
    for (const char* f : {"VARFNY", "VARFNYJ", "VARFV", "VARFVJ", "SZARFNY", "SZARFNYJ", "SZARFV", "SZARFVJ"})
      codes.push_back(rows("razon").front().at(f));
    return codes;
  };
  backend().type("gny");
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});
  backend().type("vv1");
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});
  EXPECT_TRUE(ARFKUL_PARAMETER());
  EXPECT_EQ(stored(), (std::vector<std::string>{"GNY", "ANJ", "AV", "VV1", "SNY", "SNJ", "SV", "SVJ"}));
  for (const char* text : {"Árfolyamkülönbözet gazdasági eseményei",
                           "Minden érintett Vevő/Szállító naplóban azonos gazdasági esemény kód",
                           "alatt kell szerepelnie!", "Kimenő számla (vevő)", "Bejövő számla (szállító)",
                           "- Árfolyam nyereség    : GNY Javító biz.: ANJ",
                           "- Árfolyam veszteség   : SV  Javító biz.: SVJ"})
    EXPECT_TRUE(backend().ever_showed(text)) << text;

  backend().type("xxx");
  backend().keys({rt::term::K_ENTER, rt::term::K_ESC});
  EXPECT_FALSE(ARFKUL_PARAMETER());
  EXPECT_EQ(stored(), (std::vector<std::string>{"GNY", "ANJ", "AV", "VV1", "SNY", "SNJ", "SV", "SVJ"}));
}

TEST_F(ArfkulonbRowTest, TheProposalFollowsTheInvoicesKindTheDirectionAndThePaymentsSign) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 385);  // a customer paid less: a loss
  invoice("000002", "S00", "S-1", 1000, 390);
  payment("000102", "S-1", 1000, 385);  // paid a supplier less: a gain
  invoice("000003", "E00", "E-2", 1000, 390);
  payment("000103", "E-2", 400, 392);  // in part, at a higher rate: a gain
  payment("000104", "E-2", 600, 388);  // the rest at a lower rate: a loss
  invoice("000004", "E00", "E-3", 200, 390, {{"BIZTIP", "-"}});
  payment("000105", "E-3", 200, 385, {{"BIZTIP", "-"}});  // a refund of a credit note
  struct Case {
    std::string payment, journal, expected;
  };
  const std::vector<Case> cases = {
      {"000101", "E00", "390000.00 385000.00 V 876/311 5000.00"},
      {"000102", "S00", "390000.00 385000.00 N 454/976 5000.00"},
      {"000103", "E00", "156000.00 156800.00 N 311/976 800.00"},
      {"000104", "E00", "234000.00 232800.00 V 876/311 1200.00"},
      {"000105", "E00", "78000.00 77000.00 Y 311/976 1000.00"},
  };
  for (const Case& c : cases) {
    const std::optional<ArfkulSor> row = ADATKIGYUJT(c.payment);
    ASSERT_TRUE(row.has_value()) << c.payment;
    EXPECT_EQ(row->naplo, c.journal) << c.payment;
    EXPECT_EQ(proposal(*row), c.expected) << c.payment;
    EXPECT_FALSE(row_problem(*row).has_value()) << c.payment;
    EXPECT_EQ(row->kiegy_dnem, "EUR");
    EXPECT_EQ(row->szamla_arf, 390);
  }
  const ArfkulSor one = *ADATKIGYUJT("000101");
  EXPECT_EQ(one.szamla_tazon, "000001");
  EXPECT_EQ(one.teljdat, "20250105");
  EXPECT_EQ(one.kiegy_arf, 385);
  EXPECT_EQ(one.konyveles, "20250110");
  EXPECT_EQ(rt::core::cp852_to_utf8(one.szoveg), "Árfolyamveszteség");
}

// The row's invoice is the reference's first sales entry that is no difference, else its first
// purchase entry that is none, whatever kinds lie between them in tag hivszam (a cash entry, an
// accented journal) or after them.
TEST_F(ArfkulonbRowTest, TheRowsInvoiceIsTheFirstSalesThenPurchaseEntryThatIsNoDifference) {
  // E-A: a difference before the sales invoice.
  entry("000001", "E00", {{"HIVSZAM", "E-A"}, {"DNEM", "EUR"}, {"BIZTIP", "V"}});
  invoice("000002", "E00", "E-A", 100, 390);
  payment("000101", "E-A", 100, 385);
  // S-A: a purchase invoice only, a general entry after it.
  invoice("000003", "S00", "S-A", 100, 390);
  entry("000004", "V00", {{"HIVSZAM", "S-A"}, {"DNEM", "EUR"}});
  payment("000102", "S-A", 100, 385);
  // M-A: a cash entry and an accented journal's entry between a sales difference and the
  // purchase invoice.
  entry("000005", "E00", {{"HIVSZAM", "M-A"}, {"DNEM", "EUR"}, {"BIZTIP", "N"}});
  entry("000006", "P01", {{"HIVSZAM", "M-A"}, {"DNEM", "EUR"}});
  entry("000007", "É01", {{"HIVSZAM", "M-A"}, {"DNEM", "EUR"}});
  invoice("000008", "S00", "M-A", 100, 390);
  payment("000103", "M-A", 100, 385);
  // B-A: a sales and a purchase invoice: the sales one.
  invoice("000009", "S00", "B-A", 100, 390);
  invoice("000010", "E00", "B-A", 100, 390);
  payment("000104", "B-A", 100, 385);
  // N-A: differences and a general entry only; N-AB begins with it.
  entry("000011", "S00", {{"HIVSZAM", "N-A"}, {"DNEM", "EUR"}, {"BIZTIP", "X"}});
  entry("000012", "V00", {{"HIVSZAM", "N-A"}, {"DNEM", "EUR"}});
  invoice("000013", "E00", "N-AB", 100, 390);
  payment("000105", "N-A", 100, 385);
  struct Case {
    std::string payment, invoice, journal;
  };
  const std::vector<Case> cases = {{"000101", "000002", "E00"}, {"000102", "000003", "S00"},
                                   {"000103", "000008", "S00"}, {"000104", "000010", "E00"},
                                   {"000105", "", ""}};
  for (const Case& c : cases) {
    const std::optional<ArfkulSor> row = ADATKIGYUJT(c.payment);
    ASSERT_TRUE(row.has_value()) << c.payment;
    EXPECT_EQ(row->szamla_tazon, c.invoice) << c.payment;
    EXPECT_EQ(row->naplo, c.journal) << c.payment;
  }
}

TEST_F(ArfkulonbRowTest, APaymentWithFifoBatchesTakesItsForintsAndShowsFifo) {
  invoice("000001", "S00", "S-1", 1000, 390);
  entry("000101", "B01", {{"HIVSZAM", "S-1"}, {"DNEM", "EUR"}});
  line("tart", "000101", "454", 384000, 1000);
  line("kov", "000101", "385", 384000, 1000);
  add("arfolyam", {{{"TAZON", "000101"}, {"FORMA", "1"}, {"TIPUS", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                    {"ARF", "380"}, {"OSSZEG", "600"}},
                   {{"TAZON", "000101"}, {"FORMA", "1"}, {"TIPUS", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                    {"ARF", "390"}, {"OSSZEG", "400"}}});
  const ArfkulSor row = *ADATKIGYUJT("000101");
  EXPECT_EQ(row.kiegy_arf, -1);
  EXPECT_EQ(proposal(row), "390000.00 384000.00 N 454/976 6000.00");
}

TEST_F(ArfkulonbRowTest, AnOpeningInvoiceTakesTheOneJournalOfItsKindOrTheChosenOne) {
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "NY-1"}, {"DNEM", "EUR"}, {"ARF", "395"},
                    {"TELJDAT", "20241201"}, {"KOD", "KULF"}}});
  payment("000101", "NY-1", 500, 390);
  const ArfkulSor row = *ADATKIGYUJT("000101");
  EXPECT_EQ(row.nyito_azon, "000001");
  EXPECT_EQ(row.szamla_tazon, "");
  EXPECT_EQ(row.naplo, "E00");  // the company's one sales journal
  EXPECT_EQ(row.kod, "KULF");
  EXPECT_EQ(proposal(row), "197500.00 195000.00 V 876/311 2500.00");

  // With two sales journals the caller chooses; without an answer there is no journal.
  add("naplo", {{{"KOD", "E01"}, {"NEV", "Vevő számlák 2"}}});
  template_of("E01", "AV", "876", "311");
  int asked = 0;
  const ArfkulSor chosen = *ADATKIGYUJT("000101", [&](char kind) {
    ++asked;
    EXPECT_EQ(kind, 'E');
    return std::string("E01");
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(chosen.naplo, "E01");
  EXPECT_EQ(proposal(chosen), "197500.00 195000.00 V 876/311 2500.00");
  const ArfkulSor none = *ADATKIGYUJT("000101", [](char) { return std::string(); });
  EXPECT_EQ(rt::core::cp852_to_utf8(row_problem(none).value_or("")), "Nincs kapcsolódó számla.");
}

TEST_F(ArfkulonbRowTest, RowsThatCannotBePostedSayWhy) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 390);  // no difference
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "U-1"}, {"DNEM", "USD"}, {"ARF", "360"}}});
  payment("000102", "U-1", 100, 385);  // a dollar invoice paid in euros
  payment("000103", "NONE", 100, 385);  // no invoice
  invoice("000002", "E00", "E-2", 1000, 0);
  payment("000104", "E-2", 100, 385);  // no invoice rate
  payment("000105", "E-1", 100, 0);     // no payment rate
  // A difference entry of the reference is no invoice of it.
  entry("000003", "E00", {{"HIVSZAM", "D-1"}, {"BIZTIP", "V"}});
  payment("000106", "D-1", 100, 385);
  struct Case {
    std::string payment, message;
  };
  const std::vector<Case> cases = {
      {"000101", "Nincs árfolyamkülönbözet."},
      {"000102", "Eltérő devizanemek, számla és kiegyenlítés, nem kérhető könyvelés!"},
      {"000103", "Nincs kapcsolódó számla."},
      {"000104", "Kapcsolódó számla - hiányzó árfolyam."},
      {"000105", "Kiegyenlítés tétel - hiányzó árfolyam."},
      {"000106", "Nincs kapcsolódó számla."},
  };
  for (const Case& c : cases) {
    const std::optional<ArfkulSor> row = ADATKIGYUJT(c.payment);
    ASSERT_TRUE(row.has_value()) << c.payment;
    EXPECT_EQ(rt::core::cp852_to_utf8(row_problem(*row).value_or("")), c.message) << c.payment;
    EXPECT_EQ(row->biztip, "") << c.payment;
  }
  // Without a reference a payment has no row.
  payment("000107", "", 100, 385);
  EXPECT_FALSE(ADATKIGYUJT("000107").has_value());
  EXPECT_FALSE(ADATKIGYUJT("000999").has_value());
}

TEST_F(ArfkulonbRowTest, APostedDifferenceIsShownAndAStaleLinkIsEmptied) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 385, {{"ARFTAZON", "000201"}});
  entry("000201", "E00", {{"HIVSZAM", "E-1"}, {"BIZTIP", "V"}, {"SZOVEG", "Veszteség"}, {"BIZSZAM", "AK-1"}});
  line("tart", "000201", "876", 5000);
  line("kov", "000201", "311", 5000);
  const ArfkulSor posted = *ADATKIGYUJT("000101");
  EXPECT_EQ(posted.arftazon, "000201");
  EXPECT_EQ(proposal(posted), "390000.00 385000.00 V 876/311 5000.00");
  EXPECT_EQ(posted.bizszam, "AK-1");

  payment("000102", "E-1", 10, 385, {{"ARFTAZON", "000299"}});
  const ArfkulSor stale = *ADATKIGYUJT("000102");
  EXPECT_EQ(stale.arftazon, "");
  EXPECT_EQ(stored_link("000102"), "");
}

//! The store on the same company with the difference accounts in the chart and the posting
//! rights of every journal.
class ArfkulonbStoreTest : public ArfkulonbRowTest {
 protected:
  ArfkulonbStoreTest() {
    add("szamla", {{{"KOD", "876"}, {"NEV", "Árfolyamveszteség"}}, {{"KOD", "976"}, {"NEV", "Árfolyamnyereség"}}});
    login_.DJOG = std::string(30, '1');
    // New entries take ids above those the tests write themselves.
    parameter("TAZON", "000500");
    // The business years are the company record's (calendar years).
    program_folder_and_company_record();
  }
  //! The header of entry `id` as stored.
  std::map<std::string, std::string> header(const std::string& id) {
    for (const auto& r : rows("tetel"))
      if (r.at("TAZON") == id) return r;
    return {};
  }
  //! The invoice's forints with its differences less what was settled.
  static double balance(const std::string& reference) {
    const posting::szamlainfo invoice = posting::szamlainfo{}.szamla_ertek(reference, true);
    return rt::core::round_half_away(
        invoice.brutto + invoice.arfkulonb - posting::szamlainfo{}.szamla_kiegy(reference, true).brutto, 2);
  }
  services::LoginState login_;
  services::LoginStateScope login_scope_{login_};
};

TEST_F(ArfkulonbStoreTest, ANewDifferenceIsLinkedWrittenWithItsTurnoversAndBalancesTheInvoice) {
  invoice("000001", "E00", "E-1", 1000, 390, {{"KOD", "KULF"}});
  payment("000101", "E-1", 1000, 385, {{"BIZSZAM", "BK-7"}});
  invoice("000002", "S00", "S-1", 1000, 390);
  payment("000102", "S-1", 1000, 385);
  // A credit note refunded at a lower rate: its difference raises the (negative) invoice.
  invoice("000003", "E00", "E-3", 200, 390, {{"BIZTIP", "-"}});
  payment("000103", "E-3", 200, 385, {{"BIZTIP", "-"}});
  struct Case {
    std::string payment, reference, journal, type;
    std::vector<posting::testing::Line> debit, credit;
  };
  const std::vector<Case> cases = {
      {"000101", "E-1", "E00", "V", {{"876", 5000}}, {{"311", 5000}}},
      {"000102", "S-1", "S00", "N", {{"454", 5000}}, {{"976", 5000}}},
      {"000103", "E-3", "E00", "Y", {{"311", 1000}}, {{"976", 1000}}},
  };
  for (const Case& c : cases) {
    const ArfkulSor row = *ADATKIGYUJT(c.payment);
    EXPECT_FALSE(store_difference(row).has_value()) << c.payment;
    const std::string id = header(c.payment).at("ARFTAZON");
    ASSERT_FALSE(id.empty()) << c.payment;
    const auto h = header(id);
    EXPECT_EQ(h.at("NAPLO"), c.journal);
    EXPECT_EQ(h.at("BIZTIP"), c.type);
    EXPECT_EQ(h.at("HIVSZAM"), c.reference);
    EXPECT_EQ(h.at("KONYVTIPUS"), "S");
    EXPECT_EQ(h.at("DNEM"), "HUF");
    EXPECT_EQ(h.at("KELTE"), "20250110");
    EXPECT_EQ(h.at("TELJDAT"), "");
    EXPECT_EQ(rt::core::cp852_to_utf8(h.at("NOTESZ")), c.payment + " azonosítójú könyvelési tétel árfolyam különbözete");
    EXPECT_EQ(lines("tart", id), c.debit) << c.payment;
    EXPECT_EQ(lines("kov", id), c.credit) << c.payment;
    EXPECT_DOUBLE_EQ(balance(c.reference), 0) << c.reference;
  }
  EXPECT_EQ(header(header("000101").at("ARFTAZON")).at("KOD"), "KULF");
  EXPECT_EQ(header(header("000101").at("ARFTAZON")).at("BIZSZAM"), "BK-7");
  EXPECT_TRUE(turnover_mismatches().empty());
  // The loss on 876 carries a share without a project; 976 (class 9) likewise.
  std::vector<std::string> shares;
  for (const auto& r : rows("tema")) shares.push_back(r.at("SZAMLA") + " " + r.at("T_K") + " " + r.at("TEMASZAM") + " " + r.at("ERTEK"));
  EXPECT_EQ(shares, (std::vector<std::string>{"876 T Y 5000.00", "976 K Y 5000.00", "976 K Y 1000.00"}));
}

TEST_F(ArfkulonbStoreTest, OnePaymentHasOneDifferenceAndARepostingReplacesItsLines) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 385);
  const ArfkulSor first = *ADATKIGYUJT("000101");
  EXPECT_FALSE(store_difference(first).has_value());
  // The row read before the store (another workstation's) finds the payment linked.
  EXPECT_EQ(rt::core::cp852_to_utf8(store_difference(first).value_or("")), "Lekönyvelt árfolyam különbözet!");
  ArfkulSor again = *ADATKIGYUJT("000101");
  const std::string id = again.arftazon;
  ASSERT_FALSE(id.empty());
  again.osszeg = 4000;
  again.szoveg = "Javítva";
  EXPECT_FALSE(store_difference(again).has_value());
  EXPECT_EQ(lines("tart", id), (std::vector<posting::testing::Line>{{"876", 4000}}));
  EXPECT_EQ(lines("kov", id), (std::vector<posting::testing::Line>{{"311", 4000}}));
  EXPECT_EQ(header(id).at("SZOVEG"), "Javítva");
  int differences = 0;
  for (const auto& r : rows("tetel")) differences += r.at("BIZTIP") == "V" ? 1 : 0;
  EXPECT_EQ(differences, 1);
  std::vector<std::string> shares;
  for (const auto& r : rows("tema")) shares.push_back(r.at("SZAMLA") + " " + r.at("ERTEK"));
  EXPECT_EQ(shares, std::vector<std::string>{"876 4000.00"});
  EXPECT_TRUE(turnover_mismatches().empty());
}

TEST_F(ArfkulonbStoreTest, RefusedStoresWriteNothing) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 385);
  const ArfkulSor proposed = *ADATKIGYUJT("000101");
  struct Case {
    std::string what, message;
    std::function<void(ArfkulSor&)> change;
  };
  const std::vector<Case> cases = {
      {"not in the chart", "Hiányos kontirozás, nem könyvelhető tétel. (Paraméterezés)",
       [](ArfkulSor& r) { r.tartozik = "999"; }},
      {"none", "Hiányos kontirozás, nem könyvelhető tétel. (Paraméterezés)", [](ArfkulSor& r) { r.kovetel = ""; }},
      {"equal", "Hibás kontirozás.", [](ArfkulSor& r) { r.kovetel = "876"; }},
      {"closed year", "Lezárt év könyvelési bizonylata.", [](ArfkulSor& r) { r.konyveles = "20230601"; }},
      {"subdivided debit", "T oldalon alábontott számla áll. Nem könyvelhető a tétel.",
       [this](ArfkulSor&) { add("szamla", {{{"KOD", "8761"}, {"NEV", "Alszámla"}}}); }},
      {"subdivided credit", "K oldalon alábontott számla áll. Nem könyvelhető a tétel.",
       [](ArfkulSor& r) {
         r.tartozik = "976";
         r.kovetel = "876";
       }},
      // The sales journal's right is digit 14; the bank journal's alone is not enough.
      {"no right", "Az adott naplóra nincs könyvelési jogosultsága.", [this](ArfkulSor&) { login_.DJOG->at(13) = '2'; }},
  };
  for (const Case& c : cases) {
    ArfkulSor row = proposed;
    c.change(row);
    EXPECT_EQ(rt::core::cp852_to_utf8(store_difference(row).value_or("")), c.message) << c.what;
  }
  EXPECT_EQ(header("000101").at("ARFTAZON"), "");
  EXPECT_EQ(rows("tart").size(), 2u);
  EXPECT_TRUE(rows("tema").empty());
}

// An invoice of 127.00 EUR (net 100.00, VAT 27.00 in whole forints) paid in full at 385: the
// difference at the invoice's rate leaves the invoice off by the VAT's rounding, which the
// residue run takes into the difference entry in the direction its sign needs.
TEST_F(ArfkulonbStoreTest, TheResidueRunBringsASettledInvoiceToZero) {
  struct Case {
    double rate, paid_eur;
    std::string proposed;  // the difference as proposed
    std::string after;     // the difference after the run; "" when unchanged
  };
  const std::vector<Case> cases = {
      {391.33, 127, "803.91", "804.00"},  // r = +0.09
      {391.27, 127, "796.29", "796.00"},  // r = -0.29 (VAT rounded down)
      {391.33, 100, "633.00", ""},        // paid in part
      {385.02, 127, "2.54", ""},          // a difference of 3.00 or less
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    ++n;
    const std::string invoice_id = rt::core::strzero(n, 6), payment_id = rt::core::strzero(100 + n, 6);
    const std::string reference = "R-" + std::to_string(n);
    const double net = rt::core::round_half_away(100 * c.rate, 2);
    const double vat = rt::core::round_half_away(27 * c.rate, 0);
    entry(invoice_id, "E00", {{"HIVSZAM", reference}, {"DNEM", "EUR"}, {"TELJDAT", "20250105"}, {"AFAMOD", "AM"}});
    line("tart", invoice_id, "311", net + vat, 127);
    line("kov", invoice_id, "911", net, 100);
    line("kov", invoice_id, "467", vat, 27);
    add("arfolyam", {{{"TAZON", invoice_id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250105"},
                      {"ARF", std::to_string(c.rate)}}});
    payment(payment_id, reference, c.paid_eur, 385);
    const ArfkulSor row = *ADATKIGYUJT(payment_id);
    EXPECT_EQ(rt::core::alltrim(rt::core::str(row.osszeg, 15, 2)), c.proposed);
    ASSERT_FALSE(store_difference(row).has_value());
    const std::string id = stored_link(payment_id);
    const std::vector<Kerekites> changed = KEREKITES({reference});
    if (c.after.empty()) {
      EXPECT_TRUE(changed.empty());
      EXPECT_EQ(lines("tart", id), (std::vector<posting::testing::Line>{{"876", row.osszeg}}));
      continue;
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].tazon, id);
    EXPECT_EQ(rt::core::alltrim(rt::core::str(changed[0].utana, 15, 2)), c.after);
    const double after = std::stod(c.after);
    EXPECT_EQ(lines("tart", id), (std::vector<posting::testing::Line>{{"876", after}}));
    EXPECT_EQ(lines("kov", id), (std::vector<posting::testing::Line>{{"311", after}}));
    EXPECT_DOUBLE_EQ(balance(reference), 0);
    // The share of 876 follows its line; a second run finds nothing to do.
    for (const auto& r : rows("tema")) {
      if (r.at("TAZON") == id) {
        EXPECT_EQ(r.at("ERTEK"), c.after);
      }
    }
    EXPECT_TRUE(KEREKITES({reference}).empty());
  }
  EXPECT_TRUE(turnover_mismatches().empty());
}

// The residue run leaves a difference entry of a closed year as it is: the same invoice, paid
// in full, and difference (127.00 EUR at 391.33 paid at 385, r = +0.09) in the closed 2023 and
// in the open 2024.
TEST_F(ArfkulonbStoreTest, TheResidueRunLeavesADifferenceOfAClosedYear) {
  struct Case {
    std::string year;
    std::string after;  // the difference after the run
  };
  int n = 0;
  for (const Case& c : {Case{"2023", "803.91"}, Case{"2024", "804.00"}}) {
    SCOPED_TRACE(c.year);
    ++n;
    const std::string reference = "Z-" + c.year, invoice_id = rt::core::strzero(n, 6);
    const std::string payment_id = rt::core::strzero(100 + n, 6), difference_id = rt::core::strzero(200 + n, 6);
    entry(invoice_id, "E00", {{"HIVSZAM", reference}, {"DNEM", "EUR"}, {"KELTE", c.year + "1105"},
                              {"TELJDAT", c.year + "1105"}, {"AFAMOD", "AM"}});
    line("tart", invoice_id, "311", 49699, 127);
    line("kov", invoice_id, "911", 39133, 100);
    line("kov", invoice_id, "467", 10566, 27);
    add("arfolyam", {{{"TAZON", invoice_id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"},
                      {"DATUM", c.year + "1105"}, {"ARF", "391.33"}}});
    entry(payment_id, "B01", {{"HIVSZAM", reference}, {"DNEM", "EUR"}, {"KELTE", c.year + "1120"},
                              {"ARFTAZON", difference_id}});
    line("tart", payment_id, "385", 48895, 127);
    line("kov", payment_id, "311", 48895, 127);
    entry(difference_id, "E00", {{"HIVSZAM", reference}, {"BIZTIP", "V"}, {"KELTE", c.year + "1120"}});
    line("tart", difference_id, "876", 803.91);
    line("kov", difference_id, "311", 803.91);
    KEREKITES({reference});
    EXPECT_EQ(lines("tart", difference_id), (std::vector<posting::testing::Line>{{"876", std::stod(c.after)}}));
    EXPECT_EQ(lines("kov", difference_id), (std::vector<posting::testing::Line>{{"311", std::stod(c.after)}}));
  }
  EXPECT_TRUE(turnover_mismatches().empty());
}

// The payments of a journal are read on its part of tag ntazon: the walk must take every
// currency payment with a reference of that journal and end where its entries end, however
// the journal's code is written.
TEST_F(ArfkulonbStoreTest, TheCurrencyPaymentsOfAJournalAreThoseOfItsOwnEntries) {
  entry("000001", "B00", {{"HIVSZAM", "A"}, {"DNEM", "EUR"}});
  entry("000002", "B01", {{"HIVSZAM", "B"}, {"DNEM", "EUR"}});
  entry("000003", "B01", {{"HIVSZAM", "C"}, {"DNEM", "HUF"}});  // forints
  entry("000004", "B01", {{"DNEM", "USD"}});                    // no reference
  entry("000005", "B02", {{"HIVSZAM", "D"}, {"DNEM", "EUR"}});
  entry("000006", "B01", {{"HIVSZAM", "E"}, {"DNEM", "USD"}});
  entry("000007", "P01", {{"HIVSZAM", "F"}, {"DNEM", "EUR"}});
  struct Case {
    std::string journal;
    std::vector<std::string> payments;
  };
  const std::vector<Case> cases = {{"B00", {"000001"}}, {"B01", {"000002", "000006"}}, {"b01", {"000002", "000006"}},
                                   {" B01 ", {"000002", "000006"}}, {"B02", {"000005"}}, {"P01", {"000007"}},
                                   {"B0", {}}, {"B03", {}}, {"", {}}};
  for (const Case& c : cases) EXPECT_EQ(currency_payments(c.journal), c.payments) << "'" << c.journal << "'";
}

TEST_F(ArfkulonbStoreTest, TheBulkRunPostsWhatItCanCountsTheRestAndASecondRunPostsNothing) {
  invoice("000001", "E00", "E-1", 1000, 390);
  payment("000101", "E-1", 1000, 385);  // a loss of 5,000
  invoice("000002", "S00", "S-1", 1000, 390);
  payment("000102", "S-1", 1000, 385);  // a gain of 5,000
  invoice("000003", "E00", "E-3", 1000, 390);
  payment("000103", "E-3", 1000, 390);  // no difference
  add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"HIVSZAM", "U-1"}, {"DNEM", "USD"}, {"ARF", "360"}}});
  payment("000104", "U-1", 100, 385);  // a dollar invoice
  invoice("000005", "E00", "E-5", 10, 390);
  payment("000105", "E-5", 10, 385, {{"ARFTAZON", "000201"}});  // linked already
  entry("000201", "E00", {{"HIVSZAM", "E-5"}, {"BIZTIP", "V"}});
  line("tart", "000201", "876", 50);
  line("kov", "000201", "311", 50);
  payment("000106", "E-1", 0, 385, {{"DNEM", ""}});  // a forint payment: none of the run's
  entry("000107", "B01", {{"DNEM", "EUR"}});          // no reference: none of the run's

  EXPECT_EQ(currency_payments("B01"), (std::vector<std::string>{"000101", "000102", "000103", "000104", "000105"}));
  const TomegesFutas run = bulk_run("B01");
  std::vector<std::string> got;
  for (const TomegesSor& s : run.sorok)
    got.push_back(s.tazon + " " +
                  (s.kimenet == TomegesSor::Kimenet::posted ? "posted " + rt::core::alltrim(rt::core::str(s.osszeg, 15, 2))
                   : s.kimenet == TomegesSor::Kimenet::none ? std::string("none")
                                                             : "failed " + rt::core::cp852_to_utf8(s.uzenet)));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "000101 posted 5000.00", "000102 posted 5000.00", "000103 none",
                     "000104 failed Eltérő devizanemek, számla és kiegyenlítés, nem kérhető könyvelés!",
                     "000105 posted 0.00"}));
  EXPECT_EQ(run.nem_konyvelt, 1);
  EXPECT_TRUE(run.kerekitesek.empty());
  // What the run's held lookups gave each difference: its type and the type's name, the shares
  // of its cost accounts (written through the run's own areas).
  struct Posted {
    std::string payment, type, text;
  };
  const std::vector<Posted> posted = {{"000101", "V", "Árfolyamveszteség"}, {"000102", "N", "Árfolyamnyereség"}};
  for (const Posted& p : posted) {
    const auto h = header(header(p.payment).at("ARFTAZON"));
    EXPECT_EQ(h.at("BIZTIP"), p.type) << p.payment;
    EXPECT_EQ(rt::core::alltrim(rt::core::cp852_to_utf8(h.at("SZOVEG"))), p.text) << p.payment;
  }
  std::vector<std::string> shares;
  for (const auto& r : rows("tema")) shares.push_back(r.at("SZAMLA") + " " + r.at("T_K") + " " + r.at("TEMASZAM") + " " + r.at("ERTEK"));
  EXPECT_EQ(shares, (std::vector<std::string>{"876 T Y 5000.00", "976 K Y 5000.00"}));
  EXPECT_DOUBLE_EQ(balance("E-1"), 0);
  EXPECT_DOUBLE_EQ(balance("S-1"), 0);
  EXPECT_TRUE(turnover_mismatches().empty());

  const auto after = rows("tetel").size();
  const TomegesFutas second = bulk_run("B01");
  EXPECT_EQ(rows("tetel").size(), after);
  EXPECT_EQ(second.nem_konyvelt, 1);
  for (const TomegesSor& s : second.sorok) EXPECT_EQ(s.osszeg, 0) << s.tazon;
}

}  // namespace
}  // namespace currency
