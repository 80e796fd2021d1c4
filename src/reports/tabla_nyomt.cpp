// The print list of designed tables, its period and layout dialogue, the values typed for
// item rows without accounts, and the printed design: the dialogue stages before
// `tabla_rows` and `tblaterv_rows` (tabla.h).
#include <string>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "reports/list_run.h"
#include "reports/tabla.h"
#include "reports/tablterv.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

namespace {

using framework::KeyOutcome;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

// Takes the user from the list of tables to the finished list. `TABLANY` shows the tables and
// hands the chosen code to `TABLANYOMT`, which gathers period, layout and closing answer in one
// `TablaValasz`; `tabla_ertekek` adds the typed amounts and `TABLA_LISTA` builds and shows the
// rows. The layout has to be settled before the amounts are asked, because it decides how many are
// asked per row. `TBLATERVNYOMT` is a separate path that lists a design from its code alone and
// asks nothing itself.
constexpr const char* kErtekPicture = "@R 999,999,999,999.99";

//! One typed value: the window of step 2 with its month line when `honap` is given. The value
//! stays 0 on Esc.
double ask_value(const std::string& nev, const std::string* honap) {
  framework::ScopedWindow window(framework::WindowSpec{.top = 15, .left = 10, .height = 6, .width = 80});
  auto& s = rt::term::screen();
  s.say(1, 2, "Nincs főkönyvi számla rendelve a sorhoz. Érték rögzítés."_852);
  Value ertek = Value::number(0, 2);
  framework::Form form;
  if (honap == nullptr) {
    form.field(3, 2, nev + " :", ertek).picture(kErtekPicture);
  } else {
    s.say(2, 2, nev);
    s.say(3, 2, "Hónap : "_852 + *honap);
    form.field(4, 2, "Érték :"_852, ertek).picture(kErtekPicture);
  }
  framework::GENERAL_READ(form.gets());
  // `ertek` may already hold typed digits when Esc is pressed, so the key is tested before the
  // value is used. Esc skips this one value only: `tabla_ertekek` goes on to the next window.
  if (rt::term::input().last_key() == keys::K_ESC) return 0;
  return ertek.as_number();
}

}  // namespace

// Opens one window per value for the rows `ertek_kerendo` picks. Only the one-column layout asks a
// single value; the quarterly one asks twelve months just like the monthly one, so two such rows
// mean 24 windows. The month names start from the period's first date, so `a.idoszak` must be
// filled before the call.
void tabla_ertekek(const TablaTerv& t, TablaValasz& a) {
  const bool egy = a.elrendezes == TablaElrendezes::egy_oszlop;
  const std::vector<std::string> honapok = tabla_honapok(a.idoszak.tol);
  for (const TablaTerv::Sor& s : t.sorok) {
    if (!ertek_kerendo(s)) continue;
    std::vector<double>& values = a.ertekek[s.sorsz];
    values.assign(egy ? 1 : 12, 0.0);
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = ask_value(s.nev, egy ? nullptr : &honapok[c]);
  }
}

// The list run is opened before `tabla_rows` fills it. A non-empty text from `tabla_rows` is a
// message for the user, and the list is then not shown.
void TABLA_LISTA(const TablaValasz& a) {
  framework::TraceFrame frame("TABLA1");
  ListRun list("TABLA", tabla_report(a.elrendezes), ListRun::Begin::kTablesOnly);
  const std::string loop = tabla_rows(a);
  if (!loop.empty()) {
    framework::W_UZENET(loop);
    return;
  }
  list.show();
}

void TABLANYOMT(std::string_view kod) {
  framework::TraceFrame frame("TABLANYOMT");
  const TablaTerv t = tabla_terv(kod);
  framework::ScopedWindow window(framework::WindowSpec{.title = "Táblázat nyomtatása"_852});
  auto& s = rt::term::screen();
  s.say(3, 2, t.nev);
  // A circular sum is reported before the first question, so nobody types a period and amounts for
  // a table that will not be printed.
  if (const std::string loop = tabla_korbe(t); !loop.empty()) {
    framework::W_UZENET(loop);
    return;
  }
  TablaValasz a;
  a.kod = t.kod;
  // Period kind 1 asks for two dates; any other kind asks for a year, the same split as in
  // `idoszak_szoveg`.
  if (t.idoszak == 1) {
    s.say(4, 2, "Időszak :"_852);
    if (!services::IDOINT(a.idoszak.tol, a.idoszak.ig, 4, 13, 1, 0)) return;
    const int alap = framework::TBRTOMB({"Könyvelés dátuma"_852, "Bizonylat kelte"_852}, {},
                                        framework::PickSpec{.title = "Időszakvizsgálat alapja:"_852});
    // Only the second choice sets `kelte`. The first choice and Esc (0) both leave it false, so
    // Esc here does not end the print as it does at the layout question.
    a.idoszak.kelte = alap == 2;
  } else {
    Value ev = Value::number(rt::core::year_of(rt::core::today()), 0);
    {
      framework::Form form;
      form.field(4, 2, "Év  :"_852, ev).picture("9999");
      framework::GENERAL_READ(form.gets());
    }
    if (rt::term::input().last_key() == keys::K_ESC) return;
    const int year = static_cast<int>(ev.as_number());
    // Replaces the whole period, so anything set in `a.idoszak` before this line would be lost;
    // `zaro` is therefore filled after both branches.
    a.idoszak = tabla_ev(year);
    std::vector<std::string> choices = {"Havi bontásban"_852};
    const bool negyedev = negyedeves_valaszthato(year);
    if (negyedev) choices.push_back("Negyedéves bontásban"_852);
    choices.push_back("Egy oszlopos éves bontásban"_852);
    const int chosen = framework::TBRTOMB(choices, {}, framework::PickSpec{.title = "Válasszon:"_852});
    if (chosen == 0) return;  // Esc ends the print with no list
    // The meaning of 2 depends on whether the quarterly line was offered: with it 1, 2, 3 are
    // monthly, quarterly, one column; without it 1 is monthly and 2 is one column.
    if (chosen == 1) a.elrendezes = TablaElrendezes::havi;
    else if (negyedev && chosen == 2) a.elrendezes = TablaElrendezes::negyedeves;
    else a.elrendezes = TablaElrendezes::egy_oszlop;
  }
  // Needs the end date, which either branch has set by now.
  a.idoszak.zaro = services::ZAROKERDES(a.idoszak.ig) == "I";
  services::clear_list_lines();
  services::LISTANYELVE();
  tabla_ertekek(t, a);
  TABLA_LISTA(a);
}

void TBLATERVNYOMT(std::string_view kod) {
  framework::TraceFrame frame("TBLATERVNYOMT");
  services::clear_list_lines();
  // Sets the list language itself, where `TABLANYOMT` calls `LISTANYELVE`.
  services::lista_state().LNYELV = 0;
  ListRun list("TBLATERVNYOMT", kTblaterv, ListRun::Begin::kTablesOnly);
  tblaterv_rows(kod);
  list.show();
}

std::string idoszak_szoveg(int idoszak) { return idoszak == 1 ? "-tól -ig"_852 : "xxxx. év"_852; }

std::vector<masterdata::ScreenColumn> tablfej_oszlopok() {
  return {{"Táblázat neve"_852, [](WorkArea& a) { return a.get("NEV"); }, 50},
          {"Időszak"_852,
           [](WorkArea& a) { return Value(idoszak_szoveg(static_cast<int>(a.get("IDOSZAK").as_number()))); }, 10}};
}

void TABLANY() {
  framework::TraceFrame frame("TABLANY");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Táblázat nyomtatása"_852);
  framework::OwnerScope tables("TABLANY");
  WorkArea& fej = tables.open("tablfej", framework::data_state().PATH1, "TABLFEJ");
  framework::area_index(fej).set_order("tablfej");
  fej.go_top();
  // With no table to stand on, the user gets a message instead of an empty list.
  if (fej.eof()) {
    framework::W_UZENET("Nincs saját tervezásű táblázata."_852);
    return;
  }
  // Reads the code when an action runs, so it follows the cursor; a string taken here would stay
  // on the first table.
  const auto kod = [&fej] { return rt::core::alltrim(fej.get("KOD").as_text()); };
  masterdata::MasterScreenSpec setup;
  setup.area = &fej;
  setup.top = 3;
  setup.left = 2;
  setup.bottom = 30;
  setup.right = 80;
  setup.columns = tablfej_oszlopok();
  setup.orders = {{"tablfej", 1}};
  setup.search = false;
  setup.colour_spec = "W/B , B/W , W+/N* , GR+/R , W/G  , GR+/G , N/W ";
  setup.actions.push_back({.text = "[Kiválaszt nyomtatásra(Enter)]"_852,
                           .key = keys::K_ENTER,
                           .level = -1,
                           .needs_row = true,
                           .run = [kod](masterdata::MasterScreen& m) {
                             // Terms pointing at missing rows are deleted first, so `TABLANYOMT`
                             // reads the design without them. The F8 action needs no such call, as
                             // `TABLATERV_SOROK` makes it itself.
                             TABLARENDBERAK(kod());
                             TABLANYOMT(kod());
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Tábla tervezés(F8)"_852,
                           .key = keys::K_F8,
                           .level = -1,
                           .needs_row = true,
                           .run = [kod](masterdata::MasterScreen& m) {
                             TABLATERV_SOROK(kod());
                             return m.refresh();
                           }});
  setup.actions.push_back(masterdata::manual_action("8.7.", "[Segít(F1)]"_852));
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

}  // namespace reports
