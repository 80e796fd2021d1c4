// The users of the program: the login, the user administration screen with its user form,
// password dialog and rights editor, and how passwords are kept.
#include "shell/dolgozo.h"

#include <sodium.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "framework/boxchar.h"
#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/transfer.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "shell/program_folder.h"

namespace shell::dolgozo {

namespace fs = rt::core::fs;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::term::input;
using rt::term::screen;

namespace {

void wrong_login() { framework::W_UZENET("Hibás belépés."_852); }

//! libsodium is made ready once; a library that cannot start leaves no way to check a
//! password, which is a run-time error rather than a login let through.
void sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    rt::core::Error e;
    e.description = "The password library could not be started";
    throw rt::core::RuntimeError(e);
  }
}

bool is_hash(std::string_view stored) { return stored.starts_with("$argon2"); }

using folders::PATH0;

//! The user given by the service settings: code and hash, both needed.
bool service_login(std::string_view code, std::string_view typed) {
  const std::string service_code = alltrim(framework::INIBOLKIVESZ("szerviz_kod"));
  const std::string service_hash = alltrim(framework::INIBOLKIVESZ("szerviz_jelszo"));
  if (service_code.empty() || service_hash.empty() || !is_hash(service_hash)) return false;
  if (rt::core::upper(service_code) != alltrim(code)) return false;
  return check_password(service_hash, typed, std::nullopt) == PasswordCheck::match;
}

//! The captions of a login-like window from row 2, column 2, in colour 1, and the four dots
//! of each password field (at `dot_col` of `dot_rows`) in colour 5.
void draw_prompts(std::initializer_list<std::string_view> captions, std::initializer_list<int> dot_rows, int dot_col) {
  auto& s = screen();
  framework::SZIN(1);
  int row = 2;
  for (std::string_view caption : captions) s.say(row++, 2, caption);
  framework::SZIN(5);
  for (int r : dot_rows) s.say(r, dot_col, "....");
  framework::SZIN(1);
}

//! Reads a password key by key at (row, col..col+3) of the current window, echoing nothing:
//! the cell of the next character shows where the typing stands. The upper-cased text, or
//! none when Esc ended it and `esc_leaves`.
std::optional<std::string> read_secret(int row, int col, bool esc_leaves = true) {
  auto& s = screen();
  const rt::term::Attr waiting = rt::term::attr_of("N/W");
  const rt::term::Attr done = rt::term::attr_of("W/R");
  std::string typed;
  while (typed.size() < 4) {
    const int at = col + static_cast<int>(typed.size());
    s.say(row, at, s.text(row, at, 1), waiting);
    int key = 0;
    do key = input().inkey();
    while ((key < 32 || key > 255) && key != rt::term::K_ENTER && key != rt::term::K_ESC);
    s.say(row, at, s.text(row, at, 1), done);
    if (key == rt::term::K_ESC) {
      if (esc_leaves) return std::nullopt;
      break;
    }
    if (key == rt::term::K_ENTER) break;
    typed += rt::core::upper(std::string(1, static_cast<char>(key)));
  }
  return typed;
}

//! Stores a new password for the current `dolgozo` row under its record lock.
void store_password(rt::dbf::WorkArea& dolgozo, std::string_view password) {
  const std::string hash = password.empty() ? std::string() : password_hash(password);
  framework::REC_LOCK();
  dolgozo.put("PASSW", Value(hash));
  dolgozo.unlock();
}

bool table_is_empty(rt::dbf::WorkArea& area) {
  area.go_top();
  return area.eof();
}

}  // namespace

std::string password_hash(std::string_view password) {
  sodium_ready();
  // About a tenth of a second on one core: slow for a guesser, unnoticed at a login. The
  // cost is written into the hash, so a later change still reads the older hashes.
  constexpr unsigned long long kPasses = 3;
  constexpr std::size_t kMemory = std::size_t{16} << 20;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), kPasses, kMemory) != 0) {
    rt::core::Error e;
    e.description = "Out of memory while hashing a password";
    throw rt::core::RuntimeError(e);
  }
  return out;
}

PasswordCheck check_password(std::string_view stored, std::string_view typed, const std::optional<std::string>& key) {
  const std::string value = rt::core::rtrim(stored);
  if (value.empty()) return typed.empty() ? PasswordCheck::match : PasswordCheck::refused;
  if (is_hash(value)) {
    sodium_ready();
    const std::string text(typed);  // the library wants a terminated string
    return crypto_pwhash_str_verify(value.c_str(), text.data(), text.size()) == 0 ? PasswordCheck::match
                                                                                  : PasswordCheck::refused;
  }
  if (!key || key->empty() || typed.empty()) return PasswordCheck::refused;
  // The old cipher keeps the length: the typed password enciphered must be the stored bytes,
  // the rest of the column blank. Blanks the cipher produced at the end were cut off with the
  // padding, so the comparison runs over the enciphered length.
  const std::string cipher = framework::encipher(typed, *key);
  const std::string padded = rt::core::padr(value, static_cast<int>(std::max(value.size(), cipher.size())));
  if (rt::core::rtrim(padded.substr(cipher.size())).size() != 0) return PasswordCheck::refused;
  return sodium_memcmp(cipher.data(), padded.data(), cipher.size()) == 0 ? PasswordCheck::legacy_match
                                                                          : PasswordCheck::refused;
}

std::optional<std::string> password_key() {
  const auto text = fs::read_file(PATH0() / "rodaro.key");
  if (!text) return std::nullopt;
  const std::size_t first_end = text->find('\n');
  if (first_end == std::string::npos) return std::nullopt;
  std::string key = text->substr(first_end + 1);
  key = key.substr(0, key.find_first_of("\r\n"));
  if (key.empty()) return std::nullopt;
  return key;
}

void DOLGOZO_VERZ() {
  framework::TraceFrame frame("DOLGOZO_VERZ");
  constexpr const char* owner = "DOLGOZO.DOLGOZO_VERZ";
  std::vector<rt::dbf::Field> fields;
  {
    framework::OwnerScope tables(owner);
    fields = tables.open("dolgozo", PATH0(), {}, false, false).structure().fields();
  }
  const auto passw = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.name == "PASSW"; });
  if (passw == fields.end() || passw->width >= static_cast<std::uint32_t>(kPasswordWidth)) return;
  passw->width = kPasswordWidth;

  // The wide table is filled under a name of its own and then renamed over the old one, so
  // a stop at any point leaves either the old users or all of them, never half. The old
  // index goes first: the catalogue makes it again at the next open, for whichever table.
  const fs::Path dbf = fs::resolve(PATH0() / "dolgozo.dbf");
  const fs::Path wide = PATH0() / "dolguj.dbf";
  fs::remove_file(wide);
  rt::dbf::Table::create(wide, rt::dbf::Structure(fields));
  {
    framework::OwnerScope tables(owner);
    rt::dbf::Table& old = tables.open("dolgozo", PATH0(), {}, true, false).table();
    rt::dbf::WorkArea& fresh = tables.open("dolguj", PATH0(), {}, true, false);
    rt::dbf::append_from(fresh, old);
    fresh.unlock();
  }
  fs::remove_file(PATH0() / "dolgozo.cdx");
  if (!fs::rename(wide, dbf)) {
    rt::core::Error e;
    e.description = "The user table could not be widened: " + wide.string() + " could not replace " + dbf.string();
    throw rt::core::RuntimeError(e);
  }
}

bool BEJELENTK() {
  framework::TraceFrame frame("BEJELENTK");
  framework::ScopedWindow window({.top = 25, .left = 25, .height = 5, .width = 45, .title = "Bejelentkezés"_852});
  framework::OwnerScope tables("DOLGOZO.BEJELENTK");
  rt::dbf::WorkArea& dolgozo = tables.open("dolgozo", PATH0());
  framework::area_index(dolgozo).set_order("dolg1");
  services::LoginState& login = services::login_state();
  for (;;) {
    draw_prompts({"Azonosító   :               "_852, "Jelszó      :               "_852}, {3}, 16);
    Value code_value(std::string(2, ' '));
    framework::Form form;
    form.field(2, 16, "", code_value).picture("@!");
    framework::READMODAL(form.gets());
    if (input().last_key() == rt::term::K_ESC) return false;
    const std::string code = alltrim(code_value.as_text());
    const std::optional<std::string> typed = read_secret(3, 16);
    if (!typed) return false;

    if (service_login(code, *typed)) {
      login = {.DKOD = code, .DJOG = services::service_rights(), .ARCHIV_LEKERD = login.ARCHIV_LEKERD,
               .kind = services::LoginKind::service};
      return true;
    }
    if (code.empty()) {
      if (typed->empty() && table_is_empty(dolgozo)) {
        framework::W_UZENET(
            "A belépési kódnak csak a Felhasználók/jogosultságok menüpont hívására van jogosultsága.;Ha nincs felvéve dolgozó, akkor vegyen fel egy új Felhasználót és határozza meg jogosultságait."_852);
        login = {.DKOD = std::string(), .DJOG = services::empty_login_rights(),
                 .ARCHIV_LEKERD = login.ARCHIV_LEKERD, .kind = services::LoginKind::empty};
        return true;
      }
      wrong_login();
      continue;
    }
    if (framework::area_index(dolgozo).seek(code, true)) {
      const PasswordCheck check = check_password(dolgozo.get("PASSW").as_text(), *typed, password_key());
      if (check == PasswordCheck::legacy_match) store_password(dolgozo, *typed);
      if (check != PasswordCheck::refused) {
        login = {.DKOD = code, .DJOG = alltrim(dolgozo.get("JOGOK").as_text()),
                 .ARCHIV_LEKERD = login.ARCHIV_LEKERD, .kind = services::LoginKind::user};
        return true;
      }
    }
    wrong_login();
  }
}

namespace {

const char* const kNoUserRight = "Nincs jogosultsága felhasználó módosításra";

//! The code check of the user form: a code not yet used, or in mode 2 the edited row's own.
bool code_ok(rt::dbf::WorkArea& dolgozo, std::string_view code, int mode) {
  if (alltrim(code).empty()) return false;
  framework::KeepSelection keep;
  const std::uint32_t edited = dolgozo.recno();
  const bool found = framework::area_index(dolgozo).seek(alltrim(code), true);
  const std::uint32_t at = dolgozo.recno();
  dolgozo.go_to(edited);
  return !found || (mode == 2 && at == edited);
}

//! The user form on the browse row: mode 1 a new user, 2 the current one. True only when a
//! row was added (the area stands on it then).
bool user_form(rt::widgets::Browse& browse, rt::dbf::WorkArea& dolgozo, int mode) {
  if (services::JOGKI(2) != 1) {
    framework::W_UZENET(std::string(rt::core::utf8_to_cp852(kNoUserRight)) + ".");
    return false;
  }
  const int row = browse.data_top() + (mode == 1 ? 0 : browse.row_pos());
  const bool empty = dolgozo.eof();
  Value code(mode == 2 && !empty ? dolgozo.get("KOD").as_text() : std::string(2, ' '));
  Value name(mode == 2 && !empty ? dolgozo.get("NEV").as_text() : std::string(25, ' '));
  framework::MENUSORT(0);
  framework::MENUSORT(-1);
  framework::Form form;
  form.field(row, browse.column_screen_col(0), "", code).picture("@!").colour(framework::MSZIN(5)).valid([&] {
    return code_ok(dolgozo, code.as_text(), mode);
  });
  form.field(row, browse.column_screen_col(1), "", name).colour(framework::MSZIN(5)).valid([&] {
    return !alltrim(name.as_text()).empty();
  });
  framework::READMODAL(form.gets());
  if (input().last_key() == rt::term::K_ESC) return false;
  // The check ran when the code was left; a form ended from the name still needs it.
  if (!code_ok(dolgozo, code.as_text(), mode) || alltrim(name.as_text()).empty()) return false;
  // A user who renames their own code stays the logged-in user under the new one.
  std::optional<std::string>& own = services::login_state().DKOD;
  const bool renames_self = mode == 2 && own && alltrim(dolgozo.get("KOD").as_text()) == *own;
  if (mode == 1) framework::ADD_REC();
  framework::REC_LOCK();
  dolgozo.put("KOD", Value(rt::core::upper(alltrim(code.as_text()))));
  if (renames_self) own = rt::core::upper(alltrim(code.as_text()));
  dolgozo.put("NEV", name);
  dolgozo.unlock();
  return mode == 1;
}

//! The password dialog for the current `dolgozo` row.
void password_dialog(rt::dbf::WorkArea& dolgozo) {
  framework::ScopedWindow window({.top = 30, .left = 10, .height = 6, .width = 40, .title = "Jelszó csere"_852});
  std::string password;
  for (;;) {
    draw_prompts({"Jelszó     :"_852, "Ellenőrzés :"_852}, {2, 3}, 15);
    const std::optional<std::string> first = read_secret(2, 15);
    if (!first) return;
    const std::string second = read_secret(3, 15, false).value_or("");
    if (*first == second) {
      password = *first;
      break;
    }
    framework::W_UZENET("Nem egyezik a megadott jelszó."_852);
  }
  if (password.empty()) {
    framework::W_UZENET(alltrim(dolgozo.get("PASSW").as_text()).empty() ? "Nincs megadva a Felhasználóhoz jelszó!"_852
                                                                         : "A jelszó nem került módosításra!"_852);
    return;
  }
  store_password(dolgozo, password);
}

//! The rights editor's rows: caption and shown value.
struct RightRow {
  std::string caption;
  std::string value;
};

const char* const kYes = "Igen  ";
const char* const kQuery = "Lekérd";
const char* const kNo = "Nem   ";

//! The users for whom `counts` holds, `dolgozo` left on the row it stood on. Walked rather
//! than taken from the index, whose key count still holds the rows deleted for reuse.
template <class F>
int count_users(rt::dbf::WorkArea& dolgozo, F counts) {
  const std::uint32_t edited = dolgozo.recno();
  int count = 0;
  for (dolgozo.go_top(); !dolgozo.eof(); dolgozo.skip())
    if (counts()) ++count;
  dolgozo.go_to(edited);
  return count;
}

//! The users that hold right 2 in full.
int user_administrators(rt::dbf::WorkArea& dolgozo) {
  return count_users(dolgozo, [&] { return rt::core::substr(dolgozo.get("JOGOK").as_text(), 2, 1) == "1"; });
}

}  // namespace

void JOGOSULTSAG(const rt::widgets::Browse& users) {
  framework::TraceFrame frame("JOGOSULTSAG");
  rt::dbf::WorkArea& dolgozo = framework::current_area();
  const std::string rights = alltrim(dolgozo.get("JOGOK").as_text());
  const std::string yes = rt::core::utf8_to_cp852(kYes), query = rt::core::utf8_to_cp852(kQuery),
                    no = rt::core::utf8_to_cp852(kNo);
  std::vector<RightRow> rows;
  {
    framework::OwnerScope tables("DOLGOZO.JOGOSULTSAG");
    rt::dbf::WorkArea& jogok = tables.open("jogok", PATH0(), {}, false, false);
    for (jogok.go_top(); !jogok.eof(); jogok.skip()) {
      const std::string d = rt::core::substr(rights, static_cast<int>(rows.size()) + 1, 1);
      rows.push_back({jogok.get("NEV").as_text(), d == "1" ? yes : d == "2" ? query : no});
    }
  }
  const int browse_row = users.data_top() + users.row_pos();
  const framework::WindowSpec place{.top = browse_row + 2,
                                    .left = 15,
                                    .height = std::min(screen().max_row() - browse_row - 4, 25),
                                    .width = 50,
                                    .title = "Jogosultságok kezelése"_852};
  {
    framework::ScopedWindow window(place);
    rt::widgets::Browse browse(1, 1, place.height - 2, place.width - 2);
    rt::widgets::BrowseColumn caption;
    caption.width = 30;
    caption.value = [&] { return Value(rows[static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1)].caption); };
    browse.add_column(std::move(caption));
    rt::widgets::BrowseColumn value;
    value.width = 6;
    value.value = [&] { return Value(rows[static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1)].value); };
    browse.add_column(std::move(value));
    browse.set_colour_spec("W/B  , B/W , W+/B , GR+/R , W/G , BG+/B , N+/W , N/G");
    browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(rows.size()));
    framework::attach_array(browse);
    framework::Menu bar{{"[Nem használhatja(Del)]"_852, rt::term::K_DEL, true, false, -1},
                        {"[Használhatja(Ins)"_852, rt::term::K_INS, true, false, -1},
                        {"[Lekérdezés(Alt-L)"_852, rt::term::K_ALT_L, true, false, 0},
                        {"[Kilépés(Esc)"_852, rt::term::K_ESC, true, false, 0}};
    framework::MENUSOR(bar, "defaultszurke", false, false);
    // Right 2 in full stays with its last holder, neither refused nor made query-only: the
    // empty login is refused once a user exists, so nobody could manage the users again.
    const auto keeps_last_administrator = [&](std::size_t at) {
      if (at != 1 || rt::core::substr(dolgozo.get("JOGOK").as_text(), 2, 1) != "1" ||
          user_administrators(dolgozo) != 1)
        return false;
      framework::W_UZENET(
          "Nem veheti el a felhasználói módosítás jogosultságot, mert;utána nem fog tudni felhasználót felvenni."_852);
      return true;
    };
    const auto on_key = [&](const MenuKey& key) {
      const std::size_t at = static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1);
      if (key == MenuKey(rt::term::K_ESC)) return framework::KeyOutcome::close;
      if (key == MenuKey(rt::term::K_ALT_L)) {
        if (services::JOGKI(2) != 1) return framework::KeyOutcome::handled;
        if (keeps_last_administrator(at)) return framework::KeyOutcome::redraw;
        if (at == 0) {
          framework::W_UZENET("Rendszeradminisztrátor - lekérdezés jogosultságnak nincs értelme."_852);
        } else if (at == 2) {
          framework::W_UZENET("Jelszó módosításnál nincs lekérdezés hozzárendelésnek értelme."_852);
        } else {
          rows[at].value = query;
          rows[0].value = no;
        }
        return framework::KeyOutcome::redraw;
      }
      if (key == MenuKey(rt::term::K_DEL)) {
        if (services::JOGKI(2) != 1) return framework::KeyOutcome::handled;
        if (keeps_last_administrator(at)) return framework::KeyOutcome::redraw;
        rows[at].value = no;
        rows[0].value = no;
        return framework::KeyOutcome::redraw;
      }
      if (key == MenuKey(rt::term::K_INS)) {
        if (at == 0)
          for (auto& r : rows) r.value = yes;
        else
          rows[at].value = yes;
        return framework::KeyOutcome::redraw;
      }
      return framework::KeyOutcome::ignored;
    };
    framework::run_browse({.browse = &browse, .bar = &bar, .on_key = on_key});
  }
  std::string stored;
  for (const auto& r : rows) stored += r.value == yes ? '1' : r.value == query ? '2' : '0';
  framework::REC_LOCK();
  dolgozo.put("JOGOK", Value(stored));
  dolgozo.unlock();
}

void FELHASZN() {
  framework::TraceFrame frame("FELHASZN");
  framework::DataState& data = framework::data_state();
  const fs::Path previous_path = data.search_path;
  struct PathBack {
    framework::DataState& data;
    fs::Path path;
    ~PathBack() { data.search_path = path; }
  } path_back{data, previous_path};
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Felhasználók / jogosultságok"_852);
  data.search_path = PATH0();
  framework::OwnerScope tables("DOLGOZO.FELHASZN");
  rt::dbf::WorkArea& dolgozo = tables.open("dolgozo", PATH0());
  framework::area_index(dolgozo).set_order("dolg1");

  auto& s = screen();
  s.box(3, 5, 15, 38, framework::BOXCHAR("double") + " ", s.colour_pair(1));
  // The code column is as wide as its heading, so "Kód" reads whole over the two-character
  // codes; the browse takes the box's column 36 for it, keeping the name 25 wide.
  rt::widgets::Browse browse(4, 6, 14, 36);
  rt::widgets::BrowseColumn code;
  code.heading = "Kód"_852;
  code.width = 3;
  code.value = [&] { return dolgozo.get("KOD"); };
  browse.add_column(std::move(code));
  rt::widgets::BrowseColumn name;
  name.heading = "Név"_852;
  name.width = 25;
  name.value = [&] { return dolgozo.get("NEV"); };
  browse.add_column(std::move(name));
  browse.set_column_separator(" │ "_852);
  browse.set_heading_separator("─"_852);
  browse.set_colour_spec("W/B , B/W , W+/B , GR+/R , W/G  , GR+/G , N/W ");
  framework::attach_table(browse, dolgozo);
  const auto restart = [&] {
    dolgozo.go_top();
    const framework::TablePosition at = framework::table_position(dolgozo);
    browse.cargo = framework::BrowseCargo::for_table(at.position, at.count);
    browse.refresh_all();
  };
  restart();
  const auto stand_on = [&](std::uint32_t recno) {
    dolgozo.go_to(recno);
    const framework::TablePosition at = framework::table_position(dolgozo);
    browse.cargo = framework::BrowseCargo::for_table(at.position, at.count);
    browse.refresh_all();
  };

  framework::Menu bar{{"[Új felhasználó(Ins)]"_852, rt::term::K_INS, true, false, -1},
                      {"[Jogok(Enter)]"_852, rt::term::K_ENTER, true, false, 0},
                      {"[Törlés(Del)]"_852, rt::term::K_DEL, true, false, -1},
                      {"[Módosítás(F3)]"_852, rt::term::K_F3, true, false, 0},
                      {"[Jelszó(F4)]"_852, rt::term::K_F4, true, false, 0}};
  framework::MENUSOR(bar);
  const std::string no_right = rt::core::utf8_to_cp852(kNoUserRight);
  bool navigating = false;
  const auto before_wait = [&] {
    if (navigating && (browse.hit_top() || browse.hit_bottom())) s.tone(100, 2);
    navigating = false;
  };
  const auto on_key = [&](const MenuKey& key) {
    using framework::KeyOutcome;
    const bool empty = dolgozo.eof();
    const std::string own = services::login_state().DKOD.value_or("");
    if (key == MenuKey(rt::term::K_ESC)) return KeyOutcome::close;
    if (key == MenuKey(rt::term::K_DEL)) {
      if (empty) return KeyOutcome::handled;
      if (services::JOGKI(2) != 1) {
        framework::W_UZENET(no_right);
      } else if (count_users(dolgozo, [] { return true; }) == 1) {
        framework::W_UZENET("Csak egy felhasználó van a rendszerben, nem lehet törölni."_852);
      } else if (alltrim(dolgozo.get("KOD").as_text()) == alltrim(own)) {
        framework::W_UZENET("A bejelentkező felhasználó kódot nem lehet törölni."_852);
      } else if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") == MenuKey("I")) {
        framework::RECTORL();
        restart();
      }
      return KeyOutcome::redraw;
    }
    if (key == MenuKey(rt::term::K_ENTER)) {
      if (empty) return KeyOutcome::handled;
      if (services::JOGKI(2) == 1)
        JOGOSULTSAG(browse);
      else
        framework::W_UZENET(no_right);
      return KeyOutcome::redraw;
    }
    if (key == MenuKey(rt::term::K_INS)) {
      if (user_form(browse, dolgozo, 1)) {
        // The new row, not the last one: the list runs in code order, and the password
        // dialog must open for the user just added.
        stand_on(dolgozo.recno());
        browse.stabilize();
        password_dialog(dolgozo);
      } else {
        browse.refresh_all();
      }
      framework::MENUSOR(bar);
      return KeyOutcome::redraw;
    }
    if (key == MenuKey(rt::term::K_F3)) {
      if (empty) return KeyOutcome::handled;
      const std::uint32_t edited = dolgozo.recno();
      user_form(browse, dolgozo, 2);
      stand_on(edited);
      framework::MENUSOR(bar);
      return KeyOutcome::redraw;
    }
    if (key == MenuKey(rt::term::K_F4)) {
      if (empty) return KeyOutcome::handled;
      if (alltrim(dolgozo.get("KOD").as_text()) != alltrim(own) && services::JOGKI(3) != 1)
        framework::W_UZENET("Nincs jogosultsága más felhasználó jelszavának módosítására"_852);
      else
        password_dialog(dolgozo);
      return KeyOutcome::redraw;
    }
    navigating = true;
    return KeyOutcome::ignored;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .before_wait = before_wait, .on_key = on_key});
}

}  // namespace shell::dolgozo
