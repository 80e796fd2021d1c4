// The opening currency balances: the account test, the store and the screen with its form.
#include "currency/devarf.h"

#include <utility>

#include "currency/shared.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/kodtabla.h"
#include "masterdata/szlaker.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_nyelv.h"

namespace currency {

namespace {

using framework::KeyOutcome;
using masterdata::company_folder;
using masterdata::open_company_table;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

using shared::kAccountWidth;
// Seventeen characters, the same as the width of the list's amount column, so widening one means
// widening the other. The form edits the amount with its own, shorter picture.
constexpr const char* kAmountPicture = "99,999,999,999.99";
// Shared by the list column, whose width of 11 is this picture's length, and the form's rate
// field. Its four decimals match those used when ARF is written.
constexpr const char* kRatePicture = "99,999.9999";

using shared::trimmed;

//! The chart's row of `code`, when it is there: the area stands on it.
bool seek_account(WorkArea& szamla, std::string_view code) {
  // Both sides are trimmed and upper-cased, so " 384a " finds "384A". The key is padded to the
  // full account width for the exact seek, and the row's own KOD is then compared again. A blank
  // code is refused before any seek.
  const std::string wanted = rt::core::upper(alltrim(code));
  return !wanted.empty() && framework::area_index(szamla).seek(padr(wanted, kAccountWidth), true) && !szamla.eof() &&
         rt::core::upper(trimmed(szamla, "KOD")) == wanted;
}

std::string mode_text(int mode) {
  // 0 is the default of DevSzlaInfo::ertmod, so an account that was not found gives blank text
  // without a lookup. A mode that ERTMOD does not hold gives blank text too.
  if (mode == 0) return {};
  return masterdata::KODNEV("ERTMOD", Value(std::to_string(mode))).value_or("");
}

//! The record stands on `recno` and still carries the year and account it was read with
//! (rule 3). Called under the record's lock.
bool still_the_row(WorkArea& devnyito, const DevNyito& found) {
  // End of file and deletion are tested before the fields are read. The account is compared
  // without regard to case, the year exactly.
  return !devnyito.eof() && !devnyito.deleted() && trimmed(devnyito, "EV") == found.ev &&
         rt::core::upper(trimmed(devnyito, "SZAMLA")) == rt::core::upper(found.szamla);
}

}  // namespace

// ---- The account test and the store ----------------------------------------------------------

bool four_digit_year(std::string_view year) {
  if (year.size() != 4) return false;
  for (char c : year)
    if (c < '0' || c > '9') return false;
  return true;
}

// The tests run in a fixed order and the first failure sets `message`: in the chart, not
// subdivided, then a foreign currency. `dnem` and `ertmod` are already filled when one of the
// later two refuses, so a caller can still show them.
DevSzlaInfo DEVSZLA(std::string_view code) {
  DevSzlaInfo out;
  {
    framework::OwnerScope tables("DEVARF.DEVSZLA");
    WorkArea& szamla = open_company_table(tables, "szamla", "sz1");
    if (!seek_account(szamla, code)) {
      out.message = "Nincs ilyen főkönyvi számla."_852;
      return out;
    }
    // Upper-casing here is what lets the "HUF" comparison below catch a currency entered in small
    // letters.
    out.dnem = rt::core::upper(trimmed(szamla, "DNEM"));
    out.ertmod = static_cast<int>(szamla.get("ERTMOD").as_number());
  }
  if (services::ALABONT(code)) {
    out.message = "A számla alábontott, nem választható."_852;
    return out;
  }
  if (out.dnem.empty() || out.dnem == "HUF") {
    out.message = "A számlához nem rendeltek devizanemet."_852;
    return out;
  }
  // Mode 3 fills only `note` and leaves `message` empty, so devny_refusal accepts the account and
  // only the form shows the text.
  if (out.ertmod == 3)
    out.note =
        "Nyilvántartási árnál nem szükséges megadni a nyitó pénzkészletet és árfolyamot;(a program nem számol vele)."_852;
  return out;
}

// The account is judged first: with a bad account and a rate of 0, the account's message is the
// one returned. The amount is not tested, as zero and negative openings are allowed.
std::string devny_refusal(const DevNyito& row) {
  const DevSzlaInfo account = DEVSZLA(row.szamla);
  if (!account.message.empty()) return account.message;
  if (!four_digit_year(row.ev)) return "Hibás üzleti év."_852;
  if (row.arf <= 0) return "Az árfolyam nem lehet 0 vagy kisebb."_852;
  return {};
}

bool devny_store(const DevNyito& row, std::optional<std::uint32_t> recno, const DevNyito& found, std::string& message) {
  // The row is tested before the table is opened or a record locked, so a refused row leaves
  // nothing to undo. This also covers callers that bypass the form's own checks.
  message = devny_refusal(row);
  if (!message.empty()) return false;
  framework::OwnerScope tables("DEVARF.DEVNY_IR");
  WorkArea& devnyito = open_company_table(tables, "devnyito", "devny");
  // ADD_REC, REC_LOCK and RECTORL are given no area, so devnyito has to be the selected one before
  // they are called.
  rt::dbf::workspace().select(devnyito.number());
  if (recno) {
    devnyito.go_to(*recno);
    // Lock first, compare second: in the other order another workstation could change the row
    // between the comparison and the writing.
    framework::REC_LOCK();
    if (!still_the_row(devnyito, found)) {
      devnyito.unlock();
      message = "A tételt időközben törölték."_852;
      return false;
    }
  } else {
    framework::ADD_REC();
    framework::REC_LOCK();
  }
  devnyito.put("EV", Value(row.ev));
  // Stored in capitals and padded to the account width, the same form in which devny_rows builds
  // its search key.
  devnyito.put("SZAMLA", Value(padr(rt::core::upper(row.szamla), kAccountWidth)));
  devnyito.put("OSSZEG", Value::number(row.osszeg, 2));
  devnyito.put("ARF", Value::number(row.arf, 4));
  devnyito.unlock();
  return true;
}

bool devny_delete(std::uint32_t recno, const DevNyito& found) {
  framework::OwnerScope tables("DEVARF.DEVNY_TORL");
  WorkArea& devnyito = open_company_table(tables, "devnyito", "devny");
  rt::dbf::workspace().select(devnyito.number());
  devnyito.go_to(recno);
  framework::REC_LOCK();
  // Decided once under the lock and kept, because the lock is released on both paths before the
  // answer is returned.
  const bool there = still_the_row(devnyito, found);
  if (there) framework::RECTORL();
  devnyito.unlock();
  return there;
}

std::vector<std::uint32_t> devny_rows(std::string_view year, std::string_view account) {
  std::vector<std::uint32_t> out;
  framework::OwnerScope tables("DEVARF.DEVNY_SOROK");
  WorkArea& devnyito = open_company_table(tables, "devnyito", "devny");
  rt::dbf::AreaIndex& index = framework::area_index(devnyito);
  // The key is the year followed by the padded account. Without the padding, a search for "384"
  // could not be told from the beginning of "3841".
  const std::string key = alltrim(year) + padr(rt::core::upper(alltrim(account)), kAccountWidth);
  if (!index.seek(key, true)) return out;
  // Rows with equal keys stand next to each other in the index, so the walk ends at the first
  // different key or at the end of the table.
  for (; !devnyito.eof() && index.current_key() == key; devnyito.skip()) out.push_back(devnyito.recno());
  return out;
}

// ---- The screen --------------------------------------------------------------------------------

namespace {

DevNyito row_of(WorkArea& devnyito) {
  // The values are matched to DevNyito by position. Account and year are both strings, so swapping
  // them would still compile and would break the comparison in still_the_row.
  return {trimmed(devnyito, "SZAMLA"), trimmed(devnyito, "EV"), devnyito.get("OSSZEG").as_number(),
          devnyito.get("ARF").as_number()};
}

//! The form: 1 a new row, 2 the current one. True when a row was stored.
bool NYITOARFMOD(int mode) {
  WorkArea& devnyito = masterdata::selected_area("DEVNYITO");
  if (mode == 2 && devnyito.eof()) return false;
  // Left empty for a new row, which makes devny_store append instead of writing into an existing
  // record.
  const std::optional<std::uint32_t> recno =
      mode == 2 ? std::optional<std::uint32_t>(devnyito.recno()) : std::optional<std::uint32_t>();
  // Copied before the form opens. It stays unchanged while the user edits, so devny_store can
  // compare the locked record with what was read at the start.
  const DevNyito found = mode == 2 ? row_of(devnyito) : DevNyito{};
  // The form edits these values in place. They are declared outside the window's block because the
  // row is built from them after the window has closed.
  Value szamla(padr(found.szamla, kAccountWidth)), ev(padr(found.ev, 4)), osszeg(Value::number(found.osszeg, 2)),
      arf(Value::number(found.arf, 4));
  bool stored = false;
  {
    framework::ScopedWindow window(framework::WindowSpec{
        .top = 20, .left = 20, .height = 9, .width = 60, .title = "Nyitó deviza pénzkészlet és árfolyama"_852});
    auto& s = rt::term::screen();
    // Both texts are padded to a fixed width so that a shorter or blank one wipes out what the
    // previous account left there.
    const auto show_account = [&s](const DevSzlaInfo& info) {
      s.say(2, 17, padr(info.dnem, 3));
      s.say(3, 17, padr(mode_text(info.ertmod), 30));
    };
    if (mode == 2) show_account(DEVSZLA(found.szamla));
    framework::Form form;
    form.field(1, 1, "Számlaszám    :"_852, szamla).valid([&](rt::widgets::Get& g) {
      return masterdata::check_field(g, [&](std::string& code) {
        // DEVSZLA tests the code as KODGET_SZAMLA leaves it. A blank account is refused even when
        // KODGET_SZAMLA accepts it.
        if (!masterdata::KODGET_SZAMLA("I", std::nullopt, code) || alltrim(code).empty()) return false;
        const DevSzlaInfo info = DEVSZLA(code);
        if (!info.message.empty()) {
          framework::W_UZENET(info.message);
          return false;
        }
        if (!info.note.empty()) framework::W_UZENET(info.note);
        show_account(info);
        return true;
      });
    });
    s.say(2, 1, "Devizanem     :"_852);
    s.say(3, 1, "Értékelési mód:"_852);
    // The trimmed text must still have four digits, so a partly filled "202 " keeps the user in
    // the field.
    form.field(4, 1, "Üzleti év     :"_852, ev).picture("9999").valid([](rt::widgets::Get& g) {
      return four_digit_year(alltrim(g.buffer_value().as_text()));
    });
    form.field(5, 1, "Nyitó összeg  :"_852, osszeg).picture("9999,999,999.99");
    form.field(6, 1, "Árfolyam      :"_852, arf).picture(kRatePicture).valid([](rt::widgets::Get& g) {
      return g.buffer_value().as_number() > 0;
    });
    framework::GENERAL_READ(form.gets());
    // Read straight after the form ends, before a message window can take another key. Up to here
    // `stored` only means that the form was not left with Esc; devny_store has the final word.
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  if (!stored) return false;
  const DevNyito row{rt::core::upper(alltrim(szamla.as_text())), alltrim(ev.as_text()), osszeg.as_number(),
                     arf.as_number()};
  std::string message;
  if (!devny_store(row, recno, found, message)) {
    framework::W_UZENET(message);
    return false;
  }
  return true;
}

// Gives 0 when there is no row or the question is not answered with "I", and 2 once devny_delete
// has been called.
int NYITOTORLES() {
  WorkArea& devnyito = masterdata::selected_area("DEVNYITO");
  if (devnyito.eof()) return 0;
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  const std::uint32_t recno = devnyito.recno();
  devny_delete(recno, row_of(devnyito));
  return 2;
}

}  // namespace

void DEVNY() {
  framework::TraceFrame frame("DEVNY");
  services::KONYVBE("11.");
  masterdata::ScreenFrame screen_frame({.title = "Nyitó deviza pénzkészlet és árfolyama"_852,
                                        .owner = "DEVARF.DEVNY",
                                        .table = "devnyito",
                                        .folder = company_folder(),
                                        .inner = {.top = 3, .left = 5, .height = 20, .width = 90},
                                        .rule_up = 5});
  WorkArea& devnyito = screen_frame.area();
  // Opened under the screen's own tables, so the chart stays open while the list is shown and the
  // two computed columns can look accounts up in it.
  WorkArea& szamla = open_company_table(screen_frame.tables(), "szamla", "sz1");
  // Selects devnyito again after the chart was opened; the list and its actions work on that area.
  rt::dbf::workspace().select(devnyito.number());
  // The account's currency and mode, blank for an account gone from the chart (rule 4).
  const auto of_account = [&szamla](WorkArea& row, bool currency) {
    // Each of the two computed cells does its own seek in the chart, which moves only `szamla` and
    // leaves the list's row where it is.
    if (!seek_account(szamla, trimmed(row, "SZAMLA"))) return Value(std::string());
    if (currency) return Value(trimmed(szamla, "DNEM"));
    return Value(mode_text(static_cast<int>(szamla.get("ERTMOD").as_number())));
  };

  masterdata::MasterScreenSpec setup;
  setup.area = &devnyito;
  setup.bottom = rt::term::screen().max_row() - 6;
  setup.search = false;
  // The same order that devny_rows searches, so the list runs by year and then by account.
  setup.orders = {{"devny", 1}};
  setup.columns = {
      {"Számla"_852, [](WorkArea& a) { return a.get("SZAMLA"); }, kAccountWidth},
      {"Dnem", [of_account](WorkArea& a) { return of_account(a, true); }, 4},
      {"Érték.mód"_852, [of_account](WorkArea& a) { return of_account(a, false); }, 20},
      {"Üzleti év"_852, [](WorkArea& a) { return a.get("EV"); }, 9},
      {"Nyitó összeg"_852,
       [](WorkArea& a) { return Value(rt::core::transform(Value::number(a.get("OSSZEG").as_number(), 2), kAmountPicture)); },
       17},
      {"Árfolyam"_852,
       [](WorkArea& a) { return Value(rt::core::transform(Value::number(a.get("ARF").as_number(), 4), kRatePicture)); },
       11}};
  setup.actions = masterdata::edit_actions({.add = [] { return NYITOARFMOD(1); },
                                            .modify = [] { return NYITOARFMOD(2); },
                                            .remove = NYITOTORLES,
                                            .add_text = "[Új felvét(Ins)]"_852});
  // Relies on edit_actions putting the modify action second; with another order this text would
  // land on the wrong action.
  setup.actions[1].text = "[Módosít(Enter)]"_852;
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

}  // namespace currency
