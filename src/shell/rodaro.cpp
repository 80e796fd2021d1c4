// The accounting program's start-up and main loop: the program-wide state, the checks of
// the program folder, console and versions, the installer's hand-over, and the system-menu loop.
#include "shell/rodaro.h"

#include <filesystem>
#include <system_error>

#include "framework/consolefont.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/transfer.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "shell/dolgozo.h"
#include "shell/index.h"
#include "shell/mentolt.h"
#include "shell/mentolt_vissza.h"
#include "shell/menu.h"
#include "shell/program_folder.h"

namespace shell {

namespace fs = rt::core::fs;
using framework::DBCLOSE;
using framework::DBOPEN;
using rt::core::alltrim;
using rt::core::operator""_852;

framework::EntryPoint<bool()> BEJELENTK("BEJELENTK");
framework::EntryPoint<void()> FELHASZN("FELHASZN");
framework::EntryPoint<std::optional<std::string>()> CEGVALASZT("CEGVALASZT");
framework::EntryPoint<void()> MEGLET("MEGLET");
framework::EntryPoint<void()> CEGMENU("CEGMENU");
framework::EntryPoint<void()> CEGEK("CEGEK");
framework::EntryPoint<void()> FKONYV("FKONYV");
framework::EntryPoint<void()> NYELVEZET("NYELVEZET");
framework::EntryPoint<void()> RENDSZERTOROL("RENDSZERTOROL");
framework::EntryPoint<void()> AFASOROK_FELTOLT("AFASOROK_FELTOLT");

namespace {

using rt::term::input;
using rt::term::screen;

ProgramState g_default_state;
ProgramState* g_state = &g_default_state;

constexpr const char* kRodaroOwner = "RODARO.MAIN";

using folders::PATH0;

//! Makes a folder the table path and default folder of the data layer.
void set_table_path(const fs::Path& folder) { framework::data_state().search_path = folder; }


//! Runs the protected part of the run: an orderly stop (exit code 0) ends it here, so that the
//! common clean-up follows. An error that nobody caught goes to the error handler here, while
//! the screen and the work areas are as the error left them, and ends the program (exit
//! code 1) past the clean-up: the tables are not closed through the owner registry.
template <class F>
void protected_block(F&& body) {
  try {
    body();
  } catch (const rt::core::QuitRequest& quit) {
    if (quit.exit_code() != 0) throw;
  } catch (const rt::core::RuntimeError& e) {
    framework::end_with_error(e.error());
  }
}

//! The installation's cipher key of protected settings. Without it every protected value
//! would be read and written under an empty key, so the program refuses to start before it
//! has changed anything.
std::string installation_key() {
  if (auto key = framework::read_cipher_key(PATH0())) return *key;
  std::error_code ec;
  const fs::Path file = std::filesystem::absolute(PATH0() / "rodaro.key", ec).lexically_normal();
  throw rt::core::QuitRequest(
      1, "rodaro: Hiányos telepítés: hiányzik vagy üres a titkosító kulcs file-ja, " + file.string() +
             " - kérem telepítse újra a rendszert.");
}

// ---- Start-up steps ----------------------------------------------------------------------

//! The settings of the whole run. Date form "yyyy.mm.dd", exact comparison, confirmed form
//! fields, shared opens with the first tag active, no scoreboard and messages on the last
//! row are the runtime's only behaviour; what can be switched is switched here.
void fix_settings() {
  rt::dbf::set_deleted_hidden(true);
  framework::DISABLERESIZE();
  // The break key: the terminal runs raw, so Ctrl-C reaches the program as a key.
  // A terminal that goes away cannot be swallowed as a console close event can: the run
  // ends the orderly way instead, so that the tables are closed.
  rt::term::terminal().console().set_close_handler([] { throw rt::core::QuitRequest(0); });
}

void make_folders() {
  // The install checker and the installer come with the package only: what a finished or
  // refused installation left is deleted, found whatever its case.
  for (const char* name : {"dodovir", "kordal", "verzio.ini"}) fs::remove_file(PATH0() / name);
  std::error_code ignored;
  std::filesystem::current_path(PATH0(), ignored);
  for (const char* name : {"rtf", "TEMP", "nav", "afabev"})
    if (!fs::dir_exists(PATH0() / name)) fs::make_dir(PATH0() / name);
}

void bind_console_keys() {
  auto& in = input();
  in.set_key(rt::term::K_ALT_B, [](const rt::term::KeyCall&) { framework::CONSOLE_ABLAK(true); });
  in.set_key(rt::term::K_ALT_F1, [](const rt::term::KeyCall&) { framework::CONSOLE_ABLAK(false); });
  framework::ui_state().CONSOLE_ABLAK = framework::CONSOLE_ABLAK;
}

void unbind_console_keys() {
  auto& in = input();
  in.set_key(rt::term::K_ALT_B, {});
  in.set_key(rt::term::K_ALT_F1, {});
  framework::ui_state().CONSOLE_ABLAK = nullptr;
}

//! The console must show the whole 45 x 100 screen; otherwise the four lines and a key.
void check_console_size() {
  const auto shown = rt::term::terminal().console().size();
  const auto screen_size = screen().size();
  const int rows = std::min(shown.rows, screen_size.rows);
  const int cols = std::min(shown.cols, screen_size.cols);
  if (rows >= 45 && cols >= 100) return;
  auto& s = screen();
  s.say(2, 2, "Console ablakméret beállítás probléma."_852);
  s.say(3, 2, "Vagy futtassa a parancsikon készítő ZEQRUN.EXE-t."_852);
  s.say(4, 2, "vagy hozzon létre parancsikont, ahol az ablak és"_852);
  s.say(5, 2, "képernyőpuffer méretet állítsa 100/45-re."_852);
  framework::wait_any_key();
  throw rt::core::QuitRequest(0);
}

//! A pending re-index request goes to every company kept in the ledger that has its folder,
//! then the shared tables are re-indexed and the request is done here.
void reindex_request() {
  const fs::Path marker = PATH0() / "indexel";
  if (!fs::file_exists(marker)) return;
  DBOPEN(kRodaroOwner, "partner", PATH0());
  auto& area = framework::current_area();
  for (area.go_top(); !area.eof(); area.skip()) {
    if (alltrim(area.get("FOKONYV").as_text()).empty()) continue;
    const fs::Path folder = company_folder(area.get("KOD").as_text());
    if (fs::dir_exists(folder)) fs::copy_file(marker, folder / "indexel");
  }
  DBCLOSE(kRodaroOwner, "partner");
  INDEXEK("etalon");
  fs::remove_file(marker);
}

// ---- The main loop ------------------------------------------------------------------------

//! "fok": login when nobody is logged in, company choice, its check, the company menu.
void bookkeeping() {
  auto& st = services::login_state();
  if (!st.DKOD && !BEJELENTK()) return;
  const std::optional<std::string> chosen = CEGVALASZT();
  if (!chosen || chosen->empty()) return;
  if (!st.ARCHIV_LEKERD.empty() && alltrim(st.ARCHIV_LEKERD) != alltrim(*chosen)) LEKERDCEG_TOROL(2);
  auto& ui = framework::ui_state();
  ui.CEG = true;
  ui.company_name = rt::dbf::workspace().find("PARTNER")->get("NEV").as_text();
  framework::data_state().PATH1 = company_folder(*chosen);
  // While the books are open no restore of another workstation may replace them; a restore
  // of them cut short is finished or undone before anything reads them, once no restore runs
  // on them any more (the hold waits one out).
  const CompanyInUse in_use(PATH0(), *chosen);
  finish_restore_swap(framework::data_state().PATH1);
  set_table_path(framework::data_state().PATH1);
  MEGLET();
  CEGMENU();
}

//! Runs the system menu's choices until the user confirms leaving.
void main_loop() {
  auto& st = program_state();
  for (;;) {
    set_table_path(PATH0());
    framework::ui_state().CEG = false;
    framework::KEPERNYO(1, "Vorn programok - Főkönyvi rendszer"_852);
    if (fs::file_exists(PATH0() / "blokkol")) {
      framework::W_UZENET(
          "A rendszer szerviz tevékenység miatt nem használható;Kérem érdeklődjön a rendszergazdánál(vagy törölje ki a BLOKKOL file-t)."_852);
      throw rt::core::QuitRequest(0);
    }
    ALSOSOROK();
    FOMENU();
    const std::string code = st.menu_code;
    if (code == "kilep") {
      if (framework::W_KERDES(30, "Kilép a programból?"_852, "IN") == framework::MenuKey("I")) {
        if (!services::login_state().ARCHIV_LEKERD.empty()) LEKERDCEG_TOROL(1);
        return;
      }
    } else if (code == "dolg") {
      if (BEJELENTK() && services::MJOGKI(2)) FELHASZN();
    } else if (code == "fok") {
      bookkeeping();
    } else if (code == "nevjegy") {
      NEVJEGY();
    } else if (const framework::MenuRow* row = system_menu().find(code); row && row->target) {
      (*row->target)();
    }
  }
}

//! The common clean-up after the loop and after any orderly stop.
void clean_up(const std::optional<framework::WindowHandle>& base, unsigned input_mode) {
  rt::term::terminal().console().set_input_mode(input_mode, ~input_mode);
  if (base) framework::WINDOWCLOSE(*base);
  DBCLOSE();
  unbind_console_keys();
  screen().set_colour("W/N");
  set_table_path(PATH0());
  screen().set_cursor(rt::term::CursorShape::normal);
}

}  // namespace

ProgramState& program_state() { return *g_state; }

ProgramState*& program_state_slot() { return g_state; }

void MAIN() {
  framework::TraceFrame frame("MAIN");
  // The program-wide state lives for the run.
  ProgramState state;
  ProgramStateScope state_scope(state);
  framework::UiState ui;
  framework::UiStateScope ui_scope(ui);
  framework::DataState data;
  framework::DataStateScope data_scope(data);
  posting::PostingState posting;
  posting::PostingStateScope posting_scope(posting);
  services::LoginState login;
  services::LoginStateScope login_scope(login);
  services::ListaState lists;
  services::ListaStateScope lists_scope(lists);

  fix_settings();

  std::error_code ec;
  framework::set_program_folder(std::filesystem::current_path(ec));
  state.PATHE = PATH0() / "etalon";
  data.PATH1.clear();
  framework::set_cipher_key(installation_key());
  // Messages of the settings layer go to the message dialog for this run only.
  struct MessageDialog {
    MessageDialog() { framework::set_message_hook([](const std::string& text) { framework::W_UZENET(text); }); }
    ~MessageDialog() { framework::set_message_hook(nullptr); }
  } message_dialog;

  ILISTA();
  framework::SZINEK();
  data.DBFEK.clear();
  data.DBFPARAM.clear();

  const unsigned start_input_mode = rt::term::terminal().console().input_mode();
  framework::CONSOLE_ABLAK(false);
  screen().set_cursor(rt::term::CursorShape::none);

  make_folders();
  set_table_path(PATH0());
  state.TESZTELES = fs::file_exists(PATH0() / "teszt.ini");

  std::optional<framework::WindowHandle> base;
  protected_block([&] {
    PARTNER_VERZ();
    dolgozo::DOLGOZO_VERZ();
    VERZIOKEZELES();
    state.installed_version = framework::INIBOLKIVESZ("verzio");
    bind_console_keys();
    framework::SZIN(1);
    framework::WindowSpec whole;
    whole.title = "Főkönyvi rendszer"_852;
    base = framework::WINDOWOPEN(whole);
    check_console_size();
    framework::DB_PRG_VERZIO(kProgramVersion);
    reindex_request();
    DBOPEN(kRodaroOwner, "partner", PATH0());
    AFASOROK_FELTOLT();
    main_loop();
  });
  clean_up(base, start_input_mode);
}

void PARTNER_VERZ() {
  framework::TraceFrame frame("PARTNER_VERZ");
  constexpr const char* owner = "RODARO.PARTNER_VERZ";
  DBOPEN(owner, "partner", PATH0(), {}, false, false);
  const rt::dbf::Structure old = framework::current_area().structure();
  DBCLOSE(owner);
  const bool add_pforg = !old.has("PFORG");
  const bool add_adoazjel = !old.has("ADOAZJEL");
  const bool add_cs_adoig = !old.has("CS_ADOIG");
  if (!add_pforg && !add_adoazjel && !add_cs_adoig) return;

  fs::remove_file(PATH0() / "partner.cdx");
  DBOPEN(owner, "partner", PATH0(), {}, true, false);
  std::vector<rt::dbf::Field> fields = framework::current_area().structure().fields();
  DBCLOSE(owner);
  auto widen = [&fields](const char* name, std::uint32_t width) {
    for (auto& f : fields)
      if (f.name == name && f.width < width) f.width = width;
  };
  if (add_pforg) fields.push_back(rt::dbf::Field{"PFORG", 'C', 1});
  if (add_adoazjel) {
    fields.push_back(rt::dbf::Field{"ADOAZJEL", 'C', 10});
    widen("IRSZ", 8);
    widen("VAROS", 30);
  }
  if (add_cs_adoig) fields.push_back(rt::dbf::Field{"CS_ADOIG", 'C', 20});
  const fs::Path tmp = PATH0() / "tmp.dbf";
  rt::dbf::write_structure_table(rt::dbf::Structure(fields), tmp, true);

  // The register is copied aside before it is rebuilt, so nothing is lost if the run stops here.
  const fs::Path dbf = fs::resolve(PATH0() / "partner.dbf");
  const fs::Path fpt = PATH0() / "partner.fpt";
  fs::copy_file(dbf, PATH0() / "regi.dbf");
  const bool has_fpt = fs::file_exists(fpt);
  if (has_fpt) fs::copy_file(fpt, PATH0() / "regi.fpt");
  fs::remove_file(dbf);
  fs::remove_file(fpt);
  rt::dbf::Table::create(PATH0() / "partner.dbf", rt::dbf::read_structure_table(tmp));

  DBOPEN(owner, "regi", PATH0(), {}, true, false);
  rt::dbf::Table& regi = framework::current_area().table();
  DBOPEN(owner, "partner", PATH0(), {}, true, false);
  rt::dbf::WorkArea& partner = framework::current_area();
  rt::dbf::append_from(partner, regi);
  if (add_pforg)
    for (partner.go_top(); !partner.eof(); partner.skip()) partner.put("PFORG", rt::core::Value(std::string("N")));
  partner.unlock();
  DBCLOSE(owner);
  fs::remove_file(PATH0() / "regi.dbf");
  if (has_fpt) fs::remove_file(PATH0() / "regi.fpt");
}

void VERZIOKEZELES() {
  framework::TraceFrame frame("VERZIOKEZELES");
  const fs::Path handover = PATH0() / "ujverzio.ini";
  if (!fs::file_exists(handover)) return;
  if (alltrim(framework::INIBOLKIVESZ("telepites")) != "OK") {
    fs::remove_file(handover);
    framework::INIMOD("telepites", "", "zeqrun.ini");
    return;
  }
  framework::INIMOD("telepites", "");
  framework::INIMOD("tul", rt::core::cp1250_to_852(framework::INIBOLKIVESZ("tulajdonos", "ujverzio.ini")));
  framework::INIMOD("verzio", framework::INIBOLKIVESZ("verzio", "ujverzio.ini"));
  fs::remove_file(handover);
}

void ALSOSOROK() {
  auto& s = screen();
  const int row = s.max_row() - 3;
  const int last_col = s.max_col();
  const std::string owner = framework::INIBOLKIVESZ("tul");
  const std::string previous = framework::SZIN(1);
  s.say(row, 2, "Tulajdonos:");
  s.say(row, last_col - 20, "Verzió:"_852);
  framework::SZIN(5);
  s.say(row, 14, owner);
  s.say(row, last_col - 12, program_state().installed_version);
  framework::SZIN(std::string_view(previous));
}

void LEKERDCEG_TOROL(int reason) {
  framework::TraceFrame frame("LEKERDCEG_TOROL");
  constexpr const char* owner = "RODARO.LEKERDCEG_TOROL";
  auto& st = services::login_state();
  auto& ws = rt::dbf::workspace();
  const int previous_area = ws.current_number();
  framework::DBTAROL(owner, "partner");
  ws.select("PARTNER");
  rt::dbf::WorkArea& partner = framework::current_area();
  const std::string wanted = alltrim(st.ARCHIV_LEKERD);
  bool found = false;
  for (partner.go_top(); !partner.eof(); partner.skip())
    if (alltrim(partner.get("KOD").as_text()) == wanted) {
      found = true;
      break;
    }
  if (found) {
    framework::W_UZENET(
        reason == 1 ? "Kilép a programból, a lekérdezésre visszatöltött állományt törlésre kerül a rendszerből."_852
                    : "Céget váltott, a lekérdezésre visszatöltött állományt törlésre kerül a rendszerből."_852);
    framework::data_state().PATH1 = company_folder(wanted);
    set_table_path(framework::data_state().PATH1);
    RENDSZERTOROL();
    framework::RECTORL("partner");
    services::ARCHIVLEKERD(false);
  }
  framework::DBVISSZA(owner, "partner");
  ws.select(previous_area);
}

void NEVJEGY() {
  framework::TraceFrame frame("NEVJEGY");
  auto& s = screen();
  const rt::term::SavedRegion saved = s.save_screen();
  const std::string indent(20, ' ');
  framework::MEMOABLAK("Program fejlesztő : Vorn Programok fejlesztőcsapata\n"_852 + indent +
                       "Ügyfélszolgálat: Vorn Programok\n"_852 + indent + "Telefon: +36 1 555 0100\n" + indent +
                       "E-mail: info@vorn.example");
  s.say(0, framework::KOZEPRE("Üssön le egy billentyűt a folytatáshoz."_852),
        "Üssön le egy billentyűt a folytatáshoz."_852);
  framework::wait_any_key();
  s.restore_region(saved);
}

bool LEFOGLAL(bool take) {
  auto& ws = rt::dbf::workspace();
  const int previous_area = ws.current_number();
  ws.select("PARTNER");
  rt::dbf::WorkArea& partner = framework::current_area();
  bool busy = false;
  if (take) {
    program_state().FOGLALAS = partner.lock_record();
    if (!program_state().FOGLALAS) framework::W_UZENET("A céggel még foglalkoznak, a tevékenység nem hívhatóó."_852);
    busy = !program_state().FOGLALAS;
  } else if (!partner.lock_record()) {
    framework::W_UZENET(
        "A cégnél jelenleg olyan tevéekenységet végeznek ami mellett más tevékenység nem indítható.;Kérem próbálja meg kicsit később."_852);
    busy = true;
  } else {
    partner.unlock();
  }
  ws.select(previous_area);
  return busy;
}

}  // namespace shell
