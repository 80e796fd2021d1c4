// What one work area has of the index engine: its table's structural index, the active
// order, the filter and the relations, each readable back as the text it was set from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/binding.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/expr/expression.h"

namespace rt::dbf {

//! Created right after the area's table is opened and destroyed before it is closed (the
//! work area has no slot of its own for it yet). It installs the index's change hook on the
//! table, the active order and the filter on the area, and removes them again.
class AreaIndex {
 public:
  //! Opens the table's .cdx unless `open_index` is false; with `auto_order`, the first tag
  //! becomes the active order. A missing .cdx leaves the area in natural order (index().opened()).
  AreaIndex(Workspace& workspace, WorkArea& area, bool open_index = true, bool auto_order = true);
  ~AreaIndex();
  AreaIndex(const AreaIndex&) = delete;
  AreaIndex& operator=(const AreaIndex&) = delete;

  //! The AreaIndex of an area number, nullptr when none was made.
  static AreaIndex* of(int area_number);

  WorkArea& area() { return area_; }
  TableIndex& index() { return index_; }

  // ---- orders ----
  //! By tag name ("" = natural order) or 1-based number (0 = natural order); false when there
  //! is no such tag (the order is left as it was).
  bool set_order(std::string_view tag);
  bool set_order(std::uint32_t number);
  //! INDEXORD(): the active tag's number, 0 in natural order; its name, "" in natural order.
  std::uint32_t order_number();
  std::string order_name() const;
  TagOrder* order() { return order_.get(); }
  //! SEEK in the active order (see rt::dbf::seek); natural order throws.
  bool seek(std::string_view key, bool exact = false, bool soft = false);
  //! The active key of the current record ("" at EOF or in natural order).
  std::string current_key();

  // ---- filter ----
  //! SET FILTER TO text: compiled against the workspace with this area as home; "" clears it.
  void set_filter(std::string_view text);
  //! A filter given as code; `text` is what filter_text() shows for it.
  void set_filter(std::function<bool(WorkArea&)> filter, std::string text);
  const std::string& filter_text() const { return filter_text_; }

  // ---- relations ----
  struct Relation {
    std::string expr_text;   //!< as set
    std::string target;      //!< the related area's alias, upper case
  };
  //! SET RELATION ADDITIVE: the target area follows this one by the key `expr` gives (a SEEK
  //! in the target's active order) or, with the target in natural order, by record number.
  void add_relation(std::string_view expr, std::string_view target_alias);
  void clear_relations();
  std::vector<Relation> relations() const;
  //! Moves every related area to the record that belongs to this area's current record.
  //! The work area has no move hook yet, so callers invoke this after moving.
  void sync_relations();

 private:
  Workspace& ws_;
  WorkArea& area_;
  TableIndex index_;
  std::shared_ptr<TagOrder> order_;
  std::string filter_text_;
  std::shared_ptr<rt::expr::Expression> filter_expr_;
  struct Compiled {
    Relation relation;
    rt::expr::Expression expr;
  };
  std::vector<Compiled> relations_;
  AreaResolver resolver_;
};

}  // namespace rt::dbf
