// Read-only views of a stored entry and the small lookups they need: the header screen, the
// line view with its totals, the paged viewer of an invoice's postings, the balance popup of
// an account, the note of an entry or a VAT period, and the names of a partner and a journal.
//
//   Rule 1: the entry shown is the current row of the alias TETEL; nothing here moves it,
//           except KONYVMOD, which pages through the entries it was given.
//   Rule 2: every function opens the tables it reads in its own name and leaves the work
//           areas, their orders and the selected area as it found them.
//   Rule 3: only NOTESZ writes, and only the memo of the row in hand, under its record lock;
//           NOTESZ_SZERKESZT leaves the storing to its caller.
//   Rule 4: a value whose source is not in the program yet (the calls by name below) leaves
//           its cell blank; the rest of the screen stands as it would with it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/entry_points.h"
#include "framework/procedfok_menu.h"

namespace rt::widgets {
class Browse;
}

namespace services {

// ---- Calls by name: filled by the subsystems that own them --------------------------------------

//! Fills KONTIR from the stored lines of the current entry (`tart` and `kov` on order tazon).
extern framework::EntryPoint<void()> FELTOLT;
//! The empty-array test of KONTIR; with false it appends one blank row to an empty array.
extern framework::EntryPoint<bool(std::optional<bool> mode)> URESKONTIR;
//! The text of a cell of a line view: KONTIR row (0-based), column 1..5, and "HUF" for the
//! forint amounts or the entry's currency for the currency amounts.
extern framework::EntryPoint<std::string(std::size_t row, int column, std::string currency)> KONTIR_SHOWBLOCK;
//! Writes the totals under a line view in "HUF" or the entry's currency.
extern framework::EntryPoint<void(rt::widgets::Browse& browse, std::string currency)> FOOSSZEGKIIR;
//! The name of a document type.
extern framework::EntryPoint<std::string(std::string code)> BIZTIPNEV;
//! The name of a code in a shared code table: table, code.
extern framework::EntryPoint<std::string(std::string table, std::string code)> KODNEV;
//! The VAT date of the current TETEL row, "yyyymmdd".
extern framework::EntryPoint<std::string()> AFADATUM;

// ---- The header screen -----------------------------------------------------------------------------

//! Clears rows 1 to MAXROW() - 3 of the current window and draws the header labels of an
//! entry of the journal (none: NAPLO of the current entry); its kind letter chooses the
//! partner label and whether the VAT block is greyed.
void FEJRESZ(std::optional<std::string> naplo = std::nullopt);
//! Writes the values of the current entry at the places of its journal kind.
void FEJRESZKIIR(std::optional<std::string> naplo = std::nullopt);

// ---- The line view ---------------------------------------------------------------------------------

//! The bar of the line view: "E" and "H" paging with more than one entry, then the balance,
//! the note and the way out; a currency entry also offers "D", inactive while its currency is shown.
framework::Menu KONTIRUZ(int count, bool currency_entry, bool currency_view);

//! The lines of the current entry under its header, until the user leaves or pages: "KILEP",
//! or with `count` > 1 "ELORE" (E) and "HATRA" (H). A currency entry may be shown in its
//! currency (`currency_view`, or "D"); Esc there goes back to forints first.
std::string KONTIRMEGNEZ(int count, bool currency_view);

//! The window "Könyvelési mód" over the entries `ids`, paged with E and H; an empty id is an
//! invoice of the opening analytics that has no posting.
void KONYVMOD(const std::vector<std::string>& ids, bool currency_view);

// ---- Popups ------------------------------------------------------------------------------------------

//! The balance of `account` from its lines posted up to `date` ("yyyymmdd"), leaving out the
//! lines of entry `except` and adding `amount` on `side` ("T" debit, else credit).
void SZLAEGY(std::string_view account, std::string_view date, std::string_view except = {},
             std::optional<double> amount = std::nullopt, std::string_view side = "T");

//! The note of the current row of `source` ("tetel" or "afazar") in the memo window: edited
//! and stored when `editable` and the user saves, else only shown.
void NOTESZ(bool editable, std::string_view source);
//! The memo window of NOTESZ over `text`, editable: the text as saved, none when the user left
//! without saving. For a writer that stores the note itself, such as one that finds its entry
//! again by id under the entry lock.
std::optional<std::string> NOTESZ_SZERKESZT(std::string text);

// ---- Names ----------------------------------------------------------------------------------------

//! What `what` asks of partner `code`: "nev", "adoig" (the group id when ADOIG is empty),
//! "nev+adoig", "orszagkod". "" without a code, " " for a code not in `vsz`.
std::string VSZP(std::string_view code, std::string_view what);
//! A name looked up once per code in a run: a list that shows the same partner or payment mode
//! on many lines seeks it (and opens its table) on the first sight of each code only, and keeps
//! the answer for the run. The codes are kept as given: the lookup compares them as it will.
class OncePerCode {
 public:
  explicit OncePerCode(std::function<std::string(const std::string&)> lookup) : lookup_(std::move(lookup)) {}
  const std::string& operator()(const std::string& code) {
    auto [at, fresh] = known_.try_emplace(code);
    if (fresh) at->second = lookup_(code);
    return at->second;
  }

 private:
  std::function<std::string(const std::string&)> lookup_;
  std::unordered_map<std::string, std::string> known_;
};
//! True when `vsz` holds no partner.
bool URES_VSZ();
//! The trimmed name of the journal (none: NAPLO of the current entry); "" when unknown.
std::string NAPLONEV(std::optional<std::string> naplo = std::nullopt);

}  // namespace services
