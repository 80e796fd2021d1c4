// Lists, the user manual and other documents put on paper or into PDF: the report tables as a
// printed grid with page heading and footing, memo texts as paragraphs, and the manual's
// chapters, over the page printer.
//
//   Rule 1: every document binds the PDF folder chooser first, so the program's PDF printer
//           asks for its folder ("ms_pdf") and, when none is given, for the file itself.
//   Rule 2: no printer chosen (Esc in the printer list or in the file chooser) prints
//           nothing and shows nothing.
//   Rule 3: a document is reported as sent ("Nyomtatásra elküldve.") only when the PDF was
//           written or the queue accepted the job; otherwise the user is told which file or
//           printer it was and why it failed.
//   Rule 4: the selected work area and the place of tabla are as they were on return.
//   Rule 5: a balance letter's sender and addressee blocks always print the postcode and town
//           line and the street line; only the lines that go with a field (country, bank
//           account, tax number, contact, phone, addressee name) are left out when it is empty.
//   Rule 6: an "E" cell prints each hard line of its memo as a paragraph of the cell, and the
//           words between the editor's soft breaks re-flow to the cell's width.
//   Rule 7: while each_letter runs, close_letter_report leaves a kept letter report's tables
//           open under their aliases (parked) instead of closing them, and the report's maker
//           takes them back for the next letter (reclaim_parked_letter_report) without opening
//           four tables again; a report of another prefix closes the parked one first, and so
//           does the end of each_letter, however it ends. Inside the loop only the run's own
//           reports may open report tables; outside it a kept report closes at once, so any
//           other list finds the aliases free. Opening and closing four tables for each table
//           of each letter was a sixteenth of a letter run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/date.h"

namespace docout {
class TPrinterBase;
}

namespace reports {

//! Prints the report of the current tablafej row (the list viewer's F10).
void WTABLANYOMT();

//! Prints the current report tables as one grid from the printer's current position; nothing
//! for a report without rows besides rule rows. `toner_saving` prints dark blue on light
//! grey as black on white.
void TABLA(docout::TPrinterBase& printer, bool toner_saving = false);

//! A memo text paragraph by paragraph between left and left + width; hard line breaks part
//! paragraphs, soft ones are dropped, an empty paragraph and the end move down half a line.
void WMEMO(docout::TPrinterBase& printer, std::string_view text, int left, int width, int alignment);

//! Prints the user manual as `document`: the chapters of the open konyv area in its order, or,
//! when none is open, those of the manual folder in chapter order.
void WFKONYV(std::string document);

//! One partner of the balance letters (an entry of CEGEK).
struct LetterPartner {
  std::string code;                     //!< vsz KOD (852)
  std::optional<std::string> currency;  //!< of all its invoices; none when they are mixed
  double invoiced = 0;
  double settled = 0;
  std::string mark;                     //!< print mark; blank: no letter
};

//! The report tables a letter's report was built in, to be closed and deleted after it, or
//! with `kept` only closed: their maker keeps them for the next letter and deletes them.
struct LetterReport {
  std::string owner;
  std::string prefix;
  bool kept = false;
};

//! Closes the tables of a letter's report after the letter (and deletes them unless kept); a
//! kept report inside each_letter is parked instead (rule 7).
void close_letter_report(const LetterReport& report);

//! Rule 7, for the maker of kept reports before it opens the report tables of `prefix`: true
//! when the parked report is of `prefix` and its tables are still open under the aliases (they
//! are the caller's again, as its last letter left them); otherwise the parked report, if any,
//! is closed and the answer is false.
bool reclaim_parked_letter_report(std::string_view prefix);

//! What W_FLEVEL expects from its caller; the work areas partner (on the company), vsz and
//! flevel are open.
struct LetterRun {
  std::vector<LetterPartner> CEGEK;
  rt::core::DayNumber _FORDULONAP = 0;  //!< balance date
  rt::core::DayNumber _LEVDAT = 0;      //!< letter date
  //! (entry number from 1) → the balance report, left open under the usual aliases.
  std::function<LetterReport(int)> CEGEGYENLEGTABLA;
  //! (entry number from 1) → the invoice report, left open under the usual aliases.
  std::function<LetterReport(int)> CEGSZAMLAI;
};

//! The sender's block of a letter: the open company's register row.
struct LetterSender {
  std::string name, country, town, street;  //!< town: postcode and town
  std::string account;                      //!< bank name and the masked account; "" without account
  std::string tax, contact, phone;          //!< the phone as stored, without any label
};

//! The addressee's block: the partner's vsz row.
struct LetterAddressee {
  std::string name, country, town, street;
  std::string to;  //!< CIMZETT when set and not the name
};

//! What one letter says, the same words for the printed letter and the RTF document; each
//! keeps its own layout (all 852, trimmed).
struct LetterData {
  bool partner_found = false;  //!< the partner still stands in vsz
  LetterSender sender;
  LetterAddressee addressee;
  std::string title;            //!< M3 + " " + M4
  std::string before_balance;   //!< M5 with the balance date
  std::string no_invoices;      //!< M9 with the balance date
  std::string with_invoices;    //!< M10 with the balance date
  std::string letter_date;      //!< as displayed
  std::string closing;          //!< M11
};

//! The letter of `who`: stands VSZ on the partner (tag "kod") and FLEVEL on its version (the
//! row whose KOD equals vsz.FLEV, a blank equalling a blank, else "*"), as the letter's
//! tables expect, and reads the texts; PARTNER stands on the open company.
LetterData letter_data(const LetterRun& run, const LetterPartner& who);

//! Calls `write`(entry number from 1, partner, letter data) for each marked partner of `run`
//! in order, a partner no longer in vsz left out (a letter without an addressee would go
//! nowhere); answers the codes of those left out.
std::vector<std::string> each_letter(const LetterRun& run,
                                     const std::function<void(int, const LetterPartner&, const LetterData&)>& write);

//! The current report has rows besides its rule rows.
bool report_has_rows();

//! The note after a letter document on the partners that got no letter, being no longer in
//! vsz: "Nem készült levél, a partner hiányzik a törzsből: " + their codes.
std::string missing_partner_message(const std::vector<std::string>& codes);

//! Prints the balance-confirmation letters of the marked partners, a section each; a partner
//! no longer in vsz gets none, and the user is told after the document. `printer` is the
//! printer by name (rt::print::printers()); without one the user picks it. Whether the
//! document was delivered (rule 3).
bool W_FLEVEL(const LetterRun& run, std::optional<std::string> printer = std::nullopt);

//! Page heading and footing of a list and of the manual (page printer callbacks).
void TABLAHEADER(docout::TPrinterBase& printer, bool printing);
void TABLAFOOTER(docout::TPrinterBase& printer, bool printing);
void FKONYVHEADER(docout::TPrinterBase& printer, bool printing);
void FKONYVFOOTER(docout::TPrinterBase& printer, bool printing);
//! Page heading of the letters: the page number, centred.
void FLEVELHEADER(docout::TPrinterBase& printer, bool printing);

//! TAKAREKOS of the company's razon record; false without one.
bool toner_saving();

}  // namespace reports
