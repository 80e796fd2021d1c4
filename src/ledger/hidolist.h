// The aging list: the open customer receivables or supplier payables at a cut-off date whose
// days past due fall in one band, in a browse with their settlements, printed by partner or
// combined.
//
// Three stages as the invoice lists (vszlist.h), whose invoice object it runs in forint only:
// the dialogue fills HidoAnswers; hido_build() fills `szla`, the settlement store and the
// posting list without a screen; the browse shows them, and F10 fills the report tables.
//
//   Rule 1: the band is tested once per reference row on its due date (the first document's),
//           after every document of the reference up to the cut-off and the opening rows are
//           read and before the exchange differences and settlements: a credit note due in
//           another band than its invoice never leaves the invoice at its full value.
//   Rule 2: d = cut-off - due date in days; an empty due date counts as the cut-off (d = 0).
//   Rule 3: a row is dropped, in whole cents, when its value is at most 0 and nothing is
//           settled, or when the settled sum reaches its value.
//   Rule 4: an opening row always carries its "Nyitó" settlement record, 0 included.
//   Rule 5: the narrowing is a work-area filter predicate (vszlist.h rule 5); F10 and the
//           prints list every chosen owner.
#pragma once

#include <string>
#include <vector>

namespace ledger {

class VszList;
struct VszAnswers;

//! The answers of the aging list's dialogue.
struct HidoAnswers {
  int kind = 1;        //!< 1 customer receivables ("E" journals), 2 supplier payables ("S")
  std::string cutoff;  //!< yyyymmdd; "" selects nothing
  int band = 1;        //!< 1 to 7, as aging_band_text
  bool by_accounts = true;
  //! Trimmed codes of the chosen accounts or partners, for a run without the pickers.
  std::vector<std::string> owners;
};

//! The pick-list text of band 1 to 7.
const std::string& aging_band_text(int band);
//! The band (1 to 7) of a due date at a cut-off (rule 2); both yyyymmdd, due "" or blank.
int aging_band(const std::string& cutoff, const std::string& due);

//! The invoice list's answers that make its object read as the aging list does: forint only,
//! invoices dated up to the cut-off, settlements up to it.
VszAnswers hido_invoice_answers(const HidoAnswers& answers);
//! `HIDOL1`'s building, steps 1 to 6 (rules 1, 3, 4): leaves `szla` on tag "hivszam" at the top.
void hido_build(VszList& list, const HidoAnswers& answers);

//! The report id of a print: layout 1 by partner ("HILIST1"), 2 combined ("HILIST2").
std::string hido_print_id(int layout);
//! Fills the open report tables of a print (`HNY1` or `HNY2`) and HEADER2, HEADER3; `szla`
//! and `szamlak` keep their order and record.
void hido_print_rows(VszList& list, const HidoAnswers& answers, int layout);
//! `HNYOMT`: the question, the tables and the viewer.
void HNYOMT(VszList& list, const HidoAnswers& answers);

//! The browse of a built list.
void hidol1_browse(VszList& list, const HidoAnswers& answers);

//! The menu row: the dialogue, the building and the browse.
void HIDOL();

}  // namespace ledger
