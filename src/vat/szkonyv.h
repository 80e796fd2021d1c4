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
//
// The register of spoiled invoices (RSZK, "Rontott kimenő számlák"): one `k_szla` record per
// invoice number that was used on paper and never posted.
//
//   Rule 5: a number is stored upper-cased and trimmed, never empty, and is held by one record
//           only: the check runs in the form and again under the file lock when storing, so two
//           workstations cannot store one number twice. An issue date is never empty (a
//           record without one falls in no book) and neither date lies after today.
//   Rule 6: a change or a deletion acts only when the record, under its lock, still holds the
//           number the screen showed: another workstation may have deleted it meanwhile, and a
//           deleted record is taken by the next new one. Otherwise nothing is written.
//   Rule 7: the register belongs to the VAT records (right 11): with a digit other than 1
//           it is shown without its edit keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::dbf {
class WorkArea;
}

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

//! One spoiled invoice: dates yyyymmdd, texts as typed.
struct SpoiledInvoice {
  std::string bizszam, kelte, teljdat, partner, hivszam;
  bool operator==(const SpoiledInvoice&) const = default;
};

//! The right that edits the register (rule 7).
inline constexpr int kSpoiledRight = 11;

//! Why `invoice` cannot be stored as it stands ("" none): rule 5 but the number's uniqueness,
//! against the day `today` (yyyymmdd). 852 text.
std::string spoiled_refusal(const SpoiledInvoice& invoice, std::string_view today);

//! What storing an invoice came to.
enum class SpoiledStore : unsigned char {
  stored,
  refused,  //!< the number is another record's, or a field broke rule 5: nothing written
  gone,     //!< the record no longer holds the number shown (rule 6): nothing written
};
struct SpoiledResult {
  SpoiledStore outcome = SpoiledStore::stored;
  std::string message;  //!< the refusal's message (852)
};

//! Stores `invoice` into the open `k_szla` area under its file lock: a new record when `shown`
//! is none, else over record `record` while it still holds the number `shown` (rules 5, 6).
SpoiledResult store_spoiled(rt::dbf::WorkArea& k_szla, const SpoiledInvoice& invoice, std::uint32_t record = 0,
                            const std::optional<std::string>& shown = std::nullopt);
//! Deletes record `record` of the open `k_szla` area while it still holds `shown` (rule 6):
//! true when deleted.
bool delete_spoiled(rt::dbf::WorkArea& k_szla, std::uint32_t record, const std::string& shown);

//! K_SZLAMOD: the form of a new record (mode 1) or of the current one (mode 2) of the area
//! "K_SZLA"; true when a record was stored.
bool K_SZLAMOD(int mode);

//! RSZK: the register's screen.
void RSZK();

//! The invoice book from the company menu.
void SZAMLAKONYV();

}  // namespace vat
