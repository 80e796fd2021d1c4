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

//! What a work area's state is made of, as text, for saving it and putting it back later
//! (the program's record of who opened what). Scopes are not part of it.
struct AreaState {
  std::uint32_t order_number = 0;  //!< 0: natural order
  std::string order_name;          //!< the tag's name, "" in natural order
  std::string filter_text;         //!< "" when no filter
  struct Relation {
    std::string expr_text;
    std::string target;            //!< alias, upper case
    bool operator==(const Relation&) const = default;
  };
  std::vector<Relation> relations;
  std::uint32_t recno = 0;         //!< count + 1 at EOF

  //! One line per item ("ORDER 2 TAZON", "FILTER ...", "RELATION alias expr", "RECNO 17"),
  //! so it can be stored in a text file or a memo; from_text() reads it back and throws
  //! RuntimeError(argument) on a line it does not know.
  std::string to_text() const;
  static AreaState from_text(std::string_view text);
  bool operator==(const AreaState&) const = default;
};

//! The index state of one work area. Workspace::open makes one for every area it opens and the
//! area owns it (workarea.h rule 4). A caller may still make its own for an area: that one
//! replaces what the area owned until it is destroyed, and leaves the area without index then.
//! It installs the index's change hook on the table, the active order and the filter on the
//! area, and removes them again.
class AreaIndex {
 public:
  //! Opens the table's .cdx unless `open_index` is false; with `auto_order`, the first tag
  //! becomes the active order. A missing .cdx leaves the area in natural order (index().opened()).
  AreaIndex(Workspace& workspace, WorkArea& area, bool open_index = true, bool auto_order = true);
  ~AreaIndex();
  AreaIndex(const AreaIndex&) = delete;
  AreaIndex& operator=(const AreaIndex&) = delete;

  //! The AreaIndex of an area number of the program's workspace, nullptr when none.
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
  //! The active order's key of the entry after the current record's, from the index pages
  //! (TagOrder::key_after), the next record not read: a walk over the records whose keys
  //! start with one prefix ends on its last one when the next key starts otherwise, since
  //! every later key (deleted, filtered or not) does too. nullopt when not known: natural
  //! order, EOF, a changed record not yet written, or the pages do not tell. The view lasts
  //! until the area moves or asks again.
  std::optional<std::string_view> key_after();
  //! ORDKEYCOUNT(): keys of the active order inside its scope (the record count in natural
  //! order); ORDKEYNO(): the current record's 1-based place among them (its record number in
  //! natural order, 0 at EOF). For the scroll bar.
  std::uint64_t key_count();
  std::uint64_t key_position();

  //! Deletes the .cdx (natural order afterwards) and clears the table's structural-index flag.
  void delete_index();

  // ---- filter ----
  //! SET FILTER TO text: compiled against the workspace with this area as home; "" clears it.
  void set_filter(std::string_view text);
  //! A filter given as code; `text` is what filter_text() shows for it.
  void set_filter(std::function<bool(WorkArea&)> filter, std::string text);
  const std::string& filter_text() const { return filter_text_; }
  void clear_filter() { set_filter(std::string_view()); }

  // ---- relations ----
  using Relation = AreaState::Relation;
  //! SET RELATION ADDITIVE: the target area follows this one by the key `expr` gives (a SEEK
  //! in the target's active order) or, with the target in natural order, by record number.
  void add_relation(std::string_view expr, std::string_view target_alias);
  void clear_relations();
  std::vector<Relation> relations() const;
  //! Moves every related area to the record that belongs to this area's current record.
  //! Every move of the area does it (workarea.h rule 5).
  void sync_relations();

  // ---- state ----
  AreaState save_state();
  //! Sets order, filter and relations as saved and goes to the saved record. A named order is
  //! found by its name alone (tags may have been added or dropped, which renumbers them); a tag
  //! no longer there gives natural order, never the tag now at its number.
  void restore_state(const AreaState& state);

 private:
  static Workspace& take_over(Workspace& workspace, WorkArea& area);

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
  bool syncing_ = false;  //!< relations that lead back here end the walk
};

}  // namespace rt::dbf
