/*
 * Opens a run's tables in the caller's scope, turning each entry's folder mark into a path;
 * `kereses` passes an empty one.
 */
#include "currency/held_tables.h"

#include "framework/inifile.h"

namespace currency {

void hold_open(framework::OwnerScope& tables, std::span<const Nyitas> nyitasok) {
  const rt::core::fs::Path ceg = framework::data_state().PATH1, etalon = framework::program_folder() / "etalon";
  for (const Nyitas& n : nyitasok)
    tables.open(n.table, n.mappa == Mappa::ceg ? ceg : n.mappa == Mappa::etalon ? etalon : rt::core::fs::Path{}, n.alias);
}

}  // namespace currency
