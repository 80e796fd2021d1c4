// The collection of a VAT period: which postings it declares and how, the rows of the return
// in forints and rounded thousands with the formula rows, the stored rows and the settlement,
// the drop of the last period, a form that does not compile, and the check list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "collection_fixture.h"
#include "posting/szamlainfo.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_lista.h"
#include "vat/afakigy.h"

namespace vat {
namespace {

using testing::CollectionTest;
using testing::Invoice;
using Texts = std::vector<std::string>;

Texts sorted(Texts texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

class Collection : public CollectionTest {
 protected:
  //! The quarter 1 of 2025 of a quarterly filer after a locked quarter 4 of 2024 that carried a
  //! credit of 7 thousand, with one posting of every kind the collection tells apart.
  void quarter_with_every_kind() {
    parameter("BEVALLAS", "2");
    ehatar(250000);
    period(1, "20244n", "20250120", {{"S25", "7"}});
    sale({"000001", "20250110", "A", "27", "B02", 100'000, 27'400});
    sale({"000002", "20250220", "A", "5", "B02", 26'000, 1'300});
    // Named twice: both amounts go into the row twice.
    reverse_charge({"000003", "20250305", "A", "27", "EKB,EKB,IK", 10'000, 2'700});
    // A rate the form has no row of: the row without a rate takes it.
    purchase({"000004", "20250205", "A", "27", "BB", 200'000, 54'000});
    // Reverse charge: the technical rate finds the row.
    reverse_charge({"000005", "20250301", "BF", "AM", "BF", 50'000, 13'500, {{"T_AFAKULCS", "27"}}});
    // The VAT date is AFADAT when given: December 2024 makes a self-revision item.
    sale({"000006", "20250110", "A", "27", "B02", 10'000, 2'700, {{"AFADAT", "20241220"}}});
    // Neither date: a normal item of the period.
    sale({"000007", "", "A", "5", "B02", 2'000, 100});
    // A rate of its own on a row that has no row without a rate: a doubtful assignment.
    purchase({"000008", "20250115", "A", "18", "IK", 1'000, 180});
    // A row the form lacks: declared, adds nothing.
    sale({"000009", "20250115", "A", "27", "XX", 5'000, 1'350});
    // After the period, a cash-accounting invoice, no category, declared before: not collected.
    sale({"000010", "20250410", "A", "27", "B02", 1'000, 270});
    sale({"000011", "20250115", "A", "27", "B02", 1'000, 270, {{"PFORG", "I"}}});
    sale({"000012", "20250115", "", "", "B02", 1'000, 270});
    sale({"000013", "20241115", "A", "27", "B02", 1'000, 270});
    add("afaan", {{{"AFAHONAP", "20244n"}, {"TAZON", "000013"}, {"ERTEK", "270"}}});
  }
};

TEST_F(Collection, DeclaresEveryPostingNotYetDeclaredUpToTheLastMonth) {
  quarter_with_every_kind();
  const CollectionResult result = collect("20250415");
  ASSERT_TRUE(result.done) << rt::core::cp852_to_utf8(result.message);
  EXPECT_EQ(result.key, "20251n");
  EXPECT_EQ(table("afaan", {"AFAHONAP", "TAZON", "ONRHONAP", "ERTEK"}), (Texts{"AFAHONAP=20244n TAZON=000013 ONRHONAP= ERTEK=270.00",
                          "AFAHONAP=20251n TAZON=000001 ONRHONAP= ERTEK=27400.00",
                          "AFAHONAP=20251n TAZON=000002 ONRHONAP= ERTEK=1300.00",
                          "AFAHONAP=20251n TAZON=000003 ONRHONAP= ERTEK=2700.00",
                          "AFAHONAP=20251n TAZON=000004 ONRHONAP= ERTEK=54000.00",
                          "AFAHONAP=20251n TAZON=000005 ONRHONAP= ERTEK=13500.00",
                          "AFAHONAP=20251n TAZON=000006 ONRHONAP=202412 ERTEK=2700.00",
                          "AFAHONAP=20251n TAZON=000007 ONRHONAP= ERTEK=100.00",
                          "AFAHONAP=20251n TAZON=000008 ONRHONAP= ERTEK=180.00",
                          "AFAHONAP=20251n TAZON=000009 ONRHONAP= ERTEK=1350.00"}));
}

TEST_F(Collection, StoresTheRowsInRoundedThousandsAndTheTotalsInThePeriod) {
  quarter_with_every_kind();
  ASSERT_TRUE(collect("20250415").done);
  // B02/5: 26,000 + 2,000 and 1,300 + 100; B02/27 normal and self-revision; EKB twice;
  // BB without a rate; IK with the doubtful one; BF by its technical rate, 13.5 up to 14.
  EXPECT_EQ(sorted(table("afabev", {"AFAHONAP", "AFASOR", "AFAKULCS", "ONREV", "NETTO", "AFA"})), sorted(Texts{"AFAHONAP=20251n AFASOR=B02 AFAKULCS=5 ONREV= NETTO=28 AFA=1",
                                   "AFAHONAP=20251n AFASOR=B02 AFAKULCS=27 ONREV= NETTO=100 AFA=27",
                                   "AFAHONAP=20251n AFASOR=B02 AFAKULCS=27 ONREV=I NETTO=10 AFA=3",
                                   "AFAHONAP=20251n AFASOR=EKB AFAKULCS=27 ONREV= NETTO=20 AFA=5",
                                   "AFAHONAP=20251n AFASOR=BB AFAKULCS= ONREV= NETTO=200 AFA=54",
                                   "AFAHONAP=20251n AFASOR=IK AFAKULCS=27 ONREV= NETTO=11 AFA=3",
                                   "AFAHONAP=20251n AFASOR=BF AFAKULCS=27 ONREV= NETTO=50 AFA=14"}));
  const auto zar = period_record("20251n");
  EXPECT_EQ(zar.at("SORREND"), "2");
  EXPECT_EQ(zar.at("ZARAS"), "");
  EXPECT_EQ(zar.at("BEF"), "34200.00");  // 1,400 + 27,400 + 5,400
  EXPECT_EQ(zar.at("VISSZ"), "70380.00");  // 54,000 + 2,880 + 13,500
  EXPECT_EQ(zar.at("O_BEF"), "2700.00");
  EXPECT_EQ(zar.at("O_VISSZ"), "0.00");
  // Thousands from the rounded rows: payable 1 + 27 + 5 = 33 (not 34 of 34,200), deductible
  // 54 + 3 + 14 = 71; 33 - 71 - 7 carried = -45, below the threshold of 250: carried forward.
  EXPECT_EQ(settlement("20251n"), "S22=7 S21=-45 S23=0 S24=0 S25=45 VJOGCIM=");
}

TEST_F(Collection, ADeclaredPostingIsNeverCollectedAgain) {
  quarter_with_every_kind();
  ASSERT_TRUE(collect("20250415").done);
  lock_all();
  sale({"000020", "20250410", "A", "27", "B02", 3'000, 810});
  ASSERT_TRUE(collect("20250715").done);
  EXPECT_EQ(count("afaan", "TAZON", "000001"), 1);
  // Quarter 2 holds the April entry and the one left after quarter 1 (000010, also April).
  std::vector<std::string> second;
  for (const auto& r : rows("afaan"))
    if (r.at("AFAHONAP") == "20252n") second.push_back(r.at("TAZON"));
  EXPECT_EQ(sorted(second), sorted(Texts{"000010", "000020"}));
  EXPECT_EQ(period_record("20252n").at("S22"), "45");
}

TEST_F(Collection, RefusalsAfterACollectionWriteNothing) {
  quarter_with_every_kind();
  const CompanyVat company = company_vat();
  // A choice made before another workstation collected the same period.
  const PeriodChoice stale = choose_period(company.frequency, last_period(), first_open_year(), "20250415");
  ASSERT_TRUE(collect("20250415").done);
  const std::size_t declared = rows("afaan").size();
  struct Case {
    const char* name;
    CollectionResult result;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"last period open", collect("20250715"),
       "2025.2n befizetési időszak nincs lezárva, az összesítés nem futtatható."},
      {"collected meanwhile", collect_period(stale, company),
       "Időközben egy másik munkaállomás elkészítette ezt az összesítést, az összesítés nem indult el."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.result.done) << c.name;
    EXPECT_EQ(rt::core::cp852_to_utf8(c.result.message), c.message) << c.name;
  }
  EXPECT_EQ(rows("afaan").size(), declared);
  EXPECT_EQ(rows("afazar").size(), 2u);
}

TEST_F(Collection, AFormulaThatDoesNotCompileWritesNothing) {
  quarter_with_every_kind();
  std::vector<testing::EditionRow> edition = testing::test_edition();
  edition[15].keplet = "C(\"BB\",\" \") + NINCSILYEN(1)";
  write_edition(edition);
  const CollectionResult result = collect("20250415");
  EXPECT_FALSE(result.done);
  EXPECT_EQ(rt::core::cp852_to_utf8(result.message), "Hibás képlet: 2465 / O2. Az összesítés nem indult el.");
  EXPECT_EQ(rows("afaan").size(), 1u);  // the one of quarter 4
  EXPECT_EQ(rows("afazar").size(), 1u);
  EXPECT_TRUE(rows("afabev").empty());
}

TEST_F(Collection, DroppingTheLastPeriodRemovesItsRecordsOnly) {
  quarter_with_every_kind();
  add("afabev", {{{"AFAHONAP", "20244n"}, {"AFASOR", "B02"}, {"AFAKULCS", "27"}, {"NETTO", "1"}, {"AFA", "0"}}});
  ASSERT_TRUE(collect("20250415").done);
  ASSERT_TRUE(drop_last_period());
  EXPECT_EQ(table("afazar", {"AFAHONAP"}), (Texts{"AFAHONAP=20244n"}));
  EXPECT_EQ(table("afaan", {"AFAHONAP", "TAZON"}), (Texts{"AFAHONAP=20244n TAZON=000013"}));
  EXPECT_EQ(table("afabev", {"AFAHONAP", "AFASOR"}), (Texts{"AFAHONAP=20244n AFASOR=B02"}));
  // The same period is collected anew with the same postings.
  const CollectionResult again = collect("20250415");
  ASSERT_TRUE(again.done);
  EXPECT_EQ(again.key, "20251n");
  EXPECT_EQ(rows("afaan").size(), 10u);
  EXPECT_EQ(period_record("20251n").at("SORREND"), "2");
}

TEST_F(Collection, TheFirstPeriodOfAQuarterlyFilerIsQuarterOneOfTheFirstOpenYear) {
  parameter("BEVALLAS", "");
  sale({"000001", "20230610", "A", "27", "B02", 1'000, 270});
  sale({"000002", "20240210", "A", "27", "B02", 1'000, 270});
  const CollectionResult result = collect("20250415");
  ASSERT_TRUE(result.done);
  // 2023 is closed: the first open year is 2024, and June 2023 comes in as self-revision.
  EXPECT_EQ(result.key, "20241n");
  EXPECT_EQ(table("afaan", {"TAZON", "ONRHONAP"}), (Texts{"TAZON=000001 ONRHONAP=202306", "TAZON=000002 ONRHONAP="}));
  EXPECT_EQ(period_record("20241n").at("SORREND"), "1");
  EXPECT_EQ(settlement("20241n"), "S22=0 S21=0 S23=0 S24=0 S25=0 VJOGCIM=");
}

TEST_F(Collection, CheckListNamesTheDoubtfulAssignmentsOncePerRow) {
  quarter_with_every_kind();
  // A second doubtful posting on IK and one naming IK twice.
  purchase({"000030", "20250116", "A", "18", "IK,IK,B02", 1'000, 180});
  const CollectionResult result = collect("20250415");
  ASSERT_TRUE(result.done);
  ASSERT_EQ(result.check.size(), 2u);
  EXPECT_EQ(result.check[0].afasor, "B02");
  EXPECT_EQ(result.check[0].ids, (Texts{"000030"}));
  EXPECT_EQ(result.check[1].afasor, "IK");
  EXPECT_EQ(result.check[1].ids, (Texts{"000008", "000030"}));
}

TEST_F(Collection, CheckListRowsInTheReportTables) {
  list_templates();
  quarter_with_every_kind();
  purchase({"000030", "20250116", "A", "18", "IK,B02", 1'000, 180});
  const CollectionResult result = collect("20250415");
  ASSERT_TRUE(result.done);
  services::clear_list_lines();
  reports::ListRun run("AFA-PROB", "AFA-PROB", reports::ListRun::Begin::kTablesOnly);
  fill_check_list(result.key, result.check);
  rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
  framework::area_index(tabla).set_order("sorrend");
  std::vector<std::string> cells;
  for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
    if (tabla.deleted()) continue;
    rt::dbf::workspace().select(tabla.number());
    cells.push_back(rt::core::cp852_to_utf8(reports::CELLAADAT('A', true).as_text()) + "|" +
                    rt::core::cp852_to_utf8(reports::CELLAADAT('B', true).as_text()));
  }
  // The printed row numbers of the test edition: B02 is row 03 (its first row), IK row 23.
  EXPECT_EQ(cells, (Texts{"03|000030", "23|000008", "|000030"}));
}

TEST_F(Collection, EmptyCheckListSaysSo) {
  parameter("BEVALLAS", "2");
  sale({"000001", "20240110", "A", "27", "B02", 1'000, 270});
  const CollectionResult result = collect("20250415");
  ASSERT_TRUE(result.done);
  EXPECT_TRUE(result.check.empty());
  backend().keys({rt::term::K_ENTER});
  PROBLEMAS_TETELEK(result.key, SOROK_FELTOLT("2465"));
  EXPECT_TRUE(backend().ever_showed("Üres check lista."));
}

// ---- What each entry is worth --------------------------------------------------------------

class EntryValues : public CollectionTest {
 public:
  using CollectionTest::add;
  using CollectionTest::entry;
  using CollectionTest::line;
  using CollectionTest::reverse_charge;
  using CollectionTest::sale;
  //! Marks the live records of entry `id` in tetel deleted, their fields kept.
  void delete_entry(const std::string& id) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / "tetel", false, "FIXTURE_");
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted() || area.get("TAZON").as_text() != id) continue;
      area.lock_record();
      area.delete_record();
      area.unlock();
    }
    framework::close_area(area.number());
  }
};

//! One case of the walk: the books it makes, then what the collection of quarter 1 of 2025
//! declares (afaan: TAZON ONRHONAP ERTEK, in record order) and stores (afabev, sorted).
struct EntryValueCase {
  const char* name;
  std::function<void(EntryValues&)> books;
  Texts declared;
  Texts stored;
};

// The walk reads an entry's values of the record it stands on, from tables held for the whole
// walk: each case declares what the entry's own query (tetel_ertek of its id) gives.
TEST_F(EntryValues, EachEntryDeclaresWhatItsOwnLinesAndHeaderGive) {
  const std::vector<EntryValueCase> cases = {
      {"an entry without lines",
       [](EntryValues& t) {
         t.entry("000001", "E00", {{"TELJDAT", "20250110"}, {"AFAMOD", "A"}, {"AFAKULCS", "27"}, {"AFASOR1", "B02"}});
       },
       {"TAZON=000001 ONRHONAP= ERTEK=0.00"},
       {}},
      {"a deleted record of an entry written anew under its id",
       [](EntryValues& t) {
         // The first record named the 5% row; the live one names 27%, the lines are the entry's.
         t.entry("000001", "E00", {{"TELJDAT", "20250110"}, {"AFAMOD", "A"}, {"AFAKULCS", "5"}, {"AFASOR1", "B02"}});
         t.delete_entry("000001");
         t.sale({"000001", "20250110", "A", "27", "B02", 10'000, 2'700});
       },
       {"TAZON=000001 ONRHONAP= ERTEK=2700.00"},
       {"AFAHONAP=20251n AFASOR=B02 AFAKULCS=27 ONREV= NETTO=10 AFA=3"}},
      {"a deleted entry alone",
       [](EntryValues& t) {
         t.sale({"000001", "20250110", "A", "27", "B02", 10'000, 2'700});
         t.sale({"000002", "20250111", "A", "5", "B02", 20'000, 1'000});
         t.delete_entry("000001");
       },
       {"TAZON=000002 ONRHONAP= ERTEK=1000.00"},
       {"AFAHONAP=20251n AFASOR=B02 AFAKULCS=5 ONREV= NETTO=20 AFA=1"}},
      {"a sale and the entry reversing it with negative amounts",
       [](EntryValues& t) {
         t.sale({"000001", "20250110", "A", "27", "B02", 10'000, 2'700, {{"STORNO", "000002"}}});
         t.entry("000002", "E00",
                 {{"TELJDAT", "20250120"}, {"AFAMOD", "A"}, {"AFAKULCS", "27"}, {"AFASOR1", "B02"},
                  {"ST_TT", "000001"}});
         t.line("tart", "000002", "311", -12'700);
         t.line("kov", "000002", "911", -10'000);
         t.line("kov", "000002", "467", -2'700);
       },
       // The reversal declares the sale's base and VAT negated: the pair sums to nothing, and
       // a row of nothing is not stored.
       {"TAZON=000001 ONRHONAP= ERTEK=2700.00", "TAZON=000002 ONRHONAP= ERTEK=-2700.00"},
       {}},
      {"a reverse-charge purchase by its technical rate, of an earlier month",
       [](EntryValues& t) {
         // By its rate "AM" the row would be BB without a rate, the first BB row.
         t.reverse_charge({"000001", "20241210", "BK", "AM", "BB", 50'000, 2'500, {{"T_AFAKULCS", "5"}}});
       },
       {"TAZON=000001 ONRHONAP=202412 ERTEK=2500.00"},
       {"AFAHONAP=20251n AFASOR=BB AFAKULCS=5 ONREV=I NETTO=50 AFA=3"}},
      {"a purchase in euros at the central bank's rate",
       [](EntryValues& t) {
         t.entry("000001", "S00",
                 {{"TELJDAT", "20250110"}, {"AFAMOD", "A"}, {"AFAKULCS", "27"}, {"AFASOR1", "BB"}, {"DNEM", "EUR"}});
         t.add("tart", {{{"TAZON", "000001"}, {"SZAMLA", "521"}, {"ERTEK", "40000.00"}, {"DERTEK", "100.00"},
                         {"MNB_FT", "41000.00"}},
                        {{"TAZON", "000001"}, {"SZAMLA", "466"}, {"ERTEK", "10800.00"}, {"DERTEK", "27.00"},
                         {"MNB_FT", "11070.00"}}});
         t.add("kov", {{{"TAZON", "000001"}, {"SZAMLA", "454"}, {"ERTEK", "50800.00"}, {"DERTEK", "127.00"}}});
       },
       {"TAZON=000001 ONRHONAP= ERTEK=11070.00"},
       {"AFAHONAP=20251n AFASOR=BB AFAKULCS= ONREV= NETTO=41 AFA=11"}},
  };
  for (const EntryValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"afazar", "afaan", "afabev", "tetel", "tart", "kov"}) clear(table);
    parameter("BEVALLAS", "2");
    period(1, "20244n", "20250120");
    c.books(*this);
    std::map<std::string, std::string> own;  // what each entry's own query gives, before the collection
    for (const auto& r : rows("tetel")) {
      const double vat = posting::szamlainfo{}.tetel_ertek(r.at("TAZON")).afa_afa;
      own[r.at("TAZON")] = rt::core::alltrim(rt::core::str(vat, 20, 2));
    }
    const CollectionResult result = collect("20250415");
    ASSERT_TRUE(result.done) << rt::core::cp852_to_utf8(result.message);
    ASSERT_EQ(result.key, "20251n");
    EXPECT_EQ(table("afaan", {"TAZON", "ONRHONAP", "ERTEK"}), c.declared);
    for (const auto& r : rows("afaan")) EXPECT_EQ(r.at("ERTEK"), own[r.at("TAZON")]) << r.at("TAZON");
    EXPECT_EQ(sorted(table("afabev", {"AFAHONAP", "AFASOR", "AFAKULCS", "ONREV", "NETTO", "AFA"})), sorted(c.stored));
  }
}

// An invoice paid in two parts in two quarters: each collection declares its own payment, and
// the second, which pays the invoice in full, takes the rounding that makes the declared VAT the
// invoice's (12,701 gross: 901 + 1,800 would be 2,701 against its 2,700).
TEST_F(EntryValues, AnInvoicePaidInPartsAcrossQuartersSettlesItsRoundingInTheLast) {
  parameter("BEVALLAS", "2");
  period(1, "20244n", "20250120");
  entry("000001", "S00",
        {{"TELJDAT", "20250110"}, {"HIVSZAM", "PF-1"}, {"PFORG", "I"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"},
         {"AFASOR1", "BB"}});
  line("tart", "000001", "5211", 10'001);
  line("tart", "000001", "466", 2'700);
  line("kov", "000001", "454", 12'701);
  const auto payment = [&](const std::string& id, const std::string& kelte, double gross) {
    entry(id, "B00", {{"KELTE", kelte}, {"HIVSZAM", "PF-1"}});
    line("tart", id, "454", gross);
    line("kov", id, "384", gross);
  };
  payment("000002", "20250220", 4'236);
  payment("000003", "20250510", 8'465);
  ASSERT_TRUE(collect("20250415").done);
  lock_all();
  ASSERT_TRUE(collect("20250715").done);
  EXPECT_EQ(table("afaan", {"AFAHONAP", "TAZON", "PF_TAZON", "ERTEK", "PF_NETTO", "PF_AFA"}),
            (Texts{"AFAHONAP=20251n TAZON=000001 PF_TAZON=000002 ERTEK=901.00 PF_NETTO=3335.00 PF_AFA=901.00",
                   "AFAHONAP=20252n TAZON=000001 PF_TAZON=000003 ERTEK=1799.00 PF_NETTO=6666.00 PF_AFA=1799.00"}));
  EXPECT_EQ(sorted(table("afabev", {"AFAHONAP", "AFASOR", "AFAKULCS", "ONREV", "NETTO", "AFA"})),
            sorted(Texts{"AFAHONAP=20251n AFASOR=BB AFAKULCS= ONREV= NETTO=3 AFA=1",
                         "AFAHONAP=20252n AFASOR=BB AFAKULCS= ONREV= NETTO=7 AFA=2"}));
}

// ---- Settlement --------------------------------------------------------------------------------

struct SettlementCase {
  const char* name;
  const char* bevallas;
  const char* ehatar;
  const char* megszun;
  bool self_revision_deduction;  //!< a deduction of an earlier month in "O2" column 11
  const char* s21;
  const char* s23;
  const char* s24;
  const char* s25;
  const char* vjogcim;
};

class Settlement : public CollectionTest {};

TEST_F(Settlement, ReclaimableTaxByThresholdFrequencyAndWindingUp) {
  // Sales 50 thousand VAT, purchases 400: 50 - 400 = -350.
  const std::vector<SettlementCase> cases = {
      {"quarterly above threshold", "2", "250000", "N", false, "-350", "0", "350", "0", "B"},
      {"quarterly below threshold", "2", "1000000", "N", false, "-350", "0", "0", "350", ""},
      {"monthly above threshold", "1", "250000", "N", false, "-350", "0", "350", "0", "A"},
      {"yearly above threshold", "3", "250000", "", false, "-350", "0", "350", "0", "C"},
      {"winding up below threshold", "2", "1000000", "I", false, "-350", "0", "350", "0", "D"},
      {"winding up above threshold", "2", "250000", "I", false, "-350", "0", "350", "0", "B"},
      {"self-revision deduction", "2", "250000", "N", true, "-350", "0", "0", "350", ""},
      {"self-revision deduction winding up", "2", "250000", "I", true, "-350", "0", "350", "0", "D"},
      {"exactly the threshold", "2", "350000", "N", false, "-350", "0", "350", "0", "B"},
  };
  for (const SettlementCase& c : cases) {
    SCOPED_TRACE(c.name);
    clear("afazar");
    clear("afaan");
    clear("afabev");
    clear("tetel");
    clear("tart");
    clear("kov");
    parameter("BEVALLAS", c.bevallas);
    ehatar(std::stod(c.ehatar));
    parameter("MEGSZUN", c.megszun);
    sale({"000001", "20240110", "A", "27", "B02", 185'185, 50'000});
    purchase({"000002", "20240120", "A", "", "BB", 1'481'481, 400'000});
    if (c.self_revision_deduction) {
      // Sales and purchases of an earlier month that cancel out, leaving "O2" column 11 not 0.
      sale({"000003", "20231210", "A", "27", "B02", 3'704, 1'000});
      purchase({"000004", "20231210", "A", "", "BB", 3'704, 1'000});
    }
    const PeriodAnswers year{std::string("202401"), std::string("202412")};
    const CollectionResult result = collect("20250415", year);
    ASSERT_TRUE(result.done) << rt::core::cp852_to_utf8(result.message);
    EXPECT_EQ(settlement(result.key), std::string("S22=0 S21=") + c.s21 + " S23=" + c.s23 + " S24=" + c.s24 +
                                          " S25=" + c.s25 + " VJOGCIM=" + c.vjogcim);
  }
}

TEST_F(Settlement, TheCreditCarriedForwardReducesTheNextPeriod) {
  parameter("BEVALLAS", "2");
  ehatar(1000000);
  sale({"000001", "20240110", "A", "27", "B02", 185'185, 50'000});
  purchase({"000002", "20240120", "A", "", "BB", 1'481'481, 400'000});
  ASSERT_TRUE(collect("20250415").done);
  EXPECT_EQ(period_record("20241n").at("S25"), "350");
  lock_all();
  sale({"000003", "20240410", "A", "27", "B02", 2'000'000, 540'000});
  ASSERT_TRUE(collect("20250415").done);
  EXPECT_EQ(settlement("20242n"), "S22=350 S21=190 S23=190 S24=0 S25=0 VJOGCIM=");
  const auto zar = period_record("20242n");
  EXPECT_EQ(zar.at("BEF"), "540000.00");
}

}  // namespace
}  // namespace vat
