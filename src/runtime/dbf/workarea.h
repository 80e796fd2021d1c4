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
//  Rule 4: an area opened by Workspace::open owns its index state (AreaIndex): the .cdx opened
//          with the table, made before the first move and destroyed before the table closes,
//          so every write through the area keeps every tag right.
//  Rule 5: every positioning call (go_top, go_bottom, go_to, skip, append_blank, seek) ends by
//          moving the related areas (AreaIndex relations); a DeferMoves scope makes its inner
//          moves count as one.
//  Rule 6: one navigation call asks its Order to hold its read lock for all its steps
//          (Order::hold), and lets it go before returning: never across calls.
//  Rule 7: a record read or written while the area held its lock is what the disk holds until
//          a lock of the table is let go (Table::lock_epoch), so commit() hands that image to
//          the index as the old keys' source instead of the table reading the record again.
//  Rule 8: append_blank() in a shared open with an index leaves the new record's keys to its
//          first write (cdx_file.cpp, note 13), which commit() makes before anything lets the
//          record's lock go (unlock, a move, another append, close), writing the record as it
//          is if nothing changed it; taking a lock (RLOCK of the new record) keeps it held and
//          waits. So the record is out of the index only while its lock is held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/dbf/table.h"

namespace rt::dbf {

//! Whether navigation passes over deleted records (SET DELETED). One setting for the whole
//! program; default on, which is how the program runs.
void set_deleted_hidden(bool hidden);
bool deleted_hidden();

//! Whether Workspace::open opens a table's .cdx (SET AUTOPEN) and makes its first tag the
//! active order (SET AUTORDER). Program-wide settings, default on; IndexOptions can refuse
//! either for one open.
void set_auto_open_index(bool on);
bool auto_open_index();
void set_auto_order(bool on);
bool auto_order();

//! Per-open index choices for Workspace::open; each applies only where the setting is on too.
struct IndexOptions {
  bool open_index = true;
  bool auto_order = true;
};

class AreaIndex;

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
  //! Called with true before and false after the steps of one navigation call, so an order
  //! over a shared file can keep its read lock for them (workarea.h rule 6).
  virtual void hold(bool /*on*/) {}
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
  std::string_view raw(int pos) const {
    const Field& f = structure().field(static_cast<std::size_t>(pos));
    return std::string_view(image_).substr(f.offset, f.width);
  }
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
  //! Appends a record holding `values` (field position, value; stored as put() stores them),
  //! built whole first so it reaches the disk in one write with its keys, never blank first;
  //! stands on it as append_blank() does.
  void append_record(const std::vector<std::pair<int, rt::core::Value>>& values);
  //! append_record() in steps, for a writer that appends many records of a few fields (a
  //! list's cells) and sets them without a list of values: new_record() writes the current
  //! record back and gives the blank record to fill, in a buffer the area keeps for appends;
  //! store() and store_text() set its fields; append_new_record() appends it whole, as
  //! append_record() does. Nothing else of the area may be called in between.
  std::string& new_record();
  void append_new_record();
  //! A field of a record image being built (fields given by position; a bad one throws
  //! RuntimeError(no_field)), as put() stores it: memo text goes to the memo file at once.
  void store(std::string& image, int pos, const rt::core::Value& v);
  //! store() of a text, without a value made of it: into a C field padded or cut, into a memo.
  void store_text(std::string& image, int pos, std::string_view text);
  //! Flags the current record deleted / clears the flag.
  void delete_record();
  void recall();
  //! Blanks every field and flags the record deleted, so it can be reused by a later append.
  void blank_and_delete();
  //! Writes the buffer back when it changed.
  void commit();
  //! Rule 8: writes the buffer back if the current record's keys still wait for it, so an
  //! order of this area finds the record (a seek, ORDKEYNO, ORDKEYCOUNT).
  void settle_keys() {
    if (keys_later_ != 0) commit();
  }

  // ---- locks -----------------------------------------------------------------------------
  //! RLOCK(): releases other record locks, locks the current record and re-reads it.
  bool lock_record();
  //! Locks one more record without releasing others.
  bool lock_record(std::uint32_t recno);
  //! FLOCK().
  bool lock_file();
  //! Writes the buffer back and releases every lock of the area.
  void unlock();

  // ---- index state (rule 4) -----------------------------------------------------------------
  //! The area's orders, filter text, relations and seek (index_area.h); nullptr for an area
  //! that was not opened by Workspace::open and has no AreaIndex made for it.
  AreaIndex* index() { return index_; }
  //! False when no .cdx is open for the table ("no index open").
  bool index_opened() const;
  //! The current record passes the deleted test and the filter (false at EOF).
  bool visible_record();
  //! Moves the related areas to this area's current record (rule 5).
  void sync_related();
  //! Inside this scope moves of the area leave the related areas alone; call sync_related()
  //! after it.
  class DeferMoves {
   public:
    explicit DeferMoves(WorkArea& area) : area_(area) { ++area_.defer_moves_; }
    ~DeferMoves() { --area_.defer_moves_; }
    DeferMoves(const DeferMoves&) = delete;
    DeferMoves& operator=(const DeferMoves&) = delete;

   private:
    WorkArea& area_;
  };

  // ---- order and filter (filled by the index engine) ----------------------------------------
  void set_order(std::shared_ptr<Order> order) { order_ = std::move(order); }
  const std::shared_ptr<Order>& order() const { return order_; }
  //! A record the predicate rejects is passed over like a deleted one; empty = no filter.
  void set_filter(std::function<bool(WorkArea&)> filter) { filter_ = std::move(filter); }
  bool has_filter() const { return static_cast<bool>(filter_); }

 private:
  friend class AreaIndex;
  friend class Workspace;

  void load(std::uint32_t recno);
  void load_eof();
  void top();
  void bottom();
  void skip_rows(long n);
  void moved();
  bool visible();
  //! From `recno`, stepping with `step` (next/previous in the active order) to the first visible
  //! record; false when there is none.
  bool settle(std::uint32_t recno, int direction);
  std::uint32_t step(std::uint32_t recno, int direction);
  void require_record(const char* operation) const;
  void require_lock(const char* operation) const;
  const Field& field_at(int pos) const;
  //! Appends new_record()'s buffer; `blank`: nothing was set in it (rule 8).
  void append_built(bool blank);
  //! Rule 7: keeps the record as it is on disk before the first change to the buffer.
  void keep_old_image();
  //! Writes the buffer when it changed; unlike commit() it leaves a record appended blank
  //! unwritten (rule 8), for a caller that lets no lock go.
  void write_back();

  int number_;
  std::string alias_;
  std::unique_ptr<Table> table_;
  std::string image_;        //!< the current record (Rule 1)
  //! Rule 7: the table's lock epoch when image_ was read or written under a lock, kNoEpoch
  //! when it was not; old_image_ holds image_ as it was before the first change since.
  static constexpr std::uint64_t kNoEpoch = ~std::uint64_t(0);
  std::uint64_t image_epoch_ = kNoEpoch;
  std::string old_image_;
  std::string append_image_;  //!< new_record()'s buffer: the record before last, reused
  std::uint32_t keys_later_ = 0;  //!< rule 8: the record whose keys wait for commit(), 0 when none
  std::uint32_t recno_ = 0;
  bool bof_ = false, eof_ = true, dirty_ = false;
  std::shared_ptr<Order> order_;
  std::function<bool(WorkArea&)> filter_;
  std::unique_ptr<AreaIndex> owned_index_;  //!< rule 4; reset before table_ goes
  AreaIndex* index_ = nullptr;              //!< owned_index_, or one a caller made
  int defer_moves_ = 0;
};

//! The work areas of the program, numbered from 1, with their aliases and the current one.
class Workspace {
 public:
  //! Opens a table in the lowest free area under `alias` (default: the file name without its
  //! extension, upper case) and selects it. Errors as Table::open; an alias already in use
  //! throws RuntimeError(no_alias) before anything is opened. The table's .cdx (any case of
  //! its name) opens with it and its first tag becomes the order, as the settings and `index`
  //! allow; a missing .cdx only leaves index_opened() false, a damaged one throws
  //! RuntimeError(corruption) naming it and leaves the area empty.
  WorkArea& open(const std::filesystem::path& path, std::string_view alias = {},
                 OpenOptions options = {}, IndexOptions index = {});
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
  //! Moves on every open and close, never back and never to a value another workspace had:
  //! while it stands still, an area found by alias is still there under that alias.
  std::uint64_t generation() const { return generation_; }

 private:
  int lowest_free() const;
  void changed();
  std::vector<std::unique_ptr<WorkArea>> areas_;  //!< index = area number - 1
  std::uint64_t generation_ = 0;
  int current_ = 1;
};

//! The program's work areas.
Workspace& workspace();

}  // namespace rt::dbf
