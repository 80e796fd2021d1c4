// The first opening balance of a company that starts its books here: the start year (the first
// row of "evek"), the opening postings of that year typed by hand in a general journal, and the
// screens over them. The screen and posttool share the middle stage below, which shows nothing.
//
//   Rule 1: one first year. The start year's row is appended under the file lock of "evek"
//           after testing again that the table is empty; a year another workstation made
//           meanwhile is taken as found.
//   Rule 2: making or changing the start year needs level 1 of right 12; the screen asks it,
//           the middle stage trusts its caller.
//   Rule 3: changing the year moves its opening postings first (their "ev_azon" rows get the
//           new EV), then EV and NYITAS of the row are written. Entering the list, rows of JEL 1
//           naming another year than the only one are moved likewise, so a kill between the
//           two writes is mended at the next visit.
//   Rule 4: a new opening posting is written in the year end's order: its id, its "ev_azon"
//           row, then its header whole in one append. A header refused or abandoned takes no id.
//   Rule 5: no posting date lies before the start year's first day: a line of a year before
//           the first row of "evek" counts in no opening.
//   Rule 6: the exit check of the lines reads the chart once and keeps one set per side, so
//           it grows with the lines, never with their pairs; it writes nothing. A line the
//           check refuses leaves every table as it was.
//   Rule 7: the accounts marked "491" and "492" are active while the list is open; leaving
//           sets them inactive again, and the line checks admit them whatever their mark.
//
// The start year as the screen meets it:
//
//   no row ──make_start_year──▶ one open row ──change_start_year──▶ one open row (moved)
//                                    │ (an ordinary posting exists)
//                                    ▼
//                                 shown only
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ujfokpr_kontir.h"

namespace closing {

//! The first day of business year `year` by the balance day (closing::first_day_of).
std::string ELSO_NAP(int year);

// ---- The start year -------------------------------------------------------------------------

//! What "evek" holds for the first opening balance.
struct StartYear {
  //! "Ebben a menüpontban csak a rendszert indító nyitó mérleg vehető fel." when the table
  //! holds anything but one open year; "" otherwise.
  std::string refusal;
  std::string ev;           //!< the start year; "" when none is made yet
  bool changeable = false;  //!< no ordinary posting ("S" with an id) exists yet
};
StartYear start_year();

//! The year field's own test: four digits, not before 1900 and not after the current
//! calendar year.
bool start_year_valid(std::string_view year);

//! Makes the start year `year` (rule 1); the year that stands afterwards (another
//! workstation's when it was quicker).
std::string make_start_year(int year);

//! The refusal of changing the start year to `year`, "" when it may be changed: a year the
//! field refuses, an ordinary posting, an opening posting dated before the new first day.
std::string change_start_year_refusal(int year);
//! Changes the start year to `year` after the refusal gave "" (rule 3).
void change_start_year(int year);

//! Moves the opening postings of other years to the only year (rule 3).
void mend_start_year();

// ---- Opening postings -------------------------------------------------------------------------

//! The header of one opening posting; dates yyyymmdd, texts in 852.
struct OpeningHeader {
  std::string kelte;
  std::string konyveles;
  std::string szoveg;
  std::string bizszam;
};

//! The refusals and the warnings of a check, as the screen shows them.
struct Verdict {
  std::vector<std::string> refusals;
  std::vector<std::string> warnings;
  bool ok() const { return refusals.empty(); }
};

//! The header form's checks for start year `year` (rule 5; the warning of a posting date in
//! another business year).
Verdict check_opening_header(const OpeningHeader& header, std::string_view year);

//! Writes a new opening posting of `year` in journal `naplo` with `header` (rule 4); its id.
std::string new_opening_posting(std::string_view naplo, std::string_view year, const OpeningHeader& header);
//! Writes the header of opening posting `id`; false when another workstation deleted it.
bool change_opening_header(const std::string& id, const OpeningHeader& header);

//! What the exit check of the lines found.
struct LinesVerdict {
  enum class Kind { ok, unbalanced, empty, faulty } kind = Kind::ok;
  //! "Tartozik - Követel fő összeg nem egyezik!" when unbalanced; the faults, each ending in
  //! CR LF, when faulty.
  std::string text;
};
//! NYZKILEPELL's check of `lines` (rule 6).
LinesVerdict check_opening_lines(const std::vector<services::KontirSor>& lines);

//! Replaces the lines of opening posting `id` by `lines` after check_opening_lines passed them:
//! the line writer. False when another workstation deleted it.
bool store_opening_lines(const std::string& id, const std::vector<services::KontirSor>& lines);

//! Deletes opening posting `id` with its lines and its "ev_azon" row. False when another
//! workstation deleted it meanwhile.
bool delete_opening_posting(const std::string& id);

//! One row of the list of opening postings.
struct OpeningRow {
  std::string tazon, kelte, konyveles, szoveg, bizszam;
};
//! The opening postings of `year` in tag evny order; a row whose entry is gone is left out.
std::vector<OpeningRow> opening_postings(std::string_view year);

//! The general journal of the opening postings: the one journal whose code begins with "V";
//! none when there are several or none (the picker's to choose).
std::optional<std::string> single_general_journal();

//! Sets TORLES of the accounts marked "491" and "492": "" (active) or "T" (rule 7).
void mark_opening_accounts(bool active);

//! The documents dates of the postings a visit of the list created, in order; a deleted one
//! stays with its flag, so the leaving rule knows.
struct OpeningVisit {
  struct Created {
    std::string tazon, kelte;
    bool deleted = false;
  };
  std::vector<Created> created;
  void made(const std::string& id, const std::string& kelte);
  void deleted(const std::string& id);
};

//! Leaving the list: the 491 and 492 accounts inactive again, and NYITAS of the start year
//! the document date of the first posting the visit created; when that one was deleted again,
//! the earliest document date among the year's opening postings, else the first day.
void leave_opening_list(std::string_view year, const OpeningVisit& visit);

// ---- The screens ------------------------------------------------------------------------------

//! The service menu's "Induló nyitó mérleg": the start year, then the list of opening postings.
void INDULOMERLEG();

}  // namespace closing
