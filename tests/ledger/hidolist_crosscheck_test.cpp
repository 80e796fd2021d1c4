// The aging list on the generated company against a computation of its own: `tetel`, `tart`,
// `kov`, `anal_fej` and `anal_tet` read with python3-dbfread, per reference the gross of its
// invoices, the settled sum of its bank and cash entries up to the cut-off, the band of its
// first document's due date, and what stays open; every band at one cut-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "generated_books_fixture.h"

namespace ledger::testing {
namespace {

const char* const kHidolistCutoff = "20250630";

// The script's rows: "reference,owner,value,settled" of the open rows of band argv[3] at
// cut-off argv[2], for customers ("E") or suppliers ("S", argv[4]); amounts in cents.
const char* const kHidolistScript = R"PY(import sys, datetime
from dbfread import DBF
folder, cutoff, band, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rows(name):
    return [r for r in DBF(folder + '/' + name + '.dbf', encoding='cp852', ignore_missing_memofile=True)]
def cents(v):
    return int(round(float(v or 0) * 100))
debit = {}
for r in rows('tart'):
    debit[r['TAZON']] = debit.get(r['TAZON'], 0) + cents(r['ERTEK'])
partners = {r['KOD'].strip().upper() for r in rows('vsz') if r['KOD'].strip()}
def sign(biztip):
    return -1 if (biztip or '').strip() in ('-', 'V', 'X') else 1
def day(d):
    return datetime.date(int(d[:4]), int(d[4:6]), int(d[6:8]))
def band_of(due):
    d = 0 if not (due or '').strip() else (day(cutoff) - day(due)).days
    for n, top in ((1, 0), (2, 30), (3, 60), (4, 90), (5, 180), (6, 360)):
        if d <= top: return n
    return 7
tetel = [(i, r) for i, r in enumerate(rows('tetel'))]
refs = {}
order = []
for i, r in sorted(((i, r) for i, r in tetel if r['NAPLO'][:1] == kind), key=lambda p: (p[1]['KELTE'], p[0])):
    if r['KELTE'] > cutoff: break
    ref = r['HIVSZAM'].strip().upper()
    if not ref or (r['BIZTIP'] or '').strip() in ('N', 'V', 'X', 'Y'): continue
    owner = r['KOD'].strip().upper()
    if owner not in partners: continue
    if ref not in refs:
        refs[ref] = {'owner': owner, 'due': r['FIZHAT'], 'value': 0, 'settled': 0}
        order.append(ref)
    refs[ref]['value'] += sign(r['BIZTIP']) * debit.get(r['TAZON'], 0)
tet = {}
for r in rows('anal_tet'):
    tet[r['NY_FEJAZON']] = tet.get(r['NY_FEJAZON'], 0) + cents(r['NETTO']) + cents(r['AFA'])
for r in rows('anal_fej'):
    ref = (r['HIVSZAM'] or '').strip().upper()
    if r['V_SZ'].strip() != kind or not ref or r['KELTE'] > cutoff: continue
    owner = r['KOD'].strip().upper()
    if owner not in partners: continue
    if ref not in refs:
        refs[ref] = {'owner': owner, 'due': r['FIZHAT'], 'value': 0, 'settled': 0}
    refs[ref]['value'] += tet.get(r['NY_FEJAZON'], 0) + cents(r['ARFKULONB'])
    refs[ref]['settled'] += cents(r['KIEGY'])
for i, r in tetel:
    ref = r['HIVSZAM'].strip().upper()
    if r['NAPLO'][:1] in ('B', 'P') and ref in refs and r['KELTE'] <= cutoff:
        refs[ref]['settled'] += sign(r['BIZTIP']) * debit.get(r['TAZON'], 0)
for ref, x in sorted(refs.items()):
    if band_of(x['due']) != band: continue
    v, s = x['value'], x['settled']
    if (v <= 0 and s == 0) or s >= v: continue
    print('%s,%s,%d,%d' % (ref, x['owner'], v, s))
)PY";

class HidolistCrosscheckTest : public GeneratedBooksTest {
 protected:
  //! posttool's rows in the script's form, sorted.
  std::vector<std::string> listed(const char* kind, int band) {
    const posting::testing::ToolRun r = posttool("report " + co() + " hidol --kind " + kind + " --cutoff " + kHidolistCutoff +
                                                 " --band " + std::to_string(band) + " --by partners --select all");
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::string> out;
    for (const std::string& line : text_lines(r.out)) {
      const std::vector<std::string> f = csv_fields(line);
      if (f[0] != "row") continue;
      std::string reference = f[2];
      std::transform(reference.begin(), reference.end(), reference.begin(), ::toupper);
      out.push_back(reference + "," + f[1] + "," + std::to_string(std::llround(std::stod(f[7]) * 100)) + "," +
                    std::to_string(std::llround(std::stod(f[12]) * 100)));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> computed(const char* kind, int band) {
    const std::string script = (dir() / "hidolist_rows.py").string();
    std::ofstream(script) << kHidolistScript;
    std::string out;
    EXPECT_TRUE(shell("/usr/bin/python3 " + script + " " + co() + " " + kHidolistCutoff + " " + std::to_string(band) + " " +
                          kind + " 2>&1",
                      out))
        << out;
    std::vector<std::string> rows = text_lines(out);
    std::sort(rows.begin(), rows.end());
    return rows;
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
