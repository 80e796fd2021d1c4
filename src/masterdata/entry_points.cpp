// The master-data subsystem's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#include "masterdata/entry_points.h"

#include "masterdata/kodtabla.h"
#include "services/ujfokpr_megnez.h"

namespace masterdata {

// The code-table picker and the other pickers of master data come with their screens.
void install_entry_points() {
  // The entry header shows the name of its cash-accounting mark from the shared code tables.
  services::KODNEV.install([](std::string table, std::string code) {
    return KODNEV(table, rt::core::Value(code)).value_or(std::string());
  });
}

}  // namespace masterdata
