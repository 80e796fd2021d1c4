// What every list does before it fills its rows: its four report tables made from the shipped
// templates, the chooser of the accounts it covers, the choice of its id column, the document
// mark before an id, the name of its printed file and the text form of exported values.
//
//   Rule 1: a list's report tables are its own: the prefix "LI" + 4 digits is reserved by
//           creating its four tables with an exclusive create, so two workstations listing in
//           one company folder never get the same prefix, and a number that another process
//           took meanwhile moves on to the next.
//   Rule 2: the copies keep only the rows of the report id; the heading captions are in the list
//           language when LISTATABLA returns, and the copies are closed with their tags built.
//           The caller deletes them with framework::LISTATABLAZARAS when the list ends.
//   Rule 3: the chooser writes the accounts to the caller's open `szamlak` in the order they
//           were marked, and only when the user confirmed with at least one mark.
//   Rule 4: the chooser leaves `szamla` and the selected work area as it found them, on every
//           way out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/files.h"
#include "runtime/core/value.h"

namespace framework {
class OwnerScope;
}

namespace services {

// ---- Report tables ------------------------------------------------------------------------

//! The suffixes of a list's four report tables, in the order the engine names them:
//! `tablafej`, `tabfej`, `tabla`, `cellak`.
inline constexpr std::string_view kReportSuffixes[] = {"TT", "TF", "TA", "CC"};

//! Reserves a free prefix "LI" + 4 digits in `folder` (rule 1): its four ".dbf" files exist
//! (empty) when it returns, and leftover index and memo files of those names are gone. A
//! folder without a free number is a run-time error.
std::string reserve_list_prefix(const rt::core::fs::Path& folder);

//! Creates the report tables of `report_id` in the company folder from the templates of the
//! etalon folder and sets `prefix` to their name prefix (rule 2). A report id the templates
//! lack gives empty head tables: the list then shows no columns.
void LISTATABLA(std::string& prefix, std::string_view report_id);

// ---- The account chooser -------------------------------------------------------------------

//! What the account chooser gives back: mode 1 the chosen code ("" after Esc); the other
//! modes whether accounts were marked and confirmed (they are then in `szamlak`).
struct SzamlaValasztas {
  bool confirmed = false;
  std::string code;
  explicit operator bool() const { return confirmed; }
};

//! The chooser "Számlakeret" over the chart of accounts. `filter`: 0 and 5 every account, 1
//! codes beginning "5", "8" or "9", 2 customers, 3 suppliers, 4 cash (5 also writes DNEM).
//! Mode 1 chooses one account; any other mode marks accounts and writes them on F10 (rule 3).
//! With `leaves_only` subdivided accounts cannot be marked.
SzamlaValasztas SZAMLAKIVALASZT(int filter, int mode, bool leaves_only = false);

//! The work table `szamlak` the account chooser writes to (SZAMLAKIVALASZT), open under that
//! alias in `tables` and deleted with it.
void create_chooser_table(framework::OwnerScope& tables);

//! The codes of the open `szamlak` work table in its current order (KOD1 trimmed), as the
//! chooser left them: the dialogue hands them to the middle stage.
std::vector<std::string> chosen_accounts();

// ---- Small helpers of the lists ------------------------------------------------------------

//! The id column of the account cards: 2 the posting id ("Azonosító"), 1 the journal serial
//! number ("Naplósorszám"), 0 after Esc.
int APEH_KIVAL();

//! The document-type mark of the current `tetel` row: its BIZTIP, a blank for "-" (and when
//! no `tetel` is open).
std::string STKI();
//! The same mark of a `tetel` row whose BIZTIP is `biztip`, for a list that read the row before.
std::string STKI(std::string_view biztip);

//! The file name of a printed list of `kind`, at least 40 characters (padded with blanks).
std::string NYOMTSORNEV(std::string_view kind);

//! A value as export text: numbers without needless decimals (`separator` "," or " " groups
//! the integer digits, `decimal_comma` writes a comma for the point), dates "yyyy.mm.dd",
//! logical values as "", anything else trimmed.
std::string ERTEK_STRING(const rt::core::Value& value, std::string_view separator = {}, bool decimal_comma = false);

}  // namespace services
