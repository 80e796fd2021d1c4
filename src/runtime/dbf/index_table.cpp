// The structural index of an open table: its .cdx opened beside it, every tag kept
// right on every record write, and the orders that work-area navigation follows.
#include "runtime/dbf/index_table.h"

#include <algorithm>
#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/locks.h"

namespace rt::dbf {

using rt::core::ErrorCode;

namespace {

// The .cdx of a table: its base name, the extension in the case of the table's own.
// The index name beside a table, before any lookup: the extension in the table's case.
std::filesystem::path index_beside(const std::filesystem::path& table) {
  const std::string ext = table.extension().string();
  const bool upper_case = !ext.empty() && ext != rt::core::lower(ext);
  std::filesystem::path p = table;
  p.replace_extension(upper_case ? ".CDX" : ".cdx");
  return p;
}

std::string tag_name(std::string_view name) { return rt::core::upper(name); }

bool same_definition(const TagInfo& a, const TagInfo& b) {
  return a.name == b.name && a.key_expr == b.key_expr && a.for_expr == b.for_expr;
}

}  // namespace

// ---- TagOrder ------------------------------------------------------------------------------

TagOrder::TagOrder(TableIndex& index, std::string tag) : index_(index), cursor_(index.file(), std::move(tag)) {}

namespace {
constexpr std::size_t kReadAhead = 6;  // entries ahead whose records a forward step fetches
}

void TagOrder::settle() {
  if (index_.deferring_keys()) index_.write_deferred(tag());
}

std::uint32_t TagOrder::first() {
  settle();
  if (!cursor_.go_top()) return 0;
  for (std::size_t ahead = 1; ahead < kReadAhead; ++ahead) index_.table().prefetch(cursor_.recno_ahead(ahead));
  return cursor_.recno();
}

std::uint32_t TagOrder::last() {
  settle();
  return cursor_.go_bottom() ? cursor_.recno() : 0;
}

// The record's key is taken from the table every time: the record may have changed since
// the cursor stood on it. A record its FOR condition leaves out is placed where its key
// would be, so next and previous still follow the order around it.
bool TagOrder::place(std::uint32_t recno) {
  if (cursor_.stands_on(recno)) return true;  // nothing changed since: its key is the stored one
  const std::optional<std::string> key = index_.keys(tag()).key_of(recno, false);
  if (!cursor_.eof() && cursor_.recno() == recno && cursor_.key() == *key) return true;
  return cursor_.locate(*key, recno);
}

TagOrder::~TagOrder() noexcept {
  try {
    held_.reset();
  } catch (...) {  // releasing a read lock has nothing to finish; the file closes anyway
  }
}

// One index lock for the whole step instead of one per cursor call; none of its own while the
// area's navigation holds one for it (hold).
std::uint32_t TagOrder::next(std::uint32_t recno) {
  settle();
  std::optional<CdxFile::Lock> lock;
  if (!held_) lock.emplace(index_.file(), false, true);
  if (place(recno)) cursor_.skip(1);
  if (cursor_.eof()) return 0;
  // Index order jumps about the table: the records a few steps ahead are fetched while the
  // caller reads this one.
  index_.table().prefetch(cursor_.recno_ahead(kReadAhead));
  return cursor_.recno();
}

std::uint32_t TagOrder::previous(std::uint32_t recno) {
  settle();
  std::optional<CdxFile::Lock> lock;
  if (!held_) lock.emplace(index_.file(), false, true);
  place(recno);
  return cursor_.skip(-1) == -1 ? cursor_.recno() : 0;
}

// No step and no record read: the pages answer, or nothing does. Keys this open keeps in
// memory (rule 2 of the deferred keys) are not in the pages yet.
std::optional<std::string_view> TagOrder::key_after(std::uint32_t recno) {
  if (index_.deferring_keys()) return std::nullopt;
  CdxFile::Lock lock(index_.file(), false, true);
  return cursor_.key_after(recno);
}

// A shared reader keeps the lock only inside one call (WorkArea's navigation), never across
// calls that return to the program, so no writer waits on user input. The scope is light:
// while nobody wrote, it costs no system call (cdx_file.cpp, note 10).
void TagOrder::hold(bool on) {
  if (on) settle();  // before the read lock: writing the tag needs the write lock
  if (on) held_.emplace(index_.file(), false, true);
  else held_.reset();
}

TagOrder::SeekResult TagOrder::seek(std::string_view key, bool exact) {
  // Deferred keys, rule 2: what this open wrote is found in memory. The cursor stays where it
  // was; the next step from the record found places it by the record's key.
  if (index_.deferring_keys() && !scope_top() && !scope_bottom())
    if (const auto f = index_.deferred_seek(tag(), key, exact)) return {f->recno, f->found};
  settle();
  const bool found = cursor_.seek(key, exact);
  return {cursor_.eof() ? 0 : cursor_.recno(), found};
}

void TagOrder::set_scope(std::optional<std::string> top, std::optional<std::string> bottom) {
  cursor_.set_scope(std::move(top), std::move(bottom));
}

std::uint64_t TagOrder::position(std::uint32_t recno) {
  settle();
  CdxFile::Lock lock(index_.file(), false, true);
  if (!place(recno)) return 0;
  return cursor_.position();
}

std::optional<std::string> TagOrder::key_of(std::uint32_t recno) { return index_.keys(tag()).key_of(recno); }

bool TagOrder::key_matches(std::uint32_t recno, std::string_view key, bool exact) {
  TagKeys& keys = index_.keys(tag());
  const std::optional<std::string> k = keys.key_of(recno);
  if (!k) return false;
  std::string sought(key);
  if (exact) sought.resize(keys.key_length(), key_pad(keys.type()));
  return KeyOrder(keys.type()).compare_prefix(*k, sought) == 0;
}

// ---- TableIndex ----------------------------------------------------------------------------

TableIndex::TableIndex(Table& table, bool open_file)
    : table_(table), path_(index_beside(table.path())), previous_hook_(table.change_hook()) {
  // An index parked under the name beside the table (cdx_file.cpp, note 12) costs one stat;
  // otherwise the name is looked up whatever its case, as the file layer does.
  if (open_file && !table.exclusive()) file_ = CdxFile::open_parked(path_, table.read_only(), key_source());
  if (file_) {
    path_ = file_->filename();
  } else {
    path_ = rt::core::fs::find_existing(path_).value_or(path_);
    if (open_file && rt::core::fs::file_exists(path_))
      file_ = CdxFile::open(path_, table.read_only(), table.exclusive(), key_source());
  }
  if (file_ && !table.read_only() && file_->pending() != 0) settle_pending();
  table_.set_change_hook([this](const RecordChange& change) { on_change(change); });
}

// cdx_file.cpp, note 13: appends whose keys were still to come, and no record lock held by
// anybody, so every one of their appenders died: the tags are built again from the table.
// The file lock only proves it and goes at once: held through the rebuild of a large table
// it would refuse every appender meanwhile, while the index's write lock just makes them wait.
// While somebody holds a record lock a later open does it.
void TableIndex::settle_pending() {
  if (table_.exclusive()) {
    file_->settle_pending([] { return true; });
    return;
  }
  if (table_.file_locked() || !table_.locked_records().empty()) return;  // a file lock would take ours in
  const int fd = table_.descriptor();
  file_->settle_pending([fd] {
    if (!locks::try_lock(fd, locks::kFileStart, locks::kFileLength, true)) return false;
    locks::unlock(fd, locks::kFileStart, locks::kFileLength);
    return true;
  });
}

// Records still waiting in an exclusive open's tail keep the index marked: they are written
// and counted now, so the mark can go; if that fails the index stays marked for a rebuild.
TableIndex::~TableIndex() {
  if (defer_keys_) {
    // Rule 3: the tail first, so the tags built here index only counted records; a failure
    // leaves the index marked for the next open to build again (rule 4).
    try {
      table_.flush();
      write_deferred_keys();
    } catch (...) {
      defer_keys_ = false;
      deferred_.clear();
      by_tag_.clear();
      if (std::exchange(deferred_marked_, false)) {
        try {
          file_->end_hold(true);
        } catch (...) {
        }
      }
    }
  }
  if (held_) {
    try {
      table_.flush();
    } catch (...) {
    }
    end_hold(true);  // a no-op after the flush settled it
  }
  table_.set_change_hook(std::move(previous_hook_));
}

void TableIndex::create_file() {
  file_ = CdxFile::create(path_, table_.exclusive());
  file_->set_key_source(key_source());
  if (!table_.read_only()) table_.set_structural_index(true);
}

void TableIndex::delete_file() {
  drop_deferred();
  end_hold(false);
  file_.reset();
  compiled_.clear();
  keyed_list_.reset();
  rt::core::fs::remove_file(path_);
  if (!table_.read_only()) table_.set_structural_index(false);
}

CdxFile& TableIndex::file() {
  if (!file_) fail(ErrorCode::open, "No index open", path_.string());
  return *file_;
}

std::vector<TagInfo> TableIndex::tags() { return file_ ? file_->tags() : std::vector<TagInfo>{}; }

std::shared_ptr<const std::vector<TagInfo>> TableIndex::tag_list() {
  return file_ ? file_->tag_list() : std::make_shared<const std::vector<TagInfo>>();
}

TagKeys& TableIndex::keys(std::string_view tag) {
  const auto list = file().tag_list();
  const TagInfo* info = CdxFile::tag_named(*list, tag);
  if (!info) fail(ErrorCode::argument, "Tag not found: " + tag_name(tag), path_.string());
  return keys_of(*info);
}

TagKeys& TableIndex::keys_of(const TagInfo& info) {
  Compiled& c = compiled_[info.name];
  if (!c.keys || c.key_expr != info.key_expr || c.for_expr != info.for_expr) {
    keyed_list_.reset();
    c.keys = std::make_unique<TagKeys>(table_, info.key_expr, info.for_expr);
    c.key_expr = info.key_expr;
    c.for_expr = info.for_expr;
  }
  return *c.keys;
}

const std::vector<TagKeys*>& TableIndex::keys_of(const std::shared_ptr<const std::vector<TagInfo>>& list) {
  if (list == keyed_list_) return keyed_;
  std::vector<TagKeys*> keys;
  for (const TagInfo& tag : *list) keys.push_back(&keys_of(tag));
  keyed_ = std::move(keys);
  keyed_list_ = list;  // held, so that no other list takes its address while it is remembered
  return keyed_;
}

std::vector<IndexEntry> TableIndex::scan(TagKeys& keys) {
  std::vector<IndexEntry> entries;
  const std::uint32_t count = table_.refresh_count();
  entries.reserve(count);
  for (std::uint32_t r = 1; r <= count; ++r)
    if (auto key = keys.key_of(r)) entries.push_back({std::move(*key), r});
  return entries;
}

void TableIndex::gather(TagKeys& keys, KeySorter& sorter) {
  const std::uint32_t count = table_.refresh_count();
  sorter.expect(count);
  for (std::uint32_t r = 1; r <= count; ++r)
    if (const auto key = keys.key_of(r)) sorter.add(*key, r);
}

// The keys of an interrupted index come from the records the header counts, read under the
// index write lock, which every key-changing writer of the table takes before its record write
// (cdx_file.cpp, note 9): a record a killed append wrote past the count is no part of the table.
CdxFile::KeySource TableIndex::key_source() {
  return [this](const TagInfo& tag, KeySorter& sorter) {
    TagKeys& keys = this->keys_of(tag);
    if (keys.type() != tag.type || keys.key_length() != tag.key_length)
      fail(ErrorCode::corruption, "Tag " + tag.name + " no longer fits its key expression", path_.string());
    gather(keys, sorter);
  };
}

TagInfo TableIndex::create_tag(std::string_view name, std::string_view key_expr, std::string_view for_expr) {
  auto keys = std::make_unique<TagKeys>(table_, key_expr, for_expr);
  // The sort runs lie beside the table: the folder that has room for the table's own files.
  std::filesystem::path folder = table_.path().parent_path();
  KeySorter sorter(keys->type(), keys->key_length(), folder.empty() ? "." : folder, sort_run_bytes_);
  gather(*keys, sorter);
  if (!file_) create_file();
  TagInfo info = file_->add_tag({tag_name(name), std::string(key_expr), std::string(for_expr), keys->type(),
                                 keys->key_length()}, sorter);
  compiled_[info.name] = {info.key_expr, info.for_expr, std::move(keys)};
  keyed_list_.reset();
  // Deferred keys: the tag now holds every record's key; its memory would be stale.
  by_tag_.clear();
  if (deferred_.erase(info.name) != 0 &&
      std::all_of(deferred_.begin(), deferred_.end(), [](const auto& e) { return e.second.written; }))
    unmark_deferred();
  return info;
}

bool TableIndex::delete_tag(std::string_view name) {
  compiled_.erase(tag_name(name));
  keyed_list_.reset();
  return file_ && file_->delete_tag(name);
}

void TableIndex::rebuild(const std::vector<TagSpec>& tags) {
  drop_deferred();
  end_hold(false);
  file_.reset();
  compiled_.clear();
  keyed_list_.reset();
  create_file();
  for (const auto& tag_spec : tags) create_tag(tag_spec.name, tag_spec.key_expr, tag_spec.for_expr);
}

std::vector<TagInfo> TableIndex::reindex() {
  if (!table_.exclusive()) fail(ErrorCode::shared, "Exclusive use required", table_.filename(), 0, "reindex");
  if (file_) fail(ErrorCode::internal, "Reindex of an index already open", path_.string());
  std::vector<TagSpec> definitions;
  for (const TagInfo& tag : CdxFile::definitions(path_)) definitions.push_back(tag);
  rebuild(definitions);
  return tags();
}

std::string TableIndex::verify() {
  const bool pending = file_ && file_->pending() != 0;
  for (const TagInfo& tag : tags()) {
    TagKeys& keys = this->keys_of(tag);
    std::vector<IndexEntry> fresh = scan(keys);
    const std::vector<IndexEntry> stored = file_->entries(tag.name);
    if (pending) leave_out_pending(fresh, stored);
    const KeyOrder order(tag.type);
    std::sort(fresh.begin(), fresh.end(), [&](const IndexEntry& a, const IndexEntry& b) {
      if (const int c = order.compare(a.key, b.key)) return c < 0;
      return a.recno < b.recno;
    });
    for (std::size_t i = 0; i < std::max(fresh.size(), stored.size()); ++i) {
      if (i < fresh.size() && i < stored.size() && fresh[i].key == stored[i].key && fresh[i].recno == stored[i].recno)
        continue;
      auto show = [](const std::vector<IndexEntry>& v, std::size_t j) {
        return j < v.size() ? "record " + std::to_string(v[j].recno) + " key \"" + v[j].key + "\"" : std::string("nothing");
      };
      return tag.name + ": entry " + std::to_string(i + 1) + " is " + show(stored, i) + " in the index, " +
             show(fresh, i) + " from the table";
    }
  }
  return {};
}

// cdx_file.cpp, note 13: a record without an entry whose appender still holds its lock (or is
// this open, before the record's first write) has its keys still to come.
void TableIndex::leave_out_pending(std::vector<IndexEntry>& fresh, const std::vector<IndexEntry>& stored) {
  std::vector<std::uint32_t> entered;
  entered.reserve(stored.size());
  for (const IndexEntry& e : stored) entered.push_back(e.recno);
  std::sort(entered.begin(), entered.end());
  std::erase_if(fresh, [&](const IndexEntry& e) {
    if (std::binary_search(entered.begin(), entered.end(), e.recno)) return false;
    return e.recno == pending_ || locks::held_elsewhere(table_.descriptor(), locks::record_byte(e.recno));
  });
}

std::string TableIndex::check() {
  file().check();
  return verify();
}

std::shared_ptr<TagOrder> TableIndex::order(std::string_view tag) {
  if (!file_ || !CdxFile::tag_named(*file_->tag_list(), tag)) return nullptr;
  return std::make_shared<TagOrder>(*this, tag_name(tag));
}

std::shared_ptr<TagOrder> TableIndex::order(std::uint32_t number) {
  const auto all = tag_list();
  if (number < 1 || number > all->size()) return nullptr;
  return std::make_shared<TagOrder>(*this, (*all)[number - 1].name);
}

// Every tag follows every write, in one index change (cdx_file.cpp, notes 3 and 9): the
// write lock is taken and the change marked before the record is written, if its keys change,
// and both end once the keys are in, so no crash in between goes unnoticed (table.h rule 4). A deleted record
// keeps its keys, as xBase indexes them; a FOR condition decides entering and leaving.
void TableIndex::on_change(const RecordChange& change) {
  if (!file_) return;
  using Phase = RecordChange::Phase;
  if (defer_keys_ && change.kind != RecordChange::Kind::rebuild) return defer_move(change);
  if (deferring_ && change.phase != Phase::before) return defer(change);
  if (change.phase == Phase::failed) return end_hold(true);
  if (change.kind == RecordChange::Kind::settled) return end_hold(false);
  if (change.phase == Phase::before) return hold(change);
  if (!held_) return;  // phase before found no key that moves
  if (change.phase == Phase::writing) return file_->begin_change();
  try {
    update_keys(change);
  } catch (...) {
    end_hold(true);
    throw;
  }
  if (change.durable) end_hold(false);
}

// The lock comes before any table lock the write takes (the slot lock of an append), the
// mark only once the write is sure to start (phase writing): a write refused by a lock leaves
// the index as it was. A write that moves no key takes no lock at all: which keys move is
// decided from the tags as the file has them now (read without a lock while nobody writes,
// cdx_file.cpp note 10), and a tag made after that is built from the table under its own
// write lock, as it would be had the lock been taken and let go here.
//
// An append that may leave its keys to the record's first write (cdx_file.cpp, note 13) takes
// no lock at all: it counts itself among the pending appends instead.
void TableIndex::hold(const RecordChange& change) {
  moves_.tags.clear();  // what an earlier write left behind belongs to another change
  moves_.list.reset();
  deferring_ = false;
  if (held_) return;
  if (change.kind == RecordChange::Kind::append && change.keys_later == this && !file_->tag_list()->empty() &&
      file_->can_count_pending()) {
    deferring_ = true;
    return;
  }
  if (!keys_change(change)) return;
  file_->hold_write();
  held_ = true;
}

// Note 13: counted in just before the record is written, out again if the write failed; once
// it is on disk, the record's first write brings its keys.
void TableIndex::defer(const RecordChange& change) {
  using Phase = RecordChange::Phase;
  if (change.phase == Phase::writing) {
    file_->count_pending(true);
    counted_ = true;
    pending_stamp_ = file_->quiet_stamp();
    return;
  }
  deferring_ = false;
  const bool counted = std::exchange(counted_, false);
  if (change.phase == Phase::after) {
    pending_ = change.recno;
    return;
  }
  try {
    if (counted) file_->count_pending(false);  // phase failed
  } catch (...) {
    // Left counted, the count only costs a rebuild at an open that finds nobody appending.
  }
}

void TableIndex::end_hold(bool failed) {
  if (!held_) return;
  held_ = false;
  file_->end_hold(failed);
}

// Whether the write of `change` moves a key of some tag: so whether it needs the mark. The
// keys worked out here are kept for update_keys (moves_), which would otherwise evaluate
// every key expression over both images a second time.
bool TableIndex::keys_change(const RecordChange& change) {
  const auto all = file_->tag_list();
  if (all->empty()) return false;
  if (change.kind != RecordChange::Kind::replace && change.kind != RecordChange::Kind::remove &&
      change.kind != RecordChange::Kind::recall)
    return true;  // an append (its number may be unknown yet) or a rebuild
  // The first write of a pending append brings its keys, moved or not (note 13).
  const bool first = change.recno == pending_;
  bool moves = false;
  moves_.recno = change.recno;
  moves_.list = all;
  const std::vector<TagKeys*>& tag_keys = keys_of(all);
  for (TagKeys* k : tag_keys) {
    Keys& keys = moves_.tags.emplace_back();
    // A tag whose key and FOR condition read none of the bytes the write changed keeps its key:
    // left out as keys that do not move, without working them out twice.
    if (!first && k->alike(change.old_image, change.new_image)) continue;
    keys.old_key = k->key(change.old_image, change.recno);
    keys.new_key = k->key(change.new_image, change.recno);
    moves = moves || keys.old_key != keys.new_key;
  }
  return moves || first;
}

// Under the write lock the tags are the file's as they are now: a tag that is not the one
// keys_change worked from (added or redefined meanwhile) has its keys worked out again. Keys
// come from the tag's expressions over the two images, so the same expressions give the same.
void TableIndex::update_keys(const RecordChange& change) {
  if (change.kind == RecordChange::Kind::rebuild) {
    pending_ = 0;  // the records were numbered again; the tags come from all of them
    deferred_.clear();  // deferred keys: every tag is built from the table here
    by_tag_.clear();
    unmark_deferred();
    std::vector<TagSpec> specs;
    for (const auto& tag : file_->tags()) specs.push_back(tag);
    for (const auto& tag_spec : specs) create_tag(tag_spec.name, tag_spec.key_expr, tag_spec.for_expr);
    return;
  }
  CdxFile::Lock lock(*file_, true);
  const bool first = change.recno == pending_ && change.kind != RecordChange::Kind::append;
  // Note 13: unless a build gave the record its blank keys meanwhile, no tag holds an old key
  // of it to take out.
  const bool fresh = first && file_->tags_kept_since(pending_stamp_);
  const auto all = file_->tag_list();
  const bool known = moves_.list && moves_.recno == change.recno && moves_.tags.size() == all->size();
  for (std::size_t i = 0; i < all->size(); ++i) {
    const TagInfo& tag = (*all)[i];
    TagKeys& k = keys_of(tag);
    std::optional<std::string> old_key, new_key;
    if (known && (moves_.list == all || same_definition((*moves_.list)[i], tag))) {
      old_key = std::move(moves_.tags[i].old_key);
      new_key = std::move(moves_.tags[i].new_key);
    } else if (first || !k.alike(change.old_image, change.new_image)) {
      if (!change.old_image.empty()) old_key = k.key(change.old_image, change.recno);
      new_key = k.key(change.new_image, change.recno);
    }
    // The first write of a pending append (note 13) enters the key even when it did not
    // change: the blank key went in only if a heal gave it one meanwhile.
    if (old_key == new_key && !first) continue;
    if (old_key && old_key != new_key && !fresh) file_->delete_key(tag.name, *old_key, change.recno);
    if (new_key) file_->insert_key(tag.name, *new_key, change.recno);
  }
  moves_.tags.clear();
  moves_.list.reset();
  if (first) {
    file_->count_pending(false);
    pending_ = 0;
    pending_stamp_.reset();
  }
}

// ---- Deferred keys (rules 1 to 4 of the header) ----------------------------------------------

void TableIndex::defer_keys() {
  if (!file_ || !table_.exclusive() || table_.read_only()) return;
  defer_keys_ = true;
}

// Rule 1: the keys are worked out before the write (the images are the hook's then) and enter
// memory only once the record is written; a write that failed moved nothing.
void TableIndex::defer_move(const RecordChange& change) {
  using Phase = RecordChange::Phase;
  switch (change.phase) {
    case Phase::before:
      coming_count_ = 0;
      if (change.kind != RecordChange::Kind::settled) defer_moves_of(change);
      return;
    case Phase::writing:
      if (coming_count_ != 0) mark_deferred();
      return;
    case Phase::failed:
      coming_count_ = 0;
      return;
    case Phase::after:
      break;
  }
  if (change.kind == RecordChange::Kind::settled) return;
  // An append of an exclusive open is numbered before it is told (table.cpp); should it not
  // be, its keys are worked out again with its number.
  if (coming_count_ != 0 && coming_recno_ != change.recno) defer_moves_of(change);
  if (coming_count_ == 0) return;
  mark_deferred();
  for (std::size_t i = 0; i < coming_count_; ++i) {
    const Coming& c = coming_[i];
    Deferred* const held = deferred_of(c.tag);
    if (held == nullptr) continue;
    Deferred& d = *held;
    if (c.has_old) d.keys.remove(c.old_key, coming_recno_);
    if (c.has_new) d.keys.add(c.new_key, coming_recno_);
    d.written = false;
    if (!d.rebuild) {
      Move& m = d.since.emplace_back();
      m.recno = coming_recno_;
      if (c.has_old) m.old_key = c.old_key;
      if (c.has_new) m.new_key = c.new_key;
      if (d.since.size() > std::max<std::size_t>(64, d.keys.size() / 8)) {
        d.rebuild = true;
        d.since.clear();
      }
    }
  }
  coming_count_ = 0;
}

void TableIndex::defer_moves_of(const RecordChange& change) {
  coming_count_ = 0;
  coming_recno_ = change.recno;
  const auto list = file_->tag_list();
  const std::vector<TagKeys*>& keys = keys_of(list);
  for (std::size_t t = 0; t < list->size(); ++t) {
    TagKeys& k = *keys[t];
    if (k.alike(change.old_image, change.new_image)) continue;  // its key cannot move
    if (coming_count_ == coming_.size()) coming_.emplace_back();
    Coming& c = coming_[coming_count_];
    // The old key is copied out before the new one is worked out in the same room.
    c.has_old = false;
    if (!change.old_image.empty())
      if (const auto old_key = k.key_view(change.old_image, change.recno)) {
        c.old_key.assign(*old_key);
        c.has_old = true;
      }
    const auto new_key = k.key_view(change.new_image, change.recno);
    c.has_new = new_key.has_value();
    if (c.has_old == c.has_new && (!c.has_new || c.old_key == *new_key)) continue;  // no move
    if (c.has_new) c.new_key.assign(*new_key);
    c.tag = t;
    ++coming_count_;
  }
  coming_list_ = list;
}

// The held keys of the tag in place `tag` of coming_list_, made at its first move. Found by
// place, not by name, once per list: a fill asks for every record it writes.
TableIndex::Deferred* TableIndex::deferred_of(std::size_t tag) {
  if (by_tag_list_ != coming_list_ || by_tag_.size() != coming_list_->size()) {
    by_tag_.assign(coming_list_->size(), nullptr);
    by_tag_list_ = coming_list_;
  }
  if (by_tag_[tag] != nullptr) return by_tag_[tag];
  const std::string& name = (*coming_list_)[tag].name;
  auto it = deferred_.find(name);
  if (it == deferred_.end()) {
    const std::optional<TagInfo> info = file_->find_tag(name);
    if (!info) return nullptr;
    it = deferred_.emplace(name, Deferred{*info, KeyMemory(info->type, info->key_length)}).first;
    for (const IndexEntry& e : file_->entries(name)) it->second.keys.add(e.key, e.recno);
  }
  return by_tag_[tag] = &it->second;
}

void TableIndex::mark_deferred() {
  if (deferred_marked_) return;
  file_->hold_write();
  try {
    file_->begin_change();
  } catch (...) {
    file_->end_hold(true);
    throw;
  }
  deferred_marked_ = true;
}

void TableIndex::forget_deferred_keys() {
  if (!defer_keys_) return;
  // The tail's records reach the file while the keys are still deferred, so no key moves in
  // the tree on their way.
  table_.flush();
  defer_keys_ = false;
  deferred_.clear();
  by_tag_.clear();
  coming_count_ = 0;
  // Ended as a failed change: the mark stays (rule 4).
  if (std::exchange(deferred_marked_, false)) file_->end_hold(true);
}

void TableIndex::drop_deferred() {
  deferred_.clear();
  by_tag_.clear();
  coming_count_ = 0;
  defer_keys_ = false;
  unmark_deferred();
}

void TableIndex::unmark_deferred() {
  if (!std::exchange(deferred_marked_, false)) return;
  file_->end_hold(false);
}

std::optional<KeyMemory::Found> TableIndex::deferred_seek(const std::string& tag, std::string_view key, bool exact) {
  const auto it = deferred_.find(tag);
  if (it == deferred_.end()) return std::nullopt;
  return it->second.keys.seek(key, exact);
}

void TableIndex::write_deferred(const std::string& tag) {
  const auto it = deferred_.find(tag);
  if (it == deferred_.end() || it->second.written) return;
  Deferred& d = it->second;
  // The records the tag will index are written and counted first: no key goes to the file
  // ahead of its record (table.h rule 4).
  table_.flush();
  if (d.rebuild) {
    const std::filesystem::path folder = table_.path().parent_path();
    KeySorter sorter(d.info.type, d.info.key_length, folder.empty() ? "." : folder, sort_run_bytes_);
    d.keys.deliver(sorter);
    file_->add_tag(d.info, sorter);
  } else {
    CdxFile::Lock lock(*file_, true);
    for (const Move& m : d.since) {
      if (m.old_key) file_->delete_key(tag, *m.old_key, m.recno);
      if (m.new_key) file_->insert_key(tag, *m.new_key, m.recno);
    }
  }
  d.since.clear();
  d.rebuild = false;
  d.written = true;
  // Rule 4: the mark ends once every moved tag is written, so the change counter moves and
  // cursors let go of the pages they stood on; it comes again with the next move.
  if (std::all_of(deferred_.begin(), deferred_.end(), [](const auto& e) { return e.second.written; }))
    unmark_deferred();
}

void TableIndex::write_deferred_keys() {
  if (!defer_keys_) return;
  for (auto& [name, d] : deferred_) write_deferred(name);
  unmark_deferred();
  deferred_.clear();
  by_tag_.clear();
  defer_keys_ = false;
}

bool seek(WorkArea& area, TagOrder& order, std::string_view key, bool exact, bool soft) {
  bool found = false;
  area.settle_keys();  // workarea.h rule 8: a record appended blank is found as blank
  {
    WorkArea::DeferMoves defer(area);
    const TagOrder::SeekResult r = order.seek(key, exact);
    area.go_to(r.recno);  // 0 gives EOF
    found = r.found;
    if (r.recno != 0 && !area.visible_record()) {
      area.skip(1);  // the area passes over hidden and filtered records in this order
      found = !area.eof() && order.key_matches(area.recno(), key, exact);
    }
    if (!found && !soft) area.go_to(0);
  }
  area.sync_related();
  return found;
}

}  // namespace rt::dbf
