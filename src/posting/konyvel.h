// Posting: the entry being edited and its debit and credit lines, held for the whole run
// by the posting subsystem itself, and the values the posting function shares with the
// header form, the line editor, the checks and the settlements while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/current.h"
#include "runtime/core/value.h"
#include "services/ujfokpr_kontir.h"

namespace rt::widgets {
class Browse;
}
namespace rt::dbf {
class WorkArea;
}

namespace posting {

// The line array and the state that holds it are defined once, below posting, so that the
// read-only entry views of the services show the same lines (services/ujfokpr_kontir.h).
using services::KontirSor;
using services::PostingState;
using services::posting_state;
using services::posting_state_slot;
using services::PostingStateScope;

//! One forint cash desk of the petty-cash data, as the cash-voucher mode lists it.
struct PenztarSor {
  std::string kod;    //!< desk code (`KOD` of `penztar`)
  double nyito = 0;   //!< the last payment voucher number used; 0 while none, kept while posting runs
  double zaro = 0;    //!< the last receipt voucher number used; likewise
  std::string nev;    //!< desk name (`NEV` of `penztar`)
};

//! The header values of the last entry the line editor saved, offered again by F2 of the
//! header form. Dates are "yyyymmdd" text, the rest as stored.
struct ElozoBizonylat {
  std::string _KELTEA;
  std::string _KONYVELESA;
  std::string _TELJDATA;
  std::string _AFADATA;
  std::string _FIZHATA;
  std::string _SZOVEGA;
  std::string _BIZSZAMA;
  std::string _DNEMA;
  std::string MUN_PARTA;
  std::string MAFAKA;
  std::string _AFAMODA;
  std::string _HIVSZAMA;
  std::string _FIZMODA;
  std::string _PFORGA;
};

//! The values the posting function holds from the menu call to its end, read and changed
//! by the header form, the line editor, the checks, the settlements and the voucher
//! posting. The posting function puts one in force with KonyvelesStateScope; tools and
//! tests fill one themselves.
//!
//!   Rule 1: a default-constructed state is the state at the start of the posting function
//!           before anything is read: no journal, right 0, modes off, proposals 0.
//!   Rule 2: members are only ever added, never renamed: every later module reads them.
struct KonyvelesState {
  // ---- The journal in hand -----------------------------------------------------------------
  std::string naplo;           //!< current journal code (C3), "X" in the all-journals view
  char jog = '0';              //!< the user's right for its kind: '0' none, '1' posting, else view

  // ---- Header form -------------------------------------------------------------------------
  std::string evelotag;        //!< year prefix: first 4 characters of the last accepted document date, "" at start
  std::string elotag_vevo;     //!< reference prefix of "E" journals (trimmed)
  std::string elotag_szallito; //!< reference prefix of "S" journals (trimmed)
  std::string elotag_vegyes;   //!< reference prefix of "V" journals (trimmed)
  std::string ajanlas = "1";   //!< posting-date proposal: "1" the document date, "2" today (`AJANLAS` of `razon`)
  std::optional<ElozoBizonylat> elozo;  //!< previous-document values; none before the first saved entry

  // ---- Modes -------------------------------------------------------------------------------
  bool gyors = false;          //!< quick entry ("N" at start)
  bool penztarbiz = false;     //!< cash-voucher mode ("N" at start)
  bool fifo = false;           //!< the chart has a bank or cash account valued by FIFO (`ERTMOD` 1)

  // ---- Petty cash --------------------------------------------------------------------------
  std::string hazipenztar;     //!< petty-cash folder (pbiz_adat.h); "" when there is none or it does not count
  std::vector<PenztarSor> penztarak;  //!< its forint cash desks
  std::string penztar_oldal = "K";    //!< the voucher side last chosen: "K" payment, "B" receipt

  // ---- Proposals of the reference check and the invoice import -------------------------------
  double nyitott_ft = 0;       //!< open-amount proposal in forints
  double nyitott_dev = 0;      //!< open-amount proposal in the entry's currency
  double imp_osszeg = 0;       //!< imported invoice: gross total
  double imp_afa = 0;          //!< imported invoice: VAT total
  double imp_netto = 0;        //!< imported invoice: net total
  std::string imp_elojel = "+";  //!< imported invoice: sign of its document type ("+" or "-")
  std::string imp_biztip;      //!< imported invoice: its document type; "" when only the sign is known

  // ---- Remembered by the cash settlement and rounding (empty at start) -----------------------
  std::string kp_naplo;        //!< cash journal last chosen for a settlement
  std::string kp_szamla;       //!< cash account of the last settlement
  std::string kerekites_bev;   //!< rounding income account
  std::string kerekites_raf;   //!< rounding expense account

  // ---- The entry in hand ---------------------------------------------------------------------
  //! The id of the last new entry the header store wrote: the line editor goes on with it,
  //! since the store leaves the caller's `tetel` on the record it stood on.
  std::string uj_tazon;
  //! The entry the caller works on while an EntryInHand stands (rule 7 below); "" when none.
  std::string kezben;
  //! The record of the caller's TETEL that held it then.
  std::uint32_t kezben_rekord = 0;

  //! The reference prefix of a journal kind (its first letter); "" for "B", "P" and the rest.
  std::string elotag(char kind) const {
    switch (kind) {
      case 'E': return elotag_vevo;
      case 'S': return elotag_szallito;
      case 'V': return elotag_vegyes;
      default: return {};
    }
  }
};

//! The posting module state in force (a default one until the posting function installs its own).
KonyvelesState& konyveles_state();
KonyvelesState*& konyveles_state_slot();
using KonyvelesStateScope = rt::core::CurrentScope<KonyvelesState, &konyveles_state_slot>;

// ---- The entry's lines ------------------------------------------------------------------------
//
// Every function below works on the current record of the alias TETEL (the entry) and leaves
// the caller's work areas, their orders and records and the selected area as it found them.
// Tables the caller has not opened are opened in the function's own name.
//
//   Rule 1: KONTIRFELIR and BIZTORL hold the entry lock of the entry's id for their writes only,
//           never across a question to the user, so two writers of one entry never interleave.
//   Rule 2: under that lock the entry is found again by its id; when another workstation has
//           deleted it meanwhile nothing is written and the user is told (kTorolveMeanwhile);
//           the line writer likewise writes nothing into an entry reversed meanwhile.
//   Rule 3: an old line is taken off its turnover only after it is read again under its own
//           record lock and still carries the entry id, so no line is subtracted twice.
//   Rule 4: every amount is checked against its field's width before the first write; a value
//           too wide is a run-time error naming table and field, never a field of asterisks.
//   Rule 5: T_FT of an account is the sum of ERTEK of its `tart` lines, K_FT of its `kov`
//           lines; each change is read and written inside one lock of the `szamla` record. A
//           line whose account has no row is refused with a run-time error, by KONTIRFELIR
//           before its first write; no turnover is ever left out without a word, except for a
//           code holding "*": a proposed line (a cash voucher's) that the user has still to
//           name an account for, which the line editor's check refuses to leave standing. A writer
//           that makes a new entry asks KONTIR_HIBA before its header, so a refused line
//           leaves no header without lines and the user is told why.
//   Rule 6: a record found before its lock and not covered by the entry lock held (an account,
//           another entry's header, a row keyed by a reference) is written only when it still
//           carries the key it was found by once locked: a deleted record is reused by the
//           next ADD_REC of any workstation, so between seek and lock it may have become another.
//   Rule 7: while an EntryInHand stands and the caller's TETEL is on the record it stood on,
//           the entry in hand is the one the EntryInHand names. Its writers take the id from it,
//           never from that record: once another workstation has deleted the entry, the next
//           ADD_REC anywhere may give the record to a new entry, which the caller's next read of
//           its record shows. A writer that reads more of the caller's record refuses
//           (kTorolveMeanwhile) when the record no longer carries it. A caller that moves its
//           TETEL to another record (a settlement to its new entry) has that entry in hand.

//! The lock of one entry, keyed by its id on the table `tetel` (rule 1): every writer of an
//! existing entry (its header, its lines, its deletion) holds it for its writes, waiting while
//! another workstation holds it. The engine's own unlocks never release it; the scope's end does.
class EntryLock {
 public:
  EntryLock(rt::dbf::WorkArea& tetel, std::string_view id);
  ~EntryLock();
  EntryLock(const EntryLock&) = delete;
  EntryLock& operator=(const EntryLock&) = delete;

 private:
  static std::uint32_t key_of(std::string_view id);
  int fd_;
  long long byte_;
};

//! The caller's work area of the entry in hand (alias TETEL); a run-time error when none is open.
rt::dbf::WorkArea& tetel_area();

//! Finds entry `id` (6 characters) again in `tetel`, whose order is tazon (rule 2); false when
//! it is gone, also when its record now holds another entry, and for a blank id (the caller read
//! its record after a deletion blanked it).
bool find_entry(rt::dbf::WorkArea& tetel, const std::string& id);

//! Names the entry a caller works on for the writers below (rule 7), by the id it loaded the
//! entry by, on the record its TETEL stands on, until the scope ends.
class EntryInHand {
 public:
  explicit EntryInHand(std::string id);
  ~EntryInHand();
  EntryInHand(const EntryInHand&) = delete;
  EntryInHand& operator=(const EntryInHand&) = delete;

 private:
  KonyvelesState& state_;
  std::string previous_;
  std::uint32_t previous_record_;
};

//! The id of the entry in hand: the EntryInHand's while one stands and the caller's TETEL is
//! on its record, else TAZON of the caller's TETEL record.
std::string entry_in_hand();
//! Whether the caller's TETEL record still holds the entry in hand; always while no
//! EntryInHand stands or the caller's TETEL is on another record.
bool record_in_hand();

//! The message of a write to an entry that another workstation deleted meanwhile.
extern const std::string_view kTorolveMeanwhile;
//! The message of a change to an entry that is reversed (also one reversed meanwhile).
extern const std::string_view kStornozott;

//! Rebuilds KONTIR from the stored lines of the current entry (`tart`, then `kov` pairing
//! with the first row whose credit half is free).
void FELTOLT();
//! The total of side "T" or "K" (either case): forints for "HUF", else the currency amounts;
//! of KONTIR, or with `from_store` of the stored lines. Rounded to 2 decimals.
double FOERTEK(std::string_view side, std::string_view currency = "HUF", bool from_store = false);
//! The empty test of KONTIR (no row, or one row with both accounts empty). Not empty: false,
//! nothing changed. Empty: none true; true truncates to no rows; false appends a blank row.
bool URESKONTIR(std::optional<bool> mode = std::nullopt);
//! The text of a line-view cell: KONTIR row (0-based), column 1..5, "HUF" or a currency.
std::string KONTIR_SHBLOCK(std::size_t row, int column, std::string_view currency);
//! The same cell for the browse's current array row.
std::string KONTIR_SHOWBLOCK(rt::widgets::Browse& browse, int column, std::string_view currency);
//! The totals under a line view over KONTIR, in forints or the entry's currency.
void FOOSSZEGKIIR(rt::widgets::Browse& browse, std::string_view currency = "HUF");

//! The line writer: replaces the stored lines of the current entry by KONTIR and keeps the
//! turnovers. False (with the message) when the entry was deleted or reversed meanwhile.
bool KONTIRFELIR();
//! Deletes the current entry with everything tied to it. False (with the message) when
//! another workstation deleted it meanwhile, or reversed it after the caller read it.
bool BIZTORL();
//! Deletes the cost-object rows whose `tema1` key starts with `prefix`.
void TEMATORL(std::string_view prefix);
//! Adds one row tied to entry `id` by its TAZON (a cost-object row of `tema`, a rate row of
//! `arfolyam`) with `fields`, under the entry's lock once the entry is found again (rule 2).
//! False, with the message and nothing written, when another workstation deleted it.
bool kapcsolt_sor(std::string_view table, const std::string& id,
                  const std::vector<std::pair<std::string, rt::core::Value>>& fields);
//! The same through the caller's areas, with no scope of its own: `tetel`, an area of the
//! entries in order tazon (the caller's TETEL, whose pages its own writes left decoded), and
//! `area`, one of the tied table's own that the caller holds for a run of writes (its record
//! moves to the new row). The selected area is selected again.
bool kapcsolt_sor(rt::dbf::WorkArea& tetel, rt::dbf::WorkArea& area, const std::string& id,
                  const std::vector<std::pair<std::string, rt::core::Value>>& fields);
//! Shows the result of an entry check: "ok", "hibas" or "tovabb".
std::string KILEPELLKEZEL(std::string_view errors, std::string_view warnings);

// ---- Helpers of the writers of lines ----------------------------------------------------------
//
// Shared by the line writer and the follow-up postings that write lines of their own, so every
// writer keeps rules 4 and 5 alike. Each works on the area it is given, in its current order.

//! Refuses a value too wide for field `name` of `area` (rule 4): the engine would write
//! asterisks, which every reader takes for 0, and the turnovers would drift. The error names
//! `table` and the field.
void check_number(rt::dbf::WorkArea& area, std::string_view table, std::string_view name, double value);
//! check_number's test, answered instead of raised: `value` fits field `name` of `area`.
bool number_fits(rt::dbf::WorkArea& area, std::string_view name, double value);
//! Stores `value` in field `name` of the current record of `area` after check_number.
void put_number(rt::dbf::WorkArea& area, std::string_view table, std::string_view name, double value);
//! The current record of `area`, read under its lock, is live and its key in the active order
//! starts with `key`: still the record a seek found before the lock, not one that another
//! workstation deleted and reused meanwhile (rule 6).
bool still_keyed(rt::dbf::WorkArea& area, const std::string& key);
//! Evens the central-bank forint sums of entry `id` whose lines carry `debit_mnb` and
//! `credit_mnb`: the difference goes on its first credit line when the debit sum is larger,
//! else on its first debit line (both areas on order tazon). False when that side has no line.
bool even_central_bank(const std::string& id, rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov, double debit_mnb,
                       double credit_mnb);
//! The code holds "*": a proposal that changes no turnover (rule 5).
bool marked_account(std::string_view account);
//! Adds `amount` to the turnover `field` ("T_FT" or "K_FT") of `account` in `szamla` (order
//! sz1), read and written inside one lock of its record (rule 5) and checked as put_number
//! does. A blank or marked account or a zero amount changes nothing; an account missing from the chart is
//! a run-time error, never a turnover silently left out.
void add_turnover(rt::dbf::WorkArea& szamla, std::string_view account, std::string_view field, double amount);
//! The same error as add_turnover's, before anything is written: `account` of a line of
//! `amount` on side `field` has no row in `szamla` (order sz1).
void require_account(rt::dbf::WorkArea& szamla, std::string_view account, std::string_view field, double amount);
//! require_account's test, answered instead of raised: a line of `amount` on `account` finds
//! its row in `szamla` (order sz1); a blank or marked account or a zero amount needs none.
bool account_in_chart(rt::dbf::WorkArea& szamla, std::string_view account, double amount);
//! The lines of a new entry checked as KONTIRFELIR checks them (rules 4 and 5), for a writer
//! that makes the entry's header first: it asks before the header, so a line that cannot be
//! written never leaves a header without lines. None when every line can be written; else the
//! user's message on the first that cannot (an account not in the chart, a value too wide).
std::optional<std::string> KONTIR_HIBA(const std::vector<KontirSor>& kontir);
//! Told of every line a writer (the line writer, the cash settlement and rounding, the reversal)
//! is about to store, before its record is taken: entry id, side 'T' or 'K', account, forints
//! and currency amount. What a workstation cut off between a line and its turnover may leave
//! is known this way to whoever watches (the soak's log); nobody watches in the program.
using LineObserver = std::function<void(const std::string& id, char side, const std::string& account, double ft, double dev)>;
void set_line_observer(LineObserver observer);
void tell_line_observer(const std::string& id, char side, const std::string& account, double ft, double dev);
//! Fields a writer sets on a copied header, by name, in order.
using Mezok = std::vector<std::pair<std::string, rt::core::Value>>;
//! A new entry: `header` (every field of `tetel`, in order) under a new id from RAZON_FG, with
//! `changes` after it; its id. The record is written whole, the new entry's lock put in `lock`
//! before it: the caller holds it until the entry's lines and links are written, since the
//! header is in the journal at once and a deletion meanwhile would orphan them.
std::string new_entry(rt::dbf::WorkArea& tetel, const std::vector<rt::core::Value>& header, const Mezok& changes,
                      std::optional<EntryLock>& lock);
//! The caller's line array, put back when the scope ends: a follow-up posting's window shows
//! and writes its own lines through KONTIR while the caller's entry keeps its own.
class KontirCsere {
 public:
  explicit KontirCsere(std::vector<KontirSor> lines);
  ~KontirCsere();
  KontirCsere(const KontirCsere&) = delete;
  KontirCsere& operator=(const KontirCsere&) = delete;

 private:
  std::vector<KontirSor> saved_;
};
//! Deletes every row of `area` whose key in its active order starts with `key`, each under
//! its own record lock.
void delete_keyed(rt::dbf::WorkArea& area, const std::string& key);
//! Deletes entry `id` with its lines and nothing else tied to it: its "tart" and "kov" lines
//! first (with `szamla` each line's amount taken off its account's turnover; without, the
//! caller recomputes the turnovers), then its header. All three areas on order tazon; lines go
//! also when the header is gone.
void delete_entry_rows(const std::string& id, rt::dbf::WorkArea& tetel, rt::dbf::WorkArea& tart,
                       rt::dbf::WorkArea& kov, rt::dbf::WorkArea* szamla);

// ---- Small tests shared by the line editor, the line operations and the entry check ------------

//! An entry that feeds the advance base of its reference in "v_kul": one of a purchase journal
//! ("S"), or of a cash journal ("P") whose VAT category begins with "B" or "I".
bool advance_base_entry(std::string_view naplo, std::string_view afamod);

//! A VAT account: its code starts with 466 or 467 (blanks around it ignored).
bool is_vat_account(std::string_view account);
//! An account of classes 5, 8 and 9, whose lines carry cost objects (blanks around it ignored).
bool is_cost_account(std::string_view account);
//! The company keeps project codes other than "Y" (the mark of a share without one) in the
//! open `temaszam` area: deleted rows do not count, codes compare trimmed and upper-cased.
//! Leaves the area at its end.
bool has_project_codes(rt::dbf::WorkArea& temaszam);

}  // namespace posting
