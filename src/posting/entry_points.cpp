// The posting subsystem's part of the calls by name: what it installs into the entry points
// that lower layers call it through.
#include "posting/entry_points.h"

#include "framework/kodbe.h"
#include "posting/konyvel.h"
#include "posting/konyvel_hiv.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

// The read-only entry views of the services show an entry's lines through these.
void install_entry_points() {
  services::FELTOLT.install([] { FELTOLT(); });
  services::URESKONTIR.install([](std::optional<bool> mode) { return URESKONTIR(mode); });
  services::KONTIR_SHOWBLOCK.install([](std::size_t row, int column, std::string currency) {
    return KONTIR_SHBLOCK(row, column, currency);
  });
  services::FOOSSZEGKIIR.install([](rt::widgets::Browse& browse, std::string currency) {
    FOOSSZEGKIIR(browse, currency);
  });
  // F3 on a reference field goes through the picker dispatcher.
  framework::HIVATKOZASOK.install([] { return HIVATKOZASOK(); });
}

}  // namespace posting
