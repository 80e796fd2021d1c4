// The project numbers of a company (`temaszam` in the company folder): their screen and form,
// and the check and picker of a project-number field.
#include "masterdata/temat.h"

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/szlaker.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace masterdata {

framework::EntryPoint<void()> TEMASZNYOMT("TEMASZNYOMT");

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

constexpr int kTematCodeWidth = 10;
constexpr int kTematNameWidth = 25;


rt::dbf::WorkArea& temaszam_area() { return selected_area("TEMASZAM"); }

struct Project {
  std::string kod = std::string(kTematCodeWidth, ' ');
  std::string nev = std::string(kTematNameWidth, ' ');
  std::string nev1 = std::string(kTematNameWidth, ' ');
  std::string nev2 = std::string(kTematNameWidth, ' ');
};

}  // namespace

bool ELL6(std::string_view typed) {
  const std::string code = rt::core::upper(alltrim(typed));
  if (code.empty()) return false;
  if (code.front() == 'Y') {
    framework::W_UZENET("Technikai okokból a témaszám 1. pozíciója nem lehet Y."_852);
    return false;
  }
  framework::OwnerScope tables("TEMAT.ELL6");
  rt::dbf::WorkArea& temaszam = tables.open("temaszam", company_folder(), "TEMASZAM_ELL6");
  rt::dbf::AreaIndex& index = framework::area_index(temaszam);
  index.clear_filter();
  index.set_order("kod");
  return !(index.seek(code_key(code, kTematCodeWidth), true) && !temaszam.eof());
}

bool TSZMOD(int mode) {
  framework::TraceFrame frame("TSZMOD");
  auto& s = rt::term::screen();
  framework::KeepSelection selection;
  rt::dbf::WorkArea& temaszam = temaszam_area();
  if (mode == 2 && temaszam.eof()) return false;
  const Languages languages = language_labels();
  Project p;
  if (mode == 2) {
    p.kod = rt::core::padr(text(temaszam, "KOD"), kTematCodeWidth);
    p.nev = rt::core::padr(text(temaszam, "NEV"), kTematNameWidth);
    p.nev1 = rt::core::padr(text(temaszam, "NEV1"), kTematNameWidth);
    p.nev2 = rt::core::padr(text(temaszam, "NEV2"), kTematNameWidth);
  }
  const std::uint32_t row = temaszam.recno();
  bool stored = false;
  {
    const framework::WindowSpec place{.top = 10, .left = 10, .height = 10, .width = 80};
    framework::ScopedWindow window(place);
    s.say(1, 2, "Témaszám  :"_852);
    s.say(2, 2, "Név       :"_852);
    if (!languages.first.empty()) s.say(3, 2, languages.first + ":");
    if (!languages.second.empty()) s.say(4, 2, languages.second + ":");
    framework::Menu bar{{.text = "[ (OK) ]", .key = keys::K_ENTER}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
    framework::MENUSOR(bar);
    framework::Form form;
    if (mode == 1)
      form.field(1, 15, "", p, &Project::kod).picture("@R! XXXXXXXXXX").valid([](rt::widgets::Get& g) {
        return ELL6(g.buffer_value().as_text());
      });
    else
      s.say(1, 15, p.kod);
    form.field(2, 15, "", p, &Project::nev);
    if (!languages.first.empty()) form.field(3, 15, "", p, &Project::nev1);
    if (!languages.second.empty()) form.field(4, 15, "", p, &Project::nev2);
    framework::GENERAL_READ(form.gets(), &bar);
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  if (stored) {
    rt::dbf::WorkArea& area = temaszam_area();
    if (mode == 1) {
      framework::ADD_REC();
      framework::REC_LOCK();
      area.put("KOD", Value(code_key(p.kod, kTematCodeWidth)));
    } else {
      area.go_to(row);
      framework::REC_LOCK();
    }
    area.put("NEV", Value(p.nev));
    area.put("NEV1", Value(p.nev1));
    area.put("NEV2", Value(p.nev2));
    area.commit();
    area.unlock();
  }
  return stored;
}

int TEMATORLES() {
  framework::TraceFrame frame("TEMATORLES");
  rt::dbf::WorkArea& temaszam = temaszam_area();
  if (temaszam.eof()) return 0;
  const std::string code = text(temaszam, "KOD");
  const std::uint32_t row = temaszam.recno();
  if (temaszam.get("FIX").as_number() == 1) {
    framework::W_UZENET("Fix megjelölésű témaszámot nem lehet törölni."_852);
    return 0;
  }
  bool used = false;
  {
    framework::OwnerScope tables("TEMAT.TEMATORLES");
    rt::dbf::WorkArea& tema = tables.open("tema", company_folder());
    rt::dbf::AreaIndex& index = framework::area_index(tema);
    index.clear_filter();
    index.set_order("temaszam");
    used = index.seek(rt::core::padr(code, kTematCodeWidth), true) && !tema.eof();
  }
  if (used) {
    framework::W_UZENET("A témaszám forgalommal rendelkezik - nem lehet törölni."_852);
    return 0;
  }
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  rt::dbf::WorkArea& area = temaszam_area();
  area.go_to(row);
  framework::REC_LOCK();
  framework::RECTORL("temaszam");
  area.unlock();
  return 2;
}

void TEMATORZS() {
  framework::TraceFrame frame("TEMATORZS");
  const Languages languages = language_labels();
  ScreenFrame screen_frame({.title = "Témaszámok"_852,
                            .owner = "TEMAT.TEMATORZS",
                            .table = "temaszam",
                            .folder = company_folder(),
                            .inner = {.top = 3, .left = 10, .height = 38, .width = 80},
                            .rule_up = 5});
  rt::dbf::WorkArea& temaszam = screen_frame.area();
  auto& s = rt::term::screen();
  const int last = s.max_row();

  MasterScreenSpec setup;
  setup.area = &temaszam;
  setup.top = 1;
  setup.left = 1;
  setup.bottom = last - 6;
  setup.right = -4;
  setup.columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kTematCodeWidth},
                  {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kTematNameWidth},
                  {"", [](rt::dbf::WorkArea& a) {
                     return Value(std::string(a.get("FIX").as_number() == 1 ? "fix" : "   "));
                   },
                   3}};
  setup.orders = {{"kod", 1}};
  setup.heading_separator.clear();
  setup.actions = edit_actions({.add = [] { return TSZMOD(1); },
                               .modify = [] { return TSZMOD(2); },
                               .remove = TEMATORLES,
                               .right = kEditRight,
                               .new_row_to_top = true});
  setup.actions.push_back({.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10, .run = [](MasterScreen& m) {
                            TEMASZNYOMT();
                            return m.refresh();
                          }});
  setup.actions.push_back(manual_action("9.4", "[Segít(F1)]"_852));
  setup.actions.push_back(exit_action());
  setup.before_wait = [&] {
    const int first = last - 4;
    if (!languages.first.empty()) {
      s.say(first, 1, languages.first + ":");
      s.say(first, 15, rt::core::padr(temaszam.eof() ? std::string() : text(temaszam, "NEV1"), kTematNameWidth));
    }
    if (!languages.second.empty()) {
      s.say(first + 1, 1, languages.second + ":");
      s.say(first + 1, 15, rt::core::padr(temaszam.eof() ? std::string() : text(temaszam, "NEV2"), kTematNameWidth));
    }
  };
  run_master_screen(setup);
}

// ---- The field check and the picker ---------------------------------------------------------

bool KODGET_TEMASZAM(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code) {
  CodeCheckSpec setup{.owner = "TEMAT.KODGET_TEMASZAM",
                     .table = "temaszam",
                     .folder = company_folder(),
                     .tag = "kod",
                     .name_field = "NEV",
                     .code_width = kTematCodeWidth,
                     .name_width = kTematNameWidth,
                     .picker = [](const std::string& typed) { return KODKIV_TEMASZAM(1, typed); },
                     .on_esc = CheckEsc::keep,
                     .name_after_pick = false};
  return check_code(setup, mode, place, code);
}

framework::PickedCode KODKIV_TEMASZAM(int window_mode, std::string_view preset) {
  framework::TraceFrame frame("KODKIV_TEMASZAM");
  PickerWindow window{.top = 3, .left = 5, .height = 20, .width = 60, .title = "Témaszám választás"_852};
  if (window_mode != 1) {
    window.top = 25;
    window.from_bottom = true;
    window.left = 10;
  }
  PickerSpec setup{.owner = "TEMAT.KODKIV_TEMASZAM",
                  .table = "temaszam",
                  .folder = company_folder(),
                  .orders = {{"kod", 1}},
                  .columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kTematCodeWidth},
                              {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kTematNameWidth}},
                  .place = window,
                  .preset = std::string(preset),
                  .actions = {exit_action()}};
  return run_picker(setup);
}

}  // namespace masterdata
