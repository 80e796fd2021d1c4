// posttool devny and the currency usage lists of posttool report on the posting test company:
// openings stored through the form's store with its account test, movements through posttool
// add with their rates and batches, and each list compared with rows this test works out from
// its own table of movements (its own FIFO loop and running average).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../ledger/ledger_tool_fixture.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace currency {
namespace {

std::string devlista_tool_fixed(double x, int decimals) {
  return rt::core::alltrim(rt::core::str(x, 20, decimals));
}

//! A number as the tool's CSV writes it: no needless decimals.
std::string devlista_tool_plain(double x) {
  std::string text = devlista_tool_fixed(x, 4);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

//! A movement of the test's own table: an inflow at a rate, or an outflow with its batches.
struct DevlistaToolMove {
  std::string date;
  double amount = 0;  // the currency amount
  double rate = 0;    // an inflow's rate
  std::vector<std::pair<double, double>> batches;  // an outflow's (rate, amount)
};

class PosttoolDevlistaTest : public ledger::testing::LedgerToolTest {
 protected:
  PosttoolDevlistaTest() {
    add("szamla", {{{"KOD", "386"}, {"NEV", "Devizaszámla EUR átlagáras"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "2"}},
                   {{"KOD", "388"}, {"NEV", "Devizaszámla JPY"}, {"TIPUS", "B"}, {"DNEM", "JPY"}, {"ERTMOD", "2"}},
                   {{"KOD", "389"}, {"NEV", "Devizapénztár EUR"}, {"TIPUS", "P"}, {"DNEM", "EUR"}, {"ERTMOD", "3"}}});
  }
  //! Stores the movement on `account` against 911 (an inflow) or 454 (an outflow).
  void post(const std::string& account, const DevlistaToolMove& m, double unit = 1) {
    std::string command = "add " + co() + " --journal B01 --kelte " + m.date + " --dnem " +
                          (account == "388" ? "JPY" : "EUR") + " ";
    double forints = 0;
    if (m.batches.empty()) {
      forints = m.amount * m.rate / unit;
      command += "--rate " + devlista_tool_fixed(m.rate, 4) + " --t " + account + "=" + devlista_tool_fixed(forints, 2) + "/" +
                 devlista_tool_fixed(m.amount, 2) + " --k 911=" + devlista_tool_fixed(forints, 2) + "/" +
                 devlista_tool_fixed(m.amount, 2);
    } else {
      std::string batches;
      for (const auto& [rate, amount] : m.batches) {
        forints += rate * amount;
        batches += (batches.empty() ? "" : ",") + devlista_tool_fixed(rate, 4) + ":" + devlista_tool_fixed(amount, 2);
      }
      command += "--batches " + batches + " --t 454=" + devlista_tool_fixed(forints, 2) + "/" +
                 devlista_tool_fixed(m.amount, 2) + " --k " + account + "=" + devlista_tool_fixed(forints, 2) + "/" +
                 devlista_tool_fixed(m.amount, 2);
    }
    const auto run = posttool(command);
    ASSERT_EQ(run.code, 0) << command << "\n" << errors();
  }
  //! Cells A to `last` of the list's rows, each row's cells joined by "|".
  std::vector<std::string> cells(const std::string& list, const std::string& answers, char last) {
    const auto run = posttool("report " + co() + " " + list + " " + answers);
    EXPECT_EQ(run.code, 0) << errors();
    std::vector<std::string> out;
    for (const std::string& line : ledger::testing::text_lines(run.out)) {
      const std::vector<std::string> fields = ledger::testing::csv_fields(line);
      if (fields.size() < 5 || fields[0].starts_with("HEADER") || fields[0] == "LISTAVEGE") continue;
      std::string row;
      for (int c = 0; c <= last - 'A' && 4 + c < static_cast<int>(fields.size()); ++c)
        row += (c ? "|" : "") + fields[static_cast<std::size_t>(4 + c)];
      out.push_back(row);
    }
    return out;
  }
};

// The FIFO account's year: the test's own loop takes each batch from the oldest inflow of its
// rate dated on or before it, so no row shows more used than it held.
TEST_F(PosttoolDevlistaTest, FifoListsMatchTheTestsOwnLoop) {
  ASSERT_EQ(posttool("devny " + co() + " set --year 2025 --account 385 --amount 1000 --rate 380").code, 0) << errors();
  const std::vector<DevlistaToolMove> moves = {
      {"20250110", 500, 390, {}},          {"20250110", 300, 390, {}},
      {"20250120", 1200, 0, {{380, 1000}, {390, 200}}},
      {"20250205", 400, 395, {}},          {"20250210", 700, 0, {{390, 600}, {395, 100}}},
      {"20250212", 50, 0, {{400, 50}}},    {"20250302", 200, 390, {}},
      {"20250305", 300, 0, {{390, 300}}}};
  for (const DevlistaToolMove& m : moves) post("385", m);
  // A correcting document (sign "-") gives back what 10 Feb took at 395: its batches count
  // negated, and its debit line on the account is no inflow.
  const auto reversal = posttool("add " + co() + " --journal B01 --kelte 20250310 --dnem EUR --biztip - --batches 395:100 "
                                 "--t 385=39500/100 --k 454=39500/100");
  ASSERT_EQ(reversal.code, 0) << errors();

  // The test's own rows: inflows merged by date and rate, batches matched in date order.
  struct Own {
    std::string date;
    double rate, amount, used;
  };
  std::vector<Own> own = {{"20250101", 380, 1000, 0}};
  for (const DevlistaToolMove& m : moves) {
    if (!m.batches.empty()) continue;
    auto same = std::find_if(own.begin(), own.end(), [&](const Own& o) { return o.date == m.date && o.rate == m.rate; });
    if (same != own.end()) same->amount += m.amount;
    else own.push_back({m.date, m.rate, m.amount, 0});
  }
  std::vector<std::string> problems;
  for (const DevlistaToolMove& m : moves)
    for (auto [rate, amount] : m.batches) {
      for (Own& o : own)
        if (o.rate == rate && o.date <= m.date && amount > 0) {
          const double take = std::min(amount, o.amount - o.used);
          o.used += take;
          amount -= take;
        }
      if (amount > 0)
        problems.push_back(m.date + "|" + devlista_tool_plain(amount) + "|" + devlista_tool_plain(rate));
    }
  for (auto it = own.rbegin(); it != own.rend(); ++it)
    if (it->rate == 395 && it->date <= "20250310") it->used = std::max(0.0, it->used - 100);
  std::vector<std::string> expected;
  for (const Own& o : own)
    expected.push_back(devlista_tool_plain(o.amount) + "|" + devlista_tool_plain(o.rate) + "|" +
                       devlista_tool_plain(o.used) + "|" + devlista_tool_plain(o.amount - o.used));
  const std::string answers = "--year 2025 --dnem EUR --mode 1";
  EXPECT_EQ(cells("fifo11", answers, 'D'), expected);
  std::vector<std::string> fifo12 = cells("fifo12", answers, 'C');
  EXPECT_EQ(fifo12, problems);
  // FIFO2: the opening, the four inflows and the seven batches, the reversal's negative.
  const std::vector<std::string> fifo2 = cells("fifo2", answers, 'F');
  EXPECT_EQ(fifo2.size(), 12u);
  EXPECT_NE(std::find(fifo2.begin(), fifo2.end(), "20250310||0||-100|395"), fifo2.end())
      << ::testing::PrintToString(fifo2);
}

// The average accounts: the test's own running average per unit, a JPY account at 100 units.
TEST_F(PosttoolDevlistaTest, AverageListsMatchTheTestsOwnRunningAverage) {
  struct Case {
    std::string account, dnem;
    double unit, opening, opening_rate;
    std::vector<DevlistaToolMove> inflows;
  };
  const std::vector<Case> cases = {
      {"386", "EUR", 1, 1000, 380, {{"20250210", 500, 390, {}}, {"20250305", 400, 395, {}}}},
      {"388", "JPY", 100, 100000, 252.30, {{"20250210", 50000, 255, {}}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(posttool("devny " + co() + " set --year 2025 --account " + c.account + " --amount " +
                       devlista_tool_fixed(c.opening, 2) + " --rate " + devlista_tool_fixed(c.opening_rate, 4))
                  .code,
              0)
        << errors();
    for (const DevlistaToolMove& m : c.inflows) post(c.account, m, c.unit);
    double held = c.opening, average = c.opening_rate;
    std::vector<std::string> expected = {devlista_tool_plain(average)};
    for (const DevlistaToolMove& m : c.inflows) {
      const double value = held * average / c.unit + m.amount * m.rate / c.unit;
      held += m.amount;
      average = std::round(value * c.unit / held * 10000) / 10000;
      expected.push_back(devlista_tool_plain(average));
    }
    std::vector<std::string> got;
    for (const std::string& row : cells("atlagarl", "--year 2025 --dnem " + c.dnem + " --mode 2", 'E'))
      got.push_back(row.substr(row.rfind('|') + 1));
    EXPECT_EQ(got, expected) << c.account;
  }
}

// The registered-rate list of one account: its two openings of the year (a negative one on the
// out side), then its debit lines, then its credit lines, each in the order stored; a line of
// an entry of sign "-" on the other side than its own.
TEST_F(PosttoolDevlistaTest, TheRegisteredListPutsEachLineOnTheSideItsSignGives) {
  add("szamla", {{{"KOD", "387"}, {"NEV", "Devizaszámla EUR napi"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "4"}}});
  for (const char* opening : {"--amount 200 --rate 380", "--amount -50 --rate 381"})
    ASSERT_EQ(posttool("devny " + co() + " set --year 2025 --account 387 " + opening).code, 0) << errors();
  for (const char* move : {"--kelte 20250210 --rate 390 --t 387=39000/100 --k 911=39000/100",
                           "--kelte 20250220 --rate 392 --t 454=58800/150 --k 387=58800/150",
                           "--kelte 20250301 --biztip - --rate 391 --t 387=11730/30 --k 911=11730/30",
                           "--kelte 20250305 --biztip - --rate 393 --t 454=7860/20 --k 387=7860/20"}) {
    const auto run = posttool("add " + co() + " --journal B01 --dnem EUR " + move);
    ASSERT_EQ(run.code, 0) << move << "\n" << errors();
  }
  EXPECT_EQ(cells("nyilvarl", "--year 2025 --dnem EUR --mode 4 --accounts 387", 'G'),
            (std::vector<std::string>{"20250101|Nyitó pénzkészlet|200|380|0||Nyitó",
                                      "20250101|Nyitó pénzkészlet|0||-50|381|Nyitó", "20250210||100|390|0||000001",
                                      "20250301||0||30|391|000003", "20250220||0||150|392|000002",
                                      "20250305||20|393|0||000004"}));
}

// The opening store's refusals, each its message and nothing written; a second row of one
// account and year stands beside the first, and --row changes or deletes the one named.
TEST_F(PosttoolDevlistaTest, DevnyRefusesWhatTheFormRefusesAndKeepsTwoRowsOfOneYear) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::vector<Case> refused = {
      {"--year 2025 --account 5 --amount 1 --rate 380", "A számla alábontott, nem választható."},
      {"--year 2025 --account 311 --amount 1 --rate 380", "A számlához nem rendeltek devizanemet."},
      {"--year 25 --account 385 --amount 1 --rate 380", "Hibás üzleti év."},
      {"--year 2025 --account 385 --amount 1 --rate 0", "Az árfolyam nem lehet 0 vagy kisebb."},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(posttool("devny " + co() + " set " + c.args).code, 1) << c.args;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.args << ": " << errors();
  }
  EXPECT_TRUE(rows("devnyito").empty());
  for (const char* amount : {"100", "-20"})
    ASSERT_EQ(posttool("devny " + co() + " set --year 2025 --account 389 --amount " + amount + " --rate 381").code, 0)
        << errors();
  ASSERT_EQ(posttool("devny " + co() + " set --year 2025 --account 389 --amount 150 --rate 382 --row 1").code, 0)
      << errors();
  ASSERT_EQ(posttool("devny " + co() + " delete --year 2025 --account 389 --row 2").code, 0) << errors();
  EXPECT_EQ(posttool("devny " + co() + " delete --year 2025 --account 389 --row 2").code, 1);
  std::vector<std::string> stored;
  for (const auto& r : rows("devnyito"))
    if (!r.at("SZAMLA").empty()) stored.push_back(r.at("EV") + " " + r.at("SZAMLA") + " " + r.at("OSSZEG") + " " + r.at("ARF"));
  EXPECT_EQ(stored.size(), 1u);
  EXPECT_NE(stored.front().find("389"), std::string::npos);
  EXPECT_NE(stored.front().find("150"), std::string::npos);
}

}  // namespace
}  // namespace currency
