// The shell's menus as tables for the framework's boxed menu: the system menu with its
// service sub-menu; the chosen code is left in the program state for the main loop.
#include "shell/menu.h"

#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "shell/rodaro.h"

namespace shell {

namespace {

using framework::MenuRow;
using framework::MenuTable;
using rt::core::operator""_852;

MenuRow row(const char* utf8, const char* key, const char* code, framework::EntryPoint<void()>* target = nullptr,
            const MenuTable* submenu = nullptr) {
  return {.text = rt::core::utf8_to_cp852(utf8), .key = key, .code = code, .target = target, .submenu = submenu};
}

const MenuTable& service_menu() {
  static const MenuTable menu{.rows = {
                                  row("2 - Nyelvezet           ", "2", "nyelvezet", &NYELVEZET),
                                  row("3 - Névjegy             ", "3", "nevjegy"),
                                  MenuRow::separator(24),
                                  row("4 - Kilépés-<Esc>       ", "4", "kilep"),
                              }};
  return menu;
}

}  // namespace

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
  st.menu_code = framework::run_menu(system_menu(), st.reopen_parent);
}

}  // namespace shell
