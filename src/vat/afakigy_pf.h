// Cash-accounting VAT in the collection: the bank and cash payments of the period that settle
// cash-accounting invoices, split into net and VAT by the invoice's lines and declared.
//
//   Rule 1: a payment is declared once: it has `afaan` rows (PF_TAZON its id) from then on and
//           the walk passes it over; a payment that declares nothing is looked at again by
//           the next collection.
//   Rule 2: every `afaan` row written here has its amounts in the row table of the collection
//           too, in the same pair of columns its ONRHONAP names (4/5 blank, 8/9 a month), so
//           `afaan` and the stored return rows always agree.
//   Rule 3: the split never loses a forint: the shares add up to the payment's gross, and a
//           zero weight (every line's net 0) gives the whole gross to the first line.
//   Rule 4: the functions open the tables they need in their own name; the payment being
//           declared is the current record of TETEL. The caller's orders and records are as
//           they were.
//   Rule 5: one collection reads an invoice's values by its reference, and an entry's by its
//           record, of the books once: a second payment of an invoice and the rounding after
//           the payments ask again, and get what the first question found (Gyujtes::reads).
//           The collection writes none of the tables those come from; a posting of another
//           workstation meanwhile is seen as though it had come after the first question.
#pragma once

#include <string>
#include <vector>

#include "vat/afakigy.h"

namespace vat {

//! One declared line of a payment: a part of the payment that falls on one invoice line.
struct PfTetel {
  std::string tazon;       //!< the invoice entry's TAZON; blank for an opening invoice
  std::string ny_fejazon;  //!< the opening invoice (NY_FEJAZON of anal_fej); blank otherwise
  std::string afamod;      //!< VAT category of the line
  std::string afakulcs;    //!< rate of the line as stored ("27", "AM" ...)
  double netto = 0;        //!< the line's own net: its weight in the split
  std::string pf_tazon;    //!< the payment's TAZON
  double pf_netto = 0;     //!< net declared for this line, HUF
  double pf_afa = 0;       //!< VAT declared for this line, HUF
  std::string afasor1, afasor2, afasor3;  //!< the return rows the line names
  std::string ny_tetazon;  //!< the opening invoice's line (NY_TETAZON of anal_tet)
  double brutto = 0;       //!< the share of the payment's gross that falls on the line
  std::string t_afakulcs;  //!< technical rate, read instead of the rate for "BF" and "BK"

  //! The rate the return rows are looked up with: the technical rate for "BF" and "BK".
  std::string lookup_rate() const;
};

//! Declares the current record of TETEL, a cash-accounting payment, in the period of `g`
//! with the self-revision month `g.onrhonap`: its own VAT, the invoice paid in one, or its
//! share of a part-paid invoice.
void PF_AFA(Gyujtes& g);

//! The VAT of a gross share by the rate (text rates count as 0), the margin-scheme factors
//! ("BT" 0.7, "BG" 0.5) applied; whole forints, halves away from zero.
double pf_vat_of_share(double share, std::string_view afakulcs, std::string_view afamod);

//! Shares `gross` (not negative) among `weights` (the lines' |net|) in proportion, whole
//! forints, so that the shares add up to `gross` exactly.
std::vector<double> pf_shares(double gross, const std::vector<double>& weights);

//! Writes the `afaan` rows of `lines` in the period of `g` and adds their net and VAT to the
//! rows they name in `g.rows`.
void AFAFELDOLGOZ_PF(Gyujtes& g, const std::vector<PfTetel>& lines);

}  // namespace vat
