// The invoice book ("Számlakönyv", report "SZLAKONY"): the outgoing or the incoming invoices of
// a date interval with their net, VAT and gross values; the outgoing book lists the spoiled
// invoices of the register `k_szla` too, without values.
//
// Three stages: the dialogue (SZAMLAKONYV, RSZKNYOMT) asks the book, the interval and the
// list language; szlakony_lines() collects without a screen; szlakony_rows() writes.
//
//   Rule 1: outgoing takes the "E" entries with a reference and the "P" entries whose VAT
//           category begins with "E"; incoming the "S" entries with a reference and the "P"
//           entries whose category does not (an empty one included), by issue date.
//   Rule 2: a "P" entry without a VAT category whose reference names an "E" or "S" entry or
//           an opening invoice settles that invoice and is no invoice of either book; one
//           without category and reference is a line of its own.
//   Rule 3: entries of one upper-cased, trimmed reference and one currency make one line, with
//           the first entry's data and the summed values: forint entries add NETTO, AFA,
//           BRUTTO, currency entries DNETTO, DAFA, DBRUTTO. An entry whose currency differs
//           from its reference's line makes a line of its own.
//   Rule 4: a spoiled invoice is a line of its own, never merged, and only of the outgoing
//           book; lines stand in issue-date and number order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vat {

struct SzlakonyAnswers {
  bool outgoing = true;
  std::string from, to;  //!< yyyymmdd
};

//! One line of the book.
struct SzlakonyLine {
  std::string bizszam, partner, kelte, teljdat, fizhat, dnem, hivszam;
  bool forint = true;
  bool has_values = true;  //!< false for a spoiled invoice
  double netto = 0, afa = 0, brutto = 0;
  bool operator==(const SzlakonyLine&) const = default;
};

//! The lines of the book (rules 1 to 4).
std::vector<SzlakonyLine> szlakony_lines(const SzlakonyAnswers& answers);

//! Titles, column B's heading, HEADER2 and the rows into the open tables of "SZLAKONY".
void szlakony_rows(const SzlakonyAnswers& answers, const std::vector<SzlakonyLine>& lines);

//! The invoice book from the company menu.
void SZAMLAKONYV();

}  // namespace vat
