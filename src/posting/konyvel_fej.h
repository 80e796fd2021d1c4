// Posting: the header of one entry (dates, texts, reference, partner, payment, VAT category,
// rates, VAT-return rows, currency): its form, its field checks and its store into `tetel`.
//
//   Rule 1: the store (FEJTAROL) runs every check before it writes anything; a refused
//           header leaves the tables and the id counter as they were, so the id of a new
//           entry is taken only after the last check.
//   Rule 2: the store needs no screen: its messages go through the sink the caller gives
//           (the form shows them in a window, tools print them), so tools and tests run the
//           same checks as the form.
//   Rule 3: a changed entry is found again by its id under the record lock before it is
//           written; when another workstation deleted it meanwhile nothing is written.
//   Rule 4: fields a closed VAT return stands on (`lezart`) keep their stored values.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok_menu.h"
#include "posting/konyvel.h"
#include "runtime/core/value.h"

namespace rt::widgets {
class Get;
}

namespace posting {

//! The values of one header as the form holds them. Dates are "yyyymmdd" text, "" when empty;
//! `kelte` is the text typed into the document-date field (it may hold blanks).
struct FejAdat {
  std::string tazon;  //!< the entry's id; "" for a new entry
  std::string kelte;
  std::string konyveles;
  std::string szoveg;
  std::string bizszam;
  std::string hivszam;
  std::string mun_part;  //!< partner code
  std::string teljdat;
  std::string afadat;
  std::string fizhat;
  std::string fizmod;
  std::string afamod;  //!< VAT category
  std::string mafak;   //!< VAT rate code
  std::string tafak;   //!< technical rate code of the categories "BF" and "BK"
  std::array<std::string, 3> afasor;  //!< VAT-return row codes, "" for none
  std::string dnem = "HUF";
  std::string pforg;  //!< cash-accounting setting ("I", "N", or "" where not offered)
  bool lezart = false;  //!< the entry stands in a closed VAT return
};

//! The kind of the journal in hand: its first letter, ' ' when none.
inline char naplo_fajta(const KonyvelesState& k) { return k.naplo.empty() ? ' ' : k.naplo[0]; }

//! Where the store's messages go: errors, warnings and notes alike, as 852 text with ";" for
//! a line break.
using Uzenet = std::function<void(const std::string&)>;

//! The sink of the screen: each message in a window, waiting for a key.
Uzenet kepernyo_uzenet();

//! The defaults of a new entry in the journal of `k` (the company's cash-accounting setting
//! `ceg_pforg`).
FejAdat uj_fej(const KonyvelesState& k, std::string_view ceg_pforg);
//! The stored header of the current `tetel` record.
FejAdat tarolt_fej();

//! VALID of a document date: false without a message for an empty, partial or invalid date;
//! refused after today; asks "Jó a dátum? (I/N)" for a date of a year before the last one
//! when the year before it is closed.
bool KELTE_ELL(std::string_view kelte);

//! VALID of the VAT category of `f` in a journal of kind `fajta`: the category must suit the
//! journal (refused without a message); the rates are cleared for no category and proposed
//! when empty.
bool AFAMODELL(char fajta, FejAdat& f);

//! The rate code the VAT-return rows are checked against: the technical rate for "BF" and
//! "BK", else the rate.
std::string afasor_kulcs(const FejAdat& f);

//! Whether the VAT-return rows of `f` may be stored; notes go to `uzen` and never block.
bool AFASOR_CHECK(const FejAdat& f, const Uzenet& uzen);

//! The rows the VAT-return row picker proposes for a category and rate, padded to 4: the
//! domestic row of a sale or a purchase, the payable and the deductible side of a self-assessed
//! purchase; none for a category without a proposal.
std::vector<std::string> afasor_alap(std::string_view afamod, std::string_view kulcs);

//! Store steps 1 to 9: prepares, checks and writes the header `f` of the journal of `k`
//! (a new entry when `f.tazon` is empty). True when written; then `f.tazon` holds the id and
//! the year prefix of `k` is updated.
bool FEJTAROL(FejAdat& f, KonyvelesState& k, const Uzenet& uzen);

//! The header form of the entry in the posting state in force: mode 1 a new entry, 2 the
//! current entry of `tetel`. F2 is offered in mode 1 or when `elozo_fg` holds. True when the
//! header was stored.
bool FEJRESZROGZ(int mode, bool elozo_fg);

//! The VAT-return row picker over the newest form: fills `sorok` with the rows the user marks,
//! then shows their texts in that form (layout 1 on the header form, 2 elsewhere). Always
//! false (it serves as a WHEN).
bool AFASOR_HOZZARENDEL(std::string_view afamod, std::array<std::string, 3>& sorok, std::string_view kulcs,
                        int elrendezes);

// ---- Field helpers of the form --------------------------------------------------------------

//! The WHEN of every field: mode 0 builds the bar (F2's item when `elozo_fg` holds), 1 greys
//! F3 and unbinds it (fields without a list), 2 binds it again; each redraws the bar.
bool K_UZ(int mode, framework::Menu& bar, bool elozo_fg);
//! Types `elotag` into the key buffer when the field still holds its preset `alap`, so the
//! cursor starts after the prefix.
void LEPTET(rt::widgets::Get& g, const std::string& elotag, const std::string& alap);
//! A reference still equal to its prefix becomes prefix + document number, upper case.
void FELAJANL(rt::widgets::Get& g, const std::string& elotag, const std::string& bizszam);
//! The posting date follows an accepted document date in a new entry (proposal mode "1").
void AJANLAT(int mode, const KonyvelesState& k, const std::string& kelte, rt::core::Value& konyveles);
//! The currency a new bank or cash entry takes from the invoice of its reference ("" none).
std::string DNEMALAP(int mode, char fajta, const FejAdat& f);
//! F2: the field being edited takes the previous document's value and is confirmed.
bool FEJ_ATVETEL(const KonyvelesState& k);

}  // namespace posting
