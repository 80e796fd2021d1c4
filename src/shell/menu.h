// The shell's menus as tables for the framework's boxed menu: the system menu with its
// service sub-menu, whose chosen code is left in the program state for the main loop, and
// the company menu with its sub-menus and pick lists, which runs its own loop.
//
// Rule 1: every row of the company menu reaches its function through a named entry point,
//         installed by the subsystem that owns the function; the shell's own functions
//         (the parameters, the re-indexing) are called directly.
// Rule 2: the menus show and run every row whatever the user's rights: the functions
//         behind the rows check their own rights. A row only carries its governing right.
#pragma once

#include <string>

#include "framework/menu_box.h"

namespace shell {

//! The system menu ("[Főmenü]") with its sub-menu "szerviz". Rows whose action is more than
//! one call ("fok", "dolg") name the function they end in; the main loop runs their steps.
const framework::MenuTable& system_menu();

//! The system menu: runs until a row is chosen and leaves its code in
//! program_state().menu_code ("kilep" on Esc). When a sub-menu row was chosen last time,
//! that sub-menu opens again at its first row.
void FOMENU();

//! The company menu's rows and sub-menus; its title is the open company's, set by the loop.
const framework::MenuTable& company_menu();

// ---- The functions the company menu reaches (filled when their subsystems land) -----------

extern framework::EntryPoint<void()> KONYVELES;
extern framework::EntryPoint<void()> NYITZAR;
// "Listák /lekérdezések"
extern framework::EntryPoint<void()> FOKONYVIKARTON;
extern framework::EntryPoint<void()> FKIV;
extern framework::EntryPoint<void()> SPECFKIV;
extern framework::EntryPoint<void()> FOK_NAPLO;
//! The customer/supplier invoices with their settlements: true in currency, false in forint.
extern framework::EntryPoint<void(bool)> VSZLISTA;
extern framework::EntryPoint<void()> TABLANY;
extern framework::EntryPoint<void()> SZUROLIST;
extern framework::EntryPoint<void()> HIDOL;
extern framework::EntryPoint<void()> EGYENLEGKOZLO;
extern framework::EntryPoint<void()> HPJELENTES;
// The pick list of check lists.
extern framework::EntryPoint<void()> HIVATELL;
extern framework::EntryPoint<void()> UTKOZTET;
extern framework::EntryPoint<void()> DUPLATETEL;
extern framework::EntryPoint<void()> SZLA_NELK;
extern framework::EntryPoint<void()> NAVLISTA;
// "ÁFA nyilvántartás"
extern framework::EntryPoint<void()> AFA_NYILV;
extern framework::EntryPoint<void()> AFALST;
extern framework::EntryPoint<void()> AFA_PAR;
extern framework::EntryPoint<void()> SZAMLAKONYV;
// "Törzsadatállományok"
extern framework::EntryPoint<void()> SZLAKERET;
extern framework::EntryPoint<void()> VSZPARTNER;
extern framework::EntryPoint<void()> ESEMENYEK;
extern framework::EntryPoint<void()> NAPLO;
//! The filters; the mode 1 is the register kept from the company menu.
extern framework::EntryPoint<void(int)> SZURO;
extern framework::EntryPoint<void()> TEMATORZS;
extern framework::EntryPoint<void()> FIZMOD;
extern framework::EntryPoint<void()> TABLATERV;
extern framework::EntryPoint<void()> AFA_KAT;
extern framework::EntryPoint<void()> AFAKULCSOK;
// "Deviza modul"
extern framework::EntryPoint<void()> ARFKULONBOZET;
extern framework::EntryPoint<void()> DNEMTABLA;
extern framework::EntryPoint<void()> ARF_ALK;
extern framework::EntryPoint<void()> DEVNY;
// The pick list of currency lists.
extern framework::EntryPoint<void()> FKARTON_DEV;
extern framework::EntryPoint<void()> FKIV_DEV;
extern framework::EntryPoint<void()> DEVLISTA;
// "Témaszám feldolgozások"
extern framework::EntryPoint<void()> TEMAKIGY1;
extern framework::EntryPoint<void()> TEMAKIGY2;
extern framework::EntryPoint<void()> TEMAFOK;
// "Szerviz feladatok"
//! The database check; true: asked for from the menu.
extern framework::EntryPoint<void(bool)> RENDBERAK;
extern framework::EntryPoint<void()> INDULOMERLEG;

namespace cegmenu {

//! The company menu loop: the open company's menu in a full-screen window titled with its
//! name; each chosen row's function runs, then the menu again (the sub-menu it came from
//! opens again at its first row) until the exit row or Esc. The company stays open.
void CEGMENU();

}  // namespace cegmenu

}  // namespace shell
