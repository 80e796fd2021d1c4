// The general journal against independent readers, on the generated company of the trial
// balances' cross-check: every entry of a month of the second year, as the journal of every
// journal lists it, is the transaction hledger prints for its id (debit cells its positive,
// credit cells its negative postings), and one journal lists exactly its own entries of the
// month in the order the renumbering gives them, as python3-dbfread reads them from `tetel`.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "generated_books_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

//! The month, inside the second of the two generated years (2024 and 2025).
constexpr const char* kFnaploFrom = "20250301";
constexpr const char* kFnaploTo = "20250331";

//! One entry's postings: account -> amounts in cents, debit and credit apart, as multisets.
struct FnaploPostings {
  std::multimap<std::string, long long> debit, credit;
  bool operator==(const FnaploPostings&) const = default;
};

long long fnaplo_cents(const std::string& text) { return std::llround(std::stod(text) * 100); }

class FnaploCrosscheckTest : public GeneratedBooksTest {
 protected:
  //! The journal's rows as CSV fields (the three list lines left out).
  std::vector<std::vector<std::string>> journal_rows(const std::string& journal) {
    const ToolRun r = posttool("report " + co() + " fnaplo --journal " + journal + " --from " + kFnaploFrom + " --to " +
                               kFnaploTo);
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = text_lines(r.out);
    for (std::size_t i = 3; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
    return rows;
  }
};

TEST_F(FnaploCrosscheckTest, EveryEntryOfTheMonthIsHledgersTransactionOfItsId) {
  // Ours: an entry's header row carries its id in K; its pairs follow until the rule row.
  std::map<std::string, FnaploPostings> ours;
  long long debit_sum = 0, credit_sum = 0;
  std::string id;
  for (const std::vector<std::string>& f : journal_rows("X")) {
    ASSERT_EQ(f.size(), 20u);
    if (f[0] == "9999998") continue;  // the rule row
    if (f[19].rfind("TF5", 0) == 0) id = f[14];
    ASSERT_FALSE(id.empty());
    FnaploPostings& p = ours[id];
    if (!f[10].empty()) p.debit.emplace(f[10], fnaplo_cents(f[11])), debit_sum += fnaplo_cents(f[11]);
    if (!f[12].empty()) p.credit.emplace(f[12], fnaplo_cents(f[13])), credit_sum += fnaplo_cents(f[13]);
  }
  ASSERT_GT(ours.size(), 20u);

  std::string text;
  ASSERT_TRUE(shell("hledger -f " + journal_ + " print -b 2025-03-01 -e 2025-04-01 -O csv", text)) << text;
  std::map<std::string, FnaploPostings> theirs;
  long long positive = 0, negative = 0;
  for (const std::string& line : text_lines(text)) {
    const std::vector<std::string> f = csv_fields(line);
    if (f.size() < 9 || f[0] == "txnidx") continue;
    const std::string entry = f[5].substr(0, f[5].find(' '));
    const long long amount = fnaplo_cents(f[8]);
    if (amount >= 0) theirs[entry].debit.emplace(f[7], amount), positive += amount;
    else theirs[entry].credit.emplace(f[7], -amount), negative -= amount;
  }
  EXPECT_EQ(ours.size(), theirs.size());
  for (const auto& [entry, postings] : theirs) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(ours.count(entry)) << "not listed";
    EXPECT_TRUE(ours.at(entry) == postings);
  }
  EXPECT_EQ(debit_sum, positive);
  EXPECT_EQ(credit_sum, negative);
}

TEST_F(FnaploCrosscheckTest, OneJournalListsItsOwnEntriesInTheRenumberedOrder) {
  // The journal with the most entries of the month, as the every-journal list shows them.
  std::map<std::string, int> per_journal;
  for (const std::vector<std::string>& f : journal_rows("X"))
    if (f.size() == 20 && f[19].rfind("TF5", 0) == 0) ++per_journal[f[5]];
  ASSERT_FALSE(per_journal.empty());
  std::string journal = per_journal.begin()->first;
  for (const auto& [code, n] : per_journal)
    if (n > per_journal[journal]) journal = code;

  std::vector<std::string> listed;
  for (const std::vector<std::string>& f : journal_rows(journal))
    if (f.size() == 20 && f[19].rfind("TF5", 0) == 0) listed.push_back(f[13]);

  const std::string script = (dir() / "fnaplo_ids.py").string();
  std::ofstream(script) << "import sys\n"
                           "from dbfread import DBF\n"
                           "rows = [r for r in DBF(sys.argv[1] + '/tetel.dbf', encoding='cp852')\n"
                           "        if r['NAPLO'].strip() == sys.argv[2] and sys.argv[3] <= r['KONYVELES'] <= sys.argv[4]]\n"
                           "rows.sort(key=lambda r: (r['KONYVELES'], r['KONYVTIPUS'], r['KELTE']))\n"
                           "for r in rows: print(r['TAZON'].strip())\n";
  std::string out;
  ASSERT_TRUE(shell("/usr/bin/python3 " + script + " " + co() + " " + journal + " " + kFnaploFrom + " " + kFnaploTo +
                        " 2>&1",
                    out))
      << out;
  EXPECT_EQ(listed, text_lines(out)) << journal;
  EXPECT_GT(listed.size(), 5u);
}

}  // namespace
}  // namespace ledger::testing
