// The keys a user types into the first books' screens, written once for every test that drives
// them: an opening posting's header and its pairs of lines, an opening invoice's form and its
// lines. Each sends its keys to the headless backend of the run.
#pragma once

#include <string>

#include "runtime/term/headless.h"
#include "runtime/term/keys.h"

namespace closing::testing {

//! Ins on the opening postings' list and the header of a new posting: document date `kelte`
//! (the proposal when empty), the posting date proposed, the text and the number.
inline void opening_header(rt::term::HeadlessBackend& b, const std::string& kelte, const std::string& szoveg,
                           const std::string& bizszam) {
  b.keys({rt::term::K_INS});
  if (!kelte.empty()) b.type(kelte);
  b.keys({rt::term::K_ENTER, rt::term::K_ENTER});
  b.type(szoveg);
  b.keys({rt::term::K_ENTER});
  b.type(bizszam);
  b.keys({rt::term::K_ENTER});
}

//! A debit half typed on an empty editor by its first digit, then its credit half by Ins on the
//! credit side (of `credit_amount` when given).
inline void opening_pair(rt::term::HeadlessBackend& b, const std::string& debit, const std::string& credit,
                         const std::string& amount, const std::string& credit_amount = "") {
  b.type(debit);
  b.keys({rt::term::K_ENTER});
  b.type(amount);
  b.keys({rt::term::K_ENTER, rt::term::K_RIGHT, rt::term::K_RIGHT, rt::term::K_INS});
  b.type(credit);
  b.keys({rt::term::K_ENTER});
  b.type(credit_amount.empty() ? amount : credit_amount);
  b.keys({rt::term::K_ENTER});
}

//! What an opening invoice's form is given by keys; the dates after the document date, the
//! payment method and the amounts left empty are taken as proposed.
struct OpeningInvoiceKeys {
  std::string kelte, szoveg, bizszam, hivszam, partner;
  std::string pforg_key;  //!< a key that picks a row of the cash-accounting list, or none
  std::string szamla;
  std::string dnem;       //!< empty: forints, and the rate and currency amounts are not asked
  std::string arf, kiegy;
};

//! Ins on an opening invoice list and the form to its last field, which opens the new invoice's
//! lines.
inline void opening_invoice(rt::term::HeadlessBackend& b, const OpeningInvoiceKeys& k) {
  using rt::term::K_ENTER;
  b.keys({rt::term::K_INS});
  b.type(k.kelte);
  b.keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // posting date proposed, dates, method "A"
  for (const std::string* text : {&k.szoveg, &k.bizszam, &k.hivszam, &k.partner}) {
    b.type(*text);
    b.keys({K_ENTER});
  }
  if (!k.pforg_key.empty()) b.type(k.pforg_key);
  b.keys({K_ENTER});
  b.type(k.szamla);
  b.keys({K_ENTER});
  b.type(k.dnem);
  b.keys({K_ENTER});
  if (!k.dnem.empty()) {
    b.type(k.arf);
    b.keys({K_ENTER});
  }
  b.type(k.kiegy);
  b.keys({K_ENTER});
  if (!k.dnem.empty()) b.keys({K_ENTER, K_ENTER});  // the settled currency, the exchange difference
}

//! Ins on an invoice's lines and a line of the proposed category and rate ("EB" or "BB", "27"),
//! the return rows' picker left by Esc: the forint net and VAT, and for a currency invoice its
//! net and VAT in the currency.
inline void opening_invoice_line(rt::term::HeadlessBackend& b, const std::string& netto, const std::string& afa,
                                 const std::string& dnetto = "", const std::string& dafa = "") {
  using rt::term::K_ENTER;
  b.keys({rt::term::K_INS, K_ENTER, K_ENTER, rt::term::K_ESC});
  for (const std::string* amount : {&netto, &afa, &dnetto, &dafa}) {
    if (amount->empty()) continue;
    b.type(*amount);
    b.keys({K_ENTER});
  }
}

}  // namespace closing::testing
