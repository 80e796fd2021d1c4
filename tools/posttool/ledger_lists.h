// posttool: the ledger lists without a screen, and the books as a plain-text journal, so that
// the lists can be checked against general plain-text accounting tools (hledger, ledger).
//
//   posttool report CO fkarton|dfkarton|fkiv|specfkiv|fkivdev --from yyyymmdd --to yyyymmdd
//                   [--accounts all|CODE,...] [--basis 1|2|3] [--listmez 1|2] [--order naplo|tazon|
//                   bizkelte|konyveles] [--pagebreak I|N] [--opening I|N] [--turnover I|N]
//                   [--closing I|N] [--depth 0-9] [--dnem CUR] [--lang 0|1|2]
//   posttool report CO hpjel --accounts CODE,... --from yyyymmdd --to yyyymmdd [--lang 0|1|2]
//   posttool report CO szlalist [--from yyyymmdd --to yyyymmdd] [--partner P] [--min A --max A]
//                   [--side B|E|O] [--lang 0|1|2]
//   posttool report CO tabla --table KOD (--from yyyymmdd --to yyyymmdd [--basis konyveles|kelte]
//                   | --year YYYY [--layout 1|2|3]) [--closing I|N] [--value SORSZ=AMOUNT
//                   | SORSZ@yyyymm=AMOUNT ...] [--lang 0|1|2]
//   posttool report CO tblaterv --table KOD
//   posttool report CO hivell|utkoztet --from yyyymmdd --to yyyymmdd
//   posttool report CO tematet|temakiv|temaresult|temafok --tema CODE[,CODE...] --from yyyymmdd
//                   --to yyyymmdd [--basis 1|2] [--accounts all|CODE,...] [--lang 0|1|2]
//   posttool report CO dupla|szlanelk|szlakony --from yyyymmdd --to yyyymmdd [--kind out|in|V|S]
//   posttool report CO nyitoan --kind E|S
//   posttool report CO fnaplo --journal CODE|X --from yyyymmdd --to yyyymmdd
//   posttool report CO szurolst --filter CODE [--columns LETTERS] --from yyyymmdd --to yyyymmdd
//   posttool filter CO CODE --name TEXT (--ids ID,... | --every N)
//   posttool export CO --journal-file FILE [--date konyveles|kelte] [--tags] [--currency CUR]
//
//   Every report takes --today yyyymmdd: the run's today, as a fixed day.
//
//   Rule 1: report runs the list's middle stage on its answers as the dialogue would hand them
//           over, prints the report tables as CSV and deletes them: first the lines HEADER2,
//           HEADER3 and LISTAVEGE (name, text), then one line per row in list order: SORAZ,
//           the row's types, SORINFO, CELLAINFO, the cells A to O, CELLAKERET (three characters
//           a column, its leading blanks kept, right-trimmed). Texts are trimmed UTF-8,
//           numbers carry no needless zeros, dates are yyyymmdd.
//   Rule 2: "--accounts all" is every account of the chart for the forint card, and every
//           account that takes postings (not subdivided) for the other lists.
//   Rule 3: export writes every entry that has a posting date as one transaction, in id order:
//           its posting date, its id as the code, its text; a posting per debit line with the
//           line's forints and per credit line with minus them; the account is the trimmed
//           code, with no commodity. The general tools refuse a whole file over one entry
//           whose postings do not add up to zero, so such an entry is written with every
//           posting in parentheses (a posting the tools count in every balance but leave out
//           of the check) and named on standard error; the file then still gives the
//           accounts' true balances.
//   Rule 4: lines whose entry header is missing are left out of the export, as the lists
//           leave them out; standard error counts them.
//   Rule 5: a check list that its refusal ends (no customer or supplier account, no partner)
//           prints the message on standard error and no rows, and exits 0.
//   Rule 6: the project lists take the project of --tema (temafok every one given, in that
//           order), --basis 1 the document date or 2 the posting date, and of --accounts the
//           codes of classes 5, 8 and 9 ("all": every such leaf); temaresult always lists the
//           classes 5, 8 and 9. temafok's note on subdivided accounts goes to standard error.
//   Rule 7: "--date kelte" dates each transaction by its document date in place of its posting
//           date; "--tags" adds the tags "partner:" (upper case), "ref:" and "kind:" (the
//           journal kind), each when set, so the tools can pivot on them. Without them the
//           file is as before.
//   Rule 8: a list that its dialogue would end with a message ("Üres lista.", no duplicates,
//           a chart without the kind's accounts) prints that message on standard error, no
//           rows, and exits 0. --kind chooses the customer or outgoing side (out, V) or the
//           supplier or incoming side (in, S); the period of "dupla" and "szlanelk" is by
//           document date, that of "szlakony" by issue date.
//   Rule 9: szlalist takes the invoice quick search's values as its form hands them over: a
//           range missing one end takes the other; no date, partner or value is refused.
//   Rule 10: "--currency CUR" writes only the entries whose currency is CUR, each posting with
//           the line's currency amount (DERTEK) in the commodity CUR, so the tools' balances are
//           the currency balances of the currency card and trial balance; rule 3's check then
//           holds in that currency. Without it the file is in forints, as before.
//   Rule 11: fnaplo renumbers the journal and lists it as the general journal does (X: every
//           journal); szurolst stores --columns in the filter first, as the column dialogue
//           does, and lists by the stored columns without it. Their ending messages ("Üres
//           állomány.", "Üres főkönyvi napló", "Üres lista.") go to standard error, exit 0.
//   Rule 12: --times without --rtf prints on standard error "collect S s", "write S s" and
//           "rows N": the reading of the books apart from the filling of the report tables
//           (the tables' engine cost), for hivell, utkoztet, dupla, szlanelk and szlakony,
//           whose middle stages read before they write; a list without such a stage counts
//           all of its middle stage under write.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! `posttool report` (rule 1); throws UsageError or Refused as main.cpp expects. With
//! `--rtf FILE` the filled tables go into the RTF document F2 writes, without the name window;
//! exit 1 with the reason when it cannot be written; `--times` prints fill and write apart.
int report(const std::vector<std::string>& args);

//! The open report tables as report prints them (rule 1), for lists with their own command.
void print_report_tables();

//! `posttool manual CO --rtf FILE`: the program folder's manual as the RTF document.
int manual(const std::vector<std::string>& args);

//! `posttool letters CO --date yyyymmdd [--partners all|CODE,...] [--filter rendezetlen|
//! rendezett|osszes --threshold N] [--settled I|N] [--letter-date yyyymmdd] [--rtf FILE |
//! --pdf FILE] [--times]`: the balance letters' collection and filter without a screen; prints
//! every CEGEK entry and `szla` row, then for each marked partner its balance and invoice tables
//! in report's CSV form; with --rtf the letters' document; with --pdf the printed letters
//! (reports::W_FLEVEL on the PDF printer) into FILE itself, their notes on standard error, exit 1
//! when FILE cannot be written or no partner is marked. The collection's message goes to
//! standard error with exit 1; an option not named here is a usage error.
int letters(const std::vector<std::string>& args);

//! `posttool filter CO CODE --name TEXT (--ids ID,... | --every N)`: makes the custom filter
//! CODE (or renames it) and adds the entries given, or every Nth entry in id order, as its
//! members; an entry already a member is left as it is.
int filter_command(const std::vector<std::string>& args);

//! `posttool export` (rules 3 and 4).
int export_journal(const std::vector<std::string>& args);

}  // namespace posttool
