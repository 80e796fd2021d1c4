// The two check lists of the books: the reference check ("HIVELL"), which compares each bank or
// cash settlement with the invoice its reference names, and the account clash ("UTKOZTET"),
// which lists per partner the customer and supplier accounts its entries were posted to.
//
// Three stages as the trial balances (fkivonat.h): dialogue, *_rows(), viewer.
//
//   Rule 1: both select entries by document date (`KELTE`) inside the period, read once in
//           that order on `tetel` tag "kelte"; a date that is not 8 digits falls in no period.
//   Rule 2: a reference is compared upper-cased and trimmed on both sides of every lookup. The
//           invoice of a reference is the purchase one first, then the sales one, then the
//           opening analytics' row: kinds "ST", "VT", "VA"/"SA", whose invoice account must be
//           of type "S", "V", "V"/"S".
//   Rule 3: an account's type is what the chart says; an account the chart lacks has none,
//           so it is never an invoice account nor a customer or supplier account.
//   Rule 4: the account clash walks the period once, gathering per partner code the accounts
//           of type "V" or "S" of its entries (debit lines before credit lines, each account
//           once, in order of first appearance), and writes the partners in code order; a code
//           the partner master lacks is no partner.
//   Rule 5: a middle stage that meets a refusal (no customer or supplier account in the chart,
//           an empty partner master) writes no row and returns the message; "" otherwise.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ledger {

//! The answers of both check lists: the period by document date, yyyymmdd.
struct CheckAnswers {
  std::string from;
  std::string to;
};

//! The refusal of a chart without an account of type "V" or "S" (852), else "".
std::string customer_supplier_refusal();
//! The refusal of an empty partner master (852), else "".
std::string partner_master_refusal();

//! One row of the reference check: A reference, B entry id, C journal, E the invoice's id or
//! "Nyitó" (empty without one), F its journal, G the finding.
struct HivellFinding {
  std::string hivszam, tazon, naplo, invoice, invoice_naplo, finding;
};
//! What the reference check found, or the refusal (rule 5) that ends it.
struct HivellResult {
  std::string refusal;
  std::vector<HivellFinding> findings;
};
//! What the account clash found per partner, in code order, or its refusal (rule 5).
struct UtkoztetResult {
  std::string refusal;
  std::vector<std::pair<std::string, std::vector<std::string>>> partners;  //!< code, accounts
};

//! The middle stage of the reference check (HIVELL11) split in two, so that the reading of the
//! books and the writing of the rows can be timed apart: hivell_collect() reads, hivell_write()
//! fills the open "HIVELL" tables and HEADER2. hivell_rows() does both and returns the
//! refusal's message or "".
HivellResult hivell_collect(const CheckAnswers& answers);
void hivell_write(const CheckAnswers& answers, const std::vector<HivellFinding>& findings);
std::string hivell_rows(const CheckAnswers& answers);

//! The middle stage of the account clash, split as the reference check's: the "UTKOZTET"
//! tables and HEADER2.
UtkoztetResult utkoztet_collect(const CheckAnswers& answers);
void utkoztet_write(const CheckAnswers& answers, const UtkoztetResult& found);
std::string utkoztet_rows(const CheckAnswers& answers);

//! "Hivatkozás és főkönyvi számla egyeztetés" of the check lists' pick list.
void HIVATELL();
//! "Vevő/szállítók<->főkönyvi számla ütköztetés" of the check lists' pick list.
void UTKOZTET();

}  // namespace ledger
