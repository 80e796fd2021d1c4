// Owner-scoped table access: tables opened in a caller's name and closed back to exactly
// the state found, the waiting open/lock/append loops, record helpers, work-table names and files.
#include "framework/procedfok.h"
#include "framework/wait_loop.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/term/terminal.h"

namespace framework {

using namespace rt::core::literals;
using rt::core::ErrorCode;
using rt::core::RuntimeError;
using rt::core::upper;
using rt::dbf::AreaIndex;
using rt::dbf::WorkArea;
namespace fs = rt::core::fs;

// ---- State -------------------------------------------------------------------------

namespace {

DataState* g_data_state = nullptr;

DataState& default_state() {
  static DataState state;
  return state;
}

rt::dbf::Workspace& ws() { return rt::dbf::workspace(); }

}  // namespace

DataState& data_state() { return g_data_state ? *g_data_state : default_state(); }

DataState*& data_state_slot() { return g_data_state; }

EntryPoint<void(const fs::Path&, const std::string&, const std::string&, bool)> INDEX_ELL("INDEX_ELL");

// ---- Helpers -----------------------------------------------------------------------

namespace {

//! Folder/name with the name's "\" separators taken as folder separators.
fs::Path in_folder(const fs::Path& folder, std::string_view name) {
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  return folder.empty() ? fs::Path(n) : folder / n;
}

//! The table as DBOPEN hands it to NET_USE (which adds ".dbf"): folder and lower-case name,
//! the form the waiting note shows.
fs::Path table_file(const fs::Path& folder, std::string_view table) {
  return in_folder(folder, rt::core::lower(table));
}

//! Folders are compared as the file layer finds names: without case, trailing separators ignored.
bool same_folder(const fs::Path& a, const fs::Path& b) {
  // The usual case, a table asked for again from the folder it was opened from, needs no
  // normalising: DBOPEN meets it for every table a run of invoices holds open.
  if (a.native() == b.native()) return true;
  auto norm = [](const fs::Path& p) {
    std::string s = p.lexically_normal().generic_string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s.empty()) s = ".";
    return upper(s);
  };
  return norm(a) == norm(b);
}

//! The state DBCLOSE and DBVISSZA put back: record, order, filter and first relation.
SavedArea snapshot(WorkArea& area) {
  SavedArea s;
  s.alias = area.alias();
  s.recno = area.recno();
  if (AreaIndex* ix = AreaIndex::of(area.number())) {
    s.order = ix->order_name();  // OwnerScope rule 4
    s.filter = ix->filter_text();
    const auto relations = ix->relations();
    if (!relations.empty()) {
      s.relation = relations.front().expr_text;
      s.relation_target = relations.front().target;
    }
  }
  return s;
}

void restore(WorkArea& area, const SavedArea& s) {
  bool tag_gone = false;
  if (AreaIndex* ix = AreaIndex::of(area.number())) {
    if (!ix->set_order(std::string_view(s.order))) {
      tag_gone = true;
      ix->set_order(0u);
    }
    ix->set_filter(s.filter);
    ix->clear_relations();
    // A relation whose target has been closed since cannot be set again; it is left off.
    if (!s.relation.empty() && ws().find(s.relation_target)) ix->add_relation(s.relation, s.relation_target);
  }
  area.go_to(s.recno);
  // Moving an area moves its related area too; the work area does not do it by itself.
  if (AreaIndex* ix = AreaIndex::of(area.number()); ix && !ix->relations().empty()) ix->sync_relations();
  if (tag_gone)  // OwnerScope rule 4
    rt::dbf::fail(ErrorCode::argument, "Tag not found: " + s.order, area.table().filename());
}

//! The note box of a wait: shown once, and the screen under it back when the wait ends,
//! also when an error ends it.
class NoteWindow {
 public:
  explicit NoteWindow(std::string_view text) {
    if (!rt::term::has_terminal()) return;
    saved_ = rt::term::terminal().screen().save_screen();
    SZOVEGABLAK(text);
  }
  ~NoteWindow() {
    if (saved_) rt::term::terminal().screen().restore_region(*saved_);
  }
  NoteWindow(const NoteWindow&) = delete;
  NoteWindow& operator=(const NoteWindow&) = delete;

 private:
  std::optional<rt::term::SavedRegion> saved_;
};

//! Nobody is left to see the note or to end the wait: the wait ends with a run-time error.
[[noreturn]] void terminal_gone(std::string_view operation) {
  rt::core::Error e;
  e.code = ErrorCode::read;
  e.subsystem = "TERM";
  e.description = "the terminal was closed while the program waited";
  e.operation = std::string(operation);
  throw RuntimeError(std::move(e));
}

}  // namespace

std::chrono::microseconds wait_pause(int retry) {
  constexpr std::chrono::microseconds first{500}, longest{50'000};
  if (retry <= 1) return first;
  // Doubling, with the shift bounded so a long wait cannot overflow it.
  return std::min(longest, first * (std::int64_t{1} << std::min(retry - 1, 16)));
}

namespace {

//! The waiting loops' one raising point (rule 2 of runtime/core/error.h). Tries `attempt`
//! until it returns true. A try fails by returning false (another workstation holds the
//! lock) or by a run-time error, which goes to the error handler at once with what this loop
//! can do: try again, and for a sharing violation on open or a busy append lock also go on
//! waiting (the handler then sets NETERR). The handler retries quietly, or ends the program
//! on any other error (with the developer switch, Retry really tries the operation again).
//! After the first failure the note is shown. Between tries the loop sleeps a little instead
//! of spinning: the other workstation's lock lives on the file server, and a hot loop of lock
//! requests would only load the server and the network. A terminal that went away ends the
//! wait with a run-time error instead of leaving the program waiting for nobody.
WaitObserver& wait_observer() {
  static WaitObserver observer;
  return observer;
}
WaitStartObserver& wait_start_observer() {
  static WaitStartObserver observer;
  return observer;
}

template <class Attempt>
void wait_until(std::string_view operation, std::string_view note, Attempt attempt) {
  std::optional<NoteWindow> box;
  const auto started = std::chrono::steady_clock::now();
  int retries = 0;
  for (;;) {
    NETERR(false);
    try {
      if (attempt()) {
        if (box) report_wait(operation, std::chrono::steady_clock::now() - started);
        return;
      }
    } catch (const RuntimeError& e) {
      rt::core::Error error = e.error();
      error.can_retry = true;
      error.can_default = error.code == ErrorCode::append_lock || (error.code == ErrorCode::shared && error.os_code != 0);
      rt::core::recover(error);
    }
    if (!box) {
      box.emplace(note);
      report_wait_start(operation);
    }
    if (rt::term::has_terminal() && rt::term::terminal().input().hung_up()) terminal_gone(operation);
    std::this_thread::sleep_for(wait_pause(++retries));
  }
}

//! Shows deleted records for one scope (ADD_REC looks for them).
class DeletedShown {
 public:
  DeletedShown() : hidden_(rt::dbf::deleted_hidden()) { rt::dbf::set_deleted_hidden(false); }
  ~DeletedShown() { rt::dbf::set_deleted_hidden(hidden_); }
  DeletedShown(const DeletedShown&) = delete;
  DeletedShown& operator=(const DeletedShown&) = delete;

 private:
  bool hidden_;
};

bool is_work_table(std::string_view table) { return upper(table).starts_with("MN0"); }

void remove_table_files(const fs::Path& folder, std::string_view name) {
  fs::remove_file(in_folder(folder, std::string(name) + ".dbf"));
  fs::remove_file(in_folder(folder, std::string(name) + ".fpt"));
  fs::remove_file(in_folder(folder, std::string(name) + ".cdx"));
}

}  // namespace

// ---- Scopes ----------------------------------------------------------------------------

KeepSelection::KeepSelection() : number_(ws().current_number()) {}
KeepSelection::~KeepSelection() { ws().select(number_); }

OwnerScope::OwnerScope(std::string owner) : owner_(std::move(owner)), uncaught_(std::uncaught_exceptions()) {}

OwnerScope::~OwnerScope() noexcept(false) {
  // Rule 3: a second exception while one is unwinding would end the program.
  if (std::uncaught_exceptions() > uncaught_) {
    try {
      DBCLOSE(owner_);
    } catch (...) {
    }
    return;
  }
  DBCLOSE(owner_);
}

WorkArea& OwnerScope::open(std::string_view table, const fs::Path& folder, std::string_view alias, bool exclusive,
                           bool check_index) {
  DBOPEN(owner_, table, folder, alias, exclusive, check_index);
  return current_area();
}

// ---- Work areas ----------------------------------------------------------------------

WorkArea& current_area() {
  WorkArea* area = ws().current();
  if (!area) rt::dbf::fail(ErrorCode::no_table, "Work area not in use");
  return *area;
}

AreaIndex& area_index(WorkArea& area) {
  AreaIndex* ix = area.index();
  if (!ix) rt::dbf::fail(ErrorCode::no_table, "Work area has no index side", area.table().filename());
  return *ix;
}

AreaIndex& area_index(std::string_view alias) {
  WorkArea* area = ws().find(alias);
  if (!area) rt::dbf::fail(ErrorCode::no_alias, "Alias does not exist", {}, 0, std::string(alias));
  return area_index(*area);
}

void hold_index_keys(WorkArea& area) {
  if (area.table().exclusive()) area_index(area).index().defer_keys();
}

void write_held_keys(WorkArea& area) {
  area.commit();
  area.table().flush();
  area_index(area).index().write_deferred_keys();
}

void drop_held_keys(WorkArea& area) {
  if (!area_index(area).index().deferring_keys()) return;
  area.commit();
  area_index(area).index().forget_deferred_keys();
}

void close_area(int number) {
  // The buffer goes to disk while the index side still hears of it, so no key is left stale.
  // A failed write is reported after the area is closed, as the table engine's close does.
  std::exception_ptr failed;
  if (WorkArea* area = ws().area(number)) {
    try {
      area->commit();
    } catch (...) {
      failed = std::current_exception();
    }
  }
  ws().close(number);
  if (failed) std::rethrow_exception(failed);
}

// ---- Waiting loops ---------------------------------------------------------------------

WorkArea& NET_USE(const fs::Path& file, bool exclusive, std::string_view alias) {
  fs::Path path = file;
  if (!path.has_extension()) path += ".dbf";
  const std::string area_alias = alias == file.string() ? std::string() : std::string(alias);
  const rt::dbf::OpenOptions options{exclusive ? rt::dbf::OpenMode::exclusive : rt::dbf::OpenMode::shared};
  WorkArea* opened = nullptr;
  wait_until("NET_USE", "A program file nyitásra várakozik. "_852 + file.string(), [&] {
    opened = &ws().open(path, area_alias, options);
    return true;
  });
  // The area opened its index with it, as far as automatic index opening allows.
  opened->go_top();
  return *opened;
}

void set_wait_observer(WaitObserver observer) { wait_observer() = std::move(observer); }

void report_wait(std::string_view operation, std::chrono::steady_clock::duration waited) {
  if (wait_observer()) wait_observer()(operation, waited);
}

void set_wait_start_observer(WaitStartObserver observer) { wait_start_observer() = std::move(observer); }

void report_wait_start(std::string_view operation) {
  if (wait_start_observer()) wait_start_observer()(operation);
}

void REC_LOCK() {
  WorkArea& area = current_area();
  if (area.eof()) return;
  wait_until("REC_LOCK", "A program rekord foglalásra várakozik."_852, [&] { return area.lock_record(); });
}

bool FIL_LOCK() {
  WorkArea& area = current_area();
  wait_until("FIL_LOCK", "A program file foglalásra várakozik."_852, [&] { return area.lock_file(); });
  return true;
}

FileLockScope::FileLockScope(WorkArea& area) : area_(area) {
  KeepSelection keep;
  ws().select(area.number());
  FIL_LOCK();
}

FileLockScope::~FileLockScope() { area_.unlock(); }

void wait_for_lock(std::string_view operation, std::string_view note, const std::function<bool()>& attempt) {
  wait_until(operation, note, attempt);
}

// ---- Open and close in an owner's name -------------------------------------------------

bool DBOPEN(std::string_view owner, std::string_view table, const fs::Path& folder, std::string_view alias,
            bool exclusive, bool check_index) {
  DataState& st = data_state();
  TableRequest row;
  row.table = upper(table);
  row.alias = alias.empty() ? row.table : upper(alias);
  row.owner = upper(owner);
  row.exclusive = exclusive;
  row.folder = folder.empty() ? st.search_path : folder;

  const auto found = std::find_if(st.DBFEK.rbegin(), st.DBFEK.rend(),
                                  [&](const TableRequest& r) { return r.alias == row.alias; });
  if (found == st.DBFEK.rend()) {
    NET_USE(table_file(row.folder, row.table), exclusive, row.alias);
    if (check_index) INDEX_ELL(row.folder, row.table, row.alias, exclusive);
    WorkArea* area = ws().find(row.alias);
    if (!area) rt::dbf::fail(ErrorCode::no_alias, "Alias does not exist", {}, 0, row.alias);
    ws().select(area->number());
    const SavedArea now = snapshot(*area);
    row.kind = OpenKind::nyitas;
    row.previous_exclusive = exclusive;
    row.previous_folder = row.folder;
    row.previous_recno = now.recno;
    row.previous_order = now.order;
    row.previous_filter = now.filter;
    st.DBFEK.push_back(std::move(row));
    return false;
  }

  row.previous_exclusive = found->exclusive;
  row.previous_folder = found->folder;
  ws().select(row.alias);
  const SavedArea before = snapshot(current_area());
  row.previous_recno = before.recno;
  row.previous_order = before.order;
  row.previous_filter = before.filter;
  row.previous_relation = before.relation;
  row.previous_relation_target = before.relation_target;
  if (found->exclusive == exclusive && same_folder(found->folder, row.folder)) {
    row.kind = OpenKind::select;
    st.DBFEK.push_back(std::move(row));
    return false;
  }
  row.kind = OpenKind::ujranyit;
  close_area(ws().current_number());
  NET_USE(table_file(row.folder, row.table), exclusive, row.alias);
  st.DBFEK.push_back(std::move(row));
  return true;
}

namespace {

//! Undoes registry row `index`: a table opened anew (or any, with `force`) is closed and
//! forgotten by every owner; a selected or reopened one gets back the state it had.
void close_row(std::size_t index, bool force) {
  DataState& st = data_state();
  if (st.DBFEK[index].kind == OpenKind::nyitas || force) {
    const TableRequest row = st.DBFEK[index];
    if (const int n = ws().number_of(row.alias)) close_area(n);
    MUNKAFILETORLES(index);
    st.DBFEK.erase(st.DBFEK.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase_if(st.DBFEK, [&](const TableRequest& r) { return r.alias == row.alias; });
    std::erase_if(st.DBFPARAM, [&](const SavedArea& s) { return s.alias == row.alias; });
    return;
  }
  // A selected table (most rows: every scope that finds its table open) copies only what it
  // puts back, not its folders: a run of documents closes tens of such rows per document.
  const TableRequest& row = st.DBFEK[index];
  const std::string alias = row.alias;
  SavedArea before;
  before.recno = row.previous_recno;
  before.order = row.previous_order;
  before.filter = row.previous_filter;
  before.relation = row.previous_relation;
  before.relation_target = row.previous_relation_target;
  if (row.kind == OpenKind::ujranyit) {
    const fs::Path file = table_file(row.previous_folder, row.table);
    const bool exclusive = row.previous_exclusive;
    if (const int n = ws().number_of(alias)) close_area(n);
    NET_USE(file, exclusive, alias);
  } else {
    ws().select(alias);
  }
  st.DBFEK.erase(st.DBFEK.begin() + static_cast<std::ptrdiff_t>(index));  // done, even when the tag is gone
  restore(current_area(), before);
}

}  // namespace

void DBCLOSE(std::string_view owner, std::string_view alias, bool force) {
  DataState& st = data_state();
  KeepSelection keep;
  if (owner.empty()) {
    std::exception_ptr first;
    for (int n = ws().highest(); n >= 1; --n) {
      try {
        close_area(n);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    for (std::size_t i = 0; i < st.DBFEK.size(); ++i) MUNKAFILETORLES(i);
    st.DBFEK.clear();
    st.DBFPARAM.clear();
    if (first) std::rethrow_exception(first);
    return;
  }
  const std::string up_owner = upper(owner);
  if (!alias.empty()) {
    const std::string up_alias = upper(alias);
    for (std::size_t i = 0; i < st.DBFEK.size(); ++i) {
      if (st.DBFEK[i].owner == up_owner && st.DBFEK[i].alias == up_alias) {
        close_row(i, force);
        return;
      }
    }
    return;
  }
  std::size_t i = 0;
  while (i < st.DBFEK.size()) {
    if (st.DBFEK[i].owner == up_owner)
      close_row(i, force);  // the rows after it move up: stay at this position
    else
      ++i;
  }
}

void DBTAROL(std::string_view owner, std::string_view alias) {
  WorkArea* area = ws().find(upper(alias));
  if (!area) return;
  SavedArea s = snapshot(*area);
  s.owner = upper(owner);
  s.alias = upper(alias);
  data_state().DBFPARAM.push_back(std::move(s));
}

void DBVISSZA(std::string_view owner, std::string_view alias) {
  auto& saved = data_state().DBFPARAM;
  const std::string up_owner = upper(owner);
  auto take = [&](std::size_t i) {
    const SavedArea s = saved[i];
    saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(i));
    if (WorkArea* area = ws().find(s.alias)) {
      ws().select(area->number());
      restore(*area, s);
    }
  };
  if (!alias.empty()) {
    const std::string up_alias = upper(alias);
    for (std::size_t i = 0; i < saved.size(); ++i) {
      if (saved[i].owner == up_owner && saved[i].alias == up_alias) {
        take(i);
        return;
      }
    }
    W_UZENET("Jó az alias név? "_852 + std::string(alias));
    return;
  }
  std::size_t i = 0;
  while (i < saved.size()) {
    if (saved[i].owner == up_owner)
      take(i);
    else
      ++i;
  }
}

// ---- Records ---------------------------------------------------------------------------

namespace {

//! ADD_REC's taking back of the deleted record `area` (the current area) stands on: false when
//! another workstation took it between finding and locking it. With `values` the record is
//! recalled holding them and left locked and unwritten, so the caller's commit writes the row
//! whole: a recall written alone is a live blank row until the fields follow, and a process
//! that dies in between leaves it for good (no drop finds a row without its period, and no
//! ADD_REC takes back a record that is not deleted).
bool take_back(WorkArea& area, const std::vector<std::pair<int, rt::core::Value>>& values = {}) {
  REC_LOCK();
  // Another workstation may have taken the record between finding and locking it
  // (the lock re-reads it): then look again rather than share the record. This reading
  // again is ours: find, lock and recall alone would let two workstations recall one
  // record and each write its own row over the other's.
  if (!area.deleted()) {
    area.unlock();
    return false;
  }
  area.recall();
  if (!values.empty()) {
    for (const auto& [pos, value] : values) area.put(pos, value);
    return true;
  }
  // Under the caller's file lock the record is written under that lock: letting every lock
  // go would let the file lock go with the record's, before the caller's write.
  if (area.table().file_locked()) {
    area.commit();
    return true;
  }
  area.unlock();
  return true;
}

//! ADD_REC's append: a blank record without `values`, locked by the append.
void append_new(WorkArea& area, const std::vector<std::pair<int, rt::core::Value>>& values = {}) {
  wait_until("ADD_REC", "A program file nyitásra várakozik."_852, [&] {
    area.append_record(values);
    return true;
  });
}

//! ADD_REC: a blanked deleted record taken back (true), or a record appended holding `values`.
bool add_record(WorkArea& area, const std::vector<std::pair<int, rt::core::Value>>& values) {
  DeletedShown shown;
  for (;;) {
    // Blank keys sort first, so in an order the first record is the one a blanked record
    // would be; in natural order the first deleted record is searched for.
    area.go_top();
    if (!area.order())
      while (!area.eof() && !area.deleted()) area.skip(1);
    if (area.eof() || !area.deleted()) break;
    if (take_back(area, values)) return true;
  }
  append_new(area, values);
  return false;
}

}  // namespace

void ADD_REC() { add_record(current_area(), {}); }

void ADD_REC(const std::vector<std::pair<int, rt::core::Value>>& values) {
  // Without values a record taken back is written recalled, as ADD_REC writes it, then locked.
  if (add_record(current_area(), values) && values.empty()) REC_LOCK();
}

ReusableRecords::ReusableRecords(WorkArea& area) : area_(area) {
  if (!applies()) return;
  DeletedShown shown;
  for (area_.go_top(); !area_.eof(); area_.skip(1))
    if (area_.deleted()) deleted_.push_back(area_.recno());
  known_ = true;
}

bool ReusableRecords::applies() const { return area_.table().exclusive() && !area_.order() && !area_.has_filter(); }

void ReusableRecords::add(const std::vector<std::pair<int, rt::core::Value>>& values) {
  ws().select(area_.number());
  auto put_values = [&] {
    REC_LOCK();
    for (const auto& [pos, value] : values) area_.put(pos, value);
  };
  if (!known_ || !applies()) {
    ADD_REC();
    return put_values();
  }
  DeletedShown shown;
  // Held alone, a record found deleted is still deleted when locked: take_back cannot fail.
  while (next_ < deleted_.size()) {
    area_.go_to(deleted_[next_++]);
    if (area_.deleted() && take_back(area_)) return put_values();
  }
  append_new(area_, values);
}

void RECTORL(std::string_view alias) {
  KeepSelection keep;
  if (!alias.empty()) ws().select(upper(alias));
  WorkArea& area = current_area();
  REC_LOCK();
  area.blank_and_delete();
  area.unlock();
}

bool URES_DBF() {
  WorkArea& area = current_area();
  return area.eof() && area.bof();
}

void REKORDMASOL(std::string_view from_alias, std::string_view to_alias, std::string_view except_names) {
  KeepSelection keep;
  ws().select(upper(from_alias));
  WorkArea& from = current_area();
  ws().select(upper(to_alias));
  WorkArea& to = current_area();
  const std::string except = upper(except_names);
  REC_LOCK();
  for (const rt::dbf::Field& f : from.structure().fields()) {
    if (rt::core::contains(upper(f.name), except)) continue;
    const auto& target = to.structure().fields();
    const auto same = std::find_if(target.begin(), target.end(),
                                   [&](const rt::dbf::Field& t) { return upper(t.name) == upper(f.name) && t.type == f.type; });
    if (same == target.end()) continue;
    to.put(static_cast<int>(same - target.begin()), from.get(f.name));
  }
  to.unlock();
}

void REK_DUPLIKAL() {
  WorkArea& area = current_area();
  std::vector<rt::core::Value> values;
  for (const rt::dbf::Field& f : area.structure().fields()) values.push_back(area.get(f.name));
  ADD_REC();
  REC_LOCK();
  for (std::size_t i = 0; i < values.size(); ++i) area.put(static_cast<int>(i), values[i]);
  area.unlock();
}

// ---- Names and work tables ---------------------------------------------------------------

std::string LECSEREL(std::string_view text) {
  std::string s = upper(text);
  struct Plain {
    std::string_view accented;
    char base;
  };
  static const Plain plain[] = {
      {"ÜúŰÚűü"_852v, 'U'}, {"éÉ"_852v, 'E'}, {"ŐőóÖöÓ"_852v, 'O'}, {"Íí"_852v, 'I'}, {"áÁ"_852v, 'A'}};
  for (char& c : s)
    for (const Plain& p : plain)
      if (p.accented.find(c) != std::string_view::npos) c = p.base;
  s = rt::core::strtran(s, "  ", "_");
  std::replace(s.begin(), s.end(), ' ', '_');
  std::erase_if(s, [](char c) { return std::string_view(".,;*&:?!/\\<>()\"'").find(c) != std::string_view::npos; });
  for (char& c : s)
    if (std::string_view("*:/\\?").find(c) != std::string_view::npos || static_cast<unsigned char>(c) >= 128) c = '_';
  return s;
}

bool company_folder_ok(const fs::Path& folder) {
  // Compared as written out in full, so that "x/." or a trailing separator hide nothing.
  const auto plain = [](const fs::Path& p) {
    fs::Path whole = std::filesystem::absolute(fs::resolve(p)).lexically_normal();
    return whole.has_filename() ? whole : whole.parent_path();
  };
  static constexpr std::string_view kOwnFolders[] = {"ETALON", "KONYV", "RTF", "TEMP", "NAV", "AFABEV"};
  const fs::Path whole = plain(folder);
  const std::string name = upper(whole.filename().string());
  if (name.empty() || name == "." || name == "..") return false;
  if (std::find(std::begin(kOwnFolders), std::end(kOwnFolders), name) != std::end(kOwnFolders)) return false;
  return whole.parent_path() == plain(program_folder());
}

std::string UNIQUE(std::string_view prefix, std::string_view extension, const std::optional<fs::Path>& folder,
                   int width, const std::vector<std::string>& suffixes) {
  const fs::Path dir = folder && !folder->empty() ? *folder : data_state().PATH1;
  const std::string_view p = prefix;
  const auto cut = p.find_last_of("\\/");
  const std::string_view last = cut == std::string_view::npos ? p : p.substr(cut + 1);
  const int digits = std::max(1, width - static_cast<int>(last.size()));
  const std::string ext(extension);
  auto taken = [&](const std::string& name) {
    if (suffixes.empty()) return fs::exists(in_folder(dir, name + ext));
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const std::string& suffix) { return fs::exists(in_folder(dir, name + suffix + ext)); });
  };
  std::string name;
  for (long n = 1;; ++n) {
    name = std::string(prefix) + rt::core::padl(std::to_string(n), digits, '0');
    if (!taken(name)) break;
  }
  if (upper(ext) == ".DBF") {
    fs::remove_file(in_folder(dir, name + ".cdx"));
    fs::remove_file(in_folder(dir, name + ".fpt"));
  }
  return name;
}

std::optional<rt::dbf::Field> work_field(std::string_view raw_name) {
  const std::string n = rt::core::alltrim(upper(raw_name));
  if (n.empty()) return std::nullopt;
  auto field = [&](char type, std::uint32_t width, std::uint8_t decimals = 0) {
    return rt::dbf::Field{n, type, width, decimals};
  };
  auto is = [&](std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  auto has = [&](std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return rt::core::contains(p, n); });
  };
  auto part_of = [&](std::string_view text) { return rt::core::contains(n, text); };

  if (is({"KPOZ", "HOSSZ"})) return field('N', 3);
  if (is({"SOR"})) return field('C', 255);
  if (is({"VK"})) return field('N', 1);
  if (part_of("REC,REC1,TREC,KREC")) return field('N', 7);
  if (is({"SORSZAM"})) return field('C', 7);
  if (is({"DATUM"}) || has({"KELTE", "TELJDAT", "FIZHAT"})) return field('C', 8);
  if (is({"SZOVEG"})) return field('M', 10);
  if (is({"SZLA"})) return field('C', 10);
  if (has({"ERTEK"})) return field('N', 15, 2);
  if (is({"KOD"})) return field('C', 5);
  if (is({"PKOD"})) return field('C', 4);
  if (is({"ELT", "SOR1"})) return field('N', 5);
  if (is({"NEV"})) return field('C', 50);
  if (is({"CEGNEV"})) return field('C', 90);
  if (is({"MEGJ"})) return field('C', 50);
  if (is({"KOD1"})) return field('C', 10);
  // The name in the list language holds a whole account name (szamla NEV, 50), as NEV does:
  // a list prints it from here, and the shipped name of 466 alone has 46 letters.
  if (is({"NEV1"})) return field('C', 50);
  if (is({"JEL", "JEL1", "FORD_AFA", "BELFOLDI"})) return field('C', 1);
  if (is({"DNEM"})) return field('C', 3);
  if (has({"HIVSZAM", "BIZSZAM", "ELOZMENY", "KORREKCIO"})) return field('C', 30);
  if (part_of("CEGKOD")) return field('C', 10);
  if (has({"ADOALAP", "AFA"})) return field('N', 15);
  if (has({"TAZON"})) return field('C', 6);
  if (has({"TIPUS"})) return field('C', 2);
  return std::nullopt;
}

void FILE_LETRE(const std::vector<std::string>& field_names, std::string_view name, const fs::Path& folder) {
  std::vector<std::string> names = field_names;
  if (!names.empty() && names.front().empty()) names = {"KPOZ", "SOR", "REC", "SZOVEG"};
  std::vector<rt::dbf::Field> fields;
  for (const std::string& n : names) {
    if (auto f = work_field(n)) {
      fields.push_back(*f);
      continue;
    }
    // A name no rule knows takes the kind of the field before it.
    if (fields.empty())
      rt::dbf::fail(ErrorCode::argument, "Work table field has no type", std::string(name), 0, n);
    rt::dbf::Field f = fields.back();
    f.name = rt::core::alltrim(upper(n));
    fields.push_back(f);
  }
  const fs::Path dir = folder.empty() ? data_state().PATH1 : folder;
  fs::Path file = in_folder(dir, name);
  if (!file.has_extension()) file += ".dbf";
  rt::dbf::Table::create(file, rt::dbf::Structure(std::move(fields)));
}

void MUNKAFILETORLES(std::size_t index) {
  const TableRequest& row = data_state().DBFEK.at(index);
  if (is_work_table(row.table)) remove_table_files(row.folder, row.table);
}

void LISTATABLAZARAS(std::string_view owner, std::string_view prefix) {
  constexpr std::string_view aliases[] = {"tablafej", "tabfej", "tabla", "cellak"};
  constexpr std::string_view suffixes[] = {"TT", "TF", "TA", "CC"};
  if (ws().number_of("TABLAFEJ") != 0)
    for (std::size_t i = 0; i < std::size(aliases); ++i) {
      // Keys a fill still holds in memory (hold_index_keys) would be written at the close only
      // to be deleted with the file: they are dropped.
      rt::dbf::WorkArea* area = ws().find(aliases[i]);
      if (area != nullptr && upper(area->table().path().stem().string()) == upper(std::string(prefix) + std::string(suffixes[i])))
        drop_held_keys(*area);
      DBCLOSE(owner, aliases[i]);
    }
  for (std::string_view suffix : suffixes)
    remove_table_files(data_state().PATH1, std::string(prefix) + std::string(suffix));
}

}  // namespace framework
