// The users of the program: the login, the user administration screen with its user form,
// password dialog and rights editor, and how passwords are kept.
//
//   Rule 1: PASSW holds a salted, slow one-way hash of the upper-cased password, or blanks
//           for no password (then only the empty password opens it). A row of an older
//           program folder may still hold the old cipher under the installation's password
//           key: it is checked with that cipher and rewritten as a hash at its next login.
//   Rule 2: the program text holds no code or password of its own: the service login works
//           only with the code and password hash the installation settings give it.
//   Rule 3: the empty login exists only to make the first user, so it is refused once
//           `dolgozo` holds a row.
//   Rule 4: the rights string is stored on every exit from the rights editor; a changed right
//           takes effect at that user's next login.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt::widgets {
class Browse;
}

namespace shell::dolgozo {

//! The width PASSW needs for a hash; narrower columns are widened at start-up.
inline constexpr int kPasswordWidth = 128;

//! A salted, slow one-way hash of the password (as typed: the caller upper-cases it).
std::string password_hash(std::string_view password);
//! How a stored PASSW compares with a typed (upper-cased) password.
enum class PasswordCheck {
  match,         //!< a hash, or blanks with the empty password
  legacy_match,  //!< the old cipher under the password key: to be rewritten as a hash
  refused,       //!< wrong, or a value that is neither a hash nor a readable cipher
};
//! Compares in constant time; `key` is the installation's password key (none: no legacy
//! value can be read).
PasswordCheck check_password(std::string_view stored, std::string_view typed, const std::optional<std::string>& key);
//! The installation's password key: the second line of "rodaro.key" in the program folder,
//! beside the cipher key; none when missing or empty.
std::optional<std::string> password_key();

//! Widens PASSW of `dolgozo` in the program folder to kPasswordWidth, keeping every row.
void DOLGOZO_VERZ();

//! Login: true when a user logged in (DKOD and DJOG set), false on Esc.
bool BEJELENTK();
//! The user administration screen.
void FELHASZN();
//! The rights editor of the current `dolgozo` row; `browse` is the user list it opens over.
void JOGOSULTSAG(const rt::widgets::Browse& browse);

}  // namespace shell::dolgozo
