// The accounting program's start-up and main loop: the program-wide state, the checks of
// the program folder, console and versions, the installer's hand-over, and the system-menu loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/entry_points.h"
#include "runtime/core/current.h"
#include "runtime/core/files.h"
#include "runtime/core/value.h"
#include "services/ujfokpr_afasor.h"

namespace shell {

//! The program's version constant: installed version and database version must agree with it.
inline constexpr const char* kProgramVersion = "2024-1.0";

//! The program-wide state that the framework does not already keep. Held elsewhere:
//! PATH0 is framework::program_folder(); PATH1, DBFEK and DBFPARAM are in
//! framework::data_state(); MSZIN and CEG in framework::ui_state(); _CR is the
//! framework's cipher key (read from "rodaro.key"); INDEXLISTA is the catalogue's own;
//! DKOD, DJOG and ARCHIV_LEKERD are the services' (services::login_state(), below the
//! screens that test rights);
//! KONTIR is posting's (posting::posting_state(), put in force by MAIN); LNYELV and the
//! list lines HEADER1 to LISTAVEGE are the services' (services::lista_state()).
struct ProgramState {
  rt::core::fs::Path PATHE;           //!< PATH0 + "/etalon": shipped templates and shared tables
  bool TESZTELES = false;             //!< test mode ("teszt.ini" in the program folder)
  std::vector<services::AfaSor> AFASOROK;  //!< VAT-return rows of the newest form
  bool FOGLALAS = false;              //!< the company lock of LEFOGLAL is held

  std::string installed_version;      //!< "verzio" of PARAM.INI, read once for the bottom lines

  // Shared with the system menu.
  std::string menu_code;              //!< the chosen code ("fok", "kilep" ...), "" when none
  std::string reopen_parent;          //!< the system-menu row whose sub-menu opens again
};

//! The state in force: MAIN's for the run, else a default one.
ProgramState& program_state();

//! The slot of the state in force (never null: a default state until one is installed).
ProgramState*& program_state_slot();
using ProgramStateScope = rt::core::CurrentScope<ProgramState, &program_state_slot>;

// ---- Calls by name into later subsystems (filled when they land) ---------------------------

//! Login: true when a user logged in (DKOD and DJOG set), false on Esc.
extern framework::EntryPoint<bool()> BEJELENTK;
//! User administration.
extern framework::EntryPoint<void()> FELHASZN;
//! Company choice: the chosen KOD (untrimmed, `partner` positioned on it), "" on Esc,
//! none when no company can be chosen.
extern framework::EntryPoint<std::optional<std::string>()> CEGVALASZT;
//! Check and upgrade of the open company's database.
extern framework::EntryPoint<void()> MEGLET;
//! The company menu.
extern framework::EntryPoint<void()> CEGMENU;
//! The company register, the user manual, list languages and caption translations.
extern framework::EntryPoint<void()> CEGEK;
extern framework::EntryPoint<void()> FKONYV;
extern framework::EntryPoint<void()> NYELVEZET;
//! Deletes the books of the company at the current `partner` row.
extern framework::EntryPoint<void()> RENDSZERTOROL;
//! Loads AFASOROK with the rows of the newest VAT-return form.
extern framework::EntryPoint<void()> AFASOROK_FELTOLT;

// ---- The program -------------------------------------------------------------------------

//! The program: start-up in the current folder, the system-menu loop until the user leaves,
//! the clean-up. Orderly stops (refused start-up checks, the service lock) return normally
//! after the clean-up; unrecovered errors leave as exceptions for the protected block of main.
//! Needs a current terminal (rt::term::terminal()).
void MAIN();

//! Adds the fields PFORG, ADOAZJEL and CS_ADOIG to an older company register in PATH0.
void PARTNER_VERZ();
//! Applies the install checker's hand-over file "ujverzio.ini".
void VERZIOKEZELES();
//! The owner and version lines at the bottom of the screen.
void ALSOSOROK();
//! Removes the company restored for queries: reason 1 leaving the program, 2 another company chosen.
void LEKERDCEG_TOROL(int reason);
//! The about box.
void NEVJEGY();
//! The company lock on the current `partner` row (no caller uses it yet): with `take` it locks
//! and sets FOGLALAS; without, it only tests. True when another workstation holds the company.
bool LEFOGLAL(bool take = false);

}  // namespace shell
