// Posting: the operations of the line editor on the line array that need no key of their own:
// the main-amount split (by percentages, or into net and VAT), the redistribution after one
// amount was typed, the cost objects of one line, and the VAT-account check of a closed return.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posting/konyvel_fej.h"

namespace rt::widgets {
class Browse;
}

namespace posting {

//! Where the line editor stands: the cursor's KONTIR row (0-based) and side ('T' debit, 'K'
//! credit), and the editor's browse, whose geometry places the fields asked (null: no screen).
struct KontirHely {
  std::size_t sor = 0;
  char oldal = 'T';
  rt::widgets::Browse* browse = nullptr;
};

//! The main amount: splits `amount` (asked under the browse when `ask`) over KONTIR in the view
//! `currency` ("HUF" the forint amounts). Messages go to `uzen` (empty: none). True when split.
bool FOOSSZEG(const KontirHely& hely, std::string_view currency, double amount = 0, bool ask = true,
              const Uzenet& uzen = kepernyo_uzenet());

//! After an amount was typed into the line at `hely`: when it is the only amount of the view and
//! its side's percentages sum to 100, the other lines follow from it.
void SZAZALEKSZETOSZTAS(const KontirHely& hely, std::string_view currency);

//! The cost-object window of the line at `hely` (classes 5, 8, 9); writes its `tema` rows on
//! leaving. True when the rows were written.
bool TEMAREND(const KontirHely& hely);

//! One project share of a line: the project code and its forints.
struct TemaResz {
  std::string temaszam;
  double ertek = 0;
};

//! What the cost-object window refuses of `shares` of a line on `szamla` holding `sor_ft`
//! forints: its message, none when they may be written.
std::optional<std::string> TEMA_HIBA(std::string_view szamla, double sor_ft, const std::vector<TemaResz>& shares);

//! Replaces the `tema` rows of line `szamla`/`t_k` of entry `id` by `shares`, as the window
//! writes them on leaving. False, with the message, when the entry was deleted meanwhile.
bool TEMA_FELIR(const std::string& id, std::string_view szamla, char t_k, const std::vector<TemaResz>& shares);

//! A cell of the cost-object list: column 1 project code, 2 name, 3 amount.
std::string SHOWBLOCK_TEMA(rt::widgets::Browse& browse, int column);

//! False with its message for a 466 or 467 account when the entry stands in a closed VAT return.
bool ELL3(std::string_view szamla);

}  // namespace posting
