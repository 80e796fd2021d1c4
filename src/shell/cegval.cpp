// The company choice: a browse of the client companies whose books exist, by code or by
// name, with an incremental search, that leaves the shell's register as it found it.
#include "shell/cegval.h"

#include <utility>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/term/colour.h"
#include "runtime/widgets/browse.h"
#include "masterdata/partner.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"
#include "shell/rodaro.h"

namespace shell {

namespace {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
namespace keys = rt::term;

constexpr const char* kOwner = "CEGVAL.CEGVALASZT";

//! The rows the browse offers: kept in the ledger (the order's FOR does that) and not excepted.
long long count_rows(rt::dbf::WorkArea& area) {
  long long n = 0;
  for (area.go_top(); !area.eof(); area.skip()) ++n;
  area.go_top();
  return n;
}

}  // namespace

std::optional<std::string> company_choice::CEGVALASZT(std::string_view excepted) {
  framework::TraceFrame frame("CEGVALASZT");
  auto& ws = rt::dbf::workspace();
  const int previous_area = ws.current_number();
  framework::Menu bar{{.text = "[Cég választása(Enter)]"_852, .key = keys::K_ENTER, .level = 0}};
  framework::DBTAROL(kOwner, "partner");
  ws.select("PARTNER");
  rt::dbf::WorkArea& partner = framework::current_area();
  rt::dbf::AreaIndex& index = framework::area_index(partner);

  // Every order of the choice shows only the companies kept in the ledger, less the excepted one.
  const std::string except = alltrim(excepted);
  const auto apply_order = [&](std::string_view tag) {
    index.set_order(tag);
    index.set_filter(
        [except](rt::dbf::WorkArea& a) {
          return !alltrim(a.get("FOKONYV").as_text()).empty() &&
                 (except.empty() || alltrim(a.get("KOD").as_text()) != except);
        },
        "!EMPTY(FOKONYV) .AND. ALLTRIM(KOD) <> \"" + except + "\"");
  };
  apply_order("fokonyv");
  long long count = count_rows(partner);
  const auto restore = [&] {
    framework::DBVISSZA(kOwner, "partner");
    ws.select(previous_area);
  };
  if (count == 0) {
    framework::W_UZENET("Nincs kiválasztható cég felvéve."_852);
    restore();
    return std::nullopt;
  }

  framework::SZIN(1);
  const framework::WindowSpec place{.top = 5, .left = 5, .height = 30, .width = 90, .title = "Cégválasztás"_852};
  std::optional<std::uint32_t> chosen;
  {
    framework::ScopedWindow window(place);
    auto& s = rt::term::screen();
    const int last_row = s.max_row();
    const int last_col = s.max_col();
    rt::widgets::Browse browse(2, 2, last_row - 2, last_col - 3);
    browse.cargo = framework::BrowseCargo::for_table(1, count);
    framework::attach_table(browse, partner);
    browse.set_colour_spec("W/B , B/W , W+/N* , GR+/R , W/G  , GR+/G , N/W ");
    browse.set_heading_separator("\xC4");
    browse.set_column_separator("\xB3");
    browse.add_column({.heading = framework::KOZEP("Kód"_852, 8),
                       .value = [&partner] { return partner.get("KOD"); },
                       .width = 8});
    browse.add_column({.heading = framework::KOZEP("Név"_852, 50),
                       .value = [&partner] { return partner.get("NEV"); },
                       .width = 50});
    std::string search;
    bool by_name = false;

    framework::MENUSOR(bar);
    framework::run_browse(
        {.browse = &browse,
         .bar = &bar,
         .before_wait = [&] { framework::KULCSKIIR(browse, search); },
         .edge_tone = true,
         .on_key = [&](const MenuKey& got) {
           if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
           const int key = got.code();
           switch (key) {
             case keys::K_ENTER:
               if (partner.eof()) return KeyOutcome::handled;
               chosen = partner.recno();
               return KeyOutcome::close;
             case keys::K_ESC:
               return KeyOutcome::close;
             case keys::K_TAB:
             case keys::K_LEFT:
             case keys::K_RIGHT:
               by_name = !by_name;
               apply_order(by_name ? "p_nev" : "p_kod");
               if (auto* cargo = framework::browse_cargo(browse)) {
                 cargo->position = 1;
                 cargo->count = count_rows(partner);
               }
               framework::move_key_search(browse, by_name ? 2 : 1, search);
               browse.go_top();
               return KeyOutcome::redraw;
             default:
               return framework::key_search_key(browse, partner, search, key);
           }
         }});
  }
  framework::DBVISSZA(kOwner, "partner");
  std::string code;
  if (chosen) {
    ws.select("PARTNER");
    partner.go_to(*chosen);
    code = partner.get("KOD").as_text();
  }
  ws.select(previous_area);
  return code;
}

void install_company_choice_entry_points() {
  shell::CEGVALASZT.install([] { return company_choice::CEGVALASZT(); });
  CEGEK.install(&masterdata::CEGEK);
  RENDSZERTOROL.install(&masterdata::RENDSZERTOROL);
  masterdata::CEGVALASZT.install(&company_choice::CEGVALASZT);
  masterdata::INDEXEK.install([] { INDEXEK(); });
  masterdata::BELEPETT_JOG.install([](int right) {
    if (!services::login_state().DKOD && !BEJELENTK()) return false;
    return services::MJOGKI(right);
  });
}

}  // namespace shell
