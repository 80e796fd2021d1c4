// Cash vouchers of the petty-cash program posted as entries of a cash journal: the voucher
// choice and window (Ins in cash-voucher mode), the proposal of the entry's header and lines
// from the voucher's accounts or posting templates, and its writing.
//
//   Rule 1: a voucher is posted at most once. Its link `TAZON` is set under the voucher
//           header's record lock before the entry is written, and a link naming an entry of
//           the company refuses the voucher; a link naming no entry (a run cut off before
//           its entry, an entry deleted since) counts as not posted.
//   Rule 2: nothing is written before the lines are known to be writable (KONTIR_HIBA) and
//           the voucher date is a real date: a refusal leaves no link and no entry.
//   Rule 3: the entry's header is written under its EntryLock, its lines through KONTIRFELIR,
//           the one writer of lines and turnovers. A proposed account the chart lacks or
//           that is subdivided carries a trailing "*" (FELV), which moves no turnover until
//           the line editor names the real account.
//   Rule 4: the desk list's numbers are the last payment and receipt numbers used while the
//           posting function runs; the first offer of a desk is 0.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posting/konyvel.h"
#include "posting/pbiz_adat.h"

namespace posting {

//! The work lists of a voucher posting: one row per account and side.
struct PbizMunka {
  struct Sor {
    std::string szamla;  //!< account as proposed, "*" marked when the chart cannot take it
    double ertek = 0;    //!< forints
  };
  std::vector<Sor> tartozik;
  std::vector<Sor> kovetel;
};

//! Adds `amount` to the row of `account` on side `side` ("T" debit, "K" credit) of `munka`;
//! an account missing from the chart or subdivided gets a trailing "*" first (rule 3), a
//! 10-character one keeping its first 9 characters.
void FELV(PbizMunka& munka, std::string_view side, std::string account, double amount);

//! What PBIZKONT writes: the new entry's header fields, its lines and the warnings.
struct PbizJavaslat {
  std::string kelte;       //!< voucher date, "yyyymmdd"
  std::string konyveles;   //!< posting date: the voucher date, or today when that cannot be used
  std::string szoveg;      //!< entry text
  std::string bizszam;     //!< voucher number, 7 digits
  std::string afakulcs;    //!< template's VAT rate, "" without a template rate or category
  std::string teljdat;     //!< the voucher date when the template gave a rate or category
  std::string afamod;      //!< template's category, "EB"/"BB" when it has none but a rate
  std::string kod;         //!< the voucher's customer when a partner of the company
  std::vector<KontirSor> kontir;      //!< debit and credit work-list rows paired
  std::vector<std::string> figyelmeztetesek;  //!< warnings, in order
};

//! Steps 1 to 7 of the voucher posting without a screen: the proposal of voucher `b` as an
//! entry of cash journal `naplo`. None, with the message given to `uzen`, when the voucher
//! date is no real date. ELL2 tells its own reason when the date cannot be posted.
std::optional<PbizJavaslat> pbiz_javaslat(const HpBizonylat& b, const std::string& naplo,
                                          const std::function<void(const std::string&)>& uzen);

//! Writes voucher `b` of `folder` as a new entry of cash journal `naplo` (rules 1 to 3); its id,
//! the proposal's warnings in `figyelmeztetesek`. None, with the message given to `uzen`, when
//! it was refused. The caller's TETEL stands on the new entry afterwards, whose id is
//! `uj_tazon` of the posting state.
std::optional<std::string> pbiz_felir(const std::filesystem::path& folder, const HpBizonylat& b,
                                      const std::string& naplo, std::vector<std::string>& figyelmeztetesek,
                                      const std::function<void(const std::string&)>& uzen);

//! The voucher choice of Ins in cash-voucher mode: desk, kind and number, the voucher shown,
//! Enter posts it. True when an entry was written (the caller's TETEL stands on it). `oldal`
//! is the last side chosen ("K" or "B"), kept for the next call.
bool PSORSZAM(const std::filesystem::path& folder, std::vector<PenztarSor>& penztarak, const std::string& naplo,
              std::string& oldal);

//! The posting of the voucher shown (Enter of its window): pbiz_felir with its messages in
//! windows and the warnings in the memo window. True when the entry was written.
bool PBIZKONT(const std::filesystem::path& folder, const HpBizonylat& b, const std::string& naplo);

}  // namespace posting
