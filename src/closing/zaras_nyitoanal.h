// The opening customer and supplier analytics: the invoices still open when the books begin
// ("anal_fej") and their VAT lines ("anal_tet"), checked and written without a screen.
//
//   Rule 1: one reference, one invoice. The reference is tested again inside the lock that
//           writes (the file lock of "anal_fej" for a new invoice, its record lock for a
//           change); a new or changed reference that an "E", "S" or "V" entry carries is
//           refused as well, since a payment would then find two invoices.
//   Rule 2: rows are appended whole, an invoice with its id, V_SZ and every field, a line with
//           its id; a line's free id is found and appended under the invoice's record lock.
//   Rule 3: a forint invoice holds no currency amounts: changing one to forints writes the
//           header first, then zeroes its lines' currency amounts; deleting an invoice deletes
//           the header first, then its lines. A kill between leaves stray amounts that nobody
//           reads, never a currency invoice whose currency gross reads 0.
//   Rule 4: PF_AFA is 0 unless PFORG is "I" and something is settled; its absolute value
//           stays below that of KIEGY. A reverse-charge line ("BF", "BK") turns the invoice's
//           cash accounting off.
//   Rule 5: an invoice or a line that a VAT return names ("afaan") is never deleted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "closing/zaras_indulo.h"

namespace rt::dbf {
class WorkArea;
}

namespace closing {

//! One open invoice of "anal_fej"; dates yyyymmdd, texts in 852.
struct OpeningInvoice {
  std::string ny_fejazon;  //!< "" for a new invoice
  std::string v_sz;        //!< "E" customer, "S" supplier
  std::string kelte, konyveles, teljdat, fizhat;
  std::string fizmod = "A";
  std::string szoveg, bizszam, hivszam;
  std::string kod;     //!< the partner
  std::string szamla;  //!< the customer or supplier account
  std::string dnem;    //!< "" is saved as "HUF"
  std::string pforg;   //!< "I", "N" or ""
  double arf = 0, kiegy = 0, dkiegy = 0, arfkulonb = 0, pf_afa = 0;
};

//! HIVE: the refusal of reference `hivszam` for invoice `own` ("" a new one): empty, or another
//! invoice's of either kind; "" when free.
std::string HIVE(std::string_view hivszam, std::string_view own);

//! Whether a row of "afaan" names the invoice, or its line `ny_tetazon` when given (rule 5).
bool in_vat_return(std::string_view ny_fejazon, std::string_view ny_tetazon = {});

//! VSZELL: the account of a customer ("E") or supplier ("S") invoice: refused when it is not an
//! active account or subdivided; warned when its type is not the kind's.
Verdict VSZELL(std::string_view v_sz, std::string_view szamla);

//! The invoice form's checks and the saving rules applied to `inv` (an empty posting or
//! performance date takes the document date, an empty currency "HUF", a forint invoice's
//! currency amounts and a non-cash-accounting PF_AFA 0): refusals and warnings.
Verdict check_opening_invoice(OpeningInvoice& inv);

//! Saves `inv` after check_opening_invoice passed it (rules 1 to 3): a new invoice gets its id
//! in `inv.ny_fejazon`. The refusal of the lock's second look, "" when written.
std::string save_opening_invoice(OpeningInvoice& inv);

//! The invoice `ny_fejazon`; none when it is gone.
std::optional<OpeningInvoice> opening_invoice(const std::string& ny_fejazon);
//! The invoice of the current row of an open "anal_fej".
OpeningInvoice opening_invoice_at(rt::dbf::WorkArea& anal_fej);

//! Deletes an invoice with its lines (rules 3 and 5); the refusal, "" when deleted.
std::string delete_opening_invoice(const std::string& ny_fejazon);

//! One VAT line of "anal_tet".
struct OpeningInvoiceLine {
  std::string ny_tetazon;  //!< "" for a new line
  std::string afamod, afakulcs = "27", t_afakulcs;
  std::vector<std::string> afasor;  //!< up to three VAT-return rows; empty: the default rows
  double netto = 0, afa = 0, dnetto = 0, dafa = 0;
};

//! The line form's checks for a line of `inv`: refusals, and the warning that a reverse-charge
//! category ends the invoice's cash accounting.
Verdict check_opening_line(const OpeningInvoice& inv, OpeningInvoiceLine& line);

//! Saves `line` of invoice `ny_fejazon` (rules 2 and 4); a new line gets its id in
//! `line.ny_tetazon`. The refusal, "" when written.
std::string save_opening_line(const std::string& ny_fejazon, OpeningInvoiceLine& line);

//! Deletes one line (rule 5); the refusal, "" when deleted.
std::string delete_opening_line(const std::string& ny_fejazon, const std::string& ny_tetazon);

//! NYANAL_NYOMT's middle stage: the invoices of kind `kind` ("E" or "S") in the list's order
//! into the open report tables of "NYITOAN" (HEADER2 too), without a screen.
void opening_analytics_rows(std::string_view kind);

// ---- The screens ------------------------------------------------------------------------------

//! The list of one kind's open invoices ("E" customers, "S" suppliers) with their forms.
void NY_ANAL(std::string_view kind);
//! The printed list of one kind's open invoices in the list viewer.
void NYANAL_NYOMT(std::string_view kind);

}  // namespace closing
