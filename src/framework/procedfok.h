// Owner-scoped table access: tables opened in a caller's name and closed back to exactly
// the state found, the waiting open/lock/append loops, record helpers, work-table names and files.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/entry_points.h"
#include "runtime/core/current.h"
#include "runtime/core/files.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace framework {

// ---- Program-wide data state --------------------------------------------------------

//! How an open request found its table.
enum class OpenKind {
  nyitas,    //!< opened anew
  select,    //!< already open in the same folder and mode: only selected
  ujranyit,  //!< open in another folder or mode: closed and reopened
};

//! One open request of the registry (a DBFEK row), from DBOPEN to the matching DBCLOSE.
//! The "previous" members are what DBCLOSE puts back.
struct TableRequest {
  std::string table;                     //!< file name without extension, upper case
  std::string alias;                     //!< upper case
  std::string owner;                     //!< upper case
  OpenKind kind = OpenKind::nyitas;      //!< how the request found the table
  bool exclusive = false;                //!< exclusive flag of this request
  rt::core::fs::Path folder;             //!< folder of this request
  bool previous_exclusive = false;       //!< exclusive flag before the request (nyitas: as requested)
  rt::core::fs::Path previous_folder;    //!< folder before the request (nyitas: as requested)
  std::uint32_t previous_recno = 0;      //!< record before the request (nyitas: right after opening)
  std::string previous_order;            //!< active tag before the request, "" natural (rule 4)
  std::string previous_filter;           //!< filter expression text before the request
  std::string previous_relation;         //!< relation expression text before the request, "" none
  std::string previous_relation_target;  //!< alias of the relation's target area, "" none
};

//! One saved work-area state (a DBFPARAM entry), from DBTAROL to DBVISSZA or the alias's close.
struct SavedArea {
  std::string owner;            //!< upper case
  std::string alias;            //!< upper case
  std::uint32_t recno = 0;      //!< the current record
  std::string order;            //!< the active tag's name, "" natural (OwnerScope rule 4)
  std::string filter;           //!< the filter expression text, "" none
  std::string relation;         //!< the first relation's expression text, "" none
  std::string relation_target;  //!< the first relation's target alias, "" none
};

//! The part of the program-wide state that the data layer keeps. The program folder (PATH0)
//! is program_folder() of the settings module, not repeated here. The shell owns one for
//! the run and installs it with DataStateScope; until then a default one is in force.
struct DataState {
  //! The open-table registry, in request order; empty at start.
  std::vector<TableRequest> DBFEK;
  //! The stack of saved work-area states; empty at start.
  std::vector<SavedArea> DBFPARAM;
  //! The company folder: where work tables are named and created.
  rt::core::fs::Path PATH1;
  //! The table search path: DBOPEN's folder when the caller gives none.
  rt::core::fs::Path search_path;
};

//! The state in force.
DataState& data_state();

//! Makes `state` the one in force for the scope's lifetime, then puts the previous one back.
//! The slot of the state in force (never null: a default state until one is installed).
DataState*& data_state_slot();
using DataStateScope = rt::core::CurrentScope<DataState, &data_state_slot>;

// ---- Calls by name -------------------------------------------------------------------

//! The index check of the table catalogue (the shell installs it): called right after
//! DBOPEN opened a table anew, with folder, table, alias (upper case) and the exclusive
//! flag; it builds a missing index file. Until installed, tables open without it.
extern EntryPoint<void(const rt::core::fs::Path& folder, const std::string& table, const std::string& alias,
                       bool exclusive)>
    INDEX_ELL;

// ---- Open and close in an owner's name -------------------------------------------------

//! Opens `table` in `folder` (none or empty: the search path) for `owner` under `alias`
//! (empty: the table name) and selects it; an alias already open is selected, or reopened
//! when folder or mode differ. True only when the table had to be reopened.
bool DBOPEN(std::string_view owner, std::string_view table, const rt::core::fs::Path& folder = {},
            std::string_view alias = {}, bool exclusive = false, bool check_index = true);

//! Undoes open requests: no owner, everything (work tables deleted); owner and alias, that
//! owner's first row for the alias; owner alone, every row of the owner. The area selected
//! on entry is selected again.
void DBCLOSE(std::string_view owner = {}, std::string_view alias = {}, bool force = false);

//! Saves the state of an open alias for `owner`; nothing when the alias is not open.
void DBTAROL(std::string_view owner, std::string_view alias);
//! Restores and drops the owner's saved state of `alias` (none: every entry of the owner,
//! oldest first). An alias with no saved state shows "Jó az alias név? " and the alias.
void DBVISSZA(std::string_view owner, std::string_view alias = {});

// ---- Scopes -----------------------------------------------------------------------------

//! Selects the area current at the start again when the scope ends, on every path out.
class KeepSelection {
 public:
  KeepSelection();
  ~KeepSelection();
  KeepSelection(const KeepSelection&) = delete;
  KeepSelection& operator=(const KeepSelection&) = delete;

 private:
  int number_;
};

//! The tables a function opens in its own name, for the function's lifetime:
//!
//!   OwnerScope tables("SZLAKER.SZLAKERET");
//!   rt::dbf::WorkArea& szamla = tables.open("szamla");
//!   ...                      // work; any exception may leave
//!
//!   Rule 1: leaving the scope runs DBCLOSE(owner) on every path, exceptions included, so a
//!           table opened anew is closed and a shared area gets back its order, filter,
//!           relation and record as the owner further up left them.
//!   Rule 2: then the area selected when the scope began is selected again.
//!   Rule 3: when the close itself fails while another exception is leaving, the first one
//!           goes on (it is the cause); on a normal exit the close's error is thrown.
//!   Rule 4: an area's order is kept by its tag's name, never its number: another workstation
//!           may add or drop a tag of the shared table meanwhile, which renumbers the tags
//!           after it, and the index keeps its list of tags across writes of records
//!           (cdx_file.cpp, note 15), so naming the tag costs no read of the file. A tag
//!           dropped meanwhile is a run-time error naming it (the area is left in natural
//!           order, with the rest of its state back), never another tag.
class OwnerScope {
 public:
  explicit OwnerScope(std::string owner);
  ~OwnerScope() noexcept(false);
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

  //! DBOPEN in this owner's name (same arguments); the area opened or selected.
  rt::dbf::WorkArea& open(std::string_view table, const rt::core::fs::Path& folder = {},
                          std::string_view alias = {}, bool exclusive = false, bool check_index = true);
  const std::string& owner() const { return owner_; }

 private:
  std::string owner_;
  int uncaught_;  // exceptions already leaving when the scope began
  KeepSelection selection_;
};

// ---- Work areas ------------------------------------------------------------------------

//! The current area; a run-time error (no table) when the current area is empty.
rt::dbf::WorkArea& current_area();
//! The index side of an area opened through this layer (order, seek, filter, relations).
rt::dbf::AreaIndex& area_index(rt::dbf::WorkArea& area);
rt::dbf::AreaIndex& area_index(std::string_view alias);
//! A run that fills a table it holds alone (a list's report tables, a list's work table) keeps
//! the table's index keys in memory from here on (TableIndex rules 1 to 4): seeks still find
//! what it wrote, and each tag is written once, in one sorted pass, at write_held_keys, at the
//! first other use of the tag, or when the table closes. A shared table is left as it is.
void hold_index_keys(rt::dbf::WorkArea& area);
//! The record buffer and the held tags to disk; the keys are held no longer.
void write_held_keys(rt::dbf::WorkArea& area);
//! For a table about to be deleted: the record buffer to disk and the held keys let go
//! unwritten (the index stays marked unfinished); the area is only closed after this.
void drop_held_keys(rt::dbf::WorkArea& area);
//! Closes an area opened through this layer (its index side first); an empty area is left alone.
void close_area(int number);

// ---- Waiting loops ---------------------------------------------------------------------

//! Told of every wait that had to wait once it got its way: the operation ("NET_USE",
//! "REC_LOCK", "FIL_LOCK", "ADD_REC", or a lock of a layer above that reports its own) and how
//! long it took. None by default; a workstation that keeps a log of its long waits sets one.
using WaitObserver = std::function<void(std::string_view operation, std::chrono::steady_clock::duration waited)>;
void set_wait_observer(WaitObserver observer);
//! Tells the observer of a wait of a lock outside these loops.
void report_wait(std::string_view operation, std::chrono::steady_clock::duration waited);
//! Told when a wait begins: the first try of a loop was refused (its note is up by then) or a
//! lock of a layer above found taken. A wait shows only on its own workstation's screen, and
//! some show nothing: this is how another process that holds the lock learns that the wait is
//! under way (a test, a soak run) instead of guessing a time. None by default.
using WaitStartObserver = std::function<void(std::string_view operation)>;
void set_wait_start_observer(WaitStartObserver observer);
void report_wait_start(std::string_view operation);

//! Opens a table file (folder and name, ".dbf" added when it has no extension) in a new
//! area and selects it, waiting while another workstation holds it in a conflicting mode.
//! An alias that is empty or equals the file text takes the file name. A missing or damaged
//! table is a run-time error.
rt::dbf::WorkArea& NET_USE(const rt::core::fs::Path& file, bool exclusive = false, std::string_view alias = {});
//! The pause of a waiting loop before its `retry`th try again (1 the first): half a millisecond
//! at first, since most locks are held for one record's write and the waiting workstation should
//! come in right after, not sleep through the next holders' turns (a convoy behind hot records
//! such as the id counter); doubling up to 50 ms, so a long wait does not load the file server
//! with lock requests. Never zero: the loops do not spin.
std::chrono::microseconds wait_pause(int retry);
//! Locks the current record, waiting as long as another holds it. At the end of the table
//! there is no record to lock and it returns at once.
void REC_LOCK();
//! Locks the whole current table, waiting until it can; always true.
bool FIL_LOCK();

// ---- Records ---------------------------------------------------------------------------

//! Stands on a new record of the current area: a blanked deleted record taken back, or an
//! appended one (locked by the append). Lock with REC_LOCK before writing in either case.
void ADD_REC();
//! ADD_REC, REC_LOCK and a put() of each of `values` (field position, value), as a writer of a
//! whole new row does them, but the row goes to disk whole: one appended is appended holding
//! the values, in one write with its keys, rather than blank and then moved key by key as each
//! field is put; one taken back is recalled holding the values and written by the caller's
//! commit, never as a live blank record first (a process that died between the two writes
//! would leave a blank row no drop of a period takes). Stands on the record, locked; the
//! caller commits.
void ADD_REC(const std::vector<std::pair<int, rt::core::Value>>& values);
//! ADD_REC for a run of new records in an area this process holds alone (an exclusive open)
//! in natural order without a filter: the deleted records ADD_REC would take back are found
//! in one pass when the run begins, not searched for from the top for each new record, which
//! made a run of appends to a table of n records take n times n steps. Nobody else can take
//! one back meanwhile, so add() stands on the record ADD_REC would stand on, as long as the
//! caller deletes no record of the area during the run. Any other area, or one whose order or
//! filter changes, gets ADD_REC itself.
class ReusableRecords {
 public:
  explicit ReusableRecords(rt::dbf::WorkArea& area);
  //! Selects the area and stands on a new record of it holding `values` (field position,
  //! value), locked, as ADD_REC, REC_LOCK and a put() of each leave it. A record appended is
  //! appended whole: its keys are worked out once, not first as a blank record's and again.
  void add(const std::vector<std::pair<int, rt::core::Value>>& values);

 private:
  bool applies() const;

  rt::dbf::WorkArea& area_;
  std::vector<std::uint32_t> deleted_;  //!< in natural order, as ADD_REC finds them
  std::size_t next_ = 0;
  bool known_ = false;  //!< deleted_ was gathered: the area was held alone as it is now
};
//! Deletes the current record of `alias` (empty: the current area) the reusable way: every
//! field blanked, then flagged deleted.
void RECTORL(std::string_view alias = {});
//! The current area shows no record.
bool URES_DBF();
//! Copies the current record of `from_alias` into the current record of `to_alias`, field by
//! field of the same name and type, leaving out names that occur in `except_names`.
void REKORDMASOL(std::string_view from_alias, std::string_view to_alias, std::string_view except_names = {});
//! Copies the current record into a new record (ADD_REC) and stays on it.
void REK_DUPLIKAL();

// ---- Names and work tables ---------------------------------------------------------------

//! A file-name-safe form of a text (852).
std::string LECSEREL(std::string_view text);
//! Whether `folder` may hold a company's books: a folder directly under the program folder
//! that is none of the program's own ("etalon", "KONYV", "rtf", "TEMP", "nav", "afabev").
//! The folder of an empty code is the program folder itself, so making, checking or
//! deleting books there would work on the program's own files.
bool company_folder_ok(const rt::core::fs::Path& folder);
//! A free file name (no extension): prefix and a zero-padded counter filling `width`.
//! For ".DBF" a leftover .cdx and .fpt of the chosen name are deleted.
std::string UNIQUE(std::string_view prefix, std::string_view extension,
                   const std::optional<rt::core::fs::Path>& folder = std::nullopt, int width = 8,
                   const std::vector<std::string>& suffixes = {});
//! The field of a work table that the dictionary gives for `name`; nullopt when no rule matches.
std::optional<rt::dbf::Field> work_field(std::string_view name);
//! Creates the work table folder/name (folder none or empty: PATH1) with the fields the
//! dictionary gives for the names; not opened. A first name "" stands for KPOZ, SOR, REC, SZOVEG.
void FILE_LETRE(const std::vector<std::string>& field_names, std::string_view name,
                const rt::core::fs::Path& folder = {});
//! Deletes the files of registry row `index` (0-based) when its table is a work table.
void MUNKAFILETORLES(std::size_t index);
//! Closes a list's four report tables for `owner` and deletes their files in PATH1.
void LISTATABLAZARAS(std::string_view owner, std::string_view prefix);

}  // namespace framework
