// The shell's menus as tables for the framework's boxed menu: the system menu with its
// service sub-menu, whose chosen code is left in the program state for the main loop, and
// the company menu with its sub-menus and pick lists, which runs its own loop.
#include "shell/menu.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_fajl.h"
#include "shell/index.h"
#include "shell/rodaro.h"
#include "shell/rparam.h"

namespace shell {

namespace {

using framework::MenuRow;
using framework::MenuTable;
using rt::core::operator""_852;

// The text goes from UTF-8 to CP852, where each letter takes one byte, so widths can be counted
// with size(). "Névjegy" is 8 bytes in the source and 7 in the table. A row with neither target
// nor submenu only yields its code, and the caller has to act on it.
MenuRow row(const char* utf8, const char* key, const char* code, framework::EntryPoint<void()>* target = nullptr,
            const MenuTable* submenu = nullptr) {
  return {.text = rt::core::utf8_to_cp852(utf8), .key = key, .code = code, .target = target, .submenu = submenu};
}

// The texts are padded by hand to 24 characters, the separator's width, so a new or changed row
// has to keep that length. "nevjegy" has no target because the main loop tests for that code
// itself. The table is static because the system menu keeps a pointer to it.
const MenuTable& service_menu() {
  static const MenuTable menu{.rows = {
                                  row("2 - Nyelvezet           ", "2", "nyelvezet", &NYELVEZET),
                                  row("3 - Névjegy             ", "3", "nevjegy"),
                                  MenuRow::separator(24),
                                  row("4 - Kilépés-<Esc>       ", "4", "kilep"),
                              }};
  return menu;
}

// ---- The company menu --------------------------------------------------------------------

using framework::EntryPoint;

//! A company-menu row; `right` is its governing right, none where it carries true.
MenuRow crow(const char* utf8, const char* key, const char* code, std::optional<int> right,
             EntryPoint<void()>* target = nullptr, const MenuTable* submenu = nullptr) {
  // The right is stored in the row and nothing else happens with it here: run_company_code does
  // not look at it before running a row.
  MenuRow r = row(utf8, key, code, target, submenu);
  r.right = right;
  return r;
}

//! A company-menu table: every text padded with blanks to `width` (at least the longest),
//! and a blank row before the exit row, which comes last.
MenuTable company_table(std::vector<MenuRow> rows, std::size_t width = 0) {
  // The given width is only a minimum. In the lists menu it starts at 0 and the invoice row "5 -
  // ..." raises it to 44, so the 19 characters of "1 - Főkönyvi karton" get 25 blanks. As no text
  // is longer than the result, the resize below can only pad, never cut.
  for (const auto& r : rows) width = std::max(width, r.text.size());
  for (auto& r : rows) r.text.resize(width, ' ');
  // The position end() - 1 needs at least one row and takes the last one for the exit row. A row
  // added after the exit row in a table would put the blank row in the wrong place.
  rows.insert(rows.end() - 1, MenuRow::separator(width));
  return MenuTable{.rows = std::move(rows)};
}

// "vszl" and "egy" carry no target: the first needs an argument and the second opens a pick list,
// so run_company_code handles both by their codes. The other rows hold the address of an entry
// point, which is followed only when the row is chosen, so the table may be built before the entry
// point is filled.
const MenuTable& lists_menu() {
  static const MenuTable menu = company_table({
      crow("1 - Főkönyvi karton", "1", "kart", {}, &FOKONYVIKARTON),
      crow("2 - Főkönyvi kivonat - I", "2", "kiv1", {}, &FKIV),
      crow("3 - Főkönyvi kivonat - II", "3", "kiv2", {}, &SPECFKIV),
      crow("4 - Főkönyvi napló", "4", "fnap", {}, &FOK_NAPLO),
      crow("5 - Vevő/szállító számlák és kiegyenlítéseik", "5", "vszl", {}),
      crow("6 - Táblázat nyomtatása", "6", "tabl", {}, &TABLANY),
      crow("7 - Egyéni szűrőkre lekérdezés", "7", "szurol", {}, &SZUROLIST),
      crow("8 - Határidőn túli követelések/tartozások", "8", "lhat", {}, &HIDOL),
      crow("9 - Folyószámla egyeztető levél", "9", "lfsz", {}, &EGYENLEGKOZLO),
      crow("P - Időszaki pénztárjelentés", "P", "penz", {}, &HPJELENTES),
      crow("E - Egyeztető, ellenőrző listák", "E", "egy", {}),
      crow("  - Kilépés-<Esc>", "K", "kilep", {}),
  });
  return menu;
}

// Apart from the exit row, each row here has a target, so none of these codes needs a branch in
// run_company_code.
const MenuTable& vat_menu() {
  static const MenuTable menu = company_table({
      crow("1 - ÁFA összesítés", "1", "afakigy", {}, &AFA_NYILV),
      crow("2 - ÁFA analitika", "2", "afaanal", {}, &AFALST),
      crow("3 - ÁFA elszámolás paraméterek", "3", "afapar", {}, &AFA_PAR),
      crow("4 - Számlakönyv", "4", "szlak", {}, &SZAMLAKONYV),
      crow("5 - Kilépés-<Esc>", "5", "kilep", {}),
  });
  return menu;
}

// "szurok" has no target because SZURO takes a number, which a row's target cannot pass. The
// governing right is 4 except for "gesem" with 7 and "tabla" with 10.
const MenuTable& master_data_menu() {
  static const MenuTable menu = company_table({
      crow("1 - Számlarend", "1", "szlarend", 4, &SZLAKERET),
      crow("2 - Vevő / Szállító analitika törzs", "2", "vsztorzs", 4, &VSZPARTNER),
      crow("3 - Gazdasági események", "3", "gesem", 7, &ESEMENYEK),
      crow("4 - Naplófajták", "4", "naplo", 4, &NAPLO),
      crow("5 - Egyéni szűrők", "5", "szurok", 4),
      crow("6 - Témaszámok", "6", "temasz", 4, &TEMATORZS),
      crow("7 - Fizetési módok", "7", "fizmod", 4, &FIZMOD),
      crow("8 - Táblázat tervezés", "8", "tabla", 10, &TABLATERV),
      crow("9 - ÁFA kategória tábla", "9", "afakat", 4, &AFA_KAT),
      crow("0 - ÁFA kulcsok", "0", "afakulcs", 4, &AFAKULCSOK),
      crow("  - Kilépés-<Esc>", "K", "kilep", {}),
  });
  return menu;
}

// "devlista" has no target: its code leads run_company_code to the pick list built by
// currency_lists.
const MenuTable& currency_menu() {
  static const MenuTable menu = company_table({
      crow("1 - Árfolyamkülönbözet könyvelése", "1", "arfkul", 4, &ARFKULONBOZET),
      crow("2 - Devizanem/Árfolyam kartantartása", "2", "dnem", 4, &DNEMTABLA),
      crow("3 - Listák", "3", "devlista", 4),
      crow("4 - Árfolyam alkalmazás és értékelési módszer", "4", "devarf", 4, &ARF_ALK),
      crow("5 - Nyitó pénzkészlet és árfolyam rögzítés", "5", "devny", 4, &DEVNY),
      crow("6 - Kilépés-<Esc>", "6", "kilep", {}),
  });
  return menu;
}

// These rows carry no right of their own, while the company-menu row that opens this table carries
// 6.
const MenuTable& project_menu() {
  static const MenuTable menu = company_table({
      crow("1 - Általános költség felosztás", "1", "tema1", {}),
      crow("2 - Témaszámos kigyűjtés", "2", "tema2", {}, &TEMAKIGY1),
      crow("3 - Témaszám kigyűjtés (nyereség)", "3", "tema3", {}, &TEMAKIGY2),
      crow("4 - Főkönyvi kivonat témaszámonként", "4", "tema4", {}, &TEMAFOK),
      crow("5 - Kilépés-<Esc>", "5", "kilep", {}),
  });
  return menu;
}

// The first three codes are matched literally in run_company_code. Renaming one here without its
// branch there would leave the row doing nothing.
const MenuTable& company_service_menu() {
  static const MenuTable menu = company_table({
      crow("1 - Adatállomány indexelése", "1", "indexel", 5),
      crow("2 - Mentés / visszatöltés", "2", "ment", 5),
      crow("3 - Adatbázis ellenőrzése", "3", "ell", 5),
      crow("4 - Induló nyitó mérleg", "4", "nyitom", 5, &INDULOMERLEG),
      crow("5 - Kilépés-<Esc>", "5", "kilep", {}),
  });
  return menu;
}

//! A row of a pick list: its text and what it runs.
struct PickRow {
  // Kept in UTF-8 and converted each time the list is run, unlike the menu rows, which are
  // converted once when their table is built.
  const char* utf8;
  // A function object rather than an entry point's address, so that a row can fix an argument, as
  // the invoice row of currency_lists does with true.
  std::function<void()> run;
};

// A row is found by its position alone, so text and action stay together when rows are added or
// reordered.
const std::vector<PickRow>& check_lists() {
  static const std::vector<PickRow> rows = {
      {"Hivatkozás és főkönyvi számla egyeztetés", [] { HIVATELL(); }},
      {"Vevő/szállítók<->főkönyvi számla ütköztetés", [] { UTKOZTET(); }},
      {"Dupla könyvelési tételek", [] { DUPLATETEL(); }},
      {"Számla nélküli könyvelési tételek", [] { SZLA_NELK(); }},
      {"NAV könyvelési adatbázis (.TXT és .CSV)", [] { NAVLISTA(); }},
  };
  return rows;
}

// The third row uses the same entry point as "vszl" in the lists menu, but with true where that
// one passes false.
const std::vector<PickRow>& currency_lists() {
  static const std::vector<PickRow> rows = {
      {"Főkönyvi karton", [] { FKARTON_DEV(); }},
      {"Főkönyvi kivonat", [] { FKIV_DEV(); }},
      {"Vevő/szállító számlák és kiegyenlítéseik", [] { VSZLISTA(true); }},
      {"Deviza felhasználás árfolyam számítás", [] { DEVLISTA(); }},
  };
  return rows;
}

//! Offers the list again after each of its lists ends, until Esc.
void run_pick_list(const std::vector<PickRow>& rows) {
  // The texts are built in the order of the rows, so a position in one is the same position in the
  // other. They are converted once, before the loop, and reused for each turn.
  std::vector<std::string> texts;
  for (const auto& r : rows) texts.push_back(rt::core::utf8_to_cp852(r.utf8));
  for (;;) {
    const int chosen = framework::TBRTOMB(texts, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
    // The range test comes before the cast below: a 0 turned into an unsigned index after
    // subtracting 1 would become a huge number.
    if (chosen < 1 || chosen > static_cast<int>(rows.size())) return;
    // Choices count from 1 and the vector from 0: choice 3 in the currency lists runs rows[2], the
    // invoices.
    rows[static_cast<std::size_t>(chosen - 1)].run();
  }
}

//! Runs the action of a chosen company-menu code. The rows whose function takes an argument,
//! lives in the shell, or is a pick list are acted on here; the others name their entry point.
void run_company_code(const std::string& code, std::string& reopen) {
  // Only the code arrives here, not the row, so rows that do something need codes that differ
  // across the company menu and its sub-menus. "kilep" can repeat because it has neither a target
  // nor a branch.
  const MenuRow* chosen = company_menu().find(code);
  if (chosen == nullptr) return;
  // A target wins over the branches below. Giving one to a row such as "param" would make its
  // branch unreachable.
  if (chosen->target) {
    (*chosen->target)();
  } else if (code == "param") {
    PARAMETEREK();
  } else if (code == "indexel") {
    INDEXEK();
  } else if (code == "vszl") {
    VSZLISTA(false);
  } else if (code == "szurok") {
    SZURO(1);
  } else if (code == "ment") {
    services::MENTVISSZA("mentes", false, "");
  } else if (code == "ell") {
    RENDBERAK(true);
  } else if (code == "egy" || code == "devlista") {
    // Both pick lists share this branch because both need the same step afterwards; only the rows
    // offered differ.
    run_pick_list(code == "egy" ? check_lists() : currency_lists());
    // Esc in a pick list goes back to the company menu itself, not to the sub-menu.
    reopen.clear();
  }
  // "tema1" runs nothing: the sub-menu simply opens again.
}

}  // namespace

// These objects sit outside the unnamed namespace to match the extern declarations in the header,
// so other modules can reach them. The tables above store their addresses, so each has to live for
// the whole run.
framework::EntryPoint<void()> KONYVELES("KONYVELES");
framework::EntryPoint<void()> NYITZAR("NYITZAR");
framework::EntryPoint<void()> FOKONYVIKARTON("FOKONYVIKARTON");
framework::EntryPoint<void()> FKIV("FKIV");
framework::EntryPoint<void()> SPECFKIV("SPECFKIV");
framework::EntryPoint<void()> FOK_NAPLO("FOK_NAPLO");
// The bool in its signature keeps it out of the rows' target field, which takes entry points
// without arguments. The same holds for SZURO and RENDBERAK below.
framework::EntryPoint<void(bool)> VSZLISTA("VSZLISTA");
framework::EntryPoint<void()> TABLANY("TABLANY");
framework::EntryPoint<void()> SZUROLIST("SZUROLIST");
framework::EntryPoint<void()> HIDOL("HIDOL");
framework::EntryPoint<void()> EGYENLEGKOZLO("EGYENLEGKOZLO");
framework::EntryPoint<void()> HPJELENTES("HPJELENTES");
framework::EntryPoint<void()> HIVATELL("HIVATELL");
framework::EntryPoint<void()> UTKOZTET("UTKOZTET");
framework::EntryPoint<void()> DUPLATETEL("DUPLATETEL");
framework::EntryPoint<void()> SZLA_NELK("SZLA_NELK");
framework::EntryPoint<void()> NAVLISTA("NAVLISTA");
framework::EntryPoint<void()> AFA_NYILV("AFA_NYILV");
framework::EntryPoint<void()> AFALST("AFALST");
framework::EntryPoint<void()> AFA_PAR("AFA_PAR");
framework::EntryPoint<void()> SZAMLAKONYV("SZAMLAKONYV");
framework::EntryPoint<void()> SZLAKERET("SZLAKERET");
framework::EntryPoint<void()> VSZPARTNER("VSZPARTNER");
framework::EntryPoint<void()> ESEMENYEK("ESEMENYEK");
framework::EntryPoint<void()> NAPLO("NAPLO");
framework::EntryPoint<void(int)> SZURO("SZURO");
framework::EntryPoint<void()> TEMATORZS("TEMATORZS");
framework::EntryPoint<void()> FIZMOD("FIZMOD");
framework::EntryPoint<void()> TABLATERV("TABLATERV");
framework::EntryPoint<void()> AFA_KAT("AFA_KAT");
framework::EntryPoint<void()> AFAKULCSOK("AFAKULCSOK");
framework::EntryPoint<void()> ARFKULONBOZET("ARFKULONBOZET");
framework::EntryPoint<void()> DNEMTABLA("DNEMTABLA");
framework::EntryPoint<void()> ARF_ALK("ARF_ALK");
framework::EntryPoint<void()> DEVNY("DEVNY");
framework::EntryPoint<void()> FKARTON_DEV("FKARTON_DEV");
framework::EntryPoint<void()> FKIV_DEV("FKIV_DEV");
framework::EntryPoint<void()> DEVLISTA("DEVLISTA");
framework::EntryPoint<void()> TEMAKIGY1("TEMAKIGY1");
framework::EntryPoint<void()> TEMAKIGY2("TEMAKIGY2");
framework::EntryPoint<void()> TEMAFOK("TEMAFOK");
framework::EntryPoint<void(bool)> RENDBERAK("RENDBERAK");
framework::EntryPoint<void()> INDULOMERLEG("INDULOMERLEG");

// The sub-menus are reached through function-local statics, so asking for this table first builds
// them in turn, whatever the order of the calls.
const MenuTable& company_menu() {
  static const MenuTable menu = [] {
    // The longest text here has 26 characters, so the minimum of 33 decides and all rows are
    // padded to it.
    MenuTable m = company_table(
        {
            crow("1 - Könyvelés", "1", "konyvel", 6, &KONYVELES),
            crow("2 - Listák /lekérdezések", "2", "lista", 10, nullptr, &lists_menu()),
            crow("3 - ÁFA nyilvántartás", "3", "afa", 11, nullptr, &vat_menu()),
            crow("4 - Törzsadatállományok", "4", "torzs", {}, nullptr, &master_data_menu()),
            crow("5 - Deviza modul", "5", "dev", 6, nullptr, &currency_menu()),
            crow("6 - Témaszám feldolgozások", "6", "tema", 6, nullptr, &project_menu()),
            crow("7 - Éves nyitás és zárás", "7", "nyitaszaras", 12, &NYITZAR),
            crow("8 - Rendszerparaméterek", "8", "param", 6),
            crow("9 - Szerviz feladatok", "9", "szerv", {}, nullptr, &company_service_menu()),
            crow("  - Kilépés-<Esc>", "K", "kilep", {}),
        },
        33);
    // The colour is set after company_table returns, since that function fills in only the rows;
    // the lambda lets the finished table still be const.
    m.title_colour = "W/G";
    return m;
  }();
  return menu;
}

// This table does not go through company_table: its texts are padded by hand to the 30 characters
// of the separator. The main loop tests "dolg" and "fok" before it looks for a target, so choosing
// those rows does not call their entry points straight from the table.
const MenuTable& system_menu() {
  static const MenuTable menu{.title = "[Főmenü]"_852,
                              .title_colour = "W/N*",
                              .rows = {
                                  row("1 - Könyvelési rendszer       ", "1", "fok", &CEGMENU),
                                  row("2 - Cégek állománya           ", "2", "cegek", &CEGEK),
                                  row("3 - Szerviz feladatok         ", "3", "szerviz", nullptr, &service_menu()),
                                  row("4 - Felhasználói kézikönyv    ", "4", "fkonyv", &FKONYV),
                                  row("5 - Felhasználók/jogosultságok", "5", "dolg", &FELHASZN),
                                  MenuRow::separator(30),
                                  row("6 - Kilépés-<Esc>             ", "6", "kilep"),
                              }};
  return menu;
}

void FOMENU() {
  ProgramState& st = program_state();
  // Each call returns after one choice, so the sub-menu to open again is kept in the program state
  // between calls. The main loop reads menu_code right after this, before the next call overwrites
  // it.
  st.menu_code = framework::run_menu(system_menu(), st.reopen_parent);
}

namespace cegmenu {

// The nested namespace keeps this function apart from the entry point shell::CEGMENU, which the
// system menu's "fok" row names.
void CEGMENU() {
  framework::TraceFrame frame("CEGMENU");
  // The name has to be set before the call; bookkeeping() takes it from the partner table just
  // before it opens this menu.
  const std::string name = rt::core::alltrim(framework::ui_state().company_name);
  // A copy, because the title changes with the company while the table from company_menu() is
  // shared and const. The copied rows still point to the shared sub-menus.
  framework::MenuTable menu = company_menu();
  // At most the first 33 characters of the name are used; a shorter or empty name is taken as it
  // is.
  menu.title = "[" + name.substr(0, 33);
  // The window frame puts the open company's name before its title.
  framework::WindowSpec whole;
  whole.title = " Főkönyvi rendszer"_852;
  // The sub-menu that opens again belongs to this company's menu only.
  std::string reopen;
  for (;;) {
    // The window is opened anew on each turn and closed at the end of it, so it is still open
    // beneath whatever the chosen row runs. Leaving by return or by an exception closes it too.
    framework::ScopedWindow window(whole);
    const std::string code = framework::run_menu(menu, reopen);
    if (code == framework::kMenuExit) return;
    // The same string goes to run_menu and here, so clearing it after a pick list decides what the
    // next turn opens.
    run_company_code(code, reopen);
  }
}

}  // namespace cegmenu

}  // namespace shell
