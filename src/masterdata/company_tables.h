// How the master-data modules open the open company's tables: in an owner's scope, from the
// company folder, in the order they need; and where the shipped tables lie.
#pragma once

#include <string_view>

#include "framework/inifile.h"
#include "framework/procedfok.h"

namespace masterdata {

//! The open company's folder (PATH1).
inline const rt::core::fs::Path& company_folder() { return framework::data_state().PATH1; }

//! Opens a table of the open company for the scope's owner, with `tag` as its order ("": the
//! order the open leaves).
inline rt::dbf::WorkArea& open_company_table(framework::OwnerScope& tables, std::string_view table,
                                             std::string_view tag = {}) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  if (!tag.empty()) framework::area_index(area).set_order(tag);
  return area;
}

//! The shipped tables' folder: etalon in the program folder (PATH0).
inline rt::core::fs::Path etalon_folder() { return framework::program_folder() / "etalon"; }

}  // namespace masterdata
