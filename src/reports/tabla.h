// The values of a designed table's rows: item rows carry what their accounts or the user gave,
// sum rows add and subtract other rows, heading rows carry nothing.
//
//   Rule 1: sum rows are worked out in the order of their dependencies, each once, at any
//           depth: a sum of sums has its terms' values before its own, whatever the row
//           numbers and however long the chain.
//   Rule 2: a loop of sums (a sum that leads back to itself through its terms) has no value;
//           the table is not worked out and the loop's row numbers are answered, in the order
//           the terms lead through them, so that the message can name them.
//   Rule 3: a term naming a row the table lacks, a heading row or row 0 (the number that
//           marks an account term) adds nothing.
//   Rule 4: an account term's value comes from the debit (D) and credit (C) turnover of the
//           accounts it takes: kind 1 D, 2 C, 3 C - D for codes beginning "4" or "9" and
//           D - C for the others (by the term's first character), 4 D - C, 5 C - D, any other
//           kind nothing. A term with an empty account counts nothing.
//   Rule 5: a term's turnover takes the lines whose account begins with it (a code gone from
//           the chart still counts its lines) of the entries whose basis date (posting date,
//           or document date) lies in the period, the dates compared as eight-digit text;
//           closing entries ("Z") only when asked. Debit is left out for kind 2, credit for
//           kind 1. By months a line goes to the column of its basis date's month, counted
//           from the period's first month.
//   Rule 6: the rows are listed in number order, a line number counting every row from 1; a
//           sum row's caption names its terms by those line numbers ("+3-5" in one column,
//           "+3.-5." by months), a term naming a row the table lacks left out. A row kind
//           other than 1 to 3 lists as a heading row.
//   Rule 7: `tabla_rows` and `tblaterv_rows` only fill the open report tables and the list
//           lines; they ask nothing. What an item row without terms is worth the dialogue
//           asked before (`TablaValasz::ertekek`); a row it did not ask is worth 0.
//   Rule 8: a design whose sums loop is not listed: its message comes back and no row is
//           written (rule 2).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

//! One term of a sum row (`tabltet1` with `SOR` not 0).
struct TablaTag {
  int sor = 0;       //!< the row added or subtracted
  int muvelet = 1;   //!< 1 add, 2 subtract
};

//! One row of a designed table with its values, one per column (one, twelve months, ...).
struct TablaSor {
  int sorsz = 0;                  //!< `SORSZ`
  int jellemzo = 1;               //!< 1 item row, 2 sum row, any other value a heading row
  std::vector<TablaTag> tagok;    //!< a sum row's terms
  std::vector<double> ertek;      //!< item rows: given; sum rows: worked out (rule 1)
};

//! Works out the sum rows of `rows` (rule 1). Answers the loop's row numbers (rule 2), and
//! then leaves the values of the sum rows as they were; std::nullopt when every sum resolved.
std::optional<std::vector<int>> osszegsorok(std::vector<TablaSor>& rows);

//! Whether marking row `jelolt` in the sum row `osszeg` would make a loop: `jelolt` is the
//! sum row itself or leads back to it through the terms of `rows`.
bool korbe_vezet(const std::vector<TablaSor>& rows, int osszeg, int jelolt);

//! The period a designed table is worked out for.
struct TablaIdoszak {
  std::string tol, ig;     //!< yyyymmdd
  bool kelte = false;      //!< the document date is the basis, else the posting date
  bool zaro = false;       //!< closing entries count
  int honapok = 1;         //!< columns: 1 the whole period, 12 its months
};

//! The value of account term {`szamla`, `ertek`} per column of `p` (rules 4 and 5), read from
//! the company's `tetel`, `tart` and `kov` opened in the function's own name.
std::vector<double> tag_forgalom(const TablaIdoszak& p, std::string_view szamla, int ertek);

//! The value of an account term of kind `ertek` over account (prefix) `szamla` whose lines
//! add up to `tartozik` debit and `kovetel` credit (rule 4).
double tag_ertek(int ertek, std::string_view szamla, double tartozik, double kovetel);

//! The display text of a row kind (`what` 1: "tételsor ", "összegsor", "fejsor   ", else nine
//! blanks), a value kind (2: "", "T forgalom" ... "Egyenleg(K - T)", else "") or an operation
//! (3: "összeadás", "kivonás  ", else ten blanks), blanks kept; code page 852.
std::string SHBLOCK(int what, int value);

//! "A táblázat összegsorai körbe hivatkoznak: " + the loop's numbers, separated by ", ".
std::string korbe_uzenet(const std::vector<int>& loop);

//! The report ids of the layouts and of the printed design.
inline constexpr const char* kTabla1 = "TABLA1";     //!< one column
inline constexpr const char* kTabla2 = "TABLA2";     //!< twelve months
inline constexpr const char* kTabla3 = "TABLA3";     //!< four quarters
inline constexpr const char* kTblaterv = "TBLATERV";

//! A stored design read whole: `tablfej`, its `tabltet` rows in number order, their terms.
struct TablaTerv {
  struct Szamla {
    std::string szamla;  //!< account code or prefix, trimmed
    int ertek = 0;       //!< value kind
  };
  struct Sor {
    int sorsz = 0;
    std::string nev;                  //!< caption, right-trimmed
    int jellemzo = 0;
    std::vector<Szamla> szamlak;      //!< account terms (`SOR` 0)
    std::vector<TablaTag> tagok;      //!< sum terms (`SOR` not 0)
  };
  std::string kod;
  std::string nev;       //!< the table's name, right-trimmed; empty when the code is unknown
  int idoszak = 1;       //!< 1 a date range, else a business year
  std::vector<Sor> sorok;
};

//! The key of row `sorsz` of table `kod` in tag `tabltet` (and its terms' prefix in `tabltet1`):
//! the code and the number in four digits.
std::string tabla_sor_kulcs(std::string_view kod, int sorsz);

//! Reads the design of table `kod` from the company's tables, opened in its own name.
TablaTerv tabla_terv(std::string_view kod);

//! The loop message of `t` (rule 8), empty when its sums resolve.
std::string tabla_korbe(const TablaTerv& t);

//! Whether row `s` is an item row whose value the user gives (no account terms).
bool ertek_kerendo(const TablaTerv::Sor& s);

//! The layouts of a printed table.
enum class TablaElrendezes { egy_oszlop, havi, negyedeves };

//! The report id of layout `e`.
const char* tabla_report(TablaElrendezes e);

//! What the print dialogue hands to the middle stage.
struct TablaValasz {
  std::string kod;                          //!< the table
  TablaIdoszak idoszak;                     //!< its `honapok` follows the layout
  TablaElrendezes elrendezes = TablaElrendezes::egy_oszlop;
  std::map<int, std::vector<double>> ertekek;  //!< typed values by row number: 1, or 12 months
};

//! `TABLA1` and `TABLA2` without a screen: the design of `a.kod` worked out and written into
//! the open report tables of `tabla_report(a.elrendezes)` (rules 6 to 8). Answers the loop
//! message, empty when the rows were written.
std::string tabla_rows(const TablaValasz& a);

//! `TBLATERVNYOMT`'s rows: the design of `kod` into the open report tables of "TBLATERV".
void tblaterv_rows(std::string_view kod);

//! The period of business year `ev` by the balance day: 1 January to 31 December with "1231",
//! else from the day after the balance day to the next year's balance day.
TablaIdoszak tabla_ev(int ev);

//! Whether the quarterly layout is offered for business year `ev` (balance day "1231").
bool negyedeves_valaszthato(int ev);

// ---- The screens ------------------------------------------------------------------------------

//! "6 - Táblázat nyomtatása": the designed tables to choose one to print ("Nincs saját
//! tervezásű táblázata." without any); Enter removes its dangling terms and prints it, F8 opens
//! its row editor.
void TABLANY();
//! The period and layout of table `kod` asked, its closing answer and typed values, and the
//! table in the viewer. Esc in the period, the year or the layout prints nothing.
void TABLANYOMT(std::string_view kod);
//! Asks the values of the item rows without account terms, one per column (step 2).
void tabla_ertekek(const TablaTerv& t, TablaValasz& a);
//! `TABLA1` and `TABLA2`: the report tables of the answers filled and shown; a loop's
//! message instead (rule 8).
void TABLA_LISTA(const TablaValasz& a);
//! The printed design of table `kod` ("TBLATERV", always in Hungarian) in the viewer.
void TBLATERVNYOMT(std::string_view kod);
//! "-tól -ig" for a date-range table (`IDOSZAK` 1), else "xxxx. év".
std::string idoszak_szoveg(int idoszak);

//! The twelve months of a period from `tol` (yyyymmdd) as "yyyy.mm".
std::vector<std::string> tabla_honapok(std::string_view tol);

}  // namespace reports
