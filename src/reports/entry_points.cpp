// The list output's part of the calls by name: what it installs into the entry points that
// lower layers call it through.
#include "reports/entry_points.h"

#include "masterdata/esemeny.h"
#include "masterdata/szlaker.h"
#include "masterdata/temat.h"
#include "masterdata/vsz.h"
#include "reports/fokrtf.h"
#include "reports/foktablakez_nezo.h"
#include "reports/fokwnyomt.h"
#include "reports/szlalist.h"
#include "reports/torzsnyomt.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

void install_entry_points() {
  services::MEGTEKINTO.install(MEGTEKINTO);
  services::WFKONYV.install(WFKONYV);
  services::RTFNYOMT.install([](std::string code) { RTFNYOMT(std::move(code)); });
  services::KINYOMT.install(KINYOMT);
  masterdata::SZLAKERNYOMT.install(SZLAKERNYOMT);
  masterdata::GLIST.install(GLIST);
  masterdata::VSZNYOMT.install(VSZNYOMT);
  masterdata::TEMASZNYOMT.install(TEMASZNYOMT);
}

}  // namespace reports
