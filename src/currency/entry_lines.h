// What the check lists and the export share of reading a posting's lines.
//
//   Rule 1: `tart` and `kov` are read on their order tazon, so a posting's lines are one seek
//           and a walk while the id holds, in tag order.
#pragma once

#include <string_view>

#include "framework/procedfok.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace currency {

//! `table` ("tart", "kov") opened in the owner's name on its order tazon (rule 1).
inline rt::dbf::WorkArea& open_on_tazon(framework::OwnerScope& tables, std::string_view table) {
  rt::dbf::WorkArea& area = tables.open(table);
  framework::area_index(area).set_order("tazon");
  return area;
}

}  // namespace currency
