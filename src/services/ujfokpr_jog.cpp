// The rights of the logged-in user and the small data checks that many screens share.
#include "services/ujfokpr_jog.h"

#include "services/ujfokpr_ev.h"

#include <cctype>

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace services {

using rt::core::alltrim;
using rt::core::operator""_852;

namespace {

// Keeps the state of the logged-in user and answers from its rights digits, and holds the checks
// that entry screens run on codes, dates and the current posting. digit reads DJOG through
// login_state, so MJOGKI and JOGKI follow at once when ARCHIVLEKERD swaps the rights. Most checks
// show their own message and return whether the input may stand, but AFABANSZEREPEL returns true
// when it finds an entry and KONTELL returns 0 when nothing objects. STELL, AFABANSZEREPEL and
// KONTELL read the current tetel row, which the caller must have open.
LoginState g_default_login_state;
LoginState* g_login_state = &g_default_login_state;

//! The rights digit at position n (1-based); '0' when the string is shorter.
char digit(int n) {
  const auto& rights = login_state().DJOG;
  // No rights string at all, as after a logout, is answered like a string that is too short: the
  // right is denied.
  if (!rights || n < 1 || static_cast<std::size_t>(n) > rights->size()) return '0';
  return (*rights)[static_cast<std::size_t>(n) - 1];
}

bool all_digits(std::string_view text) {
  // An empty text passes, so callers make sure of the length first.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

//! The area of an alias the caller has open; a run-time error names it when it is not.
rt::dbf::WorkArea& open_area(std::string_view alias) {
  rt::dbf::WorkArea* area = rt::dbf::workspace().find(alias);
  if (area == nullptr) {
    rt::core::Error e;
    e.description = "The table " + std::string(alias) + " is not open";
    throw rt::core::RuntimeError(e);
  }
  return *area;
}

}  // namespace

LoginState& login_state() { return *g_login_state; }
// Gives out the pointer itself, so that assigning to it makes all the functions here work on
// another LoginState, which must outlive its use.
LoginState*& login_state_slot() { return g_login_state; }

std::string service_rights() { return std::string(kRightCount, '1'); }
std::string empty_login_rights() { return "01" + std::string(kRightCount - 2, '0'); }
std::string query_rights() { return std::string(kRightCount, '2'); }

// Tells only denied from granted, so a query right "2" passes as "1" does; JOGKI gives the level.
bool MJOGKI(int n) { return digit(n) != '0'; }

int JOGKI(int n) {
  const char d = digit(n);
  return std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : 0;
}

int JOGOSZLOP(std::string_view journal) {
  // Only the first letter counts. An empty journal is turned into a blank first, because front on
  // an empty view is undefined, and takes the default 19.
  switch (journal.empty() ? ' ' : journal.front()) {
    case 'E': return 14;
    case 'S': return 15;
    case 'B': return 16;
    case 'P': return 17;
    case 'V': return 18;
    case 'X': return 20;
    default: return 19;
  }
}

void ARCHIVLEKERD(bool on) {
  framework::KeepSelection keep;
  LoginState& st = login_state();
  if (on) {
    st.DJOG = query_rights();
    // The code is read from the caller's current partner row, so partner must be open and stand on
    // the company being queried.
    st.ARCHIV_LEKERD = open_area("partner").get("KOD").as_text();
    return;
  }
  // Leaving the query works the rights out again from the kind of login instead of bringing back a
  // saved copy. For a user this reads dolgozo anew, so rights changed in the meantime take effect
  // here.
  st.ARCHIV_LEKERD.clear();
  switch (st.kind) {
    case LoginKind::service: st.DJOG = service_rights(); return;
    case LoginKind::empty: st.DJOG = empty_login_rights(); return;
    case LoginKind::none: st.DJOG.reset(); return;
    case LoginKind::user: break;
  }
  framework::OwnerScope tables("UJFOKPR.ARCHIVLEKERD");
  rt::dbf::WorkArea& dolgozo = tables.open("dolgozo", framework::program_folder());
  framework::area_index(dolgozo).set_order("dolg1");
  // A user removed while the query was open keeps no right at all.
  st.DJOG = framework::area_index(dolgozo).seek(st.DKOD.value_or(""), true)
                ? alltrim(dolgozo.get("JOGOK").as_text())
                : std::string();
}

bool ADOIGELL(std::string_view number, std::string_view country) {
  const std::string digits = rt::core::strtran(alltrim(number), "-");
  // Numbers of another country, or without exactly 11 characters once the dashes are gone, are
  // accepted unchecked. The fixed positions used below rely on this length.
  if (number.empty() || digits.size() != 11 || country != "HU") return true;
  if (!all_digits(digits.substr(0, 8))) {
    framework::W_UZENET("Adószám 1-8 poz. csak számjegyeket tartalmazhat."_852);
    return false;
  }
  if (std::string_view("1245").find(digits[8]) == std::string_view::npos) {
    framework::W_UZENET("Adószám 9. poz 1245 értéket vehet fel."_852);
    return false;
  }
  // Two characters that are not both digits become -1, which the range test below refuses without
  // a message of its own.
  const int county = all_digits(digits.substr(9)) ? std::stoi(digits.substr(9)) : -1;
  if (!((county >= 2 && county <= 44 && county != 21) || county == 51)) {
    framework::W_UZENET("Utolsó két poz. érték hiba."_852);
    return false;
  }
  // For 12345676 the weighted sum of the first seven digits is 9+14+9+4+45+42+21 = 144, and 10 - 4
  // = 6 matches the eighth digit. A sum ending in 0 gives 10, which stands for 0. A mismatch only
  // raises a question and the number is still accepted.
  static constexpr int kWeights[] = {9, 7, 3, 1, 9, 7, 3};
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += kWeights[i] * (digits[static_cast<std::size_t>(i)] - '0');
  const int check = 10 - sum % 10;
  if (digits[7] - '0' != (check == 10 ? 0 : check)) framework::W_UZENET("Helyes az adóigazgatási szám?"_852);
  return true;
}

bool FIELL(std::string_view name) {
  // A blank name passes, since it holds none of the refused characters; whether a name is required
  // is for the caller to decide.
  return alltrim(name).find_first_of(".\\/:;,*") == std::string::npos;
}

// There are three answers: no value when the code is blank or valid, an empty text when it is
// unknown, and a message when it is marked deleted. Callers must test for a value and not for an
// empty text.
std::optional<std::string> afakulcs_hiba(std::string_view code) {
  if (code.empty() || alltrim(code).empty()) return std::nullopt;
  framework::OwnerScope tables("UJFOKPR.AFABE");
  rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", framework::program_folder() / "etalon");
  framework::area_index(kodtabla).set_order("kod");
  // The key is the eight-character group name followed by the code in upper case, so a code typed
  // in lower case is found too.
  if (!framework::area_index(kodtabla).seek(rt::core::padr("AFAKULCS", 8) + rt::core::upper(code), true))
    return std::string();
  if (kodtabla.get("TOROLT").as_bool()) return "Passzív, törölt ÁFA kulcs, nem adható meg."_852;
  return std::nullopt;
}

bool AFABE(std::string_view code) {
  const std::optional<std::string> hiba = afakulcs_hiba(code);
  // An unknown code is refused without a message; only a deleted one is explained.
  if (hiba && !hiba->empty()) framework::W_UZENET(*hiba);
  return !hiba;
}

bool AFASZAMLA_ELL(std::string_view journal, std::string_view account) {
  const std::string head = rt::core::left(account, 3);
  // In a journal beginning with B the account 4661 is refused, while 4651 passes.
  if (journal.empty() || journal.front() != 'B' || (head != "466" && head != "467")) return true;
  framework::W_UZENET("A számlaszám nem szerepelhet BANK naplóban."_852);
  return false;
}

bool STELL(bool show) {
  rt::dbf::WorkArea& tetel = open_area("tetel");
  // Cancellation is tested first, so an entry with both fields filled gets the message for a
  // cancelled one. With show false the answer is the same but silent.
  if (!alltrim(tetel.get("STORNO").as_text()).empty()) {
    if (show) framework::W_UZENET("A bizonylat stornozott, nem módosítható."_852);
    return false;
  }
  if (!alltrim(tetel.get("ST_TT").as_text()).empty()) {
    if (show) framework::W_UZENET("Javító bizonylat, csak a fejrész módosítható, vagy törlés kérhető."_852);
    return false;
  }
  return true;
}

std::string afaban_uzenet() { return "Nem módosítható, lezárt időszakú ÁFA nyilvántartást érintene."_852; }

bool AFABANSZEREPEL(int mode) {
  const std::string tazon = open_area("tetel").get("TAZON").as_text();
  framework::OwnerScope tables("UJFOKPR.AFABANSZEREPEL");
  rt::dbf::WorkArea& afaan = tables.open("afaan", framework::data_state().PATH1);
  rt::dbf::AreaIndex& index = framework::area_index(afaan);
  index.set_order("tazon");
  bool found = index.seek(tazon, true);
  if (!found) {
    // Entries declared through a cash-accounting payment are kept under the payment.
    index.set_order("pf_tazon");
    found = index.seek(tazon, true);
  }
  // The mode picks only the message: 1 says that the entry cannot be changed, 2 that some of its
  // data can, and other values stay silent. The return value is the same for all.
  if (found && mode == 1) framework::W_UZENET(afaban_uzenet());
  if (found && mode == 2)
    framework::W_UZENET(
        "A könyvelési tétel ÁFA bevallásban szerepel, csak olyan adat módosítható;ami a bevallást nem érinti!"_852);
  return found;
}

int KONTELL(bool show) {
  rt::dbf::WorkArea& tetel = open_area("tetel");
  const std::string kind = tetel.get("KONYVTIPUS").as_text();
  // The kinds N and Z are tested before the year, so an opening entry in a closed year gives 1 and
  // not 3, and evek is not read for it. Code 3 also covers dates before the first kept year, as
  // NYITOTT_EV calls those not open.
  const int result = kind == "N"                                       ? 1
                     : kind == "Z"                                     ? 2
                     : !NYITOTT_EV(tetel.get("KONYVELES").as_text()) ? 3
                                                                       : 0;
  if (!show || result == 0) return result;
  static const std::string kMessages[] = {
      "A bizonylat nyitó mérleg bizonylat, nem módosítható."_852,
      "A bizonylat záró mérleg bizonylat, nem módosítható."_852,
      "Lezárt év könyvelési bizonylata nem módosítható; illetve nem vehető fel lezárt évre könyvelési tétel."_852};
  framework::W_UZENET(kMessages[result - 1]);
  return result;
}

bool ELL2(rt::core::DayNumber date) {
  if (date > rt::core::today()) {
    framework::W_UZENET("A megadott dátum nagyobb, mint a napi dátum."_852);
    return false;
  }
  // A year without a row that is not before the first one passes, which agrees with NYITOTT_EV;
  // here the two refusals get separate messages.
  const YearRow row = year_row(UZLETIEV(rt::core::dtos(date)));
  if (row.found && row.closed) {
    framework::W_UZENET("Lezárt üzleti év, nem adható."_852);
    return false;
  }
  if (!row.found && row.before_first) {
    framework::W_UZENET("Ez a dátum nem fogadható el, kisebb mint a rendszerben kezelt legkorábbi év."_852);
    return false;
  }
  return true;
}

bool ALABONT(std::string_view code) {
  // A blank code is answered before szamla is opened, which saves the table scope.
  if (alltrim(code).empty()) return false;
  framework::OwnerScope tables("UJFOKPR.ALABONT");
  return ALABONT(tables.open("szamla"), code);
}

bool ALABONT(rt::dbf::WorkArea& szamla, std::string_view code) {
  const std::string wanted = rt::core::upper(alltrim(code));
  if (wanted.empty()) return false;
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.set_order("sz1");
  if (!index.seek(wanted, true)) return false;
  // In code order the subaccounts follow directly after their parent, so one step is enough: after
  // 466 a next code 4661 means it is subdivided, 467 means it is not. The record of the passed
  // area is left on that next row.
  szamla.skip();
  if (szamla.eof()) return false;
  return rt::core::upper(alltrim(szamla.get("KOD").as_text())).starts_with(wanted);
}

bool NEMALABONTOTT(std::string_view code) {
  // A blank or unknown code also counts as not subdivided and passes, so a true answer does not
  // show that the account exists.
  if (!ALABONT(code)) return true;
  framework::W_UZENET("Alábontott számla nem választható !"_852);
  return false;
}

}  // namespace services
