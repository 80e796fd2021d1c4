// The sums of a designed table: worked out in the order of their dependencies at any depth,
// loops refused with their row numbers, and terms that name nothing adding nothing.
#include "reports/tabla.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/codepage.h"

namespace reports {
namespace {

// An item row is kind 1 and brings its own values, one for each column, with no terms.
TablaSor tabla_item(int sorsz, std::vector<double> values) { return {sorsz, 1, {}, std::move(values)}; }
// A sum row is kind 2 and starts at zero in every column. A term is a row number and an operation:
// 1 adds the row, 2 subtracts it. The caller gives `columns` to match the rows being summed.
TablaSor tabla_sum(int sorsz, std::vector<TablaTag> terms, std::size_t columns = 1) {
  return {sorsz, 2, std::move(terms), std::vector<double>(columns, 0.0)};
}

// Looks a row up by its number, not by its place in the vector. A missing number fails the test
// but still returns 0, so the remaining cases run.
double tabla_value(const std::vector<TablaSor>& rows, int sorsz, std::size_t column = 0) {
  for (const TablaSor& r : rows)
    if (r.sorsz == sorsz) return r.ertek.at(column);
  ADD_FAILURE() << "no row " << sorsz;
  return 0;
}

TEST(TablaSumTest, SumsResolveInTheOrderOfTheirDependencies) {
  struct Case {
    const char* name;
    std::vector<TablaSor> rows;
    int row;
    double want;
  };
  // A chain of twelve sums, each adding the one further down, ending at an item row.
  std::vector<TablaSor> chain;
  // n = 1 makes row 10 adding row 20, and n = 12 makes row 120 adding row 130, the item row whose
  // 7 has to travel up to row 10.
  for (int n = 1; n <= 12; ++n) chain.push_back(tabla_sum(n * 10, {{n * 10 + 10, 1}}));
  chain.push_back(tabla_item(130, {7}));
  // In the first case row 30 is 100 - 30 = 70 and row 50 is 5, so row 60 is 75. In the third, row
  // 5 stands above its terms and is 10 - 4 = 6.
  const std::vector<Case> cases = {
      {"a sum of two sums of item rows",
       {tabla_item(10, {100}), tabla_item(20, {30}), tabla_sum(30, {{10, 1}, {20, 2}}), tabla_item(40, {5}),
        tabla_sum(50, {{40, 1}}), tabla_sum(60, {{30, 1}, {50, 1}})},
       60, 75},
      {"a chain of twelve sums referring downward", chain, 10, 7},
      {"a sum above the rows it adds",
       {tabla_sum(5, {{30, 1}, {20, 2}}), tabla_item(20, {4}), tabla_item(30, {10})}, 5, 6},
      {"terms naming a missing row, a heading row and row 0 add nothing",
       {tabla_item(10, {3}), TablaSor{20, 3, {}, {99}}, tabla_sum(30, {{10, 1}, {20, 1}, {0, 1}, {77, 2}})}, 30, 3},
      {"a row kind other than 1 to 3 is a heading row and adds nothing",
       {TablaSor{10, 7, {}, {50}}, tabla_item(20, {1}), tabla_sum(30, {{10, 1}, {20, 1}})}, 30, 1},
  };
  // The case is taken by value because osszegsorok writes the sums into the rows it is given.
  for (Case c : cases) {
    EXPECT_EQ(osszegsorok(c.rows), std::nullopt) << c.name;
    EXPECT_DOUBLE_EQ(tabla_value(c.rows, c.row), c.want) << c.name;
  }
}

TEST(TablaSumTest, MonthsAreSummedColumnByColumn) {
  std::vector<double> a(12), b(12);
  for (std::size_t m = 0; m < 12; ++m) a[m] = static_cast<double>(m + 1), b[m] = 100;
  // Row 30 adds row 20 and subtracts row 10, so its columns run from 100 - 1 = 99 to 100 - 12 =
  // 88. A sum that mixed up its columns would show here.
  std::vector<TablaSor> rows = {tabla_item(10, a), tabla_item(20, b), tabla_sum(30, {{20, 1}, {10, 2}}, 12)};
  ASSERT_EQ(osszegsorok(rows), std::nullopt);
  for (std::size_t m = 0; m < 12; ++m) EXPECT_DOUBLE_EQ(tabla_value(rows, 30, m), 100.0 - static_cast<double>(m + 1));
}

TEST(TablaSumTest, ALoopIsRefusedWithItsRowsAndLeavesTheValues) {
  // Row 20 needs 30, 30 needs 40 and 40 needs 20 again; a subtracting term closes a loop as an
  // adding one does. Row 10 is a term of row 20 but no part of the loop, so it is not reported.
  std::vector<TablaSor> rows = {tabla_item(10, {1}), tabla_sum(20, {{10, 1}, {30, 1}}), tabla_sum(30, {{40, 1}}),
                                tabla_sum(40, {{20, 2}})};
  // A value other than the starting zero shows whether a refused call has overwritten the sum.
  rows[1].ertek = {-5};
  const std::optional<std::vector<int>> loop = osszegsorok(rows);
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(*loop, (std::vector<int>{20, 30, 40}));
  EXPECT_DOUBLE_EQ(tabla_value(rows, 20), -5) << "nothing worked out";
  EXPECT_EQ(rt::core::cp852_to_utf8(korbe_uzenet(*loop)), "A táblázat összegsorai körbe hivatkoznak: 20, 30, 40");
  // A sum of itself.
  std::vector<TablaSor> self = {tabla_sum(10, {{10, 1}})};
  EXPECT_EQ(osszegsorok(self), (std::vector<int>{10}));
}

// korbe_vezet answers before the term is added: would the sum, once it refers to the marked row,
// be reached again from that row?
TEST(TablaSumTest, MarkingARowThatLeadsBackToTheSumIsALoop) {
  const std::vector<TablaSor> rows = {tabla_item(10, {1}), tabla_sum(20, {{10, 1}}), tabla_sum(30, {{20, 1}}),
                                      tabla_sum(40, {{30, 2}}), TablaSor{50, 3, {}, {}}};
  struct Case {
    int sum, marked;
    bool loop;
  };
  // Marking 40 in sum 20 loops because 40 leads to 30 and 30 to 20. Marking 20 in sum 40 does not,
  // since 20 leads only to item row 10. Heading row 50 and the missing row 99 lead nowhere.
  const Case cases[] = {{20, 20, true}, {20, 40, true}, {20, 30, true}, {40, 20, false},
                        {20, 10, false}, {30, 50, false}, {20, 99, false}};
  for (const Case& c : cases) EXPECT_EQ(korbe_vezet(rows, c.sum, c.marked), c.loop) << c.sum << " <- " << c.marked;
}

TEST(TablaSumTest, AccountTermsTakeTheirValueKind) {
  struct Case {
    int ertek;
    const char* szamla;
    double want;  // of debit 100 and credit 30
  };
  // Kind 3 takes its sign from the account: 38 gives 100 - 30 = 70, while 4 and 91 give 30 - 100 =
  // -70, also with a blank before the 4. Kinds 4 and 5 have a fixed sign whatever the account. An
  // unknown kind or a blank account gives 0.
  const Case cases[] = {{1, "38", 100},  {2, "38", 30},  {3, "38", 70},    {3, "4", -70}, {3, "91", -70},
                        {3, " 4", -70},  {4, "4", 70},   {5, "38", -70},   {0, "38", 0},  {7, "38", 0},
                        {1, "", 0},      {3, "  ", 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(tag_ertek(c.ertek, c.szamla, 100, 30), c.want) << c.ertek << " " << c.szamla;
}

TEST(TablaSumTest, KindTextsKeepTheirBlanks) {
  struct Case {
    int what, value;
    const char* want;
  };
  // The row kinds are padded to one width, and an unknown row kind gives blanks of that width,
  // whereas an unknown value kind gives an empty text.
  const Case cases[] = {{1, 1, "tételsor "}, {1, 2, "összegsor"}, {1, 3, "fejsor   "},  {1, 0, "         "},
                        {1, 9, "         "}, {2, 0, ""},          {2, 3, "Egyenleg(normál)"}, {2, 5, "Egyenleg(K - T)"},
                        {2, 6, ""},          {3, 1, "összeadás"}, {3, 2, "kivonás  "},  {3, 0, "          "}};
  for (const Case& c : cases)
    EXPECT_EQ(rt::core::cp852_to_utf8(SHBLOCK(c.what, c.value)), c.want) << c.what << "/" << c.value;
}

}  // namespace
}  // namespace reports
