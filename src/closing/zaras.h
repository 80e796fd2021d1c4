// Business years: the closing state a year's row of "evek" carries, the two kinds of posting
// that "ev_azon" lists for a year (its opening and its closing postings), and the year in hand
// of the year end that the year list, the closing and the opening share.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace closing {

//! The closing state of a business year, as ZARAS of its "evek" row holds it.
enum class YearClosing {
  open,    //!< blank: not closed
  posted,  //!< "????????": the closing postings are made, the year is not locked
  locked,  //!< a date "yyyymmdd": the closing was locked on that day
};

//! The state ZARAS stands for.
YearClosing year_closing(std::string_view zaras);

//! The ZARAS text of a year whose closing postings are made but not locked.
inline constexpr std::string_view kClosingPosted = "????????";

//! JEL of an "ev_azon" row: which run of the year made the posting.
enum class YearPosting {
  opening = 1,  //!< an opening posting of the year (entry type "N")
  closing = 2,  //!< a closing posting of the year (entry type "Z")
};

//! The entry type (KONYVTIPUS of "tetel") of a posting of that kind.
char entry_type(YearPosting kind);

//! The year in hand of the year end: set before every closing and every opening, read by the
//! closing and the opening postings.
struct EvVege {
  std::string naplo;   //!< the general journal of the opening and closing postings (MERLEG_NAPLO)
  std::string elso;    //!< first day of the business year, yyyymmdd (ELSO_UTOLSO)
  std::string utolso;  //!< last day of the business year, yyyymmdd (ELSO_UTOLSO)
};
EvVege& ev_vege();

//! Chooses the general journal of the year end's postings: the one "V" journal, of two the one
//! whose code does not end in "0", for any other count the journal picker. False, after
//! "Nem választott Vegyes naplót!", when none is chosen.
bool MERLEG_NAPLO();

//! Sets the first and last day of business year `year` (yyyy) by the company's balance day.
void ELSO_UTOLSO(std::string_view year);

//! Deletes the opening (`kind` opening) or the closing postings of `year`: for an opening first
//! the year's currency opening balances (after telling the user). Each posting listed in
//! "ev_azon" goes with its lines, their amounts taken off the turnovers, and then its row;
//! a row whose posting is already gone is deleted all the same.
void ZTORL(std::string_view year, YearPosting kind);

// ---- The year list, the closing and the opening ----------------------------------------------

//! The year list "Éves nyitás és zárás" of the company menu.
void NYITZAR();

//! The closing menu of business year `year` (the year list's F5, after MERLEG_NAPLO): the
//! profit-and-loss method, the cost accounts' targets, the check and the closing run.
bool ZAR(std::string_view year);

//! Opens business year `year` (the last year + 1) from the locked closing of the year before
//! (the year list's F2, after MERLEG_NAPLO).
void NYITOMERLEG(int year);

//! Carries the currency cash balances of the bank and cash accounts kept in a currency into
//! business year `year` (yyyy) as its "devnyito" rows; an account with a row for the year keeps it.
void DEVNYITOPENZ(std::string year);

//! Archives the oldest business year with its questions and the backup before it (the year
//! list's F7); true when the year left the live data. The database check that ends archiving
//! is then the caller's to run, once the year list has closed its tables.
bool archive_oldest_year();

//! Builds the archive of business year `year` (yyyy) in the program folder's "TEMP": a copy of
//! the company's files with every posting after the year's last day and every row of another
//! year taken out.
void ARCHIV(std::string_view year);

//! What ARCHIVBEFEJEZ took out of the live data and carried forward.
struct ArchiveRemoval {
  int postings = 0;             //!< postings removed with their lines and ties
  int opening_invoices = 0;     //!< open invoices of the year carried into "anal_fej"
  int settled_openings = 0;     //!< opening invoices of earlier years deleted as paid in full
  int vat_periods = 0;          //!< VAT periods ("afazar") removed
  bool started = false;         //!< false when an unfinished archiving's marker stopped it
};

//! Takes business year `year` (yyyy), the oldest, out of the company's live data: its open
//! invoices become opening invoices, its postings and their ties go, the tables are packed and
//! the database check runs. The marker file "archivalas" stands in the company folder from the
//! first write to the last.
//! `database_check` is the full database check that ends the removal: the program's own with
//! its screen unless a caller without one (the tool) gives its own.
ArchiveRemoval ARCHIVBEFEJEZ(std::string_view year, const std::function<void()>& database_check = {});

//! The marker file of an archiving that did not finish stands in the company folder.
bool archiving_interrupted();
//! What the year list says while archiving_interrupted().
std::string archiving_interrupted_message();
//! Why the oldest year cannot be archived now (an archiving left unfinished, the oldest year
//! not locked, no next year with its opening); empty when it can.
std::string archive_refusal();

}  // namespace closing
