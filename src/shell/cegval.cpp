// The company choice: a browse of the client companies whose books exist, by code or by
// name, with an incremental search, that leaves the shell's register as it found it.
#include "shell/cegval.h"

#include <utility>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "masterdata/partner.h"
#include "masterdata/torzs.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"
#include "shell/rodaro.h"

namespace shell {

namespace {

using rt::core::alltrim;
using rt::core::operator""_852;

constexpr const char* kCegvalOwner = "CEGVAL.CEGVALASZT";

}  // namespace

masterdata::PickerSpec company_choice::picker(std::string_view excepted) {
  // Every order of the choice shows only the companies kept in the ledger, less the excepted one
  // and any row whose code names no folder of its own (an empty code is the program folder).
  const std::string except = alltrim(excepted);
  const auto offered = [except](rt::dbf::WorkArea& a) {
    const std::string code = a.get("KOD").as_text();
    return !alltrim(a.get("FOKONYV").as_text()).empty() && (except.empty() || alltrim(code) != except) &&
           framework::company_folder_ok(company_folder(code));
  };
  return masterdata::PickerSpec{
      .owner = kCegvalOwner,
      .table = "partner",
      .folder = framework::program_folder(),
      .filter = offered,
      .filter_text = "!EMPTY(FOKONYV) .AND. ALLTRIM(KOD) <> \"" + except + "\"",
      .orders = {{"fokonyv", 1}, {"p_nev", 2}},
      .columns = {{framework::KOZEP("Kód"_852, 8), [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 8},
                  {framework::KOZEP("Név"_852, 50), [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, 50}},
      .headings = true,
      .place = masterdata::PickerWindow{.top = 5,
                                        .left = 5,
                                        .height = 30,
                                        .width = 90,
                                        .title = "Cégválasztás"_852,
                                        .browse_top = 2,
                                        .browse_left = 2,
                                        .rows_below = 2,
                                        .right_margin = 3,
                                        .search_under_browse = true},
      .on_esc = masterdata::PickerEsc::empty,
      .choose_text = "[Cég választása(Enter)]"_852,
      .window_colour = "",
      .colour_spec = "W/B , B/W , W+/N* , GR+/R , W/G  , GR+/G , N/W ",
      .column_separator = "\xB3",
      .nothing_to_pick = "Nincs kiválasztható cég felvéve."_852,
      .order_item = false,
      .look = framework::KeySearchLook{},
      .edge_tone = true};
}

std::optional<std::string> company_choice::CEGVALASZT(std::string_view excepted) {
  framework::TraceFrame frame("CEGVALASZT");
  masterdata::PickerSpec setup = picker(excepted);
  std::optional<std::uint32_t> chosen;
  setup.on_chosen = [&](rt::dbf::WorkArea& a) { chosen = a.recno(); };
  framework::SZIN(1);
  std::optional<std::string> code = masterdata::run_picker(setup);
  if (code && !code->empty() && !framework::company_folder_ok(company_folder(*code))) return std::string();
  // The register keeps its order, filter and relation; only its record moves onto the choice.
  if (chosen) {
    framework::KeepSelection selection;
    rt::dbf::workspace().select("PARTNER");
    framework::current_area().go_to(*chosen);
  }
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
