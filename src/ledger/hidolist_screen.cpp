// The aging list on screen: the dialogue and the browse of the open items, narrowed to one
// owner by F1, with their postings, settlements and prints.
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/hidolist.h"
#include "ledger/vszlist.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

const std::string kHidoTitle = "Határidőn túli követelések/tartozások"_852;
constexpr const char* kHidoAmount = "@R 9999,999,999.99";

// "20240331" becomes "2024.03.31".
std::string hido_date(std::string_view d) { return rt::core::transform(Value(std::string(d)), "@R 9999.99.99"); }
std::string hido_amount(double v) { return rt::core::transform(Value::number(v, 2), kHidoAmount); }

//! The F1 item: what the key does next.
std::string narrowing_item(const HidoAnswers& a, const std::string& narrowing) {
  // The caption names the next effect of the key, not the present state: while one owner is shown,
  // F1 brings back all the chosen ones.
  if (!narrowing.empty()) return "[Összes kijelölt partner(F1)]"_852;
  return a.kind == 1 ? "[Vevő szűkítés(F1)]"_852 : "[Szállító szűkítés(F1)]"_852;
}

//! `UZSOR` of the aging list: the narrowing at row 4, column 16.
void UZSOR_AGING(VszList& list, const std::string& narrowing) {
  rt::term::screen().say(4, 16, narrowing_label(list, narrowing));
}

}  // namespace

void hidol1_browse(VszList& list, const HidoAnswers& a) {
  framework::ScopedWindow window(framework::WindowSpec{.title = kHidoTitle});
  framework::KEPERNYO(1, kHidoTitle);
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 3, a.kind == 1 ? "Vevői követelések"_852 : "Szállítói tartozások"_852);
  s.say(3, 3, "Fordulónap :             Intervallum:"_852);
  s.say(3, 16, hido_date(a.cutoff));
  s.say(3, 41, aging_band_text(a.band));
  s.say(4, 3, "Partner    :");
  // Empty means all chosen owners. The F1 and F10 actions share this variable by reference, so it
  // has to outlive the master screen below.
  std::string narrowing;
  UZSOR_AGING(list, narrowing);
  // Sets the narrowing, its bar item and row 4, and shows the list from the top (rule 5).
  auto narrow = [&list, &a, &narrowing](masterdata::MasterScreen& m, const std::string& code) {
    // The variable is set first, because the view, the bar item and the label on row 4 are all
    // made from it. Changing the narrowing anywhere else would leave these three out of step.
    narrowing = code;
    list.set_view(5, narrowing, "hivszam");
    m.relabel(keys::K_F1, narrowing_item(a, narrowing));
    UZSOR_AGING(list, narrowing);
    return m.go_top();
  };
  // The first four cells read the row they are given. The settled sum and the balance ignore it
  // and ask the list object, so they depend on `szla` standing on the row being drawn.
  std::vector<masterdata::ScreenColumn> columns = {
      {"Bizonylatszam", [](rt::dbf::WorkArea& r) { return Value(rt::core::padr(alltrim(r.get("BIZSZAM").as_text()), 20)); }, 20},
      {"Kelte", [](rt::dbf::WorkArea& r) { return Value(hido_date(r.get("KELTE").as_text())); }, 10},
      {"Fiz. hat", [](rt::dbf::WorkArea& r) { return Value(hido_date(r.get("DATUM").as_text())); }, 10},
      {"Számla érték"_852, [](rt::dbf::WorkArea& r) { return Value(hido_amount(r.get("ERTEK1").as_number())); }, 15},
      {"Kiegyenlítve"_852, [&list](rt::dbf::WorkArea&) { return Value(hido_amount(list.settled())); }, 15},
      {"Egyenleg", [&list](rt::dbf::WorkArea&) { return Value(hido_amount(list.value() - list.settled())); }, 15}};
  // The full view is set before the screen starts. No relabelling is needed here, as the F1 item
  // below is built from the same empty narrowing.
  list.set_view(5, narrowing, "hivszam");
  masterdata::run_master_screen(
      {.area = &list.szla(),
       .top = 6,
       .left = 2,
       .bottom = 40,
       .right = 98,
       .columns = std::move(columns),
       .orders = {{"hivszam", 1}},
       .actions = {{.text = narrowing_item(a, narrowing),
                    .key = keys::K_F1,
                    .level = -1,
                    .run =
                        [&list, &narrowing, narrow](masterdata::MasterScreen& m) {
                          // F1 is a switch: with no narrowing it takes the code PSZVAL returns,
                          // otherwise it passes an empty code, which clears the narrowing. An
                          // empty code from PSZVAL therefore leaves the whole list on screen.
                          return narrow(m, narrowing.empty() ? PSZVAL(list.szamlak()) : std::string());
                        }},
                   {.text = "[Könyvelési mód(Enter)]"_852,
                    .key = keys::K_ENTER,
                    .level = -1,
                    .needs_row = true,
                    .run =
                        [&list](masterdata::MasterScreen& m) {
                          // Empty ids are left out. When none remains, the row has no journal
                          // entry to show, as with an opening item, and a message takes the place
                          // of the posting view.
                          std::vector<std::string> ids;
                          for (const std::string& id : list.postings(m.area().recno()))
                            if (!id.empty()) ids.push_back(id);
                          if (ids.empty())
                            framework::W_UZENET("Nyitó tétel, nem tartozik hozzá könyvelési mód."_852);
                          else
                            services::KONYVMOD(ids, false);
                          return KeyOutcome::redraw;
                        }},
                   settlements_action(list, false),
                   {.text = "[Nyomtatás(F10)]"_852,
                    .key = keys::K_F10,
                    .run =
                        [&list, &a, &narrowing, narrow](masterdata::MasterScreen& m) {
                          // The print walks `szla` through its current view, so the narrowing is
                          // lifted first. It is not put back: narrowed to one of three owners, F10
                          // prints all three and the browse then shows all three from the top.
                          if (!narrowing.empty()) narrow(m, std::string());
                          HNYOMT(list, a);
                          return m.go_top();
                        }},
                   masterdata::exit_action()}});
}

// ---- The dialogue -------------------------------------------------------------------------------

namespace {

//! Steps 2 to 4; false on Esc.
bool hido_ask(HidoAnswers& a) {
  rt::term::Screen& s = rt::term::screen();
  s.say(3, 3, "Fordulónap :            (bizonylat kelte alapján)"_852);
  s.say(4, 3, "Intervallum:");
  a.kind = framework::TBRTOMB({"Vevő követelés"_852, "Szállítói tartozás"_852}, {}, {.title = "Lista készül:"_852});
  // The picks count from 1, which matches the values of `kind`; 0 means that the menu was left.
  if (a.kind == 0) return false;
  s.say(2, 3, a.kind == 1 ? "Vevő követelés    "_852 : "Szállítói tartozás"_852);
  // The field is preset to today's date.
  Value day = Value::date(rt::core::today());
  framework::Form form;
  form.field(3, 16, "", day);
  framework::GENERAL_READ(form.gets());
  // The last key is tested directly after the read, before the menu below takes further keys and
  // replaces it.
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  // A blank date is accepted and becomes "", with which hido_build() selects nothing and the
  // browse opens on an empty list.
  a.cutoff = day.as_date() == 0 ? std::string() : rt::core::dtos(day.as_date());
  std::vector<std::string> bands;
  // The texts go in by band number from 1 to 7, so the position picked is the band itself and
  // needs no conversion.
  for (int band = 1; band <= 7; ++band) bands.push_back(aging_band_text(band));
  a.band = framework::TBRTOMB(bands, {}, {.title = "Intervallum választás:"_852});
  if (a.band == 0) return false;
  s.say(4, 16, aging_band_text(a.band));
  a.by_accounts = ask_by_accounts(a.kind == 1 ? "Vevő törzsadatállomány"_852 : "Szálító törzsadatállomány"_852);
  return true;
}

}  // namespace

void HIDOL() {
  framework::TraceFrame frame("HIDOL");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, kHidoTitle);
  services::clear_list_lines();
  services::LISTANYELVE();
  HidoAnswers a;
  if (!hido_ask(a)) return;
  // The order of the steps matters: the list object is made from the finished answers, the owners
  // are picked into it, and only then is it built. Leaving the dialogue or the owner pick ends the
  // function with nothing built.
  VszList list(hido_invoice_answers(a));
  if (!pick_owners(list)) return;
  {
    // The busy note covers the building only and is gone before the browse draws.
    const framework::BusyNote busy;
    hido_build(list, a);
  }
  // The browse keeps references to `list` and `a`; both live in this function until it returns.
  hidol1_browse(list, a);
}

}  // namespace ledger
