// The invoice lists' cross-checks on the generated company of the hledger cross-checks: the
// rows `posttool report CO vszlista|hidol` prints, and a computation of the test's own made
// by a python3-dbfread script that reads the company's tables directly.
//
//   Rule 1: every script starts with kInvoiceBooksPrelude: the company folder is argv[1], and
//           it gives the tables' rows, amounts in whole cents, each entry's debit sum (its
//           value: a balanced entry's credit sum is the same), the partners' codes and the
//           sign of a document type; the scripts build on these alone, never on the lists.
//   Rule 2: references are compared upper-cased and trimmed, amounts as whole cents, so a
//           row agrees or not without any tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "generated_books_fixture.h"

namespace ledger::testing {

//! Rule 1: what every script reads before its own lines.
inline const char* const kInvoiceBooksPrelude = R"PY(import sys, datetime
from dbfread import DBF
folder = sys.argv[1]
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
def exchange(biztip):
    return (biztip or '').strip() in ('N', 'V', 'X', 'Y')
tetel = [(i, r) for i, r in enumerate(rows('tetel'))]
def invoices(kind, date_field):
    # The invoices of journals `kind` with a reference and a partner's code, in the order of
    # `date_field` and then of the records (as the lists read them on their tags).
    return [r for i, r in sorted(((i, r) for i, r in tetel if r['NAPLO'][:1] == kind), key=lambda p: (p[1][date_field], p[0]))
            if r['HIVSZAM'].strip() and not exchange(r['BIZTIP']) and r['KOD'].strip().upper() in partners]
def add_invoice(refs, r):
    # A reference's row keeps its first invoice's owner and dates and sums every invoice's value.
    ref = r['HIVSZAM'].strip().upper()
    if ref not in refs:
        refs[ref] = {'owner': r['KOD'].strip().upper(), 'kelte': r['KELTE'], 'due': r['FIZHAT'], 'value': 0, 'settled': 0}
    refs[ref]['value'] += sign(r['BIZTIP']) * debit.get(r['TAZON'], 0)
def settle(refs, cutoff):
    # The bank and cash entries of a listed reference dated up to the cut-off.
    for i, r in tetel:
        ref = r['HIVSZAM'].strip().upper()
        if r['NAPLO'][:1] in ('B', 'P') and ref in refs and r['KELTE'] <= cutoff:
            refs[ref]['settled'] += sign(r['BIZTIP']) * debit.get(r['TAZON'], 0)
)PY";

class InvoiceBooksTest : public GeneratedBooksTest {
 protected:
  //! The fields of the "row" lines of `posttool report CO LIST ARGS` (vszlista or hidol), in
  //! the list's order; the reference (field 2) upper-cased (rule 2).
  std::vector<std::vector<std::string>> listed_rows(const std::string& list_and_args) {
    const posting::testing::ToolRun r = posttool("report " + co() + " " + list_and_args);
    EXPECT_EQ(r.code, 0) << errors();
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : text_lines(r.out)) {
      std::vector<std::string> f = csv_fields(line);
      if (f[0] != "row") continue;
      std::transform(f[2].begin(), f[2].end(), f[2].begin(), ::toupper);
      out.push_back(std::move(f));
    }
    return out;
  }

  //! The lines script `body` prints after the prelude (rule 1), run on the company with
  //! `args` after the folder; sorted.
  std::vector<std::string> computed_rows(const std::string& name, const char* body, const std::string& args) {
    const std::string script = (dir() / (name + ".py")).string();
    std::ofstream(script) << kInvoiceBooksPrelude << body;
    std::string out;
    EXPECT_TRUE(shell("/usr/bin/python3 " + script + " " + co() + " " + args + " 2>&1", out)) << out;
    std::vector<std::string> rows = text_lines(out);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  //! An amount of posttool's CSV as whole cents, in text (rule 2); an empty cell is 0.
  static std::string cents_text(const std::string& amount) {
    return amount.empty() ? "0" : std::to_string(std::llround(std::stod(amount) * 100));
  }
};

}  // namespace ledger::testing
