// The aging list on the generated company against a computation of its own: `tetel`, `tart`,
// `kov`, `anal_fej` and `anal_tet` read with python3-dbfread, per reference the gross of its
// invoices, the settled sum of its bank and cash entries up to the cut-off, the band of its
// first document's due date, and what stays open; every band at one cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "invoice_books_fixture.h"

namespace ledger::testing {
namespace {

const char* const kHidolistCutoff = "20250630";

// The script's rows after the shared prelude (invoice_books_fixture.h): "reference,owner,value,
// settled" of the open rows of band argv[4] at cut-off argv[2], for customers ("E") or
// suppliers ("S", argv[3]); amounts in cents.
const char* const kHidolistScript = R"PY(cutoff, kind, band = sys.argv[2], sys.argv[3], int(sys.argv[4])
def day(d):
    return datetime.date(int(d[:4]), int(d[4:6]), int(d[6:8]))
def band_of(due):
    d = 0 if not (due or '').strip() else (day(cutoff) - day(due)).days
    for n, top in ((1, 0), (2, 30), (3, 60), (4, 90), (5, 180), (6, 360)):
        if d <= top: return n
    return 7
refs = {}
for r in invoices(kind, 'KELTE'):
    if r['KELTE'] > cutoff: break
    add_invoice(refs, r)
tet = {}
for r in rows('anal_tet'):
    tet[r['NY_FEJAZON']] = tet.get(r['NY_FEJAZON'], 0) + cents(r['NETTO']) + cents(r['AFA'])
for r in rows('anal_fej'):
    ref = (r['HIVSZAM'] or '').strip().upper()
    if r['V_SZ'].strip() != kind or not ref or r['KELTE'] > cutoff: continue
    owner = r['KOD'].strip().upper()
    if owner not in partners: continue
    if ref not in refs:
        refs[ref] = {'owner': owner, 'kelte': r['KELTE'], 'due': r['FIZHAT'], 'value': 0, 'settled': 0}
    refs[ref]['value'] += tet.get(r['NY_FEJAZON'], 0) + cents(r['ARFKULONB'])
    refs[ref]['settled'] += cents(r['KIEGY'])
settle(refs, cutoff)
for ref, x in sorted(refs.items()):
    if band_of(x['due']) != band: continue
    v, s = x['value'], x['settled']
    if (v <= 0 and s == 0) or s >= v: continue
    print('%s,%s,%d,%d' % (ref, x['owner'], v, s))
)PY";

class HidolistCrosscheckTest : public InvoiceBooksTest {
 protected:
  //! posttool's rows in the script's form, sorted.
  std::vector<std::string> listed(const char* kind, int band) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& f : listed_rows("hidol --kind " + std::string(kind) + " --cutoff " +
                                                         kHidolistCutoff + " --band " + std::to_string(band) +
                                                         " --by partners --select all"))
      out.push_back(f[2] + "," + f[1] + "," + cents_text(f[7]) + "," + cents_text(f[12]));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> computed(const char* kind, int band) {
    return computed_rows("hidolist_rows", kHidolistScript,
                         std::string(kHidolistCutoff) + " " + kind + " " + std::to_string(band));
  }
};

TEST_F(HidolistCrosscheckTest, EveryBandAgreesWithTheBooksReadDirectly) {
  std::size_t open = 0;
  for (const char* kind : {"V", "S"}) {
    for (int band = 1; band <= 7; ++band) {
      const std::vector<std::string> rows = listed(kind, band);
      EXPECT_EQ(rows, computed(kind[0] == 'V' ? "E" : "S", band)) << kind << " band " << band;
      open += rows.size();
    }
  }
  EXPECT_GT(open, 10u);  // the books have open items to compare
}

}  // namespace
}  // namespace ledger::testing
