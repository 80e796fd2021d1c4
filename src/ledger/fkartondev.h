// The currency account card ("Főkönyvi karton-devizás", report "DFKARTON"): the account card
// on the currency amounts of one foreign currency, with the central opening of `devnyito`
// and each entry's rate. The currency classification and the walk over an account's lines
// live here too: the currency trial balance (fkivonatdev.h) shares them.
//
// Three stages as the forint card (fkarton.h): dialogue, dfkarton_rows(), viewer.
//
//   Rule 1: only lines of entries in the chosen currency count, with their currency amounts,
//           dated by the posting date; there is no opening-entry or open-year rule, and every
//           line of the period is a period line, opening ("N") and closing ("Z") entries too.
//   Rule 2: an account's `devnyito` opening of the business year of the period's first day
//           (when the account's own currency is the chosen one) replaces every line dated
//           before that business year's first day. It is looked up when the account starts,
//           so an account without lines still shows it.
//   Rule 3: a line whose entry header is missing is skipped: it is nobody's opening.
//   Rule 4: account names are read when the rows are made, so they follow the list language
//           chosen last in the dialogue.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok.h"
#include "ledger/fkarton.h"

namespace ledger {

//! The currency card's answers: the forint card's (the basis is always the posting date and
//! the accounts are never subdivided) and the currency.
struct DevKartonAnswers {
  KartonAnswers card;
  std::string dnem;  //!< the currency code, not "HUF"
};

//! The middle stage: fills the open report tables of "DFKARTON" (HEADER2, HEADER3 too),
//! renumbering the journal sequence numbers first when the id column shows them.
void dfkarton_rows(const DevKartonAnswers& answers);

//! The whole currency card from the currency module's list menu.
void FKARTON_DEV();

//! The "Devizanem :" field of the currency lists at row 3 (label column 2, field column 24):
//! a currency `KODGET_DNEM` accepts, never "HUF" and never blank. False on Esc.
bool ask_currency(std::string& dnem);

// ---- The currency classification (rules 1 and 2) -----------------------------------------

//! A currency list's period and the currency it lists.
struct DevPeriod {
  std::string from;        //!< MUN1, yyyymmdd
  std::string to;          //!< MUN2
  std::string year_start;  //!< the first day of the business year of `from`
  std::string dnem;
  //! The period with `year_start` from the open company's balance day.
  static DevPeriod of(std::string from, std::string to, std::string dnem);
};

//! Where a line goes: `posted` is its entry's posting date, `dnem` its entry's currency,
//! `central_opening` whether the account's opening was found in `devnyito`.
Where dev_classify(const DevPeriod& period, std::string_view posted, std::string_view dnem, bool central_opening);

//! The start of a currency list's rows: HEADER2 of the period on the posting date, HEADER3
//! `currency_label` + the currency; the accounts trimmed, in code order, each once.
std::vector<std::string> dev_list_begin(const DevPeriod& period, std::string_view currency_label,
                                        const std::vector<std::string>& accounts);

//! An account's opening from `devnyito`, placed by the account's nature.
struct DevOpening {
  bool found = false;
  double debit = 0;
  double credit = 0;
  double rate = 0;  //!< the ARF of the opening (NYITO_ARF)
};

//! The tables the currency lists read, open in `owner`'s name for the owner's lifetime.
class DevBooks {
 public:
  explicit DevBooks(std::string owner);

  //! The account's `devnyito` opening of the business year of `period.from`, when the
  //! account exists and its own currency is `period.dnem`.
  DevOpening opening(std::string_view code, const DevPeriod& period);
  //! Every line of the account that counts (rule 1), debit lines first, each in the order
  //! of the account tag; `tetel` stands on the line's entry when `each` is called.
  using LineVisit = std::function<void(Where where, bool debit, rt::dbf::WorkArea& line)>;
  void lines(std::string_view code, const DevPeriod& period, bool central_opening, const LineVisit& each);
  //! The account's name in the list language; "" for an account that does not exist.
  std::string name(std::string_view code);

  rt::dbf::WorkArea& tetel() { return *tetel_; }
  rt::dbf::WorkArea& tart() { return *tart_; }
  rt::dbf::WorkArea& kov() { return *kov_; }

 private:
  bool seek_account(std::string_view code);

  framework::OwnerScope tables_;
  rt::dbf::WorkArea* tetel_;
  rt::dbf::WorkArea* tart_;
  rt::dbf::WorkArea* kov_;
  rt::dbf::WorkArea* szamla_;
  rt::dbf::WorkArea* devnyito_;
};

}  // namespace ledger
