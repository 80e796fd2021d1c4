// The customer and supplier invoice lists on the generated company against a computation of
// their own: `tetel`, `tart` and `vsz` read with python3-dbfread, per reference the value of
// its invoices of the period, the settled sum of its bank and cash entries up to the cut-off,
// the class and the open balance; per partner the sums, which the print of the browse's
// columns ("VSZL2") must carry in its subtotals. Customers and suppliers, by partners, on the
// invoice date and on the due date.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "invoice_books_fixture.h"

namespace ledger::testing {
namespace {

// The script's lines after the shared prelude (invoice_books_fixture.h), amounts in cents:
//   row,reference,owner,invoice date,due date,value,settled,class,balance
//   partner,owner,value,settled,balance
//   total,value,settled,balance
// for journals argv[2] ("E" or "S") on basis argv[3] (1 invoice date: argv[4] to argv[5];
// 2 due date: up to argv[5]) with settlements up to argv[6]. The generated books have neither
// cash-journal invoices nor exchange differences: their rules are not computed here.
const char* const kVszlistScript = R"PY(kind, basis, frm, to, cutoff = sys.argv[2:7]
field = 'FIZHAT' if basis == '2' else 'KELTE'
refs = {}
for r in invoices(kind, field):
    if r[field] <= to and (basis == '2' or frm <= r[field]):
        add_invoice(refs, r)
settle(refs, cutoff)
def settlement_class(v, s):
    if s == 0 and v != 0: return '1'
    if abs(s) < abs(v): return '2'
    if v == s: return '4'
    if abs(s) > abs(v): return '3'
    return ''
owners, total = {}, [0, 0]
for ref, x in refs.items():
    v, s = x['value'], x['settled']
    print('row,%s,%s,%s,%s,%d,%d,%s,%d' % (ref, x['owner'], x['kelte'], x['due'], v, s, settlement_class(v, s), v - s))
    sums = owners.setdefault(x['owner'], [0, 0])
    for at, amount in ((0, v), (1, s)):
        sums[at] += amount
        total[at] += amount
for owner, (v, s) in owners.items():
    print('partner,%s,%d,%d,%d' % (owner, v, s, v - s))
print('total,%d,%d,%d' % (total[0], total[1], total[0] - total[1]))
)PY";

//! One list of the table of cases.
struct VszlistCrossCase {
  const char* kind;  //!< "V" customers, "S" suppliers
  int basis;
  const char* from;  //!< on basis 2 the due date
  const char* to;
};

const VszlistCrossCase kVszlistCrossCases[] = {
    {"V", 1, "20250101", "20250331"},
    {"S", 1, "20250101", "20250331"},
    {"V", 2, "20250331", "20250331"},
    {"S", 2, "20250331", "20250331"},
};

class VszlistCrosscheckTest : public InvoiceBooksTest {
 protected:
  std::string answers(const VszlistCrossCase& c) const {
    return "vszlista --kind " + std::string(c.kind) + " --basis " + std::to_string(c.basis) + " --from " + c.from +
           (c.basis == 2 ? std::string() : std::string(" --to ") + c.to) +
           " --cutoff period --by partners --select all --today 20251231";
  }
  //! The script's lines of one case: its rows, and what each partner and all add up to.
  void compute(const VszlistCrossCase& c, std::vector<std::string>& rows, std::map<std::string, std::string>& partners,
               std::string& total) {
    for (const std::string& line : computed_rows("vszlist_rows", kVszlistScript,
                                                 std::string(c.kind[0] == 'V' ? "E" : "S") + " " +
                                                     std::to_string(c.basis) + " " + c.from + " " + c.to + " " + c.to)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f[0] == "row") rows.push_back(line);
      else if (f[0] == "partner") partners[f[1]] = f[2] + "," + f[3] + "," + f[4];
      else if (f[0] == "total") total = f[1] + "," + f[2] + "," + f[3];
      else ADD_FAILURE() << line;  // the script's own complaint
    }
  }
};

TEST_F(VszlistCrosscheckTest, EveryRowAgreesWithTheBooksReadDirectly) {
  std::size_t listed = 0;
  std::set<std::string> classes;
  for (const VszlistCrossCase& c : kVszlistCrossCases) {
    SCOPED_TRACE(answers(c));
    std::vector<std::string> expected, ours;
    std::map<std::string, std::string> partners;
    std::string total;
    compute(c, expected, partners, total);
    for (const std::vector<std::string>& f : listed_rows(answers(c))) {
      ASSERT_GE(f.size(), 15u);
      // Forint mode: nothing in currency, no exchange difference; the balance is value - settled.
      ours.push_back("row," + f[2] + "," + f[1] + "," + f[3] + "," + f[4] + "," + cents_text(f[7]) + "," +
                     cents_text(f[12]) + "," + f[10] + "," + cents_text(f[14]));
      classes.insert(f[10]);
    }
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, expected);
    listed += ours.size();
  }
  EXPECT_GT(listed, 100u);
  // The books reach the classes that matter: unsettled, underpaid, overpaid.
  for (const char* jel : {"1", "2", "3"}) EXPECT_TRUE(classes.count(jel)) << jel;
}

TEST_F(VszlistCrosscheckTest, ThePrintsSubtotalsArePerPartnerSums) {
  for (const VszlistCrossCase& c : kVszlistCrossCases) {
    SCOPED_TRACE(answers(c));
    std::vector<std::string> rows;
    std::map<std::string, std::string> partners;
    std::string total;
    compute(c, rows, partners, total);
    std::map<std::string, std::string> owner_of;  // reference -> partner
    for (const std::string& line : rows) {
      const std::vector<std::string> f = csv_fields(line);
      owner_of[f[1]] = f[2];
    }
    // "VSZL2": an invoice row has its reference in A and E to G value, settled, balance; a row
    // with amounts whose A is no reference (a caption) sums the invoice rows since the last
    // such row. The rule rows and the owners' heading rows (E typed "Z", blank) carry none.
    const posting::testing::ToolRun r = posttool("report " + co() + " " + answers(c) + " --print 2 --order 1");
    ASSERT_EQ(r.code, 0) << errors();
    std::vector<std::string> sums;
    std::set<std::string> block, seen;
    for (const std::string& line : text_lines(r.out)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f.size() != 20 || f[0] == "9999998" || f[1].size() < 5 || f[1][4] != 'N') continue;
      const std::string a = f[4];
      if (owner_of.count(a)) {
        block.insert(owner_of[a]);
        seen.insert(a);
        continue;
      }
      EXPECT_FALSE(a.empty()) << line;
      const std::string amounts = cents_text(f[8]) + "," + cents_text(f[9]) + "," + cents_text(f[10]);
      if (block.empty()) {
        sums.push_back("total," + amounts);  // the grand total follows the last subtotal
      } else {
        EXPECT_EQ(block.size(), 1u) << "one subtotal over several partners: " << line;
        sums.push_back("partner," + *block.begin() + "," + amounts);
      }
      block.clear();
    }
    EXPECT_EQ(seen.size(), owner_of.size()) << "every invoice row printed";
    std::vector<std::string> expected;
    for (const auto& [owner, amounts] : partners) expected.push_back("partner," + owner + "," + amounts);
    expected.push_back("total," + total);
    std::sort(sums.begin(), sums.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sums, expected);
  }
}

}  // namespace
}  // namespace ledger::testing
