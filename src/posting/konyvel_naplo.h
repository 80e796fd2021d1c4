// Posting: the posting function of the company menu: the journal choice, the journal browse
// and what is started from it (new and existing entries, compound search, reversal, journal
// move), and the module state it fills for everything posting does while it runs.
//
//   Rule 1: the browse stands on the alias TETEL; its current record is the entry every key
//           acts on, as the header form, the line editor and the deletion expect.
//   Rule 2: the reversal and the journal move need no screen: their checks and writes run in
//           storno_rogzit and naplo_athelyez, whose messages go through the sink the caller
//           gives (the screen shows them in a window, tools print them).
//   Rule 3: both write an existing entry only under its entry lock, after finding it again
//           by its id (konyvel.h, rule 2); a reversal reads STORNO again under that lock, so
//           two workstations never make two correcting entries for one entry, and the id of
//           the correcting entry is taken only after the last check.
//   Rule 4: the correcting entry's posting date passes the same year checks (ELL2) as any
//           posting date: an entry of a closed year may be reversed, but the correction never
//           lands in a closed year.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/entry_points.h"
#include "posting/konyvel.h"
#include "posting/konyvel_fej.h"

namespace rt::core {
class Value;
}
namespace rt::widgets {
class Browse;
}
namespace rt::dbf {
class WorkArea;
}

namespace posting {

//! One row of a list of entries (search results, import review, closing view): the id and a mark.
struct TalalSor {
  std::string tazon;
  std::string jel;
};

//! The posting function ("1 - Könyvelés").
void KONYVELES();
//! The invoice import of the sales journal in hand (Alt-I of the journal browse); the
//! currency subsystem installs it, until then Alt-I does nothing.
extern framework::EntryPoint<void()> SZLAIMP;
//! The compound search (Alt-K of the journal browse).
void TETELKERES();
//! The full reversal of the current entry; true when a correcting entry was made.
bool STORNO();
//! Moves the current entry to another journal; true when moved.
bool NAPLOMODOSITAS();
//! True when `uj` is not after today and not before the date `regi` ("yyyymmdd").
bool ELL21(const rt::core::Value& uj, std::string_view regi);

//! A cell of a browse over `list`: 0 journal, 1 id, 2 document date, 3 posting date, 4 text (20),
//! 5 document number, 6 reference, 7 the row's mark; with `seek` `tetel` (order tazon) is first
//! positioned on the row's id.
std::string SHB_TALAL(const std::vector<TalalSor>& list, std::size_t row, int column, bool seek);
//! The six columns of a browse over entries (the journal browse and those like it) on the
//! current record of `tetel`: id, the two dates, 20 of the text, `number_width` of the document
//! number and of the reference; in the colours of such browses.
void entry_columns(rt::widgets::Browse& browse, rt::dbf::WorkArea& tetel, int number_width);

std::string SHOWBLOCK_TALAL(rt::widgets::Browse& browse, int column, const std::vector<TalalSor>& list, bool seek);

// ---- The module state ----------------------------------------------------------------------

//! Fills the shared values of a run of the posting function from the open company: the
//! proposal mode and the petty-cash folder of `razon`, the reference prefixes of `ceginfo`,
//! the forint cash desks and the FIFO flag. Journal, right and modes stay as they are.
void naplo_allapot(KonyvelesState& k);
//! The user's right for the journal `naplo`: '0' none, '1' posting, another digit viewing.
char naplo_jog(std::string_view naplo);

// ---- The compound search -------------------------------------------------------------------

//! What the compound search asks; an empty text, an id or amount of 0 is no criterion. Dates
//! and ids are "yyyymmdd" and 6 digits.
struct KeresFeltetel {
  std::string naplo;
  std::string tazon_tol, tazon_ig;
  std::string kelte_tol, kelte_ig;
  std::string konyveles_tol, konyveles_ig;
  std::string szoveg;
  std::string bizszam;
  std::string hivszam;
  std::string partner;
  double foosszeg = 0;  //!< the entry's debit total in forints
  std::string szamla;   //!< some line on this account ...
  double sorosszeg = 0; //!< ... with this forint amount
  //! No criterion at all.
  bool ures() const;
};

//! The entries passing every criterion, in the order scanned (rule: a missing "to" takes the
//! "from"); the marks are empty.
std::vector<TalalSor> tetel_kereses(const KeresFeltetel& f);

// ---- The reversal ---------------------------------------------------------------------------

//! The values of a correcting entry as its form holds them ("yyyymmdd", "" when empty).
struct StornoAdat {
  std::string kelte;
  std::string konyveles;
  std::string teljdat;
  std::string afadat;
  std::string bizszam;
  std::string hivszam;
};

//! The form's values proposed from the current entry: its own dates, numbers and reference.
StornoAdat storno_alap();
//! The field the form would not leave ("kelte", "konyveles", "teljdat"), "" when every value
//! passes: dates not empty, not after today and not before the reversed entry's, the posting
//! date a usable one (ELL2 shows why not), a performance date with a VAT category.
std::string storno_hibas_mezo(const StornoAdat& s);
//! The warnings of the correcting entry's numbers against the current entry's, in order.
std::vector<std::string> storno_figyelmeztetesek(const StornoAdat& s);
//! Why the current entry may not be reversed (opening, closing, reversed or correcting entry),
//! shown through the services' messages; true when it may.
bool storno_engedelyezett();
//! Writes the correcting entry of the current entry (rules 3 and 4): its id, or none when the
//! entry was reversed or deleted meanwhile (the message went to `uzen`).
std::optional<std::string> storno_rogzit(const StornoAdat& s, const Uzenet& uzen);

// ---- The journal move -----------------------------------------------------------------------

//! Moves the current entry to journal `cel`: false with the refusal through `uzen`; true when
//! moved, with the warnings of the reference through `uzen`.
bool naplo_athelyez(std::string_view cel, const Uzenet& uzen);

}  // namespace posting
