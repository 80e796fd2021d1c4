// The missing-invoice list ("Számla nélküli könyvelési tételek", report "SZLANELK"): the bank
// and cash postings on customer or supplier accounts whose reference names no invoice.
//
//   Rule 1: a posting is listed when it has a reference, is dated in the period (document
//           date), is neither reversed nor a reversal, lies in a "B" or "P" journal, has a line
//           on an account of the kind chosen, and its reference (upper-cased and trimmed, as
//           on every side of the lookup) names no "S" entry, no "E" entry and no row of the
//           opening analytics. A spoiled invoice of the register is no invoice.
//   Rule 2: what a reference names is looked up once per reference in a run.
//   Rule 3: the gross value is the posting's own (posting::szamlainfo::tetel_ertek), under
//           one posting::QueryTables for the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace currency {

//! One listed posting.
struct MissingInvoice {
  std::string tazon, naplo, bizszam, kelte, hivszam;  //!< trimmed; kelte yyyymmdd
  double brutto = 0;
  bool operator==(const MissingInvoice&) const = default;
};

//! The message that refuses the list when the chart has no account of `kind` ('V' customer,
//! 'S' supplier), in 852; none when it has one.
std::optional<std::string> szln_refusal(char kind);

//! The listed postings of `from` to `to` (yyyymmdd), rule 1, in document-date order.
std::vector<MissingInvoice> szln_collect(char kind, std::string_view from, std::string_view to);

//! HEADER2 and one row per posting into the open tables of "SZLANELK".
void szln_rows(std::string_view from, std::string_view to, const std::vector<MissingInvoice>& list);

//! The list from the company menu: SZN asks and browses, SZNNYOMT prints.
void SZLA_NELK();

}  // namespace currency
