// The rights of the logged-in user and the small data checks that many screens share: the
// rights tests, the query mode of a company restored from an archive, the tax-number,
// file-name and VAT-rate checks, the tests whether a stored entry may still be changed, and
// whether an account is subdivided.
//
//   Rule 1: the login state lives here, below every screen that asks for a right; the shell's
//           login fills it, everything above reads it.
//   Rule 2: a missing digit of the rights string is "0": a string shorter than the rights
//           table never grants a right it does not name.
//   Rule 3: every check that refuses with a message uses the message dialog and leaves the
//           caller where it was (the selected area is selected again).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/current.h"
#include "runtime/core/date.h"

namespace rt::dbf {
class WorkArea;
}

namespace services {

//! How the user in force got in; query mode is kept apart in ARCHIV_LEKERD.
enum class LoginKind { none, user, service, empty };

//! The login part of the program-wide state.
struct LoginState {
  std::optional<std::string> DKOD;  //!< the logged-in user; none until the first login
  std::optional<std::string> DJOG;  //!< that user's rights digits (query mode: all "2")
  std::string ARCHIV_LEKERD;        //!< the company restored for queries, "" when none
  LoginKind kind = LoginKind::none;
};

//! The state in force: the program's for the run, else a default one.
LoginState& login_state();
LoginState*& login_state_slot();
using LoginStateScope = rt::core::CurrentScope<LoginState, &login_state_slot>;

//! The number of rights a rights string carries.
inline constexpr int kRightCount = 30;
//! The fixed strings of the special logins and of query mode.
std::string service_rights();      // 30 x "1"
std::string empty_login_rights();  // "01" + 28 x "0"
std::string query_rights();        // 30 x "2"

//! Digit n of the rights string in force is not "0".
bool MJOGKI(int n);
//! The value of digit n (0 for a missing or non-digit one).
int JOGKI(int n);
//! The right position of a journal kind (the first letter of the journal code).
int JOGOSZLOP(std::string_view journal);

//! Query mode on: every right "2" and ARCHIV_LEKERD the KOD of the current `partner` row.
//! Off: ARCHIV_LEKERD empty and the logged-in user's rights back.
void ARCHIVLEKERD(bool on);

//! False only for a malformed Hungarian tax number; a wrong check digit only warns.
bool ADOIGELL(std::string_view number, std::string_view country);
//! False when the name holds a character that no file name may hold here.
bool FIELL(std::string_view name);
//! True for an empty code or a VAT rate of the shared code table that is not withdrawn.
bool AFABE(std::string_view code);
//! AFABE without a screen: none when the rate passes; "" for a code the table lacks; the
//! message for a withdrawn one.
std::optional<std::string> afakulcs_hiba(std::string_view code);
//! False, with a message, for a VAT account (466, 467) in a bank journal.
bool AFASZAMLA_ELL(std::string_view journal, std::string_view account);
//! The current `tetel` entry is neither reversed nor correcting (messages with `show`).
bool STELL(bool show);
//! The current `tetel` entry is in a VAT return; mode 1 or 2 chooses the message, 0 none.
bool AFABANSZEREPEL(int mode = 0);
//! The message of mode 1, for callers that send it elsewhere than a window (852 text).
std::string afaban_uzenet();
//! Whether the current `tetel` entry may be changed: 0 yes, 1 opening entry, 2 closing
//! entry, 3 closed year; with `show` the reason is shown.
int KONTELL(bool show);
//! Whether a posting date may be used: not after today, not in a closed business year, not
//! before the first business year.
bool ELL2(rt::core::DayNumber date);
//! The account has sub-accounts in the chart (`szamla`).
bool ALABONT(std::string_view code);
//! The same read through `szamla`, an area of the chart the caller holds open for a run of
//! checks (its order and record are moved), at the cost of no scope per check.
bool ALABONT(rt::dbf::WorkArea& szamla, std::string_view code);
//! False, with a message, for a subdivided account: only leaf accounts can be posted.
bool NEMALABONTOTT(std::string_view code);

}  // namespace services
