// The program's wiring: every subsystem folder's calls by name, installed once before MAIN.
// The program and its tests call this one function, so a test sees the start-up's wiring.
#pragma once

#include "closing/entry_points.h"
#include "closing/zaras.h"
#include "closing/zaras_indulo.h"
#include "currency/duplalek.h"
#include "currency/navlista.h"
#include "currency/arfkulonb.h"
#include "currency/devarf.h"
#include "currency/devlista.h"
#include "currency/entry_points.h"
#include "currency/rendbera.h"
#include "currency/szlaimport.h"
#include "currency/szlanelk.h"
#include "docout/entry_points.h"
#include "ledger/ekozlo_kepernyo.h"
#include "ledger/fkarton.h"
#include "ledger/fkartondev.h"
#include "ledger/fkivonat.h"
#include "ledger/fkivonatdev.h"
#include "ledger/fnaplo.h"
#include "ledger/hidolist.h"
#include "ledger/kontroll.h"
#include "ledger/szurolista.h"
#include "ledger/temakigy.h"
#include "ledger/vszlist.h"
#include "masterdata/entry_points.h"
#include "posting/entry_points.h"
#include "reports/entry_points.h"
#include "reports/hpjel.h"
#include "reports/tabla.h"
#include "reports/tablterv.h"
#include "shell/entry_points.h"
#include "shell/menu.h"
#include "shell/mentolt.h"
#include "services/ujfokpr_fajl.h"
#include "vat/afanyilv.h"
#include "vat/entry_points.h"
#include "vat/szkonyv.h"
#include "shell/rodaro.h"
#include "vat/afaanal.h"

namespace shell {

//! Installs the entry points of every subsystem that the program links. It stands above
//! the shell library (the shell may not call up into later subsystems), so only the
//! program and the tests include it. A new subsystem folder adds its call here.
inline void install_all_entry_points() {
  install_entry_points();
  masterdata::install_entry_points();
  posting::install_entry_points();
  reports::install_entry_points();
  vat::install_entry_points();
  closing::install_entry_points();
  currency::install_entry_points();
  docout::install_entry_points();
  // The ledger lists stand above the shell's libraries, so their menu rows are wired here.
  FOKONYVIKARTON.install(&ledger::FOKONYVIKARTON);
  FKIV.install(&ledger::FKIV);
  SPECFKIV.install(&ledger::SPECFKIV);
  FKARTON_DEV.install(&ledger::FKARTON_DEV);
  FKIV_DEV.install(&ledger::FKIV_DEV);
  HIVATELL.install(&ledger::HIVATELL);
  UTKOZTET.install(&ledger::UTKOZTET);
  FOK_NAPLO.install(&ledger::FOK_NAPLO);
  SZUROLIST.install(&ledger::SZUROLIST);
  TEMAKIGY1.install(&ledger::TEMAKIGY1);
  TEMAKIGY2.install(&ledger::TEMAKIGY2);
  TEMAFOK.install(&ledger::TEMAFOK);
  EGYENLEGKOZLO.install(&ledger::EGYENLEGKOZLO);
  VSZLISTA.install(&ledger::VSZLISTA);
  HIDOL.install(&ledger::HIDOL);
  NYITZAR.install(&closing::NYITZAR);
  INDULOMERLEG.install(&closing::INDULOMERLEG);
  RENDBERAK.install(&currency::RENDBERAK);
  HPJELENTES.install(&reports::HPJELENTES);
  TABLANY.install(&reports::TABLANY);
  TABLATERV.install(&reports::TABLATERV);
  // The invoice import is called from the journal browse, below the currency subsystem.
  posting::SZLAIMP.install(&currency::SZLAIMP);
  // The check lists and the export of the tax authority, and the invoice book, likewise.
  DUPLATETEL.install(&currency::DUPLATETEL);
  SZLA_NELK.install(&currency::SZLA_NELK);
  NAVLISTA.install(&currency::NAVLISTA);
  SZAMLAKONYV.install(&vat::SZAMLAKONYV);
  ARFKULONBOZET.install(&currency::ARFKULONBOZET);
  DEVNY.install(&currency::DEVNY);
  DEVLISTA.install(&currency::DEVLISTA);
  // The year end calls the backup dialog from below the shell.
  services::MENTVISSZA.install(&MENTVISSZA);
  // The VAT summary stands above the shell's libraries too.
  AFA_NYILV.install(&vat::AFA_NYILV);
  // The VAT analytics stand above the shell as well; their row picker borrows the shell's
  // program-wide return-row list and gives it back.
  AFALST.install([] { vat::AFALST(); });
  vat::AFASOROK_FELTOLT.install([] { AFASOROK_FELTOLT(); });
}

}  // namespace shell
