// The currency usage lists of one currency and valuation mode in a business year: what the
// FIFO accounts took in and what their batches used of it, an itemised in/out list, and the
// running average rate. This part computes the rows from movements already read; it neither
// reads tables nor shows anything.
//
//   Rule 1: inflows of the same date and rate are one FIFO row, their amounts added.
//   Rule 2: a usage is taken by the rows of its rate dated on or before it, oldest first, each
//           up to what it still holds; what none holds is a problem row. A negative usage (a
//           reversal) gives back to the latest such rows, each down to 0; what none took is a
//           problem row. So no row shows more used than it held.
//   Rule 3: matching keeps one list of rows per rate with a cursor on the oldest row that
//           still holds something: a year's usages cost their own count, never a scan of
//           every inflow per usage.
//   Rule 4: the running average is held per `EGYSEG` units, as the rates are:
//             value   = running amount x running average / unit + amount x rate / unit
//             average = value x unit / (running amount + amount), rounded to 4 decimals
//           at each row; a running amount of 0 keeps the average.
//   Rule 5: the itemised list orders by date, and within a date the openings, then the
//           inflows, then the usages, each in the order given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace currency {

//! A movement into a FIFO account: an opening or an inflow line.
struct DevInflow {
  std::string date;  //!< yyyymmdd
  double amount = 0;
  double rate = 0;
};

//! One batch of an outflow (`arfolyam` TIPUS "1"): negative for a reversal.
struct DevUsage {
  std::string date;  //!< yyyymmdd
  std::string id;    //!< the entry's TAZON
  double amount = 0;
  double rate = 0;
};

//! A row of "FIFO11": one inflow row with what was used of it.
struct Fifo11Row {
  std::string date;
  double amount = 0;
  double rate = 0;
  double used = 0;
};

//! A row of "FIFO12": what of a usage no inflow row held (or, reversed, had given).
struct Fifo12Row {
  std::string date;
  double amount = 0;
  double rate = 0;
  std::string id;
};

struct FifoMatch {
  std::vector<Fifo11Row> rows;      //!< by date, then rate
  std::vector<Fifo12Row> problems;  //!< by date, then id
};

//! Rules 1 to 3.
FifoMatch fifo_match(const std::vector<DevInflow>& inflows, std::vector<DevUsage> usages);

//! A row of the itemised lists ("FIFO2", "NYILVARL"): the in or the out side is filled.
struct DevItem {
  std::string date;
  std::string text;
  double in_amount = 0;
  double in_rate = 0;   //!< -1: the entry's batches ("fifo")
  double out_amount = 0;
  double out_rate = 0;  //!< -1: the entry's batches ("fifo")
  std::string id;       //!< the entry's TAZON; "Nyitó" for an opening
  int kind = 0;         //!< 0 opening, 1 inflow, 2 usage (rule 5)
};

//! Rule 5: a stable order by date and kind.
void order_items(std::vector<DevItem>& items);

//! A row of "ATLAGARL".
struct AverageRow {
  std::string date;
  std::string text;
  double amount = 0;
  double rate = 0;
  double average = 0;
};

//! Rule 4 over rows already in date order (openings first within a date); `unit` the
//! currency's EGYSEG.
void running_average(std::vector<AverageRow>& rows, double unit);

}  // namespace currency

// ---- The lists over the company's tables ----------------------------------------------------
//
//   Rule 6: the movements of a list are the lines of the marked accounts whose entry lies in
//           the chosen business year (by its document date) and currency; an inflow is a debit
//           line of an entry of sign "+" or a credit line of one of sign "-" (BELOJEL, with the
//           turn of purchase journals). A line without its entry is nobody's movement.
//   Rule 7: the openings are the `devnyito` rows of the year on the marked accounts only, each
//           dated the year's first day: a dollar account's opening never enters a euro list.
//   Rule 8: the usages are the FIFO batches (`arfolyam` FORMA "1", TIPUS "1") of the currency
//           dated in the year whose entry has a line on a marked account, negated for an entry
//           of sign "-".

namespace currency {

//! What the selection of a list answered.
struct DevListaAnswers {
  std::string ev;                     //!< the business year, four digits
  std::string dnem;                   //!< the currency, not "HUF"
  int mode = 4;                       //!< the valuation mode, 1 to 4
  std::vector<std::string> accounts;  //!< the marked accounts
};

//! The leaf accounts of the chart of currency `dnem` and valuation mode `mode`, in code order.
std::vector<std::string> devlista_accounts(std::string_view dnem, int mode);

//! HEADER2 of every list: year, currency and the mode's text.
std::string devlista_header(const DevListaAnswers& answers);

//! The FIFO usage of rules 1 to 3 and 6 to 8.
FifoMatch fifoarf1(const DevListaAnswers& answers);

//! The middle stages: each fills the open report tables of its list ("FIFO11" or "FIFO12" by
//! `which` 1 or 2, "FIFO2", "NYILVARL", "ATLAGARL") and HEADER2. False: no row at all.
bool fifoarf11_rows(const DevListaAnswers& answers, int which);
bool fifoarf2_rows(const DevListaAnswers& answers);
bool nyilvar_rows(const DevListaAnswers& answers);
bool atlagar_rows(const DevListaAnswers& answers);

//! The selection and the lists ("3 - Listák" -> "Deviza felhasználás árfolyam számítás").
void DEVLISTA();
//! The FIFO lists of one account, from the batch editor (F2). It leaves the area selected, with
//! every other area of the caller, as it found them: the editor's entry stays in hand.
void FIFOLEK(const std::string& account, const std::string& dnem, const std::string& year);

}  // namespace currency
