// The company's exchange-rate settings.
#include "services/ujfokpr_arf.h"

#include "framework/procedfok.h"
#include "runtime/dbf/workarea.h"

namespace services {

std::string ARF_FORMA() {
  framework::OwnerScope tables("UJFOKPR.ARF_FORMA");
  rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
  razon.go_top();
  if (razon.eof()) return " ";
  return razon.get("ARFALKALM").as_text();
}

}  // namespace services
