// One open table file: header, records as byte images, memo file, locks, and the
// maintenance operations (create, pack, zap). Work areas build on it; so does the index engine.
//
// States (a table object is in one of them; each transition names its function):
//
//      open() ──> OPEN ──(write fault or damage found)──> DAMAGED
//                  │ ^                                      │
//   lock_record()/ │ │ unlock()                              │ every write throws corruption;
//   lock_file()    v │                                      │ reads still work where the bytes allow
//                LOCKED ─────(write fault or damage)────────┘
//
//  Rule 1: a record goes to disk in one pwrite of the whole image (write_record, append), so a
//          reader without a lock sees either the old record or the new one. (An append into a spare
//          slot and the first write of a blank one store through the map, the flag last: rules
//          9 and 10.)
//  Rule 2: in a shared open a record is written only under its record lock or the file lock.
//  Rule 3: the record count is re-read from the header around taking the lock of the record
//          an append adds (locks.h rule 3) and on refresh_count(); an exclusive open keeps it in
//          memory and writes it at flush() / close.
//  Rule 5: an exclusive open (nobody else reads or writes), and a shared one while it holds the
//          file lock (nobody else appends), gathers appended records at the tail, writing them
//          in batches of whole records before the header count that makes them part of the
//          table (Rule 3); a crash can lose the batch, never leave a counted half record. A
//          shared open writes the count with each batch and before the file lock goes; an
//          exclusive one at flush(). An exclusive open reads in record order through a window
//          of consecutive records.
//  Rule 6: records on disk and (in a shared open) the count are read through a map of the
//          file (file_map.h): the page cache every process writes into, so a read is current
//          without a system call and there is no copy of ours that could go stale. Where the
//          system gives no map, reads fall back to pread. The count a shared append writes
//          goes the other way through the same cache: a word stored in a map of the header
//          page (file_map.h rules 4 and 5), after the record's bytes (rule 9), so no reader sees
//          the count before the record.
//  Rule 7: a writable open ends the table again behind its counted records when a process died
//          between an append's record and its count: the record, which no reader that goes by
//          the count sees, would otherwise be a live record to a reader that goes by the end
//          marker. Only while nobody can be appending (the file lock free: it covers the slot
//          lock every appender holds from before its count read to after its count store), so
//          a live append is never cut.
//  Rule 8: a shared open that closes cleanly is parked (open_cache.h) rather than closed: its
//          descriptor, maps, parsed header and memo file wait, holding no lock, for the next
//          shared open of the same name and kind. That open takes the open-mode lock again
//          (refused: a sharing violation, as a fresh open reports it), reads the header through
//          the map and goes on only when its structure bytes are those parked (the count is
//          read as now, rule 3), then ends an unfinished append as any writable open does
//          (rule 7). Every per-open state (locks, hook, window, tail) starts afresh.
//  Rule 9: a shared append that reaches the end of the file writes spare slots behind its
//          record in the same pwrite: blank records whose flag byte is the end marker (at most
//          some kilobytes, and an eighth of the records), and a marker after the last. A reader
//          that goes by the count never reaches them, one that goes by the marker stops at the
//          first, so the table reads as before; it is only longer than its records and their
//          marker. An append that finds its slot a spare stores its fields (unless they stand
//          there already), then the flag byte, through a writable map of the file before its
//          count (rule 6), no system call; nobody reads beyond the count, so a process killed
//          half way leaves a slot the next append writes whole. A blank one waits (rule 10). A
//          process that dies between the flag and its count leaves a record behind the counted
//          ones, which rule 7 ends again: the marker it writes makes the slot a spare once more,
//          or a slot the next append writes whole. Only appends read or write beyond the count.
//  Rule 10: a blank append into a spare leaves the marker as its flag: the record is counted
//          and locked, and every read of ours takes a record flagged so for the blank record it
//          is. Its first write stores the fields through the map, then the flag (one byte), so a
//          process killed half way leaves the marker and the record stays blank to every reader;
//          a read takes the flag first and the fields after it (file_map.h, byte_acquire), so a
//          live flag comes with its fields. A lock that goes before any write (unlock, close)
//          stores the live flag alone. So a program's line (append blank, replace, unlock) makes
//          two system calls, the record's lock and unlock. The header word kOffPending counts
//          such records (one locked add each way, file_map.h rule 8, taken before the count
//          store); a writable open that finds it set and can take the file lock (no record held,
//          so every such appender died) reads the word and the count, lets the lock go at once
//          (appends go on), turns each record up to that count still flagged with the marker
//          into a blank one under its own record lock, and takes off only the word it read. One
//          open at a time does it (locks.h byte kHeaderByte). Until then a reader that goes
//          by the end marker stops at such a record, as it does while its appender works.
//  Rule 11: a read in record order through the map (a shared open's natural scan) lets go of
//          the map's pages behind it, kReleaseBytes at a time (file_map.h rule 9), so a scan
//          of a large table holds about that much of it as the process's memory, not all of
//          it. The shared open keeps its map rather than reading through a window of its own
//          (rule 5's): a window would be a copy that goes stale when another process writes,
//          the map never is, and a page let go is read again from the same page cache. Reads
//          out of order (an index's) keep their pages: they may come back to them.
//  Rule 4: the change hook hears of every record write before it (phase before, then writing
//          once the locks are taken and the first byte is next), so the index can mark itself
//          changing while the record and its keys disagree, and after the record is on disk
//          (phase after), never earlier, so no index key can point at a record that was not
//          written. A write that throws in between is told as phase failed. A
//          record of an exclusive open that waits in the tail (rule 5) is told as not durable;
//          a `settled` change follows once flush() has written and counted it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dbf/file_map.h"
#include "runtime/dbf/open_cache.h"
#include "runtime/dbf/structure.h"

namespace rt::dbf {

class MemoFile;

enum class OpenMode { shared, exclusive };

struct OpenOptions {
  OpenMode mode = OpenMode::shared;
  bool read_only = false;
};

//! What changed in a record, for the index engine (Table::set_change_hook).
struct RecordChange {
  enum class Kind {
    append,   //!< a new record: old_image is empty
    replace,  //!< field values changed, delete flag unchanged
    remove,   //!< the record was flagged deleted (fields may have changed too)
    recall,   //!< the delete flag was cleared (fields may have changed too)
    rebuild,  //!< pack or zap renumbered or removed every record: rebuild from the table
    settled,  //!< flush() wrote and counted every record told as not durable (rule 4)
  };
  enum class Phase {
    before,   //!< a write is coming (locks may still refuse it); an append's recno is still 0
              //!< in a shared open without the file lock (a buffered append has its number)
    writing,  //!< the first byte is about to be written
    after,    //!< the record is on disk (or in the tail, see durable)
    failed,   //!< the write threw after phase before: after phase writing, the record may be
              //!< old or new; before it, nothing was written
  };
  Kind kind;
  std::uint32_t recno;          //!< 1-based; 0 for rebuild and settled
  std::string_view old_image;   //!< the record as it was on disk, delete flag first
  std::string_view new_image;   //!< the record as now written
  Phase phase = Phase::after;
  //! False while this record or one told before waits in an exclusive open's tail,
  //! uncounted; a `settled` change follows once they are written and counted (rule 4).
  bool durable = true;
  //! An append of a shared open whose caller writes the record again before it lets the
  //! record's lock go (a work area's append blank): the index named here, the one the caller
  //! asks afterwards, may take its keys then (cdx_file.cpp, note 13); another index takes
  //! them now. Never set for an append of the tail (rule 5).
  const void* keys_later = nullptr;
};
using ChangeHook = std::function<void(const RecordChange&)>;

class Table {
 public:
  //! Opens a table (and its memo file). Errors: RuntimeError with ErrorCode::open (missing or
  //! unreadable file), ErrorCode::shared (somebody holds it in a conflicting mode; retry later),
  //! ErrorCode::corruption (damaged header, truncated file, bad memo header).
  static std::unique_ptr<Table> open(const std::filesystem::path& path, OpenOptions options = {});
  //! Creates an empty table (and its .fpt when it has memo fields), replacing existing files;
  //! a .cdx of that name is deleted (it belonged to the table replaced).
  //! Field names and types are checked (check_new_field).
  static void create(const std::filesystem::path& path, const Structure& structure);

  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const Structure& structure() const { return header_.structure; }
  const Header& header() const { return header_; }
  const std::string& filename() const { return filename_; }
  const std::filesystem::path& path() const { return path_; }
  bool exclusive() const { return options_.mode == OpenMode::exclusive; }
  bool read_only() const { return options_.read_only; }
  //! True after damage was found: the table refuses every write from then on.
  bool damaged() const { return damaged_; }
  //! A number no other open of this process had (a parked open keeps its own, rule 8): the
  //! structure never changes under it, so a caller that found a field by name can keep its
  //! position while the serial is the same.
  std::uint64_t serial() const { return serial_; }

  //! Records as last known (rule 3).
  std::uint32_t record_count() const { return header_.count; }
  //! Re-reads the record count from the header (records appended by others become visible).
  std::uint32_t refresh_count();

  //! The image of record `recno` (1-based, <= record_count()): delete flag then the fields.
  void read_record(std::uint32_t recno, std::string& image);
  //! A hint that record `recno` will be read soon (an ordered scan knows its next records):
  //! its bytes are fetched from memory meanwhile. Nothing happens for 0 or unknown records.
  void prefetch(std::uint32_t recno) const {
    if (recno >= 1 && recno <= header_.count) map_.prefetch(record_offset(recno), header_.record_length);
  }
  //! Writes a whole record (rule 1, rule 2) and tells the change hook. `old_image`, when
  //! given, is the record as on disk (the caller read it under a lock it still holds), so the
  //! hook's old image is not read again.
  void write_record(std::uint32_t recno, std::string_view image, std::string_view old_image = {});
  //! Appends a record; in a shared open under the new record's lock (locks.h rule 3), which it
  //! keeps. Returns its number. ErrorCode::append_lock when another holds the file lock.
  //! `keys_later`: the caller writes the record again before it lets its lock go, so the
  //! index it names may leave the keys to that write (RecordChange::keys_later).
  std::uint32_t append(std::string_view image, const void* keys_later = nullptr);
  //! A blank record: live flag and every field blank.
  const std::string& blank_record() const;

  //! The text of a memo field of a record image; "" for an empty reference.
  std::string read_memo(std::string_view field_bytes);
  //! Stores memo text and returns the field bytes that now refer to it.
  std::string write_memo(std::string_view old_field_bytes, std::string_view text, std::uint32_t width);
  bool has_memo_file() const { return memo_ != nullptr; }
  //! An exclusive open about to append many records with memos: its new memos go to disk in
  //! batches, before the records that refer to them (memo.h rule 1). Shared opens are left alone.
  void gather_memos();

  // Locks (locks.h). try_ functions never wait: false when somebody else holds it.
  bool lock_record(std::uint32_t recno);
  void unlock_record(std::uint32_t recno);
  bool lock_file();
  //! Releases every record and file lock of this open.
  void unlock_all();
  bool record_locked(std::uint32_t recno) const;
  //! Moves on every release of a lock: a record read under a lock is still the disk's while
  //! this has not moved (workarea.h rule 7).
  std::uint64_t lock_epoch() const { return lock_epoch_; }
  bool file_locked() const { return file_locked_; }
  const std::set<std::uint32_t>& locked_records() const { return locked_; }
  //! The raw descriptor, for the index engine's lock on kIndexByte (locks.h rule 4).
  int descriptor() const { return fd_; }

  //! Removes deleted records (exclusive open only); the memo file keeps its blocks.
  void pack();
  //! Removes every record (exclusive open only) and empties the memo file.
  void zap();
  //! Writes the header (count, date) when it changed; called on close.
  void flush();

  void set_change_hook(ChangeHook hook) { hook_ = std::move(hook); }
  //! The hook now installed, so a second index object can put it back when it goes.
  const ChangeHook& change_hook() const { return hook_; }

  //! The header's structural-index flag (byte 28, bit 0x01): the table has a production
  //! .cdx, which other xBase readers then expect beside it. Setting it writes that one byte.
  bool structural_index() const;
  void set_structural_index(bool on);

 private:
  Table(std::filesystem::path path, OpenOptions options);
  Table(Table&&) = default;  // parking only (rule 8): the moved-from object closes nothing
  //! Rule 8: the parked open of `key`, checked and taken up again; nullptr when there is none
  //! or it no longer serves (then it is closed and the caller opens afresh).
  static std::unique_ptr<Table> reopen(const std::filesystem::path& path, const std::string& key);
  //! Rule 8: parks this open instead of closing it when it may be; true when it was parked.
  bool park() noexcept;
  void check_writable(const char* operation);
  [[noreturn]] void damage(long long offset, const std::string& why);
  void write_header_count();
  void write_count();
  //! Takes the slot of a shared append (locks.h rule 3): returns the new record's number,
  //! locked (`fresh`: the lock is new).
  std::uint32_t take_slot(bool& fresh);
  //! The count on disk now, as others stored it (rule 6).
  std::uint32_t stored_count();
  //! Writes header bytes 1-7 (date and count) of a shared append.
  void write_stamp(const char* head);
  //! Writes the image of a shared append into its slot (rule 9), before its count; a blank
  //! one may wait for its first write (rule 10).
  void place(std::string_view image, std::uint32_t recno);
  //! Rules 9 and 10: stores a slot's fields (when `fields`), then its flag, through the map;
  //! false when the map would not take them.
  bool store_mapped(std::string_view image, std::uint64_t at, bool fields);
  //! Rule 10: whether this open appended `recno` and has not written it since.
  bool waiting(std::uint32_t recno) const;
  //! Rule 10: the first write of a waiting record; the flag alone when its lock goes unwritten.
  void write_first(std::uint32_t recno, std::string_view image);
  void settle_waiting(std::uint32_t recno);
  void release_waiting(std::uint32_t recno);
  //! Rule 10: the header word of waiting records, and the repair of those whose appender died.
  std::uint32_t waiting_appends();
  void end_waiting_appends();
  void end_unfinished_append();
  void pack_records();
  //! Runs write(writing) told to the hook as `change` (rule 4): phase before first, writing
  //! when the write calls writing() just ahead of its first byte, failed if it throws.
  template <class Write>
  void guarded_write(RecordChange& change, Write&& write);
  void flush_tail();
  //! Writes the tail and the count, then tells the change hook the buffered appends are
  //! durable (rule 4).
  void settle();
  bool in_tail(std::uint32_t recno) const { return recno >= tail_first_ && recno < tail_first_ + tail_records_; }
  char* tail_record(std::uint32_t recno) {
    return tail_.data() + std::size_t(recno - tail_first_) * header_.record_length;
  }
  std::uint64_t record_offset(std::uint32_t recno) const;
  //! Rule 6: copies bytes of a shared open through the map; false when they must be read
  //! with pread (no map, or beyond the file's end: pread then reports the cut).
  bool read_mapped(char* out, std::size_t n, std::uint64_t offset);
  //! Rule 11: after a read through the map at `offset`; `next` when it followed the record read
  //! before it.
  void release_behind(bool next, std::uint64_t offset);

  std::filesystem::path path_;
  std::string filename_;
  OpenOptions options_;
  std::uint64_t serial_;
  int fd_ = -1;
  Header header_;
  std::string head_bytes_;    //!< the header as decoded at open: what a reuse compares (rule 8)
  FileId id_;                 //!< the file opened (rule 8)
  std::string key_;           //!< the parking key (open_cache.h rule 2); empty: never parked
  bool parked_ = false;       //!< in the cache: destroying it closes (rule 8)
  std::unique_ptr<MemoFile> memo_;
  std::set<std::uint32_t> locked_;
  bool file_locked_ = false;
  std::uint64_t lock_epoch_ = 0;
  bool damaged_ = false;
  bool changed_ = false;      //!< something was written since open: stamp the date on close
  bool count_dirty_ = false;  //!< exclusive open: the header count lags behind (rule 3)
  ChangeHook hook_;
  bool unsettled_ = false;    //!< the hook was told of records still in the tail (rule 4)
  std::string old_image_;     //!< scratch for the change hook
  FileMap map_;               //!< rule 6
  HeadMap head_;              //!< the count of a shared append, stored without a system call
  std::string slot_bytes_;     //!< scratch of a shared append (rule 9)
  std::vector<std::uint32_t> waiting_;  //!< appended blank, not yet written (rule 10)
  std::string spare_;          //!< a spare slot's bytes: the end marker, then a blank record
  mutable std::string blank_;  //!< blank_record(), made once: the structure does not change
  // Exclusive opens only (Rule 5): a read window and the appended records not yet written.
  std::string window_;
  std::uint32_t window_first_ = 0, window_records_ = 0;
  std::uint32_t last_read_ = 0;
  //! Rule 11: where the run of reads in record order through the map began, or last let go.
  std::uint64_t scan_from_ = 0;
  std::string tail_;
  std::uint32_t tail_first_ = 0, tail_records_ = 0;
};

}  // namespace rt::dbf
