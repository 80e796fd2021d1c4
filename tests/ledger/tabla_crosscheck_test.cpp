// A designed table and the cash report against trial balance I and hledger: a generated company
// of two open business years, a table of an item row for every account class and for some
// longer prefixes in all five value kinds, with sums over them and over sums. Every row's value
// is worked out again from the period's debit and credit of each account, once as trial balance
// I lists them and once as hledger sums the exported journal, which knows nothing of our
// tables: inside the second year, and over 1 March to the balance day of the first year after
// its closing, with the closing postings counted and not. The cash report's closing balance is
// hledger's balance of the same accounts at the period's end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "generated_books_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

//! The debit and credit turnover of one account in a period.
struct TablaCrosscheckTurnover {
  double debit = 0, credit = 0;
};
using TablaCrosscheckBooks = std::map<std::string, TablaCrosscheckTurnover>;

//! A row of the design: an item row's one account term, or a sum row's terms (row, +1 or -1).
struct TablaCrosscheckRow {
  int sorsz = 0;
  std::string prefix;  //!< item rows: the account prefix
  int ertek = 0;       //!< item rows: the value kind 1 to 5
  std::vector<std::pair<int, int>> terms;
};

class TablaCrosscheckTest : public GeneratedBooksTest {
 protected:
  //! Item rows 10 to 90 for the classes, then two- and three-character prefixes of accounts
  //! that have lines, each value kind in turn; then the sums: every class added (500), two prefixes
  //! set against each other (510), a sum of those sums (520) and one naming a row above it
  //! and a sum (530).
  void design(const std::set<std::string>& accounts) {
    int sorsz = 0;
    const auto item = [&](const std::string& prefix, int ertek) {
      sorsz += 10;
      rows_.push_back({sorsz, prefix, ertek, {}});
    };
    // The normal balance on a debit class (3) and on both credit classes (4 and 9).
    const int class_kinds[] = {1, 2, 3, 3, 4, 5, 1, 4, 3};
    for (char c = '1'; c <= '9'; ++c) item(std::string(1, c), class_kinds[c - '1']);
    std::set<std::string> longer;
    for (const std::size_t width : {std::size_t{2}, std::size_t{3}}) {
      std::set<char> classes;  // one prefix of each width per class, five of each width
      for (const std::string& a : accounts)
        if (a.size() > width && classes.size() < 5 && classes.insert(a[0]).second) longer.insert(a.substr(0, width));
    }
    ASSERT_GE(longer.size(), 6u);
    const int first_longer = sorsz + 10;
    for (const std::string& prefix : longer) item(prefix, static_cast<int>(rows_.size() % 5) + 1);
    std::vector<std::pair<int, int>> classes;
    for (int s = 10; s <= 90; s += 10) classes.push_back({s, 1});
    rows_.push_back({500, "", 0, classes});
    rows_.push_back({510, "", 0, {{first_longer, 1}, {first_longer + 10, -1}}});
    rows_.push_back({520, "", 0, {{500, 1}, {510, -1}}});
    rows_.push_back({530, "", 0, {{520, -1}, {10, 1}}});

    add("tablfej", {{{"KOD", "01"}, {"NEV", "Ellenőrzés"}, {"IDOSZAK", "1"}}});
    std::vector<posting::testing::Row> sorok, tagok;
    for (const TablaCrosscheckRow& r : rows_) {
      const bool sum = !r.terms.empty();
      sorok.push_back({{"KOD", "01"}, {"SORSZ", std::to_string(r.sorsz)}, {"NEV", "Sor " + std::to_string(r.sorsz)},
                       {"JELLEMZO", sum ? "2" : "1"}});
      if (!sum) tagok.push_back({{"KOD", "01"}, {"SORSZ", std::to_string(r.sorsz)}, {"SZAMLA", r.prefix},
                                 {"ERTEK", std::to_string(r.ertek)}});
      for (const auto& [sor, sign] : r.terms)
        tagok.push_back({{"KOD", "01"}, {"SORSZ", std::to_string(r.sorsz)}, {"SOR", std::to_string(sor)},
                         {"MUVELET", sign > 0 ? "1" : "2"}});
    }
    add("tabltet", sorok);
    add("tabltet1", tagok);
  }

  //! The value of every row worked out from the accounts' turnovers, by row number.
  std::map<int, double> expected(const TablaCrosscheckBooks& books) const {
    std::map<int, double> out;
    for (const TablaCrosscheckRow& r : rows_) {
      if (!r.terms.empty()) {
        double v = 0;
        for (const auto& [sor, sign] : r.terms) v += sign * out.at(sor);  // terms name rows above
        out[r.sorsz] = v;
        continue;
      }
      double d = 0, c = 0;
      for (const auto& [account, t] : books)
        if (account.starts_with(r.prefix)) d += t.debit, c += t.credit;
      const bool credit_natured = r.prefix[0] == '4' || r.prefix[0] == '9';
      switch (r.ertek) {
        case 1: out[r.sorsz] = d; break;
        case 2: out[r.sorsz] = c; break;
        case 3: out[r.sorsz] = credit_natured ? c - d : d - c; break;
        case 4: out[r.sorsz] = d - c; break;
        default: out[r.sorsz] = c - d; break;
      }
    }
    return out;
  }

  //! The table's rows (rule rows left out) by row number: cell C of each.
  std::map<int, double> table(const std::string& args) {
    const ToolRun r = posttool("report " + co() + " tabla --table 01 " + args);
    EXPECT_EQ(r.code, 0) << errors();
    std::map<int, double> out;
    const std::vector<std::string> lines = text_lines(r.out);
    std::size_t row = 0;
    for (std::size_t i = 3; i < lines.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[i]);
      if (f[0] == "9999998") continue;
      EXPECT_LT(row, rows_.size()) << lines[i];
      if (row >= rows_.size() || f.size() < 7) break;
      out[rows_[row++].sorsz] = f[6].empty() ? 0 : std::stod(f[6]);
    }
    EXPECT_EQ(row, rows_.size()) << r.out;
    return out;
  }

  //! Each account's period debit and credit in trial balance I without the opening.
  TablaCrosscheckBooks trial_balance(const std::string& args) {
    const ToolRun r = posttool("report " + co() + " fkiv --accounts all --opening N --basis 1 " + args);
    EXPECT_EQ(r.code, 0) << errors();
    TablaCrosscheckBooks out;
    const std::vector<std::string> lines = text_lines(r.out);
    for (std::size_t i = 3; i < lines.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[i]);
      if (f.size() < 8 || f[2] != "0") continue;  // the total row
      out[f[4]] = {f[6].empty() ? 0 : std::stod(f[6]), f[7].empty() ? 0 : std::stod(f[7])};
    }
    return out;
  }

  //! Each account's debit and credit as hledger sums the postings of `journal` for `args`.
  TablaCrosscheckBooks hledger(const std::string& journal, const std::string& args) {
    TablaCrosscheckBooks out;
    for (const auto& [account, v] : hledger_balances(journal, args + " 'amt:>0'")) out[account].debit = v;
    for (const auto& [account, v] : hledger_balances(journal, args + " 'amt:<0'")) out[account].credit = -v;
    return out;
  }

  //! Row by row, ours against the figure worked out from `books`.
  void agree(const std::map<int, double>& ours, const TablaCrosscheckBooks& books, const std::string& whose) {
    const std::map<int, double> want = expected(books);
    for (const auto& [sorsz, v] : want) {
      const auto it = ours.find(sorsz);
      ASSERT_NE(it, ours.end()) << sorsz;
      EXPECT_NEAR(it->second, v, 0.005) << "row " << sorsz << " against " << whose;
    }
  }

  std::vector<TablaCrosscheckRow> rows_;
};

TEST_F(TablaCrosscheckTest, EveryRowAgreesWithTrialBalanceOneAndHledgerAndTheCashReportsClosingToo) {
  const TablaCrosscheckBooks whole = hledger(journal_, "");
  std::set<std::string> accounts;
  for (const auto& [account, t] : whole) accounts.insert(account);
  ASSERT_GT(accounts.size(), 60u);
  design(accounts);
  if (HasFatalFailure()) return;

  {
    SCOPED_TRACE("a period inside the second year");
    const std::map<int, double> ours = table("--from 20250301 --to 20250930");
    agree(ours, trial_balance("--from 20250301 --to 20250930"), "trial balance I");
    agree(ours, hledger(journal_, "-b 2025-03-01 -e 2025-10-01"), "hledger");
    EXPECT_GT(std::fabs(ours.at(500)), 1) << "the classes' sum counts something";
  }
  {
    SCOPED_TRACE("the cash report's closing balance");
    std::string cash;
    for (const std::string& a : accounts)
      if (a.starts_with("38")) cash += (cash.empty() ? "" : ",") + a;
    ASSERT_FALSE(cash.empty());
    const ToolRun r = posttool("report " + co() + " hpjel --accounts " + cash + " --from 20250301 --to 20250930");
    ASSERT_EQ(r.code, 0) << errors();
    const std::vector<std::string> lines = text_lines(r.out);
    ASSERT_GT(lines.size(), 7u) << r.out;
    const std::vector<std::string> closing = csv_fields(lines.back());
    ASSERT_GE(closing.size(), 8u) << lines.back();
    double theirs = 0;
    for (const auto& [account, v] : hledger_balances(journal_, "-H -e 2025-10-01 acct:^38")) theirs += v;
    EXPECT_GT(std::fabs(theirs), 1) << "the cash accounts hold something";
    EXPECT_NEAR(std::stod(closing[7]), theirs, 0.005) << lines.back();
  }

  const ToolRun closed = posttool("close " + co() + " 2024 --kelte 20250115 --method 1 --journal V00 --lock 20250131");
  ASSERT_EQ(closed.code, 0) << errors();
  const std::string after = exported("closed.journal");
  const std::string first_year = "--from 20240301 --to 20241231";
  {
    SCOPED_TRACE("the first year after its closing, the closing postings counted");
    const std::map<int, double> ours = table(first_year + " --closing I");
    agree(ours, trial_balance(first_year + " --closing I"), "trial balance I");
    agree(ours, hledger(after, "-b 2024-03-01 -e 2025-01-01"), "hledger");
  }
  {
    SCOPED_TRACE("the first year after its closing, the closing postings left out");
    const std::map<int, double> ours = table(first_year + " --closing N");
    agree(ours, trial_balance(first_year + " --closing N"), "trial balance I");
    agree(ours, hledger(after, "-b 2024-03-01 -e 2025-01-01 not:code:Z"), "hledger");
    EXPECT_NE(ours, table(first_year + " --closing I")) << "the closing postings move the table";
  }
}

}  // namespace
}  // namespace ledger::testing
