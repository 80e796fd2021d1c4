// posttool fx: the rows of a bank journal's currency payments as CSV, the store of one payment's
// difference with its checks, and the bulk run with the residue run, on the currency test company.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../posting/posttool_fixture.h"
#include "../support/program_run.h"
#include "arfkulonb_fixture.h"

namespace currency {
namespace {

class PosttoolFxTest : public testing::ArfkulonbCompany<posting::testing::PosttoolTest> {
 protected:
  PosttoolFxTest() {
    add("szamla", {{{"KOD", "876"}, {"NEV", "Árfolyamveszteség"}}, {{"KOD", "976"}, {"NEV", "Árfolyamnyereség"}}});
    parameter("TAZON", "000500");
    invoice("000001", "E00", "E-1", 1000, 390);
    payment("000101", "E-1", 1000, 385);
    invoice("000002", "S00", "S-1", 1000, 390);
    payment("000102", "S-1", 1000, 390);  // no difference
    payment("000103", "NONE", 10, 385);   // no invoice
  }
};

TEST_F(PosttoolFxTest, RowsPostAndBulkPrintWhatTheScreenShowsAndDoes) {
  const auto rows = posttool("fx " + co() + " rows --journal B01");
  ASSERT_EQ(rows.code, 0) << errors();
  EXPECT_EQ(rows.out,
            "000101,E-1,000001,E00,20250105,EUR,390.0000,,876,311,5000.00,20250110,V,20250110,,385.0000,"
            "390000.00,385000.00,,Árfolyamveszteség,,EUR,\n"
            "000102,S-1,000002,S00,20250105,EUR,390.0000,,,,0.00,20250110,,20250110,,390.0000,390000.00,390000.00,,,,"
            "EUR,Nincs árfolyamkülönbözet.\n"
            "000103,NONE,,,,,0.0000,,,,0.00,20250110,,20250110,,385.0000,0.00,3850.00,,,,EUR,Nincs kapcsolódó számla.\n");

  // A refusal names its reason and writes nothing; the values given go over the proposal.
  const auto refused = posttool("fx " + co() + " post 000101 --debit 311");
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(errors().find("Hibás kontirozás."), std::string::npos) << errors();
  EXPECT_EQ(posttool("fx " + co() + " rows --journal B01 --view konyvelt").out, "");
  const auto posted = posttool("fx " + co() + " post 000101 --amount 4000 --szoveg Veszteség");
  ASSERT_EQ(posted.code, 0) << errors();
  const auto linked = posttool("fx " + co() + " rows --journal B01 --view konyvelt");
  EXPECT_EQ(linked.out.substr(0, 50), "000101,E-1,000001,E00,20250105,EUR,390.0000,,876,3");
  EXPECT_NE(linked.out.find(",4000.00,"), std::string::npos) << linked.out;
  EXPECT_NE(linked.out.find(",000501,Veszteség,"), std::string::npos) << linked.out;

  const auto bulk = posttool("fx " + co() + " bulk --journal B01");
  ASSERT_EQ(bulk.code, 0) << errors();
  EXPECT_EQ(bulk.out, "000101 posted 0.00\n000102 none\n000103 failed Nincs kapcsolódó számla.\nnot posted 1\n");
  EXPECT_TRUE(turnover_mismatches().empty());
  EXPECT_EQ(posttool("fx " + co() + " rows").code, 2);
}

// A payment out of a FIFO account: its batches stored as the batch editor stores them, its rate
// shown as "fifo", the difference taken from its forints; bad batches or a bad rate kind are
// refused before anything is written.
TEST_F(PosttoolFxTest, AddStoresBatchesAndTheRatesKind) {
  const std::string add = "add " + co() + " --journal B01 --kelte 20250110 --dnem EUR --hivszam S-1 ";
  const auto before = rows("tetel").size();
  const auto refused = posttool(add + "--batches 380:600,0:400 --t 454=384000/1000 --k 385=384000/1000");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(posttool(add + "--ratetipus 7 --rate 385 --t 454=10/1 --k 385=10/1").code, 2);
  EXPECT_EQ(posttool(add + "--batches 380 --t 454=10/1 --k 385=10/1").code, 2);
  EXPECT_EQ(rows("tetel").size(), before);

  const auto fifo = posttool(add + "--batches 380:600,390:400 --t 454=384000/1000 --k 385=384000/1000");
  ASSERT_EQ(fifo.code, 0) << errors();
  const std::string id = fifo.out.substr(0, 6);
  const auto kind = posttool(add + "--rate 391 --ratetipus 2 --t 454=3910/10 --k 385=3910/10");
  ASSERT_EQ(kind.code, 0) << errors();
  std::vector<std::string> stored;
  for (const auto& r : rows("arfolyam"))
    if (r.at("TAZON") == id || r.at("TAZON") == kind.out.substr(0, 6))
      stored.push_back(r.at("FORMA") + r.at("TIPUS") + " " + r.at("DATUM") + " " + r.at("ARF") + " " + r.at("OSSZEG"));
  EXPECT_EQ(stored, (std::vector<std::string>{"11 20250110 380.0000 600.00", "11 20250110 390.0000 400.00",
                                              "12 20250110 391.0000 0.00"}));
  const auto rows_out = posttool("fx " + co() + " rows --journal B01").out;
  EXPECT_NE(rows_out.find(id + ",S-1,000002,S00,20250105,EUR,390.0000,,454,976,6000.00,20250110,N,20250110,,fifo,"
                              "390000.00,384000.00,"),
            std::string::npos)
      << rows_out;
}

// After the bulk run an independent reader (python3-dbfread) finds every invoice paid in full
// cleared: the partner account's lines of the invoice, its payments and its differences add up
// to 0.00. A customer invoice paid at a lower rate, one paid in two parts at rates on either
// side of its own, and a supplier invoice paid at a lower rate.
TEST_F(PosttoolFxTest, TheBulkRunClearsThePartnerAccountOfEveryInvoicePaidInFull) {
  invoice("000004", "E00", "E-4", 1000, 390);
  payment("000104", "E-4", 400, 392);
  payment("000105", "E-4", 600, 388);
  invoice("000005", "S00", "S-5", 1000, 390);
  supplier_payment("000106", "S-5", 1000, 385);
  const auto bulk = posttool("fx " + co() + " bulk --journal B01");
  ASSERT_EQ(bulk.code, 0) << errors();
  EXPECT_NE(bulk.out.find("000104 posted"), std::string::npos) << bulk.out;
  EXPECT_NE(bulk.out.find("000106 posted"), std::string::npos) << bulk.out;

  const std::string script = (dir() / "partner_balance.py").string();
  std::ofstream(script)
      << "import dbfread, sys\n"
         "folder, wanted = sys.argv[1], dict(a.split('=') for a in sys.argv[2:])\n"
         "ref = {r['TAZON']: r['HIVSZAM'].strip() for r in dbfread.DBF(folder + '/tetel.dbf', encoding='cp852')}\n"
         "total = {k: 0.0 for k in wanted}\n"
         "for table, sign in (('tart', 1), ('kov', -1)):\n"
         "    for r in dbfread.DBF(folder + '/' + table + '.dbf', encoding='cp852'):\n"
         "        h = ref.get(r['TAZON'])\n"
         "        if h in wanted and r['SZAMLA'].strip() == wanted[h]: total[h] += sign * r['ERTEK']\n"
         "for k in sorted(total): print(k, '%.2f' % abs(round(total[k], 2)))\n";
  std::string out;
  EXPECT_TRUE(support::shell_output("/usr/bin/python3 " + script + " " + co() + " E-1=311 E-4=311 S-5=454 2>&1", &out))
      << out;
  EXPECT_EQ(out, "E-1 0.00\nE-4 0.00\nS-5 0.00\n");
  EXPECT_TRUE(turnover_mismatches().empty());
}

// export --currency: only the euro entries, each posting in euro; hledger balances them to
// the accounts' euro balances. The differences are forint entries and stay out.
TEST_F(PosttoolFxTest, ExportOfOneCurrencyWritesItsEntriesInThatCurrency) {
  ASSERT_EQ(posttool("fx " + co() + " bulk --journal B01").code, 0) << errors();
  const std::string journal = (dir() / "eur.journal").string();
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + journal + " --currency eur").code, 0) << errors();
  EXPECT_NE(errors().find("unbalanced 0, lines without an entry 0,"), std::string::npos) << errors();
  std::string out;
  ASSERT_TRUE(support::shell_output("hledger -f " + journal + " bal -O csv 2>&1", &out)) << out;
  EXPECT_EQ(out,
            "\"account\",\"balance\"\n\"311\",\"-1010.00 EUR\"\n\"385\",\"2010.00 EUR\"\n"
            "\"454\",\"-1000.00 EUR\"\n\"811\",\"1000.00 EUR\"\n\"911\",\"-1000.00 EUR\"\n\"total\",\"0\"\n");
  for (const char* bad : {"HUF", "EU", "E1R"})
    EXPECT_EQ(posttool("export " + co() + " --journal-file " + journal + " --currency " + bad).code, 2) << bad;
}

}  // namespace
}  // namespace currency
