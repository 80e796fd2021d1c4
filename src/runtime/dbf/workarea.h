// Work areas as xBase programs use them: a table open under an alias, its current
// record in a buffer, navigation in natural or index order, locks; and the set of areas.
//
// States of a work area (each transition names its function):
//
//   ON RECORD r ──skip()/go_*()──> ON RECORD r' (the buffer is written back first if changed)
//       │  ^                          │
//   put()│  │commit()/unlock()/move   │ skip() past the last visible record, go_to(0 or > count)
//       v  │                          v
//   ON RECORD r, CHANGED           AT EOF: recno() = count + 1, fields read as empty values
//
//  Rule 1: the buffer goes to disk whole (Table rule 1) on commit(), unlock(), any move, and close.
//  Rule 2: in a shared open put() needs the record lock or the file lock; append_blank() locks
//          the new record itself and releases the other record locks first, as lock_record() does.
//  Rule 3: navigation asks the active Order when there is one, otherwise goes by record number;
//          records flagged deleted are passed over while deleted_hidden() holds, and so are
//          records the area's filter rejects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/dbf/table.h"

namespace rt::dbf {

//! Whether navigation passes over deleted records (SET DELETED). One setting for the whole
//! program; default on, which is how the program runs.
void set_deleted_hidden(bool hidden);
bool deleted_hidden();

//! The seam for the index engine: an ordering of a table's records that navigation follows.
//! The work area calls it for go_top(), go_bottom() and skip() while it is the active order;
//! scopes are the order's business (it returns only records inside them). Record numbers are
//! 1-based; 0 means "none". The work area checks deletion and its filter itself and keeps asking.
class Order {
 public:
  virtual ~Order() = default;
  //! The first and last records in this order.
  virtual std::uint32_t first() = 0;
  virtual std::uint32_t last() = 0;
  //! The record after / before `recno` in this order. `recno` is the record the area stands on,
  //! already written back, so its key can be taken from the table.
  virtual std::uint32_t next(std::uint32_t recno) = 0;
  virtual std::uint32_t previous(std::uint32_t recno) = 0;
};

class WorkArea {
 public:
  WorkArea(int number, std::string alias, std::unique_ptr<Table> table);
  ~WorkArea();  //!< writes the buffer back (errors are lost: call close paths that commit first)
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const { return number_; }
  const std::string& alias() const { return alias_; }
  Table& table() { return *table_; }
  const Structure& structure() const { return table_->structure(); }

  // ---- navigation ------------------------------------------------------------------------
  void go_top();
  void go_bottom();
  //! Goes to a record by number, deleted or not; outside 1..count gives EOF.
  void go_to(std::uint32_t recno);
  //! Moves n visible records (negative: backwards); 0 re-reads the current record.
  void skip(long n = 1);
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  //! The current record number; count + 1 at EOF.
  std::uint32_t recno() const { return recno_; }
  //! LASTREC(): the record count, re-read from the header in a shared open.
  std::uint32_t record_count();
  //! Re-reads the record count and the current record (the buffer is written back first).
  void refresh();

  // ---- fields of the current record --------------------------------------------------------
  //! Position (0-based) of a field, -1 when there is none.
  int field_pos(std::string_view name) const { return structure().position(name); }
  //! A field by position or name; unknown names throw RuntimeError(no_field). At EOF the empty value.
  rt::core::Value get(int pos);
  rt::core::Value get(std::string_view name);
  //! The stored bytes of a field in the buffer (a view, valid until the record changes).
  std::string_view raw(int pos) const;
  //! Stores a value (Rule 2): text padded or cut to the width, numbers rounded to the decimals;
  //! memo text goes to the memo file at once and the record refers to it.
  void put(int pos, const rt::core::Value& v);
  void put(std::string_view name, const rt::core::Value& v);
  //! DELETED() of the current record.
  bool deleted() const;
  //! Every field of the current record is empty.
  bool blank() const;

  // ---- records ---------------------------------------------------------------------------
  //! Appends a blank record and stands on it (locked in a shared open).
  void append_blank();
  //! Flags the current record deleted / clears the flag.
  void delete_record();
  void recall();
  //! Blanks every field and flags the record deleted, so it can be reused by a later append.
  void blank_and_delete();
  //! Writes the buffer back when it changed.
  void commit();

  // ---- locks -----------------------------------------------------------------------------
  //! RLOCK(): releases other record locks, locks the current record and re-reads it.
  bool lock_record();
  //! Locks one more record without releasing others.
  bool lock_record(std::uint32_t recno);
  //! FLOCK().
  bool lock_file();
  //! Writes the buffer back and releases every lock of the area.
  void unlock();

  // ---- order and filter (filled by the index engine) ----------------------------------------
  void set_order(std::shared_ptr<Order> order) { order_ = std::move(order); }
  const std::shared_ptr<Order>& order() const { return order_; }
  //! A record the predicate rejects is passed over like a deleted one; empty = no filter.
  void set_filter(std::function<bool(WorkArea&)> filter) { filter_ = std::move(filter); }
  bool has_filter() const { return static_cast<bool>(filter_); }

 private:
  void load(std::uint32_t recno);
  void load_eof();
  bool visible();
  //! From `recno`, stepping with `step` (next/previous in the active order) to the first visible
  //! record; false when there is none.
  bool settle(std::uint32_t recno, int direction);
  std::uint32_t step(std::uint32_t recno, int direction);
  void require_record(const char* operation) const;
  void require_lock(const char* operation) const;

  int number_;
  std::string alias_;
  std::unique_ptr<Table> table_;
  std::string image_;        //!< the current record (Rule 1)
  std::uint32_t recno_ = 0;
  bool bof_ = false, eof_ = true, dirty_ = false;
  std::shared_ptr<Order> order_;
  std::function<bool(WorkArea&)> filter_;
};

//! The work areas of the program, numbered from 1, with their aliases and the current one.
class Workspace {
 public:
  //! Opens a table in the lowest free area under `alias` (default: the file name without its
  //! extension, upper case) and selects it. Errors as Table::open; an alias already in use
  //! throws RuntimeError(no_alias) before anything is opened.
  WorkArea& open(const std::filesystem::path& path, std::string_view alias = {},
                 OpenOptions options = {});
  //! Selects an area by number; 0 selects the lowest free area.
  void select(int number);
  //! Selects an area by alias; throws RuntimeError(no_alias) when no area has it.
  void select(std::string_view alias);
  int current_number() const { return current_; }
  //! The table in the current area, or nullptr for an empty area.
  WorkArea* current();
  //! The area of a number or alias, or nullptr.
  WorkArea* area(int number);
  WorkArea* find(std::string_view alias);
  //! The number of the area with `alias`, 0 when none.
  int number_of(std::string_view alias) const;
  //! Closes the table of an area (writing its buffer back); an empty area is left alone.
  void close(int number);
  void close_current() { close(current_); }
  void close_all();
  //! The highest area number in use (0 when none), for walks over the areas.
  int highest() const;

 private:
  int lowest_free() const;
  std::vector<std::unique_ptr<WorkArea>> areas_;  //!< index = area number - 1
  int current_ = 1;
};

//! The program's work areas.
Workspace& workspace();

}  // namespace rt::dbf
