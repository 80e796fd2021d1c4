#include "runtime/dbf/workarea.h"

#include <atomic>

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/fields.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/index_area.h"

namespace rt::dbf {

using rt::core::ErrorCode;
using rt::core::Value;

namespace {
bool g_deleted_hidden = true;
bool g_auto_open_index = true;
bool g_auto_order = true;

// Rule 6: the active order holds its read lock for the steps of one call.
class HoldOrder {
 public:
  explicit HoldOrder(const std::shared_ptr<Order>& order) : order_(order.get()) {
    if (order_) order_->hold(true);
  }
  ~HoldOrder() noexcept(false) {
    if (!order_) return;
    try {
      order_->hold(false);
    } catch (...) {
      if (std::uncaught_exceptions() == 0) throw;  // the first error is the one to report
    }
  }
  HoldOrder(const HoldOrder&) = delete;
  HoldOrder& operator=(const HoldOrder&) = delete;

 private:
  Order* order_;
};

}  // namespace

void set_deleted_hidden(bool hidden) { g_deleted_hidden = hidden; }
bool deleted_hidden() { return g_deleted_hidden; }
void set_auto_open_index(bool on) { g_auto_open_index = on; }
bool auto_open_index() { return g_auto_open_index; }
void set_auto_order(bool on) { g_auto_order = on; }
bool auto_order() { return g_auto_order; }

WorkArea::WorkArea(int number, std::string alias, std::unique_ptr<Table> table)
    : number_(number), alias_(std::move(alias)), table_(std::move(table)) {
  go_top();
}

WorkArea::~WorkArea() {
  try {
    commit();
  } catch (const rt::core::RuntimeError&) {
    // A destructor cannot report; Workspace::close commits first so errors surface there.
  }
  owned_index_.reset();  // rule 4: the index goes before the table
}

bool WorkArea::index_opened() const { return index_ && index_->index().opened(); }

bool WorkArea::visible_record() { return !eof_ && visible(); }

void WorkArea::sync_related() {
  if (index_) index_->sync_relations();
}

void WorkArea::moved() {
  if (defer_moves_ == 0) sync_related();
}

// ---- navigation ----------------------------------------------------------------------------

void WorkArea::load(std::uint32_t recno) {
  table_->read_record(recno, image_);
  recno_ = recno;
  eof_ = false;
  dirty_ = false;
  image_epoch_ = table_->record_locked(recno) ? table_->lock_epoch() : kNoEpoch;
}

void WorkArea::load_eof() {
  image_ = table_->blank_record();
  recno_ = table_->record_count() + 1;
  eof_ = true;
  dirty_ = false;
}

bool WorkArea::visible() {
  if (g_deleted_hidden && image_[0] == format::kDeletedFlag) return false;
  return !filter_ || filter_(*this);
}

std::uint32_t WorkArea::step(std::uint32_t recno, int direction) {
  if (order_) return direction > 0 ? order_->next(recno) : order_->previous(recno);
  if (direction < 0) return recno - 1;
  // Past the known end: another process may have appended meanwhile.
  if (recno >= table_->record_count() && recno >= table_->refresh_count()) return 0;
  return recno + 1;
}

bool WorkArea::settle(std::uint32_t recno, int direction) {
  for (; recno != 0; recno = step(recno, direction)) {
    load(recno);
    if (visible()) return true;
  }
  return false;
}

void WorkArea::go_top() {
  commit();
  {
    HoldOrder hold(order_);
    top();
  }
  moved();
}

void WorkArea::top() {
  bof_ = false;
  const std::uint32_t first = order_ ? order_->first() : (table_->refresh_count() > 0 ? 1 : 0);
  if (!settle(first, 1)) {
    load_eof();
    bof_ = true;
  }
}

void WorkArea::go_bottom() {
  commit();
  {
    HoldOrder hold(order_);
    bottom();
  }
  moved();
}

void WorkArea::bottom() {
  bof_ = false;
  const std::uint32_t last = order_ ? order_->last() : table_->refresh_count();
  if (!settle(last, -1)) {
    load_eof();
    bof_ = true;
  }
}

void WorkArea::go_to(std::uint32_t recno) {
  commit();
  bof_ = false;
  if (recno >= 1 && (recno <= table_->record_count() || recno <= table_->refresh_count())) {
    load(recno);
  } else {
    load_eof();
  }
  moved();
}

void WorkArea::skip(long n) {
  commit();
  {
    HoldOrder hold(order_);
    skip_rows(n);
  }
  moved();
}

void WorkArea::skip_rows(long n) {
  if (n == 0) {
    if (!eof_) load(recno_);
    return;
  }
  bof_ = false;
  const int direction = n > 0 ? 1 : -1;
  for (long left = n > 0 ? n : -n; left > 0; --left) {
    if (direction > 0) {
      if (eof_) return;
      const std::uint32_t from = recno_;
      if (!settle(step(from, 1), 1)) {
        load_eof();
        return;
      }
      continue;
    }
    // Backwards from EOF lands on the last visible record.
    const std::uint32_t from = eof_ ? 0 : recno_;
    const std::uint32_t start = eof_ ? (order_ ? order_->last() : table_->refresh_count()) : step(from, -1);
    if (!settle(start, -1)) {
      top();
      bof_ = true;
      return;
    }
  }
}

std::uint32_t WorkArea::record_count() { return table_->refresh_count(); }

void WorkArea::refresh() {
  commit();
  table_->refresh_count();
  if (eof_) load_eof();
  else load(recno_);
}

// ---- fields --------------------------------------------------------------------------------

rt::core::Value WorkArea::get(int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= structure().size())
    fail(ErrorCode::no_field, "Field position out of range", table_->filename(), 0, std::to_string(pos + 1));
  const Field& f = structure().field(static_cast<std::size_t>(pos));
  const std::string_view bytes = raw(pos);
  if (f.type == 'M') return Value(eof_ ? std::string() : table_->read_memo(bytes));
  return decode_field(f, bytes);
}

rt::core::Value WorkArea::get(std::string_view name) {
  const int pos = field_pos(name);
  if (pos < 0) fail(ErrorCode::no_field, "Variable does not exist", table_->filename(), 0, std::string(name));
  return get(pos);
}

void WorkArea::require_record(const char* operation) const {
  if (eof_) fail(ErrorCode::bound, "No current record (end of file)", table_->filename(), 0, operation);
}

void WorkArea::require_lock(const char* operation) const {
  require_record(operation);
  if (!table_->record_locked(recno_))
    fail(ErrorCode::unlocked, "Record not locked", table_->filename(), 0, operation);
}

const Field& WorkArea::field_at(int pos) const {
  if (pos < 0 || static_cast<std::size_t>(pos) >= structure().size())
    fail(ErrorCode::no_field, "Field position out of range", table_->filename(), 0, std::to_string(pos + 1));
  return structure().field(static_cast<std::size_t>(pos));
}

void WorkArea::put(int pos, const rt::core::Value& v) {
  field_at(pos);
  require_lock("replace");
  keep_old_image();
  store(image_, pos, v);
  dirty_ = true;
}

void WorkArea::keep_old_image() {
  if (!dirty_ && image_epoch_ != kNoEpoch) old_image_ = image_;
}

// Memo text goes to the memo file at once; the image gets the reference.
void WorkArea::store(std::string& image, int pos, const rt::core::Value& v) {
  const Field& f = field_at(pos);
  if (f.type != 'M') {
    encode_field_into(f, v, image.data() + f.offset);
    return;
  }
  if (!v.is_text()) fail(ErrorCode::argument, "Data type mismatch", table_->filename(), 0, "field " + f.name);
  store_text(image, pos, v.as_text());
}

void WorkArea::store_text(std::string& image, int pos, std::string_view text) {
  const Field& f = field_at(pos);
  if (f.type == 'C') {
    encode_text_into(f, text, image.data() + f.offset);
    return;
  }
  if (f.type != 'M') {
    store(image, pos, rt::core::Value(std::string(text)));  // the type's own check and error
    return;
  }
  const std::string reference = table_->write_memo(std::string_view(image).substr(f.offset, f.width), text, f.width);
  image.replace(f.offset, f.width, reference);
}

void WorkArea::put(std::string_view name, const rt::core::Value& v) {
  const int pos = field_pos(name);
  if (pos < 0) fail(ErrorCode::no_field, "Variable does not exist", table_->filename(), 0, std::string(name));
  put(pos, v);
}

bool WorkArea::deleted() const { return !eof_ && image_[0] == format::kDeletedFlag; }

bool WorkArea::blank() const { return record_blank(structure(), image_); }

// ---- records -------------------------------------------------------------------------------

void WorkArea::append_blank() { append_record({}); }

void WorkArea::append_record(const std::vector<std::pair<int, rt::core::Value>>& values) {
  std::string& image = new_record();
  for (const auto& [pos, v] : values) store(image, pos, v);
  append_built(values.empty());
}

// Built in a buffer kept from append to append and swapped with the current record's, so
// that a list's fill (a record per cell) allocates no record image per append.
std::string& WorkArea::new_record() {
  commit();
  append_image_.assign(table_->blank_record());
  return append_image_;
}

void WorkArea::append_new_record() { append_built(false); }

void WorkArea::append_built(bool blank) {
  std::string& image = append_image_;
  if (!table_->file_locked()) table_->unlock_all();
  // Rule 8: a blank record keeps its lock until this area writes it (commit), so its keys
  // can wait for that write.
  const TableIndex* keys_later = blank && index_opened() ? &index_->index() : nullptr;
  const std::uint32_t recno = table_->append(image, keys_later);
  image_.swap(image);
  recno_ = recno;
  eof_ = bof_ = dirty_ = false;
  image_epoch_ = table_->lock_epoch();
  keys_later_ = keys_later && index_->index().pending_record() == recno ? recno : 0;
  moved();
}

void WorkArea::delete_record() {
  require_lock("delete");
  keep_old_image();
  image_[0] = format::kDeletedFlag;
  dirty_ = true;
}

void WorkArea::recall() {
  require_lock("recall");
  keep_old_image();
  image_[0] = format::kLiveFlag;
  dirty_ = true;
}

void WorkArea::blank_and_delete() {
  require_lock("delete");
  keep_old_image();
  image_ = table_->blank_record();
  image_[0] = format::kDeletedFlag;
  dirty_ = true;
}

// The image as read (or last written) is the record's old image for the index only while
// no lock of the table was let go since: then nobody else can have written the record.
//
// Rule 8: a record appended blank whose keys wait for its first write is written as it is
// when nothing changed it, so its keys go in before its lock can go.
void WorkArea::commit() {
  if (!dirty_) {
    if (keys_later_ == 0 || keys_later_ != recno_ || eof_) return;
    keep_old_image();
    dirty_ = true;
  }
  write_back();
}

// A lock taken keeps every lock held, the new record's too (rule 8): only a change is written.
void WorkArea::write_back() {
  if (!dirty_) return;
  keys_later_ = 0;
  dirty_ = false;  // a failed write is not retried behind the caller's back
  const bool known = image_epoch_ != kNoEpoch && image_epoch_ == table_->lock_epoch();
  table_->write_record(recno_, image_, known ? std::string_view(old_image_) : std::string_view());
}

// ---- locks ---------------------------------------------------------------------------------

bool WorkArea::lock_record() {
  write_back();
  if (eof_) return false;
  if (!table_->file_locked()) {
    for (std::uint32_t r : std::set<std::uint32_t>(table_->locked_records()))
      if (r != recno_) table_->unlock_record(r);
  }
  if (!table_->lock_record(recno_)) return false;
  load(recno_);  // what others wrote before we had the lock
  return true;
}

bool WorkArea::lock_record(std::uint32_t recno) {
  write_back();
  if (!table_->lock_record(recno)) return false;
  if (!eof_ && recno == recno_) load(recno_);
  return true;
}

bool WorkArea::lock_file() {
  write_back();
  if (!table_->lock_file()) return false;
  if (!eof_) load(recno_);
  return true;
}

void WorkArea::unlock() {
  commit();
  table_->unlock_all();
}

// ---- the set of areas ----------------------------------------------------------------------

namespace {

std::string alias_key(std::string_view alias) {
  while (!alias.empty() && alias.back() == ' ') alias.remove_suffix(1);
  return rt::core::upper(alias);
}

std::atomic<std::uint64_t> g_generations{0};

}  // namespace

void Workspace::changed() { generation_ = ++g_generations; }

int Workspace::lowest_free() const {
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (!areas_[i]) return static_cast<int>(i) + 1;
  return static_cast<int>(areas_.size()) + 1;
}

WorkArea& Workspace::open(const std::filesystem::path& path, std::string_view alias, OpenOptions options,
                           IndexOptions index) {
  std::string name = alias_key(alias.empty() ? std::string_view(path.stem().native()) : alias);
  if (number_of(name) != 0) fail(ErrorCode::no_alias, "Alias already in use", path.string(), 0, name);
  const int number = lowest_free();
  auto table = Table::open(path, options);
  auto area = std::make_unique<WorkArea>(number, std::move(name), std::move(table));
  // Rule 4: the index state exists before the area can be used; a damaged .cdx throws
  // here and the table closes with the unfinished area.
  const bool open_index = g_auto_open_index && index.open_index;
  area->owned_index_ = std::make_unique<AreaIndex>(*this, *area, open_index, open_index && g_auto_order && index.auto_order);
  if (area->order()) area->go_top();
  if (areas_.size() < static_cast<std::size_t>(number)) areas_.resize(static_cast<std::size_t>(number));
  areas_[static_cast<std::size_t>(number - 1)] = std::move(area);
  changed();
  current_ = number;
  return *areas_[static_cast<std::size_t>(number - 1)];
}

void Workspace::select(int number) {
  if (number < 0) fail(ErrorCode::argument, "Work area number out of range", {}, 0, std::to_string(number));
  current_ = number == 0 ? lowest_free() : number;
}

void Workspace::select(std::string_view alias) {
  const int number = number_of(alias);
  if (number == 0) fail(ErrorCode::no_alias, "Alias does not exist", {}, 0, std::string(alias));
  current_ = number;
}

WorkArea* Workspace::current() { return area(current_); }

WorkArea* Workspace::area(int number) {
  if (number < 1 || static_cast<std::size_t>(number) > areas_.size()) return nullptr;
  return areas_[static_cast<std::size_t>(number - 1)].get();
}

WorkArea* Workspace::find(std::string_view alias) { return area(number_of(alias)); }

int Workspace::number_of(std::string_view alias) const {
  const std::string key = alias_key(alias);
  for (std::size_t i = 0; i < areas_.size(); ++i)
    if (areas_[i] && areas_[i]->alias() == key) return static_cast<int>(i) + 1;
  return 0;
}

void Workspace::close(int number) {
  WorkArea* a = area(number);
  if (!a) return;
  std::unique_ptr<WorkArea> owned = std::move(areas_[static_cast<std::size_t>(number - 1)]);
  changed();
  owned->commit();  // errors surface here; the area is closed either way
}

void Workspace::close_all() {
  std::exception_ptr first;
  for (int n = 1; n <= static_cast<int>(areas_.size()); ++n) {
    try {
      close(n);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  areas_.clear();
  changed();
  current_ = 1;
  if (first) std::rethrow_exception(first);
}

int Workspace::highest() const {
  for (std::size_t i = areas_.size(); i > 0; --i)
    if (areas_[i - 1]) return static_cast<int>(i);
  return 0;
}

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

}  // namespace rt::dbf
