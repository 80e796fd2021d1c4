// The invoice book: which entries make which lines of the outgoing and the incoming book, the
// spoiled invoices of the register, and the rows of "SZLAKONY" with their titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ledger/trial_balance_fixture.h"
#include "masterdata/company_tables.h"
#include "runtime/core/date.h"
#include "vat/szkonyv.h"

namespace vat {
namespace {

using posting::testing::Row;

class SzkonyvTest : public ledger::testing::TrialBalanceTest {
 protected:
  //! An invoice-like entry of `amount` net and 27 % VAT: net and VAT on the other account.
  void invoice(const std::string& id, const std::string& naplo, Row fields, double net) {
    entry(id, naplo, fields);
    const bool sales = naplo[0] == 'E' || fields["AFAMOD"].starts_with("E");
    if (sales) {
      line("tart", id, "311", net * 1.27);
      line("kov", id, "911", net);
      line("kov", id, "467", net * 0.27);
    } else {
      line("tart", id, "521", net);
      line("tart", id, "466", net * 0.27);
      line("kov", id, naplo[0] == 'P' ? "381" : "454", net * 1.27);
    }
  }
  static std::vector<std::string> shown(const std::vector<SzlakonyLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
      out.push_back(l.bizszam + "/" + l.kelte + "/" + l.dnem + "/" +
                    (l.has_values ? rt::core::alltrim(rt::core::str(l.brutto, 20, 2)) : "-"));
    return out;
  }
};

TEST_F(SzkonyvTest, EachBookTakesItsEntriesAndSumsAReference) {
  invoice("000001", "E00", {{"HIVSZAM", "E-1"}, {"BIZSZAM", "E-1"}, {"AFAMOD", "EA"}, {"KELTE", "20250110"}}, 100);
  // Its correction, lower case, later: one line with the summed values.
  invoice("000002", "E00", {{"HIVSZAM", "e-1"}, {"BIZSZAM", "E-1/H"}, {"AFAMOD", "EA"}, {"KELTE", "20250112"}}, 200);
  invoice("000003", "E00", {{"HIVSZAM", "E-2"}, {"BIZSZAM", "E-2"}, {"AFAMOD", "EA"}, {"KELTE", "20250105"}}, 200);
  invoice("000004", "E00", {{"BIZSZAM", "E-9"}, {"AFAMOD", "EA"}, {"KELTE", "20250106"}}, 5);  // no reference
  invoice("000005", "P00", {{"BIZSZAM", "PE-1"}, {"AFAMOD", "EA"}, {"KELTE", "20250107"}}, 100);  // cash sale
  invoice("000006", "S00", {{"HIVSZAM", "S-1"}, {"BIZSZAM", "S-1"}, {"AFAMOD", "BA"}, {"KELTE", "20250108"}}, 300);
  // The cash settlement of the purchase invoice: no invoice of either book.
  entry("000007", "P00", {{"HIVSZAM", "S-1"}, {"BIZSZAM", "KP-1"}, {"KELTE", "20250109"}});
  line("tart", "000007", "454", 381);
  line("kov", "000007", "381", 381);
  // A cash entry without category and reference: a line of its own in the incoming book.
  entry("000008", "P00", {{"BIZSZAM", "KP-2"}, {"KELTE", "20250111"}});
  line("tart", "000008", "521", 50);
  line("kov", "000008", "381", 50);
  invoice("000009", "E00", {{"HIVSZAM", "E-3"}, {"BIZSZAM", "E-3"}, {"AFAMOD", "EA"}, {"KELTE", "20250201"}}, 1);
  add("k_szla", {{{"BIZSZAM", "E-1A"}, {"KELTE", "20250110"}, {"PARTNER", "Rontott Bt."}},
                 {{"BIZSZAM", "E-0"}, {"KELTE", "20241231"}}});

  EXPECT_EQ(shown(szlakony_lines({true, "20250101", "20250131"})),
            (std::vector<std::string>{"E-2/20250105/HUF/254.00", "PE-1/20250107/HUF/127.00", "E-1/20250110/HUF/381.00",
                                      "E-1A/20250110//-"}));
  EXPECT_EQ(shown(szlakony_lines({false, "20250101", "20250131"})),
            (std::vector<std::string>{"S-1/20250108/HUF/381.00", "KP-2/20250111/HUF/50.00"}));
}

TEST_F(SzkonyvTest, ACurrencyEntryOfAForintReferenceIsALineOfItsOwn) {
  invoice("000001", "E00", {{"HIVSZAM", "E-1"}, {"BIZSZAM", "E-1"}, {"AFAMOD", "EA"}}, 100);
  entry("000002", "E00", {{"HIVSZAM", "E-1"}, {"BIZSZAM", "E-1D"}, {"AFAMOD", "EA"}, {"DNEM", "EUR"}});
  line("tart", "000002", "311", 4102.5, 10);
  line("kov", "000002", "911", 4102.5, 10);
  EXPECT_EQ(shown(szlakony_lines({true, "20250101", "20250131"})),
            (std::vector<std::string>{"E-1/20250110/HUF/127.00", "E-1D/20250110/EUR/10.00"}));
}

TEST_F(SzkonyvTest, TheRowsCarryTheBooksTitleAndColumnHeading) {
  invoice("000001", "S00", {{"HIVSZAM", "S-1"}, {"BIZSZAM", "S-1"}, {"AFAMOD", "BA"}, {"KOD", "ADOS"}}, 300);
  const SzlakonyAnswers answers{false, "20250101", "20250131"};
  services::clear_list_lines();
  reports::ListRun run("SZKONYVTEST", "SZLAKONY", reports::ListRun::Begin::kTablesOnly);
  szlakony_rows(answers, szlakony_lines(answers));
  EXPECT_EQ(utf8(reports::TNEV("XX")), "Bejövő számlák könyve");
  EXPECT_EQ(utf8(reports::TNEV("2B")), "Szállító");
  EXPECT_EQ(utf8(services::lista_state().HEADER2), "Időszak: 2025.01.01 - 2025.01.31");
  const std::vector<std::string> rows = report_rows('I');
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("S-1|Adószámos Kft.|"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("|HUF|300|81|381"), std::string::npos) << rows[0];
}

TEST_F(SzkonyvTest, TheRegisterRefusesWhatNoBookCouldList) {
  struct Case {
    SpoiledInvoice invoice;
    const char* message;  //!< UTF-8; "" accepted
  };
  const std::vector<Case> cases = {
      {{"r-1", "20250315", "20250315", "", ""}, ""},
      {{"R-1", "20250101", "", "Vevő Bt.", "H-1"}, ""},
      {{"  ", "20250101", "", "", ""}, "A számlaszám nem lehet üres."},
      {{"R-1", "", "20250101", "", ""}, "A kelte nem lehet üres."},
      {{"R-1", "20250316", "", "", ""}, "A megadott dátum nagyobb, mint a napi dátum."},
      {{"R-1", "20250101", "20250316", "", ""}, "A megadott dátum nagyobb, mint a napi dátum."},
      {{"R-1", "20251301", "", "", ""}, "Hibás dátum."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8(spoiled_refusal(c.invoice, "20250315")), c.message) << c.invoice.bizszam << c.invoice.kelte;
}

TEST_F(SzkonyvTest, TheRegisterHoldsANumberOnceAndWritesOnlyOverTheRecordShown) {
  const rt::core::FixedToday today(rt::core::stod("20250315"));
  add("k_szla", {{{"BIZSZAM", "R-1"}, {"KELTE", "20250110"}}, {{"BIZSZAM", "R-2"}, {"KELTE", "20250111"}}});
  framework::OwnerScope tables("SZKONYVTEST.RSZK");
  rt::dbf::WorkArea& k_szla = masterdata::open_company_table(tables, "k_szla", "bizszam");
  const auto live = [&] {
    std::vector<std::string> out;
    for (k_szla.go_top(); !k_szla.eof(); k_szla.skip())
      out.push_back(rt::core::alltrim(k_szla.get("BIZSZAM").as_text()) + "/" +
                    rt::core::alltrim(k_szla.get("KELTE").as_text()) + "/" +
                    rt::core::alltrim(k_szla.get("PARTNER").as_text()));
    return out;
  };

  // A new record, and a changed one, may not take another record's number, whatever its case.
  SpoiledResult r = store_spoiled(k_szla, {"r-2", "20250112", "", "", ""});
  EXPECT_EQ(r.outcome, SpoiledStore::refused);
  EXPECT_EQ(utf8(r.message), "Ez a számlaszám már szerepel a rontott számlák között.");
  EXPECT_EQ(store_spoiled(k_szla, {"R-2", "20250112", "", "", ""}, 1, "R-1").outcome, SpoiledStore::refused);
  // Its own number it keeps.
  EXPECT_EQ(store_spoiled(k_szla, {"R-1", "20250113", "", "Vevo", ""}, 1, "R-1").outcome, SpoiledStore::stored);
  EXPECT_EQ(live(), (std::vector<std::string>{"R-1/20250113/Vevo", "R-2/20250111/"}));

  // Another workstation deletes R-1, and its record is taken by the next new one: the change
  // and the deletion of the R-1 the screen still shows write nothing.
  k_szla.go_to(1);
  k_szla.lock_record();
  k_szla.blank_and_delete();
  k_szla.unlock();
  ASSERT_EQ(store_spoiled(k_szla, {"r-9", "20250114", "", "", ""}).outcome, SpoiledStore::stored);
  EXPECT_EQ(k_szla.recno(), 1u);
  EXPECT_EQ(store_spoiled(k_szla, {"R-1", "20250101", "", "", ""}, 1, "R-1").outcome, SpoiledStore::gone);
  EXPECT_FALSE(delete_spoiled(k_szla, 1, "R-1"));
  EXPECT_EQ(live(), (std::vector<std::string>{"R-2/20250111/", "R-9/20250114/"}));
  EXPECT_TRUE(delete_spoiled(k_szla, 2, "R-2"));
  EXPECT_EQ(live(), (std::vector<std::string>{"R-9/20250114/"}));
}

}  // namespace
}  // namespace vat
