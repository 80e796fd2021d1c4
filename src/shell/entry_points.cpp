// The shell's part of the calls by name: what the shell installs into the entry points
// that lower layers call it through.
#include "shell/entry_points.h"

#include "masterdata/afapar.h"
#include "masterdata/dnemek.h"
#include "masterdata/esemeny.h"
#include "masterdata/fizmod.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "masterdata/szotarak.h"
#include "masterdata/szurok.h"
#include "masterdata/temat.h"
#include "masterdata/vsz.h"
#include "posting/konyvel_naplo.h"
#include "services/meglet.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_nyelv.h"
#include "shell/cegval.h"
#include "shell/dolgozo.h"
#include "shell/index.h"
#include "shell/menu.h"
#include "shell/rodaro.h"

namespace shell {

void company_check(bool show) {
  services::MEGLET({.rows = program_state().AFASOROK,
                    .reindex = [] { INDEXEK(); },
                    .check_database = [] { RENDBERAK(false); }},
                   show);
}

void install_entry_points() {
  install_index_entry_points();
  install_company_choice_entry_points();
  BEJELENTK.install(&dolgozo::BEJELENTK);
  FELHASZN.install(&dolgozo::FELHASZN);
  CEGMENU.install(&cegmenu::CEGMENU);
  MEGLET.install([] { company_check(true); });
  services::INDEXEK.install([] { INDEXEK(); });
  AFASOROK_FELTOLT.install([] { program_state().AFASOROK = services::AFASOROK_FELTOLT(); });
  // The master-data rows of the company menu.
  SZLAKERET.install(&masterdata::SZLAKERET);
  VSZPARTNER.install(&masterdata::VSZPARTNER);
  TEMATORZS.install(&masterdata::TEMATORZS);
  FIZMOD.install(&masterdata::FIZMOD);
  NAPLO.install(&masterdata::NAPLO);
  ESEMENYEK.install(&masterdata::ESEMENYEK);
  SZURO.install([](int mode) { masterdata::SZURO(mode); });
  AFA_PAR.install(&masterdata::AFA_PAR);
  AFA_KAT.install(&masterdata::AFA_KAT);
  AFAKULCSOK.install(&masterdata::AFAKULCSOK);
  DNEMTABLA.install(&masterdata::DNEMTABLA);
  ARF_ALK.install(&masterdata::ARF_ALK);
  // The manual and the list languages of the system menu.
  FKONYV.install(&services::FKONYV);
  NYELVEZET.install(&services::NYELVEZET);
  // The posting function of the company menu.
  KONYVELES.install(&posting::KONYVELES);
}

}  // namespace shell
