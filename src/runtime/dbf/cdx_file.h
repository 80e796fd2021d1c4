// Compound (.cdx) index files: tags, their B+trees of keys and record numbers, the
// index lock and the change counter that keeps every process's cached pages honest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dbf/file_map.h"
#include "runtime/dbf/index_key.h"
#include "runtime/dbf/key_sort.h"
#include "runtime/dbf/open_cache.h"

namespace rt::dbf {

namespace cdx {
struct Node;
}

//! What defines a tag.
struct TagSpec {
  std::string name;           //!< up to 10 characters, stored upper case
  std::string key_expr;       //!< key expression text, kept for the expression compiler
  std::string for_expr;       //!< FOR condition text, empty without one
  KeyType type = KeyType::character;
  std::uint32_t key_length = 0;  //!< 1..240; numeric and date keys are 8
};

//! A tag as the file holds it.
struct TagInfo : TagSpec {
  std::uint32_t number = 0;   //!< 1-based, creation order
  std::uint32_t header = 0;   //!< file offset of the tag header
};

struct IndexEntry {
  std::string key;            //!< key bytes (padded or cut to the key length on the way in)
  std::uint32_t recno = 0;
};

class CdxCursor;

//! One open .cdx file. Not thread-safe; each process (and each independent open in one
//! process) holds its own CdxFile, and they coordinate through the index lock.
class CdxFile {
 public:
  //! Puts the key of every record of the table into `keys` for `tag` (its type and length):
  //! what an index whose update was interrupted is rebuilt from (note 9).
  using KeySource = std::function<void(const TagInfo& tag, KeySorter& keys)>;

  //! Creates an empty .cdx (no tags), replacing any file of that name.
  static std::unique_ptr<CdxFile> create(const std::filesystem::path& path, bool exclusive = false);
  //! Opens an existing .cdx; a missing file throws RuntimeError(open). `exclusive`: the caller
  //! guarantees no other process has it open (its table is open exclusively), so the index
  //! lock is not taken and the header is re-read only after another open in this process
  //! changed the file (note 8). With a `source` of keys, an open for writing rebuilds an index
  //! whose update was interrupted instead of refusing it (note 9).
  static std::unique_ptr<CdxFile> open(const std::filesystem::path& path, bool read_only = false,
                                       bool exclusive = false, KeySource source = {});
  //! The parked open of `path` (note 12), taken up again; nullptr when there is none or it no
  //! longer serves. The caller then opens afresh.
  static std::unique_ptr<CdxFile> open_parked(const std::filesystem::path& path, bool read_only, KeySource source);
  //! The keys an interrupted index is rebuilt from, from now on (note 9).
  void set_key_source(KeySource source) { key_source_ = std::move(source); }
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::string& filename() const { return filename_; }

  //! The leaves a cursor's seeks keep decoded, the newest ones (cdx_file.cpp, note 18).
  static constexpr std::size_t kSeekLeaves = 256;
  //! The pages held decoded now: what note 18 bounds.
  std::size_t decoded_pages() const { return nodes_.size(); }

  // ---- Tags ----
  //! Every tag in creation order.
  std::vector<TagInfo> tags();
  //! The same list without copying it: the table engine asks on every record write. It is
  //! the file's as of the call; a later call gives a new list once the tags changed.
  std::shared_ptr<const std::vector<TagInfo>> tag_list();
  std::optional<TagInfo> find_tag(std::string_view name);
  //! The tag of `name` (any case) in `list`, not copied: nullptr when there is none. A work
  //! area asks by name at every order it sets, where a copy of the tag would cost its strings.
  static const TagInfo* tag_named(const std::vector<TagInfo>& list, std::string_view name);
  //! Creates the tag, or replaces one of that name keeping its number and reusing its
  //! pages, and builds its tree from the entries in one pass (sorted here; equal keys by
  //! record number).
  TagInfo add_tag(const TagSpec& tag_spec, const std::vector<IndexEntry>& entries);
  //! The same from keys gathered in a sorter made for the tag's key type and length.
  TagInfo add_tag(const TagSpec& tag_spec, KeySorter& keys);
  //! Removes a tag; false when there is none of that name.
  bool delete_tag(std::string_view name);

  // ---- Keys of one tag ----
  void insert_key(std::string_view tag, std::string_view key, std::uint32_t recno);
  //! Removes the entry (key, recno); false when it is not there.
  bool delete_key(std::string_view tag, std::string_view key, std::uint32_t recno);
  std::uint64_t key_count(std::string_view tag);
  //! Every entry of a tag in index order (dump, check, tests).
  std::vector<IndexEntry> entries(std::string_view tag);

  //! Walks every tree, the directory and the free list and throws a corruption error at
  //! the first fault: order, parent keys, sibling links, levels, shared or looping pages.
  void check();
  //! The cheap check of an open (note 14): the directory header, the tag directory, every tag
  //! header and every tag's root page, each read and checked as any read is; throws the
  //! corruption error of the first that fails. Deeper pages are left to check().
  void check_roots();
  //! The change counter as last read under the lock.
  std::uint32_t change_counter();
  //! Pages this open decoded from the file, not found in its cache (note 17): what another
  //! workstation's change costs the others.
  std::uint64_t pages_decoded() const { return pages_decoded_; }
  //! Marks the file as changing (the counter odd on disk, note 3) ahead of the first page
  //! write, under a write Lock; the mark goes when the outermost Lock ends. The table engine
  //! marks before writing a record whose keys change, so a process killed between the record
  //! and its keys leaves the index marked, and the next open for writing rebuilds it (note 9).
  void begin_change();

  // ---- Appends whose keys come at their first write (note 13) ----
  //! Whether this open can count such appends: a shared open for writing whose header maps.
  bool can_count_pending();
  //! Counts one such append in (before its record is written) or out (once its keys are in,
  //! under the write lock; or when its write failed). One write for the kill switch.
  void count_pending(bool in);
  //! The count as the file has it now.
  std::uint32_t pending();
  //! Note 13: the tag stamp as an appender counted in reads it, through the header map (the
  //! stamp, then the counter), just before its record is written; nullopt while a change is
  //! under way, which may be a build taking the record's blank key.
  std::optional<std::uint32_t> quiet_stamp();
  //! Under the write lock: true when no tag was built or changed since `stamp` was read, so no
  //! tag holds the blank key of an append counted in then (a nullopt stamp proves nothing).
  bool tags_kept_since(std::optional<std::uint32_t> stamp);
  //! Rebuilds every tag when the count is not zero and takes off the appends it counted then;
  //! true when it rebuilt. `all_dead` is asked under the index's write lock, before the count
  //! is read: true when no appender can be alive (for a shared table: nobody holds a record
  //! lock, which the table's file lock, taken and let go at once, proves). Appends counted
  //! after it are left to their own first writes.
  bool settle_pending(const std::function<bool()>& all_dead);

  //! The tag definitions of a .cdx, read even when an update was interrupted (the counter is
  //! odd): what a rebuild from the table needs. Damage elsewhere throws as any read does.
  static std::vector<TagInfo> definitions(const std::filesystem::path& path);

  //! Holds the index lock across several calls: a scan of many skips, or one record's
  //! changes to every tag counted as one change. Nested scopes are free; a write scope
  //! inside a read scope is refused.
  //! A read scope may be `light` (note 10): then it takes no lock while the counter shows
  //! that the pages this object holds are the file's.
  class Lock {
   public:
    Lock(CdxFile& file, bool write, bool light = false);
    ~Lock() noexcept(false);
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
   private:
    CdxFile& file_;
    bool write_;
    int uncaught_;  //!< write scopes: whether their end comes with an exception (note 5)
  };
  //! The write lock of a Lock(true) scope, held across calls where no scope fits (note 9):
  //! end_hold(false) ends it as the scope's end does; end_hold(true) as a scope left by an
  //! exception, the file staying marked if a change began.
  void hold_write() { acquire(true); }
  void end_hold(bool failed) { release(failed); }

 private:
  friend class CdxCursor;
  using NodePtr = std::shared_ptr<const cdx::Node>;

  //! One B+tree of the file: a tag's, or the directory's (header 0).
  struct Tree {
    std::uint32_t header = 0;     //!< offset of its 1024-byte header
    std::uint32_t root = 0;       //!< offset of its root node
    std::uint32_t key_length = 0;
    KeyOrder order;
    char pad = ' ';               //!< what trailing counts stand for
    //! Entries order by key, then record number (cdx_file.cpp, note 6).
    int compare(std::string_view ka, std::uint32_t ra, std::string_view kb, std::uint32_t rb) const {
      if (const int c = order.compare(ka, kb)) return c;
      return ra < rb ? -1 : ra > rb ? 1 : 0;
    }
  };
  //! One level of a search path: the node and the entry taken (a leaf: the entry found).
  struct Step {
    NodePtr node;
    std::size_t index;
  };
  using Before = std::function<bool(std::string_view key, std::uint32_t recno)>;

  CdxFile(int fd, std::string filename, bool read_only, bool exclusive);
  CdxFile(CdxFile&&) = default;  // parking only (note 12): the moved-from object closes nothing
  //! Note 11: parks this open instead of closing it when it may be; true when it was parked.
  bool park() noexcept;
  static std::unique_ptr<CdxFile> open_unchecked(const std::filesystem::path& path, bool read_only, bool exclusive);

  void acquire(bool write, bool light = false);
  void release(bool failed);
  //! Note 10: the counter on disk, read through the map without a system call; nullopt
  //! when there is no map to read it from.
  std::optional<std::uint32_t> mapped_counter();
  //! Note 10: a light scope that must read from the file, which another process changed
  //! meanwhile: takes the real lock, reads the header again and throws Stale.
  [[noreturn]] void promote();
  //! Runs one read operation; when a light scope found the file changed under it (Stale),
  //! the outermost operation runs again, now under the real lock and on the new pages.
  template <class Op>
  auto retrying(Op&& op) -> decltype(op());
  struct Stale {};
  //! Reads the directory header under the lock (note 2); damage in it throws.
  void read_header();
  //! Ends the change in progress: the counter even, root and free list on disk (note 3).
  bool end_change();
  //! An odd counter met under the lock: rebuilds every tag in place, or reports (note 9).
  void heal(bool write);
  void rebuild_tags();
  void drop_caches();
  //! Another process changed the file (note 17): the pages stay, each to be compared with the
  //! file's bytes at its next use.
  void suspect_pages();
  bool forget_own_changes(std::uint32_t counter);
  void note_change(std::uint64_t generation, bool whole);
  //! The tag definitions changed (note 15): the stamp moves, inside the change in progress.
  void move_tag_stamp();

  Tree directory_tree();
  Tree tag_tree(std::string_view name);
  Tree tree_at(std::uint32_t header);
  std::vector<TagInfo> read_tags();
  TagInfo read_tag_header(std::uint32_t header, std::string name);
  //! The root of the tag whose header is at `header`, read from that header once the caches
  //! dropped while the list of tags was kept (note 15).
  std::uint32_t read_root(std::uint32_t header);
  //! A root pointer read from a tag header: checked to lie inside the file, then kept.
  std::uint32_t checked_root(std::uint32_t header, std::uint32_t root);

  //! A page decoded, from the cache or the file; `keep` false leaves a page read from the
  //! file out of the cache: a scan walking along the leaves holds the one it stands on, and
  //! a leaf it left is seldom wanted again (its memory serves the next one).
  //! `seeking`: a cursor's seek asks, whose leaves are kept only while they are among the last
  //! (cdx_file.cpp, note 18).
  NodePtr load(const Tree& tree, std::uint32_t offset, bool keep = true, bool seeking = false);
  void keep_seek_leaf(std::uint32_t offset);
  void store(const Tree& tree, cdx::Node node);
  //! Writes a node already encoded, into `page` when given, else as its kept leaf page
  //! (cdx_node.h, rule 1), and keeps it decoded in the cache.
  void store_page(cdx::Node node, char pad, const unsigned char* page = nullptr);
  std::string read_page(std::uint32_t offset, std::uint32_t size = 512);
  //! Whether the file's page at `offset` is `bytes` (a page): read_page() and a comparison,
  //! made in place where the map reaches the page.
  bool page_is(std::uint32_t offset, const std::string& bytes);
  void write_at(std::uint32_t offset, const void* data, std::size_t size);
  //! Note 11: stores bytes inside the file through the writable map; false when the caller
  //! must write them with pwrite.
  bool store_mapped(std::uint32_t offset, const void* data, std::size_t size);
  std::uint32_t allocate();
  void release_page(std::uint32_t offset);
  //! Puts pages on the free list, contiguous ones in one write each.
  void release_pages(const std::vector<std::uint32_t>& pages);
  //! Every page of a tree, ascending; a damaged tree throws before anything changes.
  std::vector<std::uint32_t> tree_pages(const Tree& tree);
  void set_root(Tree& tree, std::uint32_t root);

  std::vector<Step> descend(const Tree& tree, const Before& before, bool seeking = false);
  //! The path to the place of the entry (key, recno), key already of the tree's length.
  std::vector<Step> descend_to(const Tree& tree, const std::string& key, std::uint32_t recno);
  std::uint64_t subtree_count(const Tree& tree, std::uint32_t offset, int depth);
  std::uint64_t rank(const Tree& tree, const Before& before);
  void replace(Tree& tree, std::vector<Step>& path, std::size_t level, cdx::Node contents);
  void grow_root(Tree& tree, std::vector<IndexEntry> tops, std::vector<std::uint32_t> children);
  //! Builds a tree, taking pages from the front of `reuse` first (they leave it).
  std::uint32_t build(const Tree& tree, KeySorter& keys, std::vector<std::uint32_t>& reuse);
  //! A tag's tree built afresh and its header written at tree.header.
  void write_tag(const TagSpec& tag_spec, Tree& tree, KeySorter& keys, std::vector<std::uint32_t>& reuse);
  TagSpec checked_spec(const TagSpec& tag_spec) const;
  void insert_entry(Tree& tree, std::string_view key, std::uint32_t recno);
  bool delete_entry(Tree& tree, std::string_view key, std::uint32_t recno);
  std::vector<IndexEntry> all_entries(std::string_view tag);
  void check_tree(const Tree& tree, std::vector<std::uint8_t>& seen);
  std::size_t page_number(std::uint32_t offset, const std::vector<std::uint8_t>& seen) const;
  std::string normal_key(const Tree& tree, std::string_view key) const;

  int fd_;
  std::string filename_;
  bool read_only_;
  bool exclusive_;
  std::uint64_t* generation_;    //!< this process's change count of the file (note 8)
  std::uint64_t seen_generation_ = 0;
  struct ChangeLog;
  struct Shared;
  static Shared& shared_of(int fd, const std::string& filename, FileId& id);
  ChangeLog* changes_;           //!< this process's latest changes of the file (note 16)
  std::uint32_t change_from_ = 0;             //!< the counter before this open's change (note 16)
  std::vector<std::uint32_t> changed_pages_;  //!< the pages it wrote; emptied past a limit
  bool changed_many_ = false;                 //!< it wrote more pages than are noted
  bool broken_ = false;          //!< a change failed half-way: every call refuses (note 5)
  bool salvage_ = false;         //!< definitions(): an odd counter is read past, not refused
  KeySource key_source_;         //!< where a heal takes its keys from; none: report (note 9)
  int lock_depth_ = 0;
  bool lock_write_ = false;
  bool light_ = false;           //!< the outermost read scope holds no lock (note 10)
  int operations_ = 0;           //!< read operations running (retrying): the outermost retries
  FileMap map_;                  //!< for the counter and pages (note 10) and page stores (note 11)
  bool map_tried_ = false;
  HeadMap head_;                 //!< the change marks of note 3, stored without a system call
  bool changing_ = false;        //!< the counter is odd on disk: a change is in progress
  std::uint32_t counter_ = 0;    //!< change counter seen under the lock
  bool counter_known_ = false;
  std::uint32_t dir_root_ = 0;   //!< directory header fields, read under the lock
  std::uint32_t free_head_ = 0;
  std::uint32_t tag_stamp_ = 0;  //!< the tag stamp read with them (note 15)
  std::uint64_t file_size_ = 0;  //!< the end of the file, counting pages taken but not yet written
  std::uint64_t disk_size_ = 0;  //!< bytes known to be in the file (note 12)
  //! A decoded page with the bytes it stands for (note 17).
  struct Cached {
    NodePtr node;
    std::string image;           //!< the page as read or written; empty: the node's kept page
    char pad = ' ';              //!< of the tree it was decoded for
    std::uint64_t file_size = 0; //!< the end its pointers were checked against
    std::uint64_t epoch = 0;     //!< the file's state it is known to match (pages_epoch_)
    const std::string& bytes() const;
  };
  std::unordered_map<std::uint32_t, Cached> nodes_;
  //! Moves when another process changed the file (note 17): a page cached before must match
  //! the file's bytes again before it serves.
  std::uint64_t pages_epoch_ = 0;
  std::uint64_t pages_decoded_ = 0;
  std::vector<std::uint32_t> seek_leaves_;   //!< the last leaves seeks decoded (note 18), a ring
  std::size_t seek_next_ = 0;                //!< the ring's oldest slot once it is full
  std::unordered_map<std::uint32_t, std::uint64_t> counts_;  //!< keys below a node (per counter)
  std::unordered_map<std::uint32_t, std::uint32_t> roots_;   //!< tag header -> root offset
  //! Shared with the callers of tag_list(): a list handed out stays whole when the caches drop.
  std::shared_ptr<const std::vector<TagInfo>> tags_;
  std::string key_;              //!< the parking key (open_cache.h rule 2); empty: never parked
  bool parked_ = false;          //!< in the cache: destroying it closes (note 12)
  bool wrote_ = false;           //!< this open wrote the file since it was opened or taken up
  FileId seen_file_;             //!< the file as last seen: opened, taken up, or parked (note 12)
};

//! A position in one tag, with an optional top/bottom scope. Keys outside the scope are
//! invisible to go_top, go_bottom, skip and seek. The cursor keeps its key and record
//! number and finds its place again when another process (or open) changed the file.
class CdxCursor {
 public:
  CdxCursor(CdxFile& file, std::string tag);

  const std::string& tag() const { return tag_; }
  //! Scope bounds compare as prefixes: top <= key[0..len(top)), key[0..len(bottom)) <= bottom.
  void set_scope(std::optional<std::string> top, std::optional<std::string> bottom);
  const std::optional<std::string>& scope_top() const { return top_; }
  const std::optional<std::string>& scope_bottom() const { return bottom_; }

  //! Positions on the first / last visible entry; false (and eof) when there is none.
  bool go_top();
  bool go_bottom();
  //! Positions on the first visible key >= `key` (eof when none). True when that key
  //! starts with `key` (a prefix seek), or equals it padded to the key length (`exact`).
  bool seek(std::string_view key, bool exact = false);
  //! Positions on the entry (key, recno); false when absent (then on the next entry).
  bool locate(std::string_view key, std::uint32_t recno);
  //! Moves n entries (negative: backwards) inside the scope; returns the entries moved,
  //! negative when moving backwards. From eof, skip(-1) lands on the last entry.
  //! Running off the end leaves eof set; off the start leaves bof set on the first entry.
  long skip(long n = 1);

  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  //! The current key and record number (empty and 0 at eof).
  const std::string& key() const { return key_; }
  std::uint32_t recno() const { return recno_; }
  //! The record `ahead` entries further in the leaf the cursor stands in, 0 beyond it: what a
  //! forward scan will read soon (a read-ahead hint, never a position).
  std::uint32_t recno_ahead(std::size_t ahead) const;
  //! The key of the entry after the current one when stands_on(recno), from the leaf the
  //! cursor stands in or the next one (the page a step would load): a walk over the keys with
  //! one prefix ends without a step when the next key has another. Visible or not (scopes are
  //! the caller's business); nullopt after the last entry or when the cursor does not stand on
  //! `recno`. Ask under the file's Lock; the view lasts until the next call on the cursor.
  std::optional<std::string_view> key_after(std::uint32_t recno);
  //! True when the cursor stands on `recno` and the file has not changed since it got there,
  //! so the entry is still where the cursor holds it. Ask under the file's Lock.
  bool stands_on(std::uint32_t recno) const {
    return !eof_ && exact_ && leaf_ && recno_ == recno && seen_ == file_.counter_;
  }

  //! Visible keys, and the 1-based place of the current one among them (0 at eof).
  //! Exact: both descend one path summing per-child key counts, which the file computes
  //! once per change counter (a walk of every node's header after a change).
  std::uint64_t key_count();
  std::uint64_t position();

 private:
  struct Place;
  //! The position, as a skip that must run again starts from it.
  struct Saved {
    std::string key;
    std::uint32_t recno;
    bool eof, bof;
    CdxFile::NodePtr leaf;
    std::size_t index;
    std::uint32_t seen;
    bool exact;
  };
  void restore(const Saved& s);
  long skip_entries(long n);
  void sync();
  bool settle(const Place& p);
  bool visible(std::string_view key) const;
  void set_eof();
  void set_entry(const CdxFile::NodePtr& leaf, std::size_t index);
  Place lower_bound(const CdxFile::Before& before);
  bool next(Place& p);
  bool prev(Place& p);
  std::uint64_t rank_of_top();

  CdxFile& file_;
  std::string tag_;
  std::optional<std::string> top_, bottom_;
  std::string key_;
  std::uint32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = false;
  CdxFile::NodePtr leaf_;        //!< valid while seen_ equals the file's counter
  std::size_t index_ = 0;
  std::uint32_t seen_ = 0;
  bool exact_ = true;            //!< false after re-finding a removed entry: on its successor
  CdxFile::NodePtr ahead_;       //!< the next leaf key_after() read a key of
};

template <class Op>
auto CdxFile::retrying(Op&& op) -> decltype(op()) {
  struct Count {
    int& n;
    explicit Count(int& counter) : n(counter) { ++n; }
    ~Count() { --n; }
  } count(operations_);
  try {
    return op();
  } catch (const Stale&) {
    if (operations_ > 1) throw;  // an outer operation holds pages of the old file: it restarts
  }
  Lock locked(*this, false);  // the second run under the real lock: it meets no second Stale
  return op();
}

}  // namespace rt::dbf
