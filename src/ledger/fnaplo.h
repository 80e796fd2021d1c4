// The general journal: the entries of one journal, or of every journal, posted in a period,
// each with its header and its debit/credit line pairs, in journal sequence order.
//
// Three stages as the trial balances (fkivonat.h): dialogue, fnaplo_rows(), viewer.
//
//   Rule 1: the list renumbers the sequence numbers of the period's business years first
//           (services::SORSZAMOZ), so the numbers it shows are those stored.
//   Rule 2: the entries are read from the sequence tags ("fnaplo" for every journal, "nfnaplo"
//           for one), seeked on the journal and the calendar year of the period's first day
//           and ended after the year of its last, keeping those whose posting date lies in the
//           period. They are listed in (business year of the posting date, SORSZAM) order: the
//           tags hold the calendar year while the numbers run per business year, so a balance
//           day other than 31 December would list a new business year's first entries before
//           the old year's last ones in tag order. Equal pairs keep tag order.
//   Rule 3: every entry's lines come through posting::FELTOLT, one KONTIR pair a row, the first
//           pair on the entry's header row; a debit or credit half is written only when its
//           account is set. An entry without lines shows its header row alone; a rule row ends
//           every entry. The caller's KONTIR is as it was afterwards.
//   Rule 4: the journal kind "X" stands for every journal ("FNAPLOX": the journal code in B,
//           the id in K); any other journal lists alone ("FNAPLO": the id in J).
//   Rule 5: nothing to list leaves the tables empty and returns the message that ends the
//           list: "Üres állomány." for every journal, "Üres főkönyvi napló" for one.
#pragma once

#include <string>
#include <string_view>

namespace ledger {

//! The general journal's answers: the journal code (kind "X": every journal) and the period
//! by posting date, yyyymmdd.
struct JournalListAnswers {
  std::string naplo;
  std::string from;
  std::string to;
};

//! Whether the journal code stands for every journal (rule 4).
bool every_journal(std::string_view naplo);
//! "FNAPLOX" or "FNAPLO" (rule 4).
std::string fnaplo_report_id(std::string_view naplo);

//! The middle stage: renumbers (rule 1) and fills the open report tables of
//! fnaplo_report_id(answers.naplo), HEADER2 and HEADER3; the message of rule 5 or "".
std::string fnaplo_rows(const JournalListAnswers& answers);

//! "4 - Főkönyvi napló" of the lists menu.
void FOK_NAPLO();

}  // namespace ledger
