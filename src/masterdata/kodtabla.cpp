// The shared code tables of the etalon folder (`kodtfej`, `kodtabla`): the lookups of a
// code's name that screens and checks use.
#include "masterdata/kodtabla.h"

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace masterdata {

std::optional<std::string> KODNEV(std::string_view table, const rt::core::Value& code, bool none_when_missing) {
  if (!code.is_text()) return std::string();
  framework::OwnerScope tables("KODTABLA.KODNEV");
  rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", framework::program_folder() / "etalon");
  rt::dbf::AreaIndex& index = framework::area_index(kodtabla);
  index.set_order("kod");
  // Exact, so that a code is never taken for the beginning of a longer one.
  const std::string key =
      rt::core::padr(rt::core::upper(table), 8) + rt::core::upper(rt::core::rtrim(code.as_text()));
  if (!index.seek(key, true)) return none_when_missing ? std::nullopt : std::optional<std::string>(std::string());
  return rt::core::rtrim(kodtabla.get("OB").as_text());
}

}  // namespace masterdata
