// The rows of the currency usage lists from movements worked by hand: FIFO matching with merged
// inflows, a usage no batch holds and a reversal, the itemised order, the running average.
#include "currency/devlista.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace currency {
namespace {

std::string devlista_num(double x, int decimals) { return rt::core::alltrim(rt::core::str(x, 20, decimals)); }

// A FIFO account's year (385, 2024): opening 1,000.00 at 380; inflows 10 Feb 500.00 and
// 300.00 at 390, 5 Mar 400.00 at 395, 2 Apr 200.00 at 390.
std::vector<DevInflow> devlista_inflows() {
  return {{"20240101", 1000, 380}, {"20240210", 500, 390}, {"20240210", 300, 390}, {"20240305", 400, 395},
          {"20240402", 200, 390}};
}

// Its batches: the 20 Apr reversal gives back what 10 Mar took at 395.
std::vector<DevUsage> devlista_usages() {
  return {{"20240220", "000010", 1000, 380}, {"20240220", "000010", 200, 390}, {"20240310", "000011", 600, 390},
          {"20240310", "000011", 100, 395},  {"20240312", "000012", 50, 400},  {"20240405", "000013", 300, 390},
          {"20240420", "000014", -100, 395}};
}

TEST(DevlistaFifoTest, MergedInflowsAreUsedOldestFirstAndNoBatchShowsMoreThanItHeld) {
  const FifoMatch match = fifo_match(devlista_inflows(), devlista_usages());
  std::vector<std::string> rows;
  for (const Fifo11Row& r : match.rows)
    rows.push_back(r.date + " " + devlista_num(r.amount, 2) + " " + devlista_num(r.rate, 4) + " " +
                   devlista_num(r.used, 2) + " " + devlista_num(r.amount - r.used, 2));
  EXPECT_EQ(rows, (std::vector<std::string>{"20240101 1000.00 380.0000 1000.00 0.00",
                                            "20240210 800.00 390.0000 800.00 0.00",
                                            "20240305 400.00 395.0000 0.00 400.00",
                                            "20240402 200.00 390.0000 200.00 0.00"}));
  std::vector<std::string> problems;
  for (const Fifo12Row& p : match.problems)
    problems.push_back(p.date + " " + devlista_num(p.amount, 2) + " " + devlista_num(p.rate, 4) + " " + p.id);
  EXPECT_EQ(problems, (std::vector<std::string>{"20240312 50.00 400.0000 000012", "20240405 100.00 390.0000 000013"}));
}

// Edge cases of the matching, each a small case: a usage dated before the only inflow of its
// rate, a reversal with nothing taken, a usage split over two rows of one rate.
TEST(DevlistaFifoTest, UsagesBeforeTheirInflowAndReversalsWithNothingTakenAreProblems) {
  struct Case {
    std::vector<DevInflow> in;
    std::vector<DevUsage> out;
    std::vector<double> used;
    std::vector<double> problems;
  };
  const std::vector<Case> cases = {
      {{{"20240301", 100, 390}}, {{"20240201", "1", 40, 390}}, {0}, {40}},
      {{{"20240101", 100, 390}}, {{"20240201", "1", -40, 390}}, {0}, {-40}},
      {{{"20240101", 100, 390}, {"20240105", 100, 390}}, {{"20240201", "1", 150, 390}}, {100, 50}, {}},
      {{{"20240101", 100, 390}, {"20240105", 100, 390}},
       {{"20240201", "1", 150, 390}, {"20240202", "2", -120, 390}, {"20240203", "3", 30, 390}},
       {60, 0},
       {}},
      {{}, {{"20240201", "1", 10, 390}}, {}, {10}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FifoMatch match = fifo_match(cases[i].in, cases[i].out);
    std::vector<double> used, problems;
    for (const Fifo11Row& r : match.rows) used.push_back(r.used);
    for (const Fifo12Row& p : match.problems) problems.push_back(p.amount);
    EXPECT_EQ(used, cases[i].used) << "case " << i;
    EXPECT_EQ(problems, cases[i].problems) << "case " << i;
  }
}

TEST(DevlistaOrderTest, WithinADateOpeningsComeBeforeInflowsAndInflowsBeforeUsages) {
  std::vector<DevItem> items = {{.date = "20240210", .id = "u", .kind = 2}, {.date = "20240101", .id = "i", .kind = 1},
                                {.date = "20240101", .id = "Nyitó", .kind = 0}, {.date = "20240210", .id = "i2", .kind = 1},
                                {.date = "20240101", .id = "u0", .kind = 2}};
  order_items(items);
  std::string ids;
  for (const DevItem& it : items) ids += it.id + " ";
  EXPECT_EQ(ids, "Nyitó i u0 i2 u ");
}

TEST(DevlistaAverageTest, TheRunningAverageIsHeldPerUnitAndRoundedAtEachRow) {
  struct Case {
    std::vector<AverageRow> rows;
    double unit;
    std::vector<std::string> averages;
  };
  const std::vector<Case> cases = {
      {{{"20240101", "", 1000, 380}, {"20240210", "", 500, 390}, {"20240305", "", 400, 395}},
       1,
       {"380.0000", "383.3333", "385.7894"}},
      {{{"20240101", "", 100, 390}, {"20240210", "", 100, 400}}, 1, {"390.0000", "395.0000"}},
      {{{"20240101", "", 100000, 252.30}, {"20240210", "", 50000, 255.00}}, 100, {"252.3000", "253.2000"}},
      // An opening that nets the account to 0 keeps the average instead of dividing by 0.
      {{{"20240101", "", 100, 390}, {"20240102", "", -100, 390}, {"20240103", "", 50, 400}},
       1,
       {"390.0000", "390.0000", "400.0000"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<AverageRow> rows = cases[i].rows;
    running_average(rows, cases[i].unit);
    std::vector<std::string> got;
    for (const AverageRow& r : rows) got.push_back(devlista_num(r.average, 4));
    EXPECT_EQ(got, cases[i].averages) << "case " << i;
  }
}

}  // namespace
}  // namespace currency
