// The rows of the currency usage lists: FIFO matching, the itemised order, the running average.
#include "currency/devlista.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "runtime/core/numfmt.h"

namespace currency {

namespace {

using rt::core::round_half_away;

double cents(double x) { return round_half_away(x, 2); }

//! One rate's rows in date order and the first that may still hold something (rule 3).
struct RateRows {
  std::vector<std::size_t> rows;
  std::size_t cursor = 0;
};

}  // namespace

FifoMatch fifo_match(const std::vector<DevInflow>& inflows, std::vector<DevUsage> usages) {
  FifoMatch out;
  // Rule 1: merged by date and rate, in date order.
  std::map<std::tuple<std::string, double>, double> merged;
  for (const DevInflow& in : inflows) merged[{in.date, round_half_away(in.rate, 4)}] += in.amount;
  for (const auto& [key, amount] : merged) out.rows.push_back({std::get<0>(key), cents(amount), std::get<1>(key), 0});

  std::map<double, RateRows> by_rate;
  for (std::size_t i = 0; i < out.rows.size(); ++i) by_rate[out.rows[i].rate].rows.push_back(i);

  std::stable_sort(usages.begin(), usages.end(), [](const DevUsage& a, const DevUsage& b) {
    return std::tie(a.date, a.id) < std::tie(b.date, b.id);
  });
  for (const DevUsage& usage : usages) {
    const double rate = round_half_away(usage.rate, 4);
    double rest = cents(usage.amount);
    auto found = by_rate.find(rate);
    if (found != by_rate.end() && rest > 0) {
      RateRows& rr = found->second;
      for (std::size_t k = rr.cursor; k < rr.rows.size() && rest > 0; ++k) {
        Fifo11Row& row = out.rows[rr.rows[k]];
        if (row.date > usage.date) break;
        const double take = std::min(rest, cents(row.amount - row.used));
        row.used = cents(row.used + take);
        rest = cents(rest - take);
        // Only a row with nothing left moves the cursor: an earlier one never refills but by
        // a reversal, which moves it back.
        if (cents(row.amount - row.used) <= 0 && k == rr.cursor) ++rr.cursor;
      }
    } else if (found != by_rate.end() && rest < 0) {
      RateRows& rr = found->second;
      // The latest rows dated on or before the reversal give back first.
      std::size_t end = rr.rows.size();
      while (end > 0 && out.rows[rr.rows[end - 1]].date > usage.date) --end;
      for (std::size_t k = end; k > 0 && rest < 0; --k) {
        Fifo11Row& row = out.rows[rr.rows[k - 1]];
        const double back = std::min(-rest, row.used);
        if (back <= 0) continue;
        row.used = cents(row.used - back);
        rest = cents(rest + back);
        rr.cursor = std::min(rr.cursor, k - 1);
      }
    }
    if (rest != 0) out.problems.push_back({usage.date, rest, usage.rate, usage.id});
  }
  return out;
}

void order_items(std::vector<DevItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const DevItem& a, const DevItem& b) { return std::tie(a.date, a.kind) < std::tie(b.date, b.kind); });
}

void running_average(std::vector<AverageRow>& rows, double unit) {
  if (unit <= 0) unit = 1;
  double held = 0;
  double average = 0;
  for (AverageRow& row : rows) {
    const double value = held * average / unit + row.amount * row.rate / unit;
    held = cents(held + row.amount);
    if (held != 0) average = round_half_away(value * unit / held, 4);
    row.average = average;
  }
}

}  // namespace currency
