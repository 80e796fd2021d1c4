// The structural index of an open table: its .cdx opened beside it, every tag kept
// right on every record write, and the orders that work-area navigation follows.
//
// Deferred keys, for an exclusive open that appends many records in a row (a list's report
// tables: nobody else reads them while they fill):
//
//  1. From defer_keys() on, a record write that moves a key of a tag moves it in memory
//     (key_memory.h), the tag's entries read in at its first move; the tree on disk is left
//     alone. Each key is worked out once per write, as always.
//  2. A seek of such a tag (without a scope) is answered from memory, so it finds what this
//     open wrote; any other use of the tag's tree (a skip, top, bottom, a key count, a scope)
//     brings that tag to the file first. A tag written so is written again only once it moved:
//     its moves one by one while they are few beside its size, else built afresh.
//  3. write_deferred_keys() and the end of this object write every moved tag in one sorted
//     pass each (the build of create_tag: KeySorter, CdxFile::add_tag) and end the deferral.
//  4. From the first move until its tag is written the .cdx is marked changing (cdx_file.cpp,
//     note 9), so a process killed meanwhile leaves it marked, and the next open for writing
//     builds it again from the table. The mark ends whenever every moved tag is written, so the
//     change counter moves and no cursor trusts a page of the tree it stood on.
//  5. A table about to be deleted drops its held keys (forget_deferred_keys): writing them
//     would only be deleted with the file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/index_tag.h"
#include "runtime/dbf/key_memory.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace rt::dbf {

class TableIndex;

//! One tag as a navigation order (WorkArea::set_order), with its cursor, scope and seek.
class TagOrder : public Order {
 public:
  TagOrder(TableIndex& index, std::string tag);
  //! An order never throws on its way out: a read lock still held is let go quietly.
  ~TagOrder() noexcept override;
  TagOrder(const TagOrder&) = delete;
  TagOrder& operator=(const TagOrder&) = delete;

  const std::string& tag() const { return cursor_.tag(); }

  std::uint32_t first() override;
  std::uint32_t last() override;
  std::uint32_t next(std::uint32_t recno) override;
  std::uint32_t previous(std::uint32_t recno) override;
  //! Holds the index read lock across the steps of one navigation call (Order::hold).
  void hold(bool on) override;

  //! The first record whose key is >= `key` inside the scope (0 when none), and whether its
  //! key starts with `key` (or, `exact`, equals it padded); see CdxCursor::seek.
  struct SeekResult {
    std::uint32_t recno = 0;
    bool found = false;
  };
  SeekResult seek(std::string_view key, bool exact = false);

  //! Top and bottom scope, compared as key prefixes; nullopt clears a side.
  void set_scope(std::optional<std::string> top, std::optional<std::string> bottom);
  const std::optional<std::string>& scope_top() const { return cursor_.scope_top(); }
  const std::optional<std::string>& scope_bottom() const { return cursor_.scope_bottom(); }

  //! ORDKEYCOUNT() inside the scope, and ORDKEYNO() of a record (0 when it is not in the order).
  std::uint64_t key_count() {
    settle();
    return cursor_.key_count();
  }
  std::uint64_t position(std::uint32_t recno);
  //! The key of a record in this order (nullopt when the FOR condition leaves it out).
  std::optional<std::string> key_of(std::uint32_t recno);
  //! Whether a record's key starts with `key` (`exact`: equals it padded to the key length).
  bool key_matches(std::uint32_t recno, std::string_view key, bool exact);
  //! The key of the entry after `recno`'s in this order, as the index pages have it
  //! (CdxCursor::key_after): whether the record is deleted, filtered or outside the scope is
  //! not asked. nullopt when the pages do not tell: the cursor stands elsewhere, the file
  //! changed since, `recno`'s is the last entry, or keys of this open wait in memory.
  std::optional<std::string_view> key_after(std::uint32_t recno);

 private:
  //! Puts the cursor on `recno`; false when the record has no entry (then on its successor).
  bool place(std::uint32_t recno);
  //! Deferred keys, rule 2: the tag's moves to the file before its tree is read.
  void settle();

  TableIndex& index_;
  CdxCursor cursor_;
  std::optional<CdxFile::Lock> held_;
};

//! The .cdx of one table. Opening the table with its index makes the first tag the
//! active order; a missing .cdx is no error: opened() tells.
class TableIndex {
 public:
  //! Opens the .cdx beside the table (its base name, any case) when `open_file` and it
  //! exists, and installs the table's change hook. The table must outlive this object. An
  //! index whose update was interrupted is rebuilt from the table, by this open or by any
  //! later call that meets the interruption, unless the table is open read-only: then it is
  //! reported (cdx_file.cpp, note 9).
  explicit TableIndex(Table& table, bool open_file = true);
  ~TableIndex();
  TableIndex(const TableIndex&) = delete;
  TableIndex& operator=(const TableIndex&) = delete;

  bool opened() const { return file_ != nullptr; }
  //! Closes and deletes the .cdx and clears the table's structural-index flag; orders made
  //! from it must be dropped first (the work area's AreaIndex::delete_index does both).
  void delete_file();
  CdxFile& file();
  Table& table() { return table_; }
  //! Where the .cdx is or would be created.
  const std::filesystem::path& path() const { return path_; }

  std::vector<TagInfo> tags();
  //! The same list shared, not copied: asking for a tag's name or number this way allocates
  //! nothing, where every open and close of a table in a caller's name asks for its order.
  std::shared_ptr<const std::vector<TagInfo>> tag_list();
  //! INDEX ON key TAG name [FOR condition]: creates the .cdx when missing, builds the tag
  //! from every record of the table (deleted ones too, as xBase indexes them).
  TagInfo create_tag(std::string_view name, std::string_view key_expr, std::string_view for_expr = {});
  bool delete_tag(std::string_view name);
  //! Memory for the keys of one build before they go to disk in sorted runs (KeySorter);
  //! tests set it small to make a modest table take several runs.
  void set_sort_run_bytes(std::size_t bytes) { sort_run_bytes_ = bytes; }
  //! Builds every tag afresh into a new file: the repair of a torn index. The tag
  //! definitions come from `tags` (read them before, while the file could still be read).
  void rebuild(const std::vector<TagSpec>& tags);
  //! REINDEX: rebuilds every tag of the .cdx beside the table from the table, keeping the tag
  //! definitions (names, keys, FOR conditions) even of an index whose update was interrupted.
  //! Needs the table open exclusively and this object made without opening the file (a
  //! damaged index does not open). Returns the tags rebuilt.
  std::vector<TagInfo> reindex();
  //! Compares every tag with a fresh build from the table: "" when all agree, otherwise
  //! "TAG: ..." naming the first tag and key that differ.
  std::string verify();
  //! The full check of the open .cdx (dbftool check): walks every page for damage, which
  //! throws RuntimeError(corruption), then verify()'s comparison with the table.
  std::string check();

  //! An order over a tag by name or by 1-based number; nullptr when there is none.
  std::shared_ptr<TagOrder> order(std::string_view tag);
  std::shared_ptr<TagOrder> order(std::uint32_t number);

  //! The compiled expressions of a tag (compiled on first use, again when the tag changed).
  TagKeys& keys(std::string_view tag);
  //! The record this open appended whose keys wait for its first write (cdx_file.cpp, note
  //! 13), 0 when none: its appender writes it before letting its lock go.
  std::uint32_t pending_record() const { return pending_; }

  // ---- deferred keys (rules 1 to 4 above) ----
  //! Keys move in memory from now on; an open that is not exclusive, or is read-only, or has
  //! no .cdx, goes on as before.
  void defer_keys();
  //! Rule 3: every moved tag to the file, then the deferral ends.
  void write_deferred_keys();
  //! Rule 5: the table goes (a list's report tables deleted at its end): its records are
  //! flushed, the keys held in memory let go unwritten, and the deferral ends. The .cdx stays
  //! marked (rule 4), so should it outlive the table's delete the next open builds it again;
  //! this open's index is not used again before the close.
  void forget_deferred_keys();
  bool deferring_keys() const { return defer_keys_; }
  //! Rule 2: brings the moves of `tag` to the file, if it has any.
  void write_deferred(const std::string& tag);
  //! Rule 2: the seek of `tag` from memory; nullopt when its keys are the file's.
  std::optional<KeyMemory::Found> deferred_seek(const std::string& tag, std::string_view key, bool exact);

 private:
  TagKeys& keys_of(const TagInfo& info);
  //! The compiled keys of every tag of `list`, in its order: worked out again only when the
  //! file's tag list is another one or a tag was compiled again.
  const std::vector<TagKeys*>& keys_of(const std::shared_ptr<const std::vector<TagInfo>>& list);
  //! Where the .cdx takes the keys from to heal an interrupted update (cdx_file.cpp, note 9).
  CdxFile::KeySource key_source();
  void on_change(const RecordChange& change);
  void update_keys(const RecordChange& change);
  bool keys_change(const RecordChange& change);
  void hold(const RecordChange& change);
  void defer(const RecordChange& change);
  void end_hold(bool failed);
  void settle_pending();
  //! verify(): the entries of records whose keys are still to come are left out (note 13).
  void leave_out_pending(std::vector<IndexEntry>& fresh, const std::vector<IndexEntry>& stored);
  std::vector<IndexEntry> scan(TagKeys& keys);
  //! The key of every record for a build, straight into the sorter.
  void gather(TagKeys& keys, KeySorter& sorter);

  void create_file();
  //! Rule 1: one record write's key moves, worked out before it and kept in memory after it.
  void defer_move(const RecordChange& change);
  void defer_moves_of(const RecordChange& change);
  //! Rule 4.
  void mark_deferred();
  void unmark_deferred();
  //! The file is replaced or deleted: what memory holds belongs to no tree any more.
  void drop_deferred();

  Table& table_;
  std::filesystem::path path_;
  ChangeHook previous_hook_;  //!< put back on destruction (a second index over one open table)
  std::unique_ptr<CdxFile> file_;
  struct Compiled {
    std::string key_expr, for_expr;
    std::unique_ptr<TagKeys> keys;
  };
  std::map<std::string, Compiled> compiled_;  //!< by tag name
  std::shared_ptr<const std::vector<TagInfo>> keyed_list_;  //!< what keyed_ was worked out for
  std::vector<TagKeys*> keyed_;                             //!< into compiled_, by keyed_list_
  std::size_t sort_run_bytes_ = KeySorter::kDefaultRunBytes;
  //! The file's write lock is held and, once begun, its change marked from before a record
  //! write until its keys are in (cdx_file.cpp, note 9): in an exclusive open until the
  //! table's appended records are counted too (table.h rule 4).
  bool held_ = false;
  //! The keys of one record write as keys_change worked them out, per tag in file order, for
  //! update_keys to use once the lock is held (its tags may have changed by then).
  struct Keys {
    std::optional<std::string> old_key, new_key;
  };
  struct Moves {
    std::uint32_t recno = 0;
    std::shared_ptr<const std::vector<TagInfo>> list;  //!< the tags they were worked out for
    std::vector<Keys> tags;
  };
  Moves moves_;
  // cdx_file.cpp, note 13: an append leaving its keys to the record's first write.
  bool deferring_ = false;     //!< the append told now does
  bool counted_ = false;       //!< and has counted itself in
  std::uint32_t pending_ = 0;  //!< the record whose first write brings its keys
  std::optional<std::uint32_t> pending_stamp_;  //!< the tag stamp as it was counted in

  // Deferred keys (rules 1 to 4).
  struct Move {
    std::optional<std::string> old_key, new_key;
    std::uint32_t recno = 0;
  };
  struct Deferred {
    TagInfo info;
    KeyMemory keys;
    bool written = true;      //!< the tree holds every entry of `keys`
    bool rebuild = false;     //!< too many moves since it was written: built afresh (rule 2)
    std::vector<Move> since;  //!< the moves since it was written, while few
  };
  bool defer_keys_ = false;
  bool deferred_marked_ = false;
  std::map<std::string, Deferred> deferred_;  //!< by tag name, from its first move
  //! The key moves of the write told now, per tag: the first coming_count_ of coming_, whose
  //! strings are kept from write to write so that a key is copied into room it already has.
  struct Coming {
    std::size_t tag = 0;  //!< its place in coming_list_
    std::string old_key, new_key;
    bool has_old = false, has_new = false;
  };
  Deferred* deferred_of(std::size_t tag);
  std::shared_ptr<const std::vector<TagInfo>> coming_list_;  //!< the tags coming_ was worked out for
  //! Into deferred_, by place in by_tag_list_ (null: not looked up yet); emptied whenever an
  //! entry of deferred_ goes.
  std::vector<Deferred*> by_tag_;
  std::shared_ptr<const std::vector<TagInfo>> by_tag_list_;
  std::vector<Coming> coming_;
  std::size_t coming_count_ = 0;
  std::uint32_t coming_recno_ = 0;
};

//! SEEK in a work area with its active TagOrder: lands on the first visible record whose key
//! starts with `key` (deleted ones passed over while they are hidden, and those the area's
//! filter rejects) and returns true; otherwise EOF, or with `soft` the first visible record
//! after where the key would be. Related areas follow once, at the end.
bool seek(WorkArea& area, TagOrder& order, std::string_view key, bool exact = false, bool soft = false);

}  // namespace rt::dbf
