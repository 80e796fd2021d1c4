// The project-number reports: one project's shares of chosen accounts of classes 5, 8 and 9
// itemised ("TEMATET") or as a trial balance ("TEMAKIV"), one project's result over the three
// classes, and a trial balance per marked project with project totals.
//
// Three stages as the trial balances (fkivonat.h): dialogue, *_rows(), viewer.
//
//   Rule 1: a share (`tema` row) is dated by its entry, read by one seek on `tetel` tag
//           "tazon": the document date on the document-date basis, else the posting date. A
//           share dated before the period's first day is opening by its side ("T" debit, "K"
//           credit) whatever its year or entry type; inside the period it is a period share;
//           later, or without its entry, or with an empty or malformed date, it counts nowhere.
//   Rule 2: shares are reached through `tema` tag "temaszamla" by one seek on project + code:
//           the exact account for the itemised list, every account beginning with the code for
//           the trial balances.
//   Rule 3: every sum is kept in fillérs, so a zero or sign test never meets a rounding rest
//           (shares of 0.10, 0.20 and -0.30 make exactly zero).
//   Rule 4: classes 5 and 8 are debit-natured, 9 credit-natured (ledger_rules.h rule 1); the
//           side letter of the opening and the closing's column follow the nature.
//   Rule 5: account and project names are read when the rows are made, so they follow the
//           list language chosen for the list.
#pragma once

#include <string>
#include <vector>

namespace ledger {

//! The answers of the project-number reports.
struct TemaAnswers {
  //! The project of the single-project lists (the first), or the marked ones in list order.
  std::vector<std::string> projects;
  std::string from;            //!< yyyymmdd
  std::string to;              //!< yyyymmdd
  bool document_basis = true;  //!< "idovizsg" "1": the document date; else the posting date
  std::vector<std::string> accounts;  //!< account codes (listed in code order)
};

//! The middle stage of the itemised list (KIGYTETELES): fills the open "TEMATET" tables and
//! HEADER2, HEADER3.
void tematet_rows(const TemaAnswers& answers);

//! The middle stage of the project trial balance (KIGYKIVONAT): fills the open "TEMAKIV"
//! tables and HEADER2, HEADER3; `with_result` adds the period result and the result with the
//! opening. With it the class rows "5", "8" and "9" are named after their class when the
//! chart lacks that exact code.
void temakiv_rows(const TemaAnswers& answers, bool with_result);

//! The class rows of the project's result list (TEMAKIGY2).
std::vector<std::string> result_classes();

//! The middle stage of the trial balance per project (TEMAFOK): fills the open "TEMAKIV"
//! tables and HEADER2. True when a subdivided account was listed: the project totals leave
//! it out, which the caller says.
bool temafok_rows(const TemaAnswers& answers);

//! The message of temafok_rows' true (852).
std::string temafok_subdivided_note();

//! "2 - Témaszámos kigyűjtés".
void TEMAKIGY1();
//! "3 - Témaszám kigyűjtés (nyereség)".
void TEMAKIGY2();
//! "4 - Főkönyvi kivonat témaszámonként".
void TEMAFOK();

//! One row of the project marking list: the mark ("*" or a blank), the code and the name.
struct TemaMark {
  std::string mark = " ";
  std::string code;
  std::string name;
};
//! The project marking list; `mode` 2 "Listában résztvevő témaszámok", 1 "Felosztásban
//! résztvevő témaszámok". True when confirmed with F10 and at least one mark.
bool TEMAKI(std::vector<TemaMark>& projects, int mode);

}  // namespace ledger
