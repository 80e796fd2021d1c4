// posttool fx: the rows of a bank journal's currency payments as CSV, the store of one payment's
// difference with its checks, and the bulk run with the residue run, on the currency test company.
#include <gtest/gtest.h>

#include <string>

#include "../posting/posttool_fixture.h"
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

}  // namespace
}  // namespace currency
