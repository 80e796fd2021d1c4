// The account nature and the balance cells every ledger list writes.
#include "ledger/ledger_rules.h"

#include <gtest/gtest.h>

namespace ledger {
namespace {

TEST(BalanceCells, ZeroShowsOnTheNaturalSideOnlyAndAnyOtherBalanceFillsOneColumn) {
  struct Case {
    const char* code;
    double balance;
    double debit, credit;
    const char* types;
  };
  const Case cases[] = {
      {"311", 0, 0, 0, "NZ"},     {"454", 0, 0, 0, "ZN"},       {"911", 0, 0, 0, "ZN"},
      {"311", 150, 150, 0, "ZZ"}, {"311", -150, 0, 150, "ZZ"},  {"454", 150, 0, 150, "ZZ"},
      {"454", -20, 20, 0, "ZZ"},  {" 9", 5, 0, 5, "ZZ"},        {"5211", -1, 0, 1, "ZZ"},
  };
  for (const Case& c : cases) {
    const BalanceCells cells = balance_cells(c.code, c.balance);
    EXPECT_EQ(cells.debit, c.debit) << c.code << " " << c.balance;
    EXPECT_EQ(cells.credit, c.credit) << c.code << " " << c.balance;
    EXPECT_EQ(cells.types, c.types) << c.code << " " << c.balance;
  }
  EXPECT_EQ(natured("454", 100, 30), -70);
  EXPECT_EQ(natured("311", 100, 30), 70);
}

}  // namespace
}  // namespace ledger
