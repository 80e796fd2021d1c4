// The balance-confirmation letters: for the chosen partners the invoices up to a balance date
// with their settlements, gathered into the work tables `szla` and `kiegy` and the partner
// list CEGEK, which the review marks and the letter outputs read.
//
// Stages apart, as the ledger lists: the dialogue gathers its answers into LetterAnswers; the
// collection (FLEV's steps 1 to 6), the filter and CEGOSSZESEN take them without a screen.
//
//   Rule 1: an entry's value comes from its own lines (posting::KIGYUJT on the walked `tetel`
//           row, by one posting::EntrySums for the walk, inside one posting::QueryTables); the
//           gross is the rounded net plus the rounded VAT, in forints for a forint entry and in
//           its currency otherwise.
//   Rule 2: a blank currency and "HUF" are one currency: a forint row carries "HUF".
//   Rule 3: a partner code compares upper-cased; entries and opening invoices without a
//           reference or a partner are not collected (a cash invoice needs no reference).
//   Rule 4: a cash invoice without a reference gets a `szla` row of its own; it settles
//           itself, so the settlements never seek an empty reference.
//   Rule 5: an invoice is open when |ERTEK1 - ERTEK2| reaches the threshold: an overpaid
//           invoice is as open as an unpaid one, so the filter never unmarks what the
//           collection marked for a reason.
//   Rule 6: a partner's totals and currency exist only while all its rows share one currency;
//           outgoing ("E") rows count positive, incoming ("S") ones negative.
//   Rule 7: the work tables live as long as the LetterCollection; every table the collection
//           opens besides them is closed again.
//   Rule 8: the work tables are the collection's alone (open exclusive), so while its walk
//           (steps 1 to 4) appends their rows it keeps their index keys in memory
//           (framework::hold_index_keys): the walk's seeks find what it wrote, and each tag
//           is written once, in one sorted pass, when the walk ends. Updating the index file
//           at every append was a fifth of a letter run's work. A row goes in whole with its
//           fields (WorkArea::append_record), never blank first: a blank row's keys joined the
//           held ones and left them at its first write, and each key taken out moves every
//           held key after it, a cost that grew with the square of the rows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/fokwnyomt.h"
#include "runtime/core/date.h"

namespace framework {
class OwnerScope;
}
namespace rt::dbf {
class WorkArea;
}

namespace ledger {

//! The filter of the partner browse (CEGSZURES's pick list).
enum class LetterFilter { rendezetlen, rendezett, osszes };

//! What the letters' dialogue asks, in the order it asks it.
struct LetterAnswers {
  std::vector<std::string> partners;        //!< the chosen partner codes (`szamlak`)
  rt::core::DayNumber fordulonap = 0;       //!< balance date D
  double threshold = 1;                     //!< "Min. egyenleghatár :", 1 at each start
  std::string settled = "N";                //!< "Rendezett számla szerepeljen a listán ?"
  rt::core::DayNumber levdat = 0;           //!< the letter date
};

//! One `szla` row as the review and the tests read it.
struct LetterInvoice {
  std::string cegkod, hivszam, jel, kelte, fizhat, bizszam, dnem, jel1;
  double ertek1 = 0, ertek2 = 0;
  std::uint32_t rec = 0;  //!< its record number, which `kiegy` rows name
};

//! One `kiegy` row.
struct LetterSettlement {
  std::uint32_t rec = 0;  //!< the `szla` record it settles
  std::string bizszam, kelte;
  double ertek = 0;
};

//! The work tables and the partner list of one collection (rule 7).
class LetterCollection {
 public:
  LetterCollection();
  ~LetterCollection();
  LetterCollection(const LetterCollection&) = delete;
  LetterCollection& operator=(const LetterCollection&) = delete;

  std::vector<reports::LetterPartner> CEGEK;

  rt::dbf::WorkArea& szla() { return *szla_; }
  rt::dbf::WorkArea& kiegy() { return *kiegy_; }
  //! The `szla` rows of a partner in date order (tag "kelte").
  std::vector<LetterInvoice> invoices(std::string_view partner);
  //! The `kiegy` rows of `szla` record `rec`, in record order (as tag "rec" gives them).
  std::vector<LetterSettlement> settlements(std::uint32_t rec);
  //! Gives `szla` record `rec` the print mark "*", or takes it off.
  void mark_invoice(std::uint32_t rec, bool marked);

 private:
  std::unique_ptr<framework::OwnerScope> tables_;
  std::string szla_name_, kiegy_name_;
  rt::dbf::WorkArea* szla_ = nullptr;
  rt::dbf::WorkArea* kiegy_ = nullptr;
  //! The `kiegy` rows by the `szla` record they settle, read in one pass at the first
  //! settlements() of a collection and again whenever kiegy's row count moved (only the walk
  //! appends to it, rule 8). A seek and a skip of the tag for every invoice of every letter
  //! were a sixth of the invoice tables' fill (the tag, built sorted, is slow to skip in).
  std::map<std::uint32_t, std::vector<LetterSettlement>> settled_;
  std::optional<std::uint32_t> settled_rows_;
};

//! FLEV's steps 1 to 6 into `into`: "" when partners remain, else the message that ends the
//! collection ("Az adott időszakra eredménytelen a kigyűjtés." or "Az adott fordulónapra a
//! kijelölt cégekre üres lista állomány.", 852).
std::string FLEV_KIGYUJT(LetterCollection& into, const LetterAnswers& answers);

//! CEGOSSZESEN: for partner `entry` (0-based; none: every partner, with `only_marked` only
//! those marked), with `remark` each invoice marked when it is open (rule 5), then the totals
//! of a single-currency partner recomputed from its marked invoices.
void CEGOSSZESEN(LetterCollection& c, std::optional<std::size_t> entry, bool only_marked, bool remark,
                 double threshold);

//! CEGSZURES once the filter and the threshold are chosen: the partner marks by the filter,
//! then the invoices of the marked partners re-marked and their totals recomputed.
void CEGSZURES_ALKALMAZ(LetterCollection& c, LetterFilter filter, double threshold);

// ---- The letters' tables ---------------------------------------------------------------------

//! The report ids of a letter's invoice table and balance table.
inline constexpr std::string_view kLetterInvoiceReport = "FLEVELSZ";
inline constexpr std::string_view kLetterBalanceReport = "FLEVELEG";

//! CEGSZAMLAI: the invoice table of CEGEK entry `entry` (from 1) as report "FLEVELSZ" under a
//! new prefix, its tables open exclusive with the prefix as owner; its column heads are the
//! texts of the `flevel` row the area FLEVEL stands on, where it has them. An invoice is
//! listed when marked, or when settled and `answers.settled` is "I".
reports::LetterReport CEGSZAMLAI(LetterCollection& c, const LetterAnswers& answers, int entry);

//! CEGEGYENLEGTABLA: the three-row balance table of CEGEK entry `entry` (from 1) as report
//! "FLEVELEG", made and opened as CEGSZAMLAI's; only for a partner of one currency.
reports::LetterReport CEGEGYENLEGTABLA(LetterCollection& c, int entry);

//! What the letter outputs expect while they run: `vsz` open on tag "kod" and `flevel` open
//! and unfiltered, for as long as this lives; the company's register row stays the caller's.
class LetterTables {
 public:
  LetterTables();
  ~LetterTables();
  LetterTables(const LetterTables&) = delete;
  LetterTables& operator=(const LetterTables&) = delete;

 private:
  std::unique_ptr<framework::OwnerScope> tables_;
};

//! The run the letter outputs take: CEGEK, the dates, and the callbacks into `c` and `answers`
//! (both must outlive the run).
reports::LetterRun letter_run(LetterCollection& c, const LetterAnswers& answers);

}  // namespace ledger
