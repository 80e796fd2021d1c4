// Exchange-rate differences of foreign-currency settlements: what a bank or cash payment in a
// currency settled of its invoice in forints, and the difference entry proposed for it.
//
//   Rule 1: a row is read without a screen and writes nothing but the repair of rule 3; the
//           screen, the bulk run and the tools read the same row.
//   Rule 2: the invoice of a reference is the opening invoice of `anal_fej` when it has one in
//           a currency, else the first entry of the reference in a sales or purchase journal
//           that is no difference itself; `V_SZ` other than "E" or "S" is no invoice.
//   Rule 3: a payment whose ARFTAZON names a missing entry has the link emptied, under the
//           payment's entry lock and only after the entry is found missing again.
//   Rule 4: the difference is the change of the invoice's forint value (17 - 18 of the row),
//           signed as the document types count it in the invoice's journal (BELOJEL): so the
//           invoice plus its differences comes to what was settled.
//   Rule 5: a payment has at most one difference entry: the store holds the payment's entry
//           lock from reading ARFTAZON again until the link is written, and writes the new
//           header before the link and the link before the lines, so a kill leaves at worst a
//           linked difference without lines, which the next store posts into.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok.h"
#include "posting/szamlainfo.h"

namespace currency {

//! One payment's row, the values in the order the screen's cache holds them.
struct ArfkulSor {
  std::string tazon;          //!< 1: the payment's id
  std::string hivszam;        //!< 2: its reference (the invoice number)
  std::string szamla_tazon;   //!< 3: the invoice entry's id; "" for an opening invoice
  std::string naplo;          //!< 4: the journal of the difference entry; "" without one
  std::string teljdat;        //!< 5: the invoice's performance date, yyyymmdd
  std::string szamla_dnem;    //!< 6: the invoice's currency
  double szamla_arf = 0;      //!< 7: the invoice's rate; 0 when missing
  std::string kod;            //!< 8: the partner
  std::string tartozik;       //!< 9: debit account of the difference entry
  std::string kovetel;        //!< 10: credit account
  double osszeg = 0;          //!< 11: the difference in forints (0 or more)
  std::string konyveles;      //!< 12: posting date
  std::string biztip;         //!< 13: document type, one of "N", "V", "X", "Y"
  std::string kelte;          //!< 14: document date
  std::string bizszam;        //!< 15: document number
  double kiegy_arf = 0;       //!< 16: the payment's rate; -1 for FIFO batches, 0 when missing
  double deviza_ft = 0;       //!< 17: |payment's currency gross| at the invoice's rate, forints
  double ft = 0;              //!< 18: |payment's forint gross|
  std::string arftazon;       //!< 19: the difference entry's id; "" while none is posted
  std::string szoveg;         //!< 20: text
  std::string nyito_azon;     //!< 21: the opening invoice's id (NY_FEJAZON); "" otherwise
  std::string kiegy_dnem;     //!< 22: the payment's currency
};

//! Chooses the journal of a kind ('E' or 'S') for the differences of opening invoices when the
//! company has several of that kind; "" when none was chosen.
using OpeningJournal = std::function<std::string(char kind)>;

//! The row of payment `tazon`; none without a reference or when the payment is not stored.
//! `opening_journal` is asked only when several journals of the opening invoice's kind take
//! postings; none answering leaves the row without a difference journal. `queries` are a
//! run's (ArfkulTablak::queries), read with the signs once for the run; without them the row
//! makes its own.
std::optional<ArfkulSor> ADATKIGYUJT(const std::string& tazon, const OpeningJournal& opening_journal = {},
                                     posting::InvoiceQueries* queries = nullptr);

//! What the screen's panel says of a row that cannot be posted, or of one without a
//! difference; none when a difference can be proposed.
std::optional<std::string> row_problem(const ArfkulSor& row);

//! Why a difference entry of `row`'s values cannot be stored: an account not given or not in
//! the chart, a subdivided account, equal accounts, a closed year, no posting right in the
//! difference journal's kind. None when it can.
std::optional<std::string> store_refusal(const ArfkulSor& row);

//! Stores the difference entry of `row` (its journal, type, dates, number, text, accounts and
//! amount): a new entry linked to the payment, or the payment's own difference entry posted
//! into again. Rule 5's order, so a kill leaves no unlinked difference with lines:
//!   1. under the payment's lock its ARFTAZON is read again: a payment linked meanwhile to
//!      another difference than `row` names is refused ("Lekönyvelt árfolyam különbözet!");
//!   2. a new entry's header whole, with its NOTESZ naming the payment;
//!   3. the payment's ARFTAZON; the payment's lock ends;
//!   4. the two lines through the line writer with the entry in hand, and a "Y" share for a
//!      line of classes 5, 8, 9.
//! None when stored; else the message, nothing written by this call.
std::optional<std::string> store_difference(const ArfkulSor& row);

//! A change the residue run made: the difference entry and its amount before and after.
struct Kerekites {
  std::string hivszam;
  std::string tazon;
  double elotte = 0;
  double utana = 0;
};

//! The residue run over `references` (those that got a difference in a run): an invoice
//! settled in full in its currency whose forints, with its differences, still differ from
//! what was settled by r, 0 < |r| < 4, has r taken into its first difference entry of the
//! invoice's kind whose amount is above 3 and stays above 0, in a year open to changes; the
//! entry's first lines move by r in the direction its sign (BELOJEL) needs, so the invoice
//! comes to 0. The lines go through the line writer; the "Y" share follows its line.
std::vector<Kerekites> KEREKITES(const std::vector<std::string>& references);

//! What the bulk run did with one payment.
struct TomegesSor {
  enum class Kimenet { posted, none, failed };
  std::string tazon;
  std::string hivszam;  //!< its reference
  Kimenet kimenet = Kimenet::none;
  double osszeg = 0;    //!< the amount posted
  std::string uzenet;   //!< why it failed (852 text)
};
//! The bulk run of a journal: each payment's outcome in id order, the residue run's changes,
//! and the count of payments not posted.
struct TomegesFutas {
  std::vector<TomegesSor> sorok;
  std::vector<Kerekites> kerekitesek;
  int nem_konyvelt = 0;
};

//! The currency payments with a reference of journal `naplo`, in id order; a payment with a
//! blank currency is a forint payment and none of them.
std::vector<std::string> currency_payments(const std::string& naplo);

//! One payment of the bulk run (TOMEGES): a row without invoice journal, with different
//! currencies or a missing rate fails with the panel's reason; a row without a difference
//! needs nothing; a refused store fails with its message; else the proposal is stored. A
//! payment linked already, also one linked meanwhile, counts as posted and writes nothing.
//! `queries` as ADATKIGYUJT takes them.
TomegesSor TOMEGES(const std::string& tazon, const OpeningJournal& opening_journal = {},
                   posting::InvoiceQueries* queries = nullptr);
class ArfkulTablak;
//! The same over a run's held tables: its queries, and its lookups when it holds them.
TomegesSor TOMEGES(const std::string& tazon, const OpeningJournal& opening_journal, ArfkulTablak& held);

//! The tables a run of payments opens (each payment's row, its store with the line writer and
//! its shares, the residue run), held open while the run lasts: each function still opens its
//! tables in its own name, finds them open and only selects them, and its scope puts back their
//! order and record, where opening and closing them again for every payment took half of a
//! payment's time. Holding a table open holds no lock (locks.h rule 1), and what is written is
//! the same as without it. The payments' and the residue run's entry and settlement queries are
//! its queries(): their tables open and the document signs read once for the run.
class ArfkulTablak {
 public:
  ArfkulTablak();
  ~ArfkulTablak();

  posting::InvoiceQueries& queries() { return *invoices_; }

  //! The master data each payment looks up (rates, units, document types, the chart, the
  //! years) and the shares' table, in areas of the run's own from here on (arfkulonb.cpp); a
  //! run over many payments holds them, one payment's store has no use for them.
  void hold_lookups();
  struct Lookups;
  Lookups* lookups() { return lookups_.get(); }

 private:
  posting::QueryTables held_;  // opens the queries' tables first, so invoices_ only selects them
  framework::OwnerScope tables_{"ARFKULONB.TABLAK"};
  // Made once tables_ holds the line writer's areas, which it reads the lines through.
  std::unique_ptr<posting::InvoiceQueries> invoices_;
  std::unique_ptr<Lookups> lookups_;  // closed first
};

//! The bulk run over every payment of `naplo` without a screen, then the residue run over the
//! references that got a difference.
TomegesFutas bulk_run(const std::string& naplo, const OpeningJournal& opening_journal = {});

//! The parameter form (F2 of the screen): the eight template codes of the difference entries
//! in `razon`, three upper-case characters each; unless left with Esc, all eight are stored
//! under the `razon` record's lock. True when stored.
bool ARFKUL_PARAMETER();

//! The screen of the exchange-rate differences: a bank or cash journal chosen, its currency
//! payments browsed in three views with the current payment's row below, posted one by one
//! (Enter) or all at once (F6); the residue run over what it posted when it ends.
void ARFKULONBOZET();

//! The two lines of `row`'s difference: mode "kirak" shows them under the screen's panel;
//! mode "konyvel" confirms the document type, edits the entry's values and stores them
//! (store_difference), `row` then holding what was stored. True when stored.
bool ARFKUL_KONTIR(ArfkulSor& row, std::string_view mode);

//! The text of NOTESZ that ties a difference entry to its payment.
std::string difference_note(const std::string& payment);

}  // namespace currency
