// The currency usage lists on the screen: the selection, the account marking, the pick lists
// of the FIFO lists, and each list run in its report tables and shown in the viewer.
#include <functional>
#include <utility>

#include "currency/devarf.h"
#include "currency/devlista.h"
#include "currency/entry_points.h"
#include "currency/shared.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/dnemek.h"
#include "masterdata/kodtabla.h"
#include "masterdata/torzs.h"
#include "posting/konyvel_dev.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_nyelv.h"

namespace currency {

namespace {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
namespace keys = rt::term;

using shared::kAccountWidth;
constexpr int kNameWidth = 50;

//! Runs one list: its report tables, the middle stage, the viewer. FIFOLEK runs inside the batch
//! editor, whose entry stays selected: the list run gives the selection back (its rule 4).
void show_list(std::string_view code, const std::function<bool()>& rows) {
  reports::ListRun list("DEVLISTA", code);
  {
    const framework::BusyNote busy;
    rows();
  }
  list.show();
}

//! A pick list "Kérem válasszon!" of `texts` repeated until Esc; `run` gets the 1-based choice
//! and answers false to end the list.
void pick_until_left(const std::vector<std::string>& texts, const std::function<bool(int)>& run) {
  for (;;) {
    const int chosen = framework::TBRTOMB(texts, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
    if (chosen < 1 || !run(chosen)) return;
  }
}

//! FIFOARF1: the usage list, with the pick of its problem rows when there are any.
void FIFOARF1(const DevListaAnswers& answers) {
  FifoMatch match;
  {
    const framework::BusyNote busy;
    match = fifoarf1(answers);
  }
  if (match.rows.empty() && match.problems.empty()) {
    framework::W_UZENET("Nincs eredménye a lekérdezésnek."_852);
    return;
  }
  const auto list = [&](int which) { show_list(which == 1 ? "FIFO11" : "FIFO12", [&] { return fifoarf11_rows(answers, which); }); };
  if (match.problems.empty()) {
    list(1);
    return;
  }
  pick_until_left({"Lista összeállítása"_852, "Dátum és/vagy árfolyam problémás tételek"_852}, [&](int chosen) {
    list(chosen);
    return true;
  });
}

//! The FIFO pick list of DEVLISTA and FIFOLEK, until left.
void fifo_lists(const DevListaAnswers& answers) {
  pick_until_left({"Deviza felhasználás lista"_852, "Deviza felhasználás  tételes lista"_852,
                   "Kilépés választás nélkül"_852},
                  [&](int chosen) {
                    if (chosen == 1) FIFOARF1(answers);
                    if (chosen == 2) show_list("FIFO2", [&] { return fifoarf2_rows(answers); });
                    return chosen == 1 || chosen == 2;
                  });
}

//! SZAMLAKIJELOL: Enter marks or unmarks an account, Esc ends; the marked ones in code order.
std::vector<std::string> SZAMLAKIJELOL(const std::vector<std::string>& accounts) {
  std::vector<std::string> names;
  {
    framework::OwnerScope tables("DEVLISTA.SZAMLAKIJELOL");
    rt::dbf::WorkArea& szamla = masterdata::open_company_table(tables, "szamla", "sz1");
    for (const std::string& code : accounts)
      names.push_back(framework::area_index(szamla).seek(padr(code, kAccountWidth), true) && !szamla.eof()
                          ? alltrim(services::SZLANEV())
                          : std::string());
  }
  std::vector<bool> marked(accounts.size(), false);
  const framework::Menu bar = {{.text = "[Kijelöl/jelölést levesz (Enter)]"_852, .key = keys::K_ENTER},
                               {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  int row = 2;
  for (;;) {
    // The first row carries the column headings and marks nothing.
    std::vector<std::string> rows = {"  " + padr("Számla"_852, kAccountWidth) + " " + padr("Számla neve"_852, kNameWidth)};
    for (std::size_t i = 0; i < accounts.size(); ++i)
      rows.push_back(std::string(marked[i] ? "*" : " ") + " " + padr(accounts[i], kAccountWidth) + " " +
                     padr(names[i], kNameWidth));
    const int chosen = framework::TBRTOMB(
        rows, bar, framework::PickSpec{.title = "Jelölje ki a listára a számlaszámokat"_852, .start_row = row, .show_single = true});
    if (chosen < 1) break;
    row = chosen;
    if (chosen >= 2) marked[static_cast<std::size_t>(chosen - 2)] = !marked[static_cast<std::size_t>(chosen - 2)];
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < accounts.size(); ++i)
    if (marked[i]) out.push_back(accounts[i]);
  return out;
}

//! The selection window; false on Esc.
bool ask_selection(DevListaAnswers& answers) {
  framework::ScopedWindow window(framework::WindowSpec{
      .top = 15, .left = 20, .height = 6, .width = 60, .title = "Deviza felhasználás árfolyam számítás"_852});
  Value ev(padr(answers.ev, 4)), dnem(padr(answers.dnem, 3));
  framework::Form form;
  form.field(1, 2, "Üzleti év     :"_852, ev).picture("9999").valid([](rt::widgets::Get& g) {
    const std::string year = alltrim(g.buffer_value().as_text());
    return four_digit_year(year) && year > "2000";
  });
  form.field(2, 2, "Devizanem     :"_852, dnem).picture("@!").valid([](rt::widgets::Get& g) {
    return masterdata::check_field(g, [](std::string& code) {
      // A blank code would list the forint entries' empty currency amounts.
      return masterdata::KODGET_DNEM("N", std::nullopt, code) && !alltrim(code).empty() &&
             rt::core::upper(alltrim(code)) != "HUF";
    });
  });
  rt::term::screen().say(3, 2, "Értékelési mód:"_852);
  masterdata::CodeList modes;
  masterdata::add_code_list(form, modes, "ERTMOD", std::to_string(answers.mode), 3, 18);
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  answers.ev = alltrim(ev.as_text());
  answers.dnem = rt::core::upper(alltrim(dnem.as_text()));
  const std::string mode = alltrim(masterdata::chosen_code(modes, modes.index, std::to_string(answers.mode)));
  answers.mode = mode.empty() ? 4 : mode[0] - '0';
  return true;
}

}  // namespace

void DEVLISTA() {
  framework::TraceFrame frame("DEVLISTA");
  DevListaAnswers answers;
  answers.ev = services::UZLETIEV(rt::core::dtos(rt::core::today()));
  if (!ask_selection(answers)) return;
  const std::vector<std::string> accounts = devlista_accounts(answers.dnem, answers.mode);
  if (accounts.empty()) {
    framework::W_UZENET("Ezt a devizanem/értékelési módot nem rendelték bank/pénztár típusú számlához."_852);
    return;
  }
  answers.accounts = accounts.size() == 1 ? accounts : SZAMLAKIJELOL(accounts);
  if (answers.accounts.empty()) {
    framework::W_UZENET("Nem jelölt ki főkönyvi számlát a lekérdezéshez."_852);
    return;
  }
  if (answers.mode == 3 || answers.mode == 4) {
    show_list("NYILVARL", [&] { return nyilvar_rows(answers); });
    return;
  }
  if (answers.mode == 2) {
    show_list("ATLAGARL", [&] { return atlagar_rows(answers); });
    return;
  }
  fifo_lists(answers);
}

void FIFOLEK(const std::string& account, const std::string& dnem, const std::string& year) {
  framework::TraceFrame frame("FIFOLEK");
  fifo_lists(DevListaAnswers{year, rt::core::upper(alltrim(dnem)), 1, {alltrim(account)}});
}

void install_entry_points() {
  posting::FIFOLEK.install([](std::string account, std::string dnem, std::string year) { FIFOLEK(account, dnem, year); });
}

}  // namespace currency
