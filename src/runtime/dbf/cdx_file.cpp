// Compound (.cdx) index files: tags, their B+trees of keys and record numbers, the
// index lock and the change counter that keeps every process's cached pages honest.
//
// Design notes (numbered; the code and the tests cite them):
//  1. The index lock is an F_OFD_SETLKW lock on ONE byte of the .cdx file itself, at
//     locks::kIndexByte (2^62 + 2), far beyond any page. Readers take it shared (F_RDLCK),
//     writers exclusive (F_WRLCK). Every public call takes it for its own duration; a
//     CdxFile::Lock scope holds it across calls (a scan, one record's changes to all tags).
//     The kernel queues waiters, so waiting is no spin; a process that dies drops its lock.
//  2. Nothing read from the file is trusted across lock scopes by itself: each outermost
//     acquisition reads the directory header (root, free list, change counter) and, when the
//     counter moved, drops every per-node key count and root, and trusts no cached page until
//     it is found to be the file's again (notes 16 and 17).
//  3. Change counter (directory header bytes 8-11): a writer makes it odd before its first
//     page write and even again when the change is complete, so every change adds 2. Both
//     marks, and the root and free list that go with the second, are words stored through a
//     map of the header page (file_map.h rules 4 and 5; pwrite where the system refuses it),
//     the counter last. An odd counter seen under the lock means a writer died half-way: the
//     index is torn and is rebuilt from the table before the call goes on (note 9); where it
//     cannot be, every call reports corruption until it is.
//  4. Every page read is checked (cdx_node.cpp: attributes, counts, widths, pointers, key
//     bytes), keys inside a page must ascend strictly by (key, record number), a child's
//     last entry must equal its parent's entry, and moving to a sibling checks the link
//     back and the order across the two pages. So damage is reported, never followed into
//     a crash or an endless loop; check() walks everything once more for a full verdict.
//  5. A change that throws half-way (I/O error, damage found mid-update) leaves the counter
//     odd on disk and this object broken: every later call refuses, as after a crash.
//  6. Equal keys are kept in record-number order: the tree orders entries by (key, recno),
//     and interior entries carry their child's highest (key, recno).
//  7. Pages come from the free list (directory header bytes 4-7, linked through each free
//     page's first 4 bytes) or from the end of the file. A bulk build takes the pages of the
//     tree it replaces first, so building a tag again does not grow the file, and writes runs
//     of consecutive pages in one write each; a fresh file's tree lies in one stretch at its
//     end, leaves first. Tag headers are always appended, so ascending header offset is
//     creation order, which numbers the tags.
//  8. Within one process every open of a file shares a change count (keyed by device and
//     inode), moved by every completed change and by create. An exclusive open (its table is
//     open exclusively, so no other process has the file) takes no index lock and re-reads the
//     header only when that count moved: an ordered scan then costs no system call per step.
//  9. The table engine widens a change to cover the record write it follows (index_table.cpp):
//     its write Lock and the odd counter are taken before the record is written and end after
//     the keys are, so a writer killed between a record and its keys leaves the counter odd.
//     The next open, or any call, that meets the odd counter under the lock heals the file: it
//     takes the write lock (a reader lets its read lock go first and reads the header again,
//     as another process may have healed the file meanwhile: then only caches drop), takes
//     over the dead writer's change with the counter still odd, and rebuilds every tag in
//     place from the table (its key source) on every page but the header, the directory and
//     the tag headers, the dead writer's free list and trees being untrusted. The table is
//     right then: every key-changing write or append holds this lock from before its record
//     write, and the records counted in the table's header are all the table has. The counter
//     goes even when every tag is built; a heal killed half-way leaves it odd for the next.
//     An open without a key source (read-only, or a bare CdxFile) reports the interruption,
//     naming the repair (dbftool reindex); so does a heal that fails, which also breaks the
//     object (note 5). Damage of any other kind (note 4) is never healed, only reported.
// 10. A light read scope (the cursor's calls and an order's navigation) reads the counter
//     through a map of the file (file_map.h), without a system call, and pages through it
//     where the map reaches them. When it equals the counter seen
//     under the lock last time, every cached page is still the file's (note 3: a writer makes
//     it odd before its first page write), so the scope takes no lock at all. A page the scope
//     must read from the file is read without the lock and checked against the counter
//     afterwards (a writer that began meanwhile has moved it); when it moved, the scope takes
//     the real lock, reads the header (dropping the caches) and the outermost read operation
//     runs again from the start (Stale), so no operation mixes pages of two versions.
// 11. A page write of a shared open for writing lands inside the file through a writable map
//     of it (file_map.h rule 6), a copy into the page cache without a system call; a page
//     beyond the file's end (a split or a tag growing the file) is written with pwrite, which
//     grows it. Such a store is no single instruction, so another process may meet a page
//     half stored: only ever between the odd change mark and the even one (note 3), which it
//     meets first (the mark is stored before any page, the pages before the even mark), so a
//     light scope runs again under the lock (note 10) and a locked reader waits for the
//     writer. A writer killed after a store leaves the page in the page cache as a pwrite
//     would, and the counter odd. Each store counts once for the kill switch.
// 12. A shared open that ends between calls is parked (open_cache.h) with its tags, counter
//     and pages (a few dozen at most: a scan's many go), and holds no lock while it waits (it
//     holds none between calls anyway).
//     The next shared open of that name and kind takes it up: when the file's size and times
//     are those it last saw, the counter alone tells whether its pages are still the file's
//     (note 10: a light check, no system call); when they moved, nothing held is trusted and
//     the header is read again as at a first open (the pages kept to be compared, note 17).
//     The times catch an index made again in place by another process, whose counter could
//     have come round to the one we hold.
// 13. A shared append through a work area (WorkArea::append_blank) may leave its record out of
//     every tag until the record's first write, which then puts its keys in once, under the
//     lock that write takes anyway, instead of a blank key going in and moving again. The
//     directory header counts such appends (kHdrPending, a word of its reserved bytes): the
//     appender adds one before its record is written, under no index lock (file_map.h rule
//     8), and takes it away, under the write lock, once the keys are in. Such a record is
//     counted in the table and absent from the index only while its appender holds its
//     record lock (locks.h rule 5): so a reader's verify leaves the records out whose lock
//     another open holds while the count is not zero, and an open for writing that finds the
//     count not zero while it can take the table's file lock (nobody holds a record lock, so
//     every such appender has died) rebuilds every tag as note 9 does, under the index's write
//     lock, and takes off the count it read then. It lets the file lock go before the rebuild:
//     appenders meanwhile wait for the index, and their counts stay. A heal of note 9
//     meanwhile gives such a record its blank keys; the first write then moves them as any
//     write does. Every build moves the tag stamp (note 15), so the appender reads the stamp
//     as it counts itself in (quiet_stamp): found the same under the first write's lock, no
//     tag holds the blank key, and the first write only puts keys in, without looking for a
//     blank key in each tag first. Where the header cannot be mapped the appender puts the
//     blank key in as before.
// 14. What an opening can afford to look at (check_roots): the directory header, the tag
//     directory, each tag header and each tag's root page, a few pages whatever the table's
//     size. In a small company most trees are their root alone, so this finds most damage
//     before a write meets it half-way; what lies deeper is found by check() or by the read
//     that reaches it, and reported as note 4 says.
// 15. The tag stamp (directory header bytes 24-27, kHdrTagStamp) moves inside every change of
//     the tag definitions: a tag added, replaced under its name or dropped, and a heal (note 9).
//     A moved counter drops the cached pages, roots and key counts, but the list of tags only
//     when the stamp moved too: a record write moves keys, never the tags, and every open of a
//     table busy with writes would otherwise read the directory and each tag header again at
//     its next call (an area's order number, an order by name). The roots are then read from
//     the tag headers as the trees are reached. A file whose counter we had not seen (a first
//     open, a parked open whose file moved, note 12) is read whole. The stamp is moved right
//     after the change is marked, before any page of it, so a writer killed before it has
//     changed no definition, and one killed after it leaves both moved.
// 16. Within one process the opens of a file also share a log of its latest changes: for each,
//     the counter before and after it and the pages it wrote (a change of more pages than are
//     noted, and the making of a file, count as "every page"). An open that finds the counter
//     moved drops only the pages the log names, when the log shows every change since it last
//     looked was made in this process: the changes follow each other without a gap in this
//     process's count of them (note 8), the first began at the counter this open last saw, each
//     next one where the one before ended, and the last ended at the counter now in the header.
//     Another process's change between or after them breaks that chain (each change adds 2,
//     note 3), and then every cached page drops as before. A program that reads through several
//     opens of one table while it writes through another (each function its own alias) keeps
//     what it decoded of the pages nobody wrote, where it decoded every path again.
// 17. A change of another process (or one this process cannot account for, note 16) leaves the
//     cached pages in place but suspect: each keeps the bytes it was decoded from or written as,
//     and its next use under the lock, or in a light scope checked as any page read is (note
//     10), reads the page and compares. The same bytes, for a tree of the same key length and
//     pad and a file no shorter than the one its pointers were checked against, are the same
//     node, whoever wrote them and whatever happened between: so a kept leaf page (cdx_node.h,
//     rule 1) stays kept only while the file holds exactly what this engine wrote. Other bytes
//     are decoded afresh. Workstations posting at once each write a few pages of a big index
//     per entry; the others then compare the pages they pass (512 bytes each) where they
//     decoded, checked and encoded every page of every path again. The comparison is exact,
//     so a counter come round to the one last seen, or a file made again in place (note 12),
//     cannot pass a page that changed.
// 18. The leaves a cursor's seek decodes are kept, but only the last kSeekLeaves of them: a
//     run of seeks by keys spread over a large tag (each reference of an invoice search, a
//     year's documents looked up by number) lands each in a leaf of its own, seldom wanted
//     again, and keeping every one held the heap of a decoded page per seek, fresh pages
//     touched for memory nobody read twice. The oldest leaf goes from the cache when a newer
//     one comes, so its memory serves the next decode; a small tag's leaves all stay, and so
//     do interior pages and the leaves this open wrote (their kept page, cdx_node.h rule 1).
//     Dropping a page from the cache is always safe: the file has it (note 10 keeps what is
//     cached honest, never the other way round).
//
// Lock and cursor states (each arrow names the function that takes it):
//
//            Lock(false) / any read call            Lock(true) / any write call
//   UNLOCKED ------------------------------> READ   UNLOCKED ------------------> WRITE
//      ^  acquire(): header read, caches              |  first page change:        |
//      |  dropped if the counter moved (2)            |  begin_change(): counter odd
//      |                                              v                            v
//      +------------- release() ----------------- READ / WRITE ---- release(): counter even
//                                                        |
//                                   a change throws (5)  v
//                                                     BROKEN (sticky: every call refuses)
//
//   CdxCursor:  EOF --go_top/go_bottom/seek/locate--> ON ENTRY --skip past the end--> EOF
//                ^                                    |  ^   \--skip before start--> ON ENTRY+bof
//                +------------ skip(-1) from EOF -----+  |
//               ON ENTRY --counter moved--> sync(): found again by (key, recno) --+
#include "runtime/dbf/cdx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <deque>
#include <map>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/dbf/cdx_format.h"
#include "runtime/dbf/cdx_node.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/key_weigh.h"
#include "runtime/dbf/kill_switch.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/open_cache.h"

namespace rt::dbf {

using cdx::Node;
using rt::core::ErrorCode;

namespace {

constexpr int kMaxDepth = 32;
constexpr std::size_t kCacheLimit = 65536;  // decoded pages kept; the cache restarts beyond
constexpr std::size_t kParkedPages = 64;     // decoded pages a parked open keeps (note 12)

[[noreturn]] void bad(const std::string& filename, long long offset, const std::string& why) {
  rt::core::throw_corruption("CDX", filename, offset, why);
}

// Note 4's check that a page's entries ascend strictly by (key, record number): the order of
// Tree::compare over keys of one length side by side, weighed inline (key_weigh.h): every leaf
// a seek reaches first is checked so.
bool ascending(const Node& n, const KeyOrder& order) {
  const std::size_t length = n.key_length;
  for (std::size_t i = 1; i < n.size(); ++i) {
    const char* const a = n.keys.data() + (i - 1) * length;
    const int c = weigh_keys(a, a + length, length, order.weights());
    if (c > 0 || (c == 0 && n.recnos[i - 1] >= n.recnos[i])) return false;
  }
  return true;
}

void lock_byte(int fd, short type, const std::string& filename) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = locks::kIndexByte;
  fl.l_len = 1;
  while (fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &fl) != 0) {
    if (errno == EINTR) continue;
    if (type == F_UNLCK) return;
    fail(ErrorCode::lock, "Index lock failed", filename, errno);
  }
}

std::string header_page(std::uint32_t root, std::uint32_t free, std::uint32_t counter,
                        const TagSpec& tag_spec, std::uint8_t options) {
  std::string h(cdx::kHeaderSize, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  cdx::put_u32le(p + cdx::kHdrRoot, root);
  cdx::put_u32le(p + cdx::kHdrFree, free);
  cdx::put_u32le(p + cdx::kHdrCounter, counter);
  cdx::put_u16le(p + cdx::kHdrKeyLength, static_cast<std::uint16_t>(tag_spec.key_length));
  p[cdx::kHdrOptions] = options;
  p[cdx::kHdrSignature] = cdx::kSignature;
  p[cdx::kHdrKeyType] = static_cast<unsigned char>(tag_spec.type);
  const std::size_t key_len = tag_spec.key_expr.empty() ? 0 : tag_spec.key_expr.size() + 1;
  const std::size_t for_len = tag_spec.for_expr.empty() ? 0 : tag_spec.for_expr.size() + 1;
  cdx::put_u16le(p + cdx::kHdrPoolUsed, static_cast<std::uint16_t>(key_len + for_len));
  cdx::put_u16le(p + cdx::kHdrForLength, static_cast<std::uint16_t>(for_len));
  cdx::put_u16le(p + cdx::kHdrKeyExprLength, static_cast<std::uint16_t>(key_len));
  std::memcpy(p + cdx::kHdrPool, tag_spec.key_expr.data(), tag_spec.key_expr.size());
  std::memcpy(p + cdx::kHdrPool + key_len, tag_spec.for_expr.data(), tag_spec.for_expr.size());
  return h;
}

const TagSpec& directory_spec() {
  static const TagSpec tag_spec{"", "", "", KeyType::character, cdx::kTagNameLength};
  return tag_spec;
}

std::string tag_key(std::string_view name) {
  std::string k = rt::core::upper(name);
  k.resize(cdx::kTagNameLength, ' ');
  return k;
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------

//! Note 16: the latest changes this process made to one file, oldest first; change n of the
//! process's count (note 8) is the n-th, so the count of the last one is the count itself.
struct CdxFile::ChangeLog {
  struct Change {
    std::uint64_t generation = 0;
    std::uint32_t from = 0, to = 0;    //!< the counter before and after it
    std::vector<std::uint32_t> pages;  //!< the pages it wrote
    bool whole = false;                //!< every page counts as written
  };
  std::deque<Change> latest;
};

//! What the opens of one file in this process share: their change count (note 8) and log.
struct CdxFile::Shared {
  std::uint64_t generation = 0;
  ChangeLog log;
};

namespace {

constexpr std::size_t kChangesKept = 64;  // note 16: changes remembered per file
constexpr std::size_t kPagesNoted = 256;  // pages of one change named; beyond: every page

}  // namespace

CdxFile::Shared& CdxFile::shared_of(int fd, const std::string& filename, FileId& id) {
  static std::map<std::pair<dev_t, ino_t>, Shared> shared;
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(ErrorCode::open, "Index file could not be opened", filename, errno);
  id = file_id(st);
  return shared[{st.st_dev, st.st_ino}];  // map nodes stay put
}

CdxFile::CdxFile(int fd, std::string filename, bool read_only, bool exclusive)
    : fd_(fd), filename_(std::move(filename)), read_only_(read_only), exclusive_(exclusive) {
  Shared& shared = shared_of(fd_, filename_, seen_file_);  // in the body: seen_file_ is declared last
  generation_ = &shared.generation;
  changes_ = &shared.log;
}

CdxFile::~CdxFile() {
  if (fd_ < 0) return;
  if (!parked_ && park()) return;
  ::close(fd_);
}

// Note 11. Only an open between calls parks: no lock scope, no change, nothing broken.
bool CdxFile::park() noexcept {
  if (key_.empty() || exclusive_ || broken_ || salvage_ || lock_depth_ > 0 || changing_ || operations_ > 0 ||
      map_.lost())
    return false;
  try {
    if (wrote_) {
      // Our own writes moved the file's times: what the next open compares against is now.
      const auto now = identify(fd_);
      if (!now) return false;
      seen_file_ = *now;
    }
    // A parked index keeps what a seek needs again, not what a long scan gathered: a few
    // dozen parked opens must not hold the memory of every page they ever read.
    if (nodes_.size() > kParkedPages) {
      nodes_.clear();
      counts_.clear();
    }
    std::unique_ptr<CdxFile> kept(new CdxFile(std::move(*this)));
    fd_ = -1;
    kept->parked_ = true;
    kept->key_source_ = nullptr;  // it reaches into the table index that is closing
    kept->wrote_ = false;
    std::string key = kept->key_;
    open_cache::Cache<CdxFile>::instance().park(std::move(key), std::move(kept));
    return true;
  } catch (...) {
    return fd_ < 0;
  }
}

std::unique_ptr<CdxFile> CdxFile::open_parked(const std::filesystem::path& path, bool read_only, KeySource source) {
  std::unique_ptr<CdxFile> file = open_cache::Cache<CdxFile>::instance().take(open_cache::key(path, read_only));
  if (!file) return nullptr;
  // Open cache rule 3: the same file, no shorter than the map, still the one the name leads to.
  const auto now = open_cache::still_the_file(file->filename_, path, file->seen_file_,
                                              file->map_.mapped() ? file->map_.length() : 0);
  if (!now) return nullptr;
  // Note 11: written since it was parked (or made again in place by another process, whose
  // counter may have come round to ours): nothing held is trusted, as at a first open.
  if (!now->unchanged(file->seen_file_)) file->counter_known_ = false;
  file->seen_file_ = *now;
  file->key_source_ = std::move(source);
  { Lock lock(*file, false, true); }  // note 10: no lock while the counter is where we left it
  file->parked_ = false;  // only now: a header found damaged above closes the file, parks it not
  return file;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& path, bool exclusive) {
  const auto target = rt::core::fs::resolve(path);
  const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(ErrorCode::create, "Index file could not be created", target.string(), errno);
  std::unique_ptr<CdxFile> file;
  try {
    file.reset(new CdxFile(fd, target.string(), false, exclusive));
  } catch (...) {
    ::close(fd);
    throw;
  }
  file->note_change(++*file->generation_, true);
  // An empty directory: its header and a root leaf without keys.
  std::string image = header_page(cdx::kHeaderSize, cdx::kNone, 0, directory_spec(),
                                  cdx::kOptCompact | cdx::kOptCompound | cdx::kOptDirectory);
  Node root;
  root.offset = cdx::kHeaderSize;
  root.root = true;
  root.key_length = cdx::kTagNameLength;
  std::string page(cdx::kPageSize, '\0');
  cdx::encode_node(root, ' ', reinterpret_cast<unsigned char*>(page.data()));
  image += page;
  file->write_at(0, image.data(), image.size());
  return file;
}

std::unique_ptr<CdxFile> CdxFile::open_unchecked(const std::filesystem::path& path, bool read_only,
                                                 bool exclusive) {
  const auto found = rt::core::fs::find_existing(path);
  if (!found) fail(ErrorCode::open, "Index file not found", path.string(), ENOENT);
  const int fd = ::open(found->c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) fail(ErrorCode::open, "Index file could not be opened", found->string(), errno);
  std::unique_ptr<CdxFile> file;
  try {
    file.reset(new CdxFile(fd, found->string(), read_only, exclusive));
  } catch (...) {
    ::close(fd);
    throw;
  }
  return file;
}

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& path, bool read_only, bool exclusive,
                                       KeySource source) {
  if (!exclusive)
    if (auto file = open_parked(path, read_only, source)) return file;
  std::unique_ptr<CdxFile> file = open_unchecked(path, read_only, exclusive);
  file->key_source_ = std::move(source);
  Lock lock(*file, false);  // checks the header once now, so a foreign file fails at open
  if (!exclusive) file->key_ = open_cache::key(path, read_only);
  return file;
}

// ---- Lock and change counter (notes 1, 2, 3, 5) --------------------------------------------

// A read scope has no change to fail, so it does not ask about exceptions in flight.
CdxFile::Lock::Lock(CdxFile& file, bool write, bool light)
    : file_(file), write_(write), uncaught_(write ? std::uncaught_exceptions() : 0) {
  file_.acquire(write, light);
}

CdxFile::Lock::~Lock() noexcept(false) { file_.release(write_ && std::uncaught_exceptions() > uncaught_); }

void CdxFile::acquire(bool write, bool light) {
  if (broken_)
    fail(ErrorCode::corruption, "Index left unusable by a failed change; reopen it", filename_);
  if (lock_depth_ > 0) {
    if (write && !lock_write_) fail(ErrorCode::internal, "Index write inside a read lock", filename_);
    ++lock_depth_;
    return;
  }
  if (write && read_only_) fail(ErrorCode::write, "Index opened read-only", filename_);
  if (light && !write && !exclusive_ && counter_known_ && !salvage_ && counter_ % 2 == 0 &&
      *generation_ == seen_generation_ && mapped_counter() == counter_) {  // note 10
    lock_depth_ = 1;
    lock_write_ = false;
    light_ = true;
    return;
  }
  if (!exclusive_) lock_byte(fd_, write ? F_WRLCK : F_RDLCK, filename_);
  lock_depth_ = 1;
  lock_write_ = write;
  if (exclusive_ && counter_known_ && *generation_ == seen_generation_) return;  // note 8
  // Note 10: the counter where we left it means the header (root, free list) is too.
  if (!exclusive_ && counter_known_ && !salvage_ && counter_ % 2 == 0 && *generation_ == seen_generation_ &&
      mapped_counter() == counter_)
    return;
  try {
    read_header();
    if (counter_ % 2 != 0 && !salvage_) heal(write);
    seen_generation_ = *generation_;
  } catch (...) {
    lock_depth_ = 0;
    changing_ = false;
    if (!exclusive_) lock_byte(fd_, F_UNLCK, filename_);
    throw;
  }
}

void CdxFile::read_header() {
  unsigned char h[cdx::kHdrTagStamp + 4];
  if (::pread(fd_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) bad(filename_, 0, "file shorter than its header");
  if (cdx::get_u16le(h + cdx::kHdrKeyLength) != cdx::kTagNameLength || !(h[cdx::kHdrOptions] & cdx::kOptCompound))
    bad(filename_, 0, "not a compound index header");
  const std::uint32_t counter = cdx::get_u32le(h + cdx::kHdrCounter);
  const std::uint32_t stamp = cdx::get_u32le(h + cdx::kHdrTagStamp);
  if (!counter_known_ || counter != counter_) {
    // Only a change moves the file's end, and every change moves the counter (note 3). The
    // tags stay while the stamp does (note 15).
    auto kept = counter_known_ && stamp == tag_stamp_ ? tags_ : nullptr;
    // Note 16: only the pages written here; else note 17: every page compared before it serves.
    if (!kept || !forget_own_changes(counter)) suspect_pages();
    tags_ = std::move(kept);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(ErrorCode::read, "Index file size unknown", filename_, errno);
    file_size_ = static_cast<std::uint64_t>(st.st_size);
    disk_size_ = file_size_;
    if (map_.mapped() && file_size_ > map_.length()) map_.cover(fd_, !read_only_);  // the file grew (note 10)
    if (file_size_ % cdx::kPageSize != 0 || file_size_ < cdx::kHeaderSize + cdx::kPageSize ||
        file_size_ > 0xFFFFFE00u)
      bad(filename_, static_cast<long long>(file_size_), "file size is no whole number of pages");
  }
  counter_ = counter;
  counter_known_ = true;
  tag_stamp_ = stamp;
  dir_root_ = cdx::get_u32le(h + cdx::kHdrRoot);
  free_head_ = cdx::get_u32le(h + cdx::kHdrFree);
  auto inside = [&](std::uint32_t p) {
    return p % cdx::kPageSize == 0 && p >= cdx::kHeaderSize && p + std::uint64_t(cdx::kPageSize) <= file_size_;
  };
  if (!inside(dir_root_)) bad(filename_, cdx::kHdrRoot, "directory root pointer outside the file");
  if (free_head_ != cdx::kNone && !inside(free_head_)) bad(filename_, cdx::kHdrFree, "free-list pointer outside the file");
}

// Note 9. Called under the lock with the counter odd: a writer died inside its change. With
// the write lock (taken now if only the read lock is held, after which the counter is read
// again: another process may have healed the file meanwhile) the dead writer's change is
// taken over, counter still odd, and ends once every tag is rebuilt.
void CdxFile::heal(bool write) {
  const std::string interrupted = "an index update was interrupted";
  if (!key_source_ || read_only_)
    bad(filename_, cdx::kHdrCounter, interrupted + "; open the table for writing to rebuild it, or run: dbftool reindex");
  if (!write) {
    if (!exclusive_) {
      lock_byte(fd_, F_UNLCK, filename_);  // no upgrade in place: two upgrading readers would deadlock
      lock_byte(fd_, F_WRLCK, filename_);
    }
    lock_write_ = true;
    read_header();
  }
  if (counter_ % 2 != 0) {
    changing_ = true;
    changed_many_ = true;  // note 16: a rebuild counts as every page
    try {
      rebuild_tags();
    } catch (const std::exception& e) {
      changing_ = false;
      broken_ = true;
      drop_caches();
      bad(filename_, cdx::kHdrCounter, interrupted + " and rebuilding it failed (" + e.what() + "); run: dbftool reindex");
    }
    if (!end_change()) fail(ErrorCode::write, "Index header could not be written", filename_, errno);
  }
  if (!write) {
    if (!exclusive_) lock_byte(fd_, F_RDLCK, filename_);  // a downgrade is atomic: no writer slips in
    lock_write_ = false;
  }
}

// Every page but the header, the directory and the tag headers is free: the dead writer's
// free list and trees cannot be trusted, and the table holds every key. The directory and the
// tag headers stay where they are, so a heal that dies too leaves the definitions for the next.
void CdxFile::rebuild_tags() {
  drop_caches();
  move_tag_stamp();
  tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  std::vector<std::uint8_t> kept(file_size_ / cdx::kPageSize, 0);
  kept[0] = kept[1] = 1;
  for (const std::uint32_t p : tree_pages(directory_tree())) kept[page_number(p, kept)] = 1;
  for (const TagInfo& tag : *tags_)
    for (std::uint32_t at = tag.header; at < tag.header + cdx::kHeaderSize; at += cdx::kPageSize) {
      const std::size_t page = page_number(at, kept);
      if (kept[page]) bad(filename_, tag.header, "tag header overlaps another page");
      kept[page] = 1;
    }
  std::vector<std::uint32_t> pool;
  for (std::size_t page = 0; page < kept.size(); ++page)
    if (!kept[page]) pool.push_back(static_cast<std::uint32_t>(page * cdx::kPageSize));
  free_head_ = cdx::kNone;
  const std::vector<TagInfo> tags = *tags_;
  for (const TagInfo& tag : tags) {
    KeySorter keys(tag.type, tag.key_length, std::filesystem::path(filename_).parent_path());
    key_source_(tag, keys);
    Tree tree;
    tree.header = tag.header;
    tree.key_length = tag.key_length;
    tree.order = KeyOrder(tag.type);
    tree.pad = key_pad(tag.type);
    write_tag(tag, tree, keys, pool);
  }
  release_pages(pool);
  tags_.reset();
  roots_.clear();
}

std::vector<TagInfo> CdxFile::definitions(const std::filesystem::path& path) {
  std::unique_ptr<CdxFile> file = open_unchecked(path, true, false);
  file->salvage_ = true;
  return file->tags();
}

void CdxFile::begin_change() {
  if (lock_depth_ == 0 || !lock_write_) fail(ErrorCode::internal, "Index change outside a write lock", filename_);
  if (changing_) return;
  changing_ = true;
  wrote_ = true;
  change_from_ = counter_;
  changed_pages_.clear();
  changed_many_ = false;
  ++counter_;
  before_write(filename_);
  if (head_.attach(fd_) && head_.store_u32le(cdx::kHdrCounter, counter_)) return;  // note 3
  unsigned char c[4];
  cdx::put_u32le(c, counter_);
  if (::pwrite(fd_, c, sizeof c, cdx::kHdrCounter) != static_cast<ssize_t>(sizeof c)) {
    broken_ = true;
    fail(ErrorCode::write, "Index write failed", filename_, errno);
  }
}

// Note 13: no lock is needed to count, so an append can tell before any lock whether it may.
bool CdxFile::can_count_pending() { return !read_only_ && !exclusive_ && !broken_ && head_.attach(fd_); }

void CdxFile::count_pending(bool in) {
  before_write(filename_);
  if (!head_.add_u32le(cdx::kHdrPending, in ? 1u : 0xFFFFFFFFu))
    fail(ErrorCode::write, "Index write failed", filename_, errno);
}

std::uint32_t CdxFile::pending() {
  if (head_.attached() || (!read_only_ && head_.attach(fd_))) return head_.u32le(cdx::kHdrPending);
  if (const auto counter = mapped_counter(); counter && map_.length() >= cdx::kHeaderSize)
    return map_.u32le(cdx::kHdrPending);
  unsigned char w[4];
  if (::pread(fd_, w, sizeof w, cdx::kHdrPending) != static_cast<ssize_t>(sizeof w))
    bad(filename_, cdx::kHdrPending, "file shorter than its header");
  return cdx::get_u32le(w);
}

// The stamp first, then the counter. A build reads the table before its change or inside it,
// and moves the stamp inside it, the counter odd: a stamp read before the move differs at the
// first write; one read after it with the counter even was read once the change had ended, so
// the build read the table before the record was written, and without it.
std::optional<std::uint32_t> CdxFile::quiet_stamp() {
  if (!head_.attached()) return std::nullopt;
  const std::uint32_t stamp = head_.u32le(cdx::kHdrTagStamp);
  if (head_.u32le(cdx::kHdrCounter) % 2 != 0) return std::nullopt;
  return stamp;
}

bool CdxFile::tags_kept_since(std::optional<std::uint32_t> stamp) {
  if (lock_depth_ == 0 || !lock_write_) fail(ErrorCode::internal, "Index stamp asked outside a write lock", filename_);
  return stamp && head_.attached() && head_.u32le(cdx::kHdrTagStamp) == *stamp;
}

bool CdxFile::settle_pending(const std::function<bool()>& all_dead) {
  if (read_only_ || !key_source_) return false;
  Lock lock(*this, true);
  if (pending() == 0 || !all_dead()) return false;
  // Read once nobody appends: every append counted so far died. An appender that comes now
  // counts itself beyond this figure and finds its blank key put in by the rebuild. The count
  // only falls under this lock, so it is not below what was seen above.
  const std::uint32_t dead = pending();
  begin_change();
  rebuild_tags();
  before_write(filename_);
  if (!head_.add_u32le(cdx::kHdrPending, 0u - dead)) {
    unsigned char word[4];
    cdx::put_u32le(word, pending() - dead);
    if (::pwrite(fd_, word, sizeof word, cdx::kHdrPending) != static_cast<ssize_t>(sizeof word))
      fail(ErrorCode::write, "Index write failed", filename_, errno);
  }
  return true;
}

std::optional<std::uint32_t> CdxFile::mapped_counter() {
  if (!map_tried_) {
    map_tried_ = true;
    map_.cover(fd_, !read_only_);
  }
  if (!map_.mapped() || map_.length() < cdx::kHeaderSize) return std::nullopt;
  const std::uint32_t counter = map_.u32le(cdx::kHdrCounter);
  if (map_.lost()) return std::nullopt;  // the file was cut or replaced: only the lock helps now
  return counter;
}

void CdxFile::promote() {
  light_ = false;
  lock_byte(fd_, F_RDLCK, filename_);  // released by the outermost scope's end, as any lock
  read_header();
  if (counter_ % 2 != 0 && !salvage_) heal(false);
  seen_generation_ = *generation_;
  throw Stale{};
}

void CdxFile::release(bool failed) {
  if (--lock_depth_ > 0) return;
  if (light_) {
    light_ = false;
    return;
  }
  bool ok = true;
  if (changing_) {
    if (failed) {
      changing_ = false;
      broken_ = true;
      drop_caches();
    } else {
      ok = end_change();
    }
  }
  if (!exclusive_) lock_byte(fd_, F_UNLCK, filename_);
  if (!ok && !failed) fail(ErrorCode::write, "Index header could not be written", filename_, errno);
}

bool CdxFile::end_change() {
  changing_ = false;
  wrote_ = true;
  ++counter_;
  unsigned char h[12];
  cdx::put_u32le(h + cdx::kHdrRoot, dir_root_);
  cdx::put_u32le(h + cdx::kHdrFree, free_head_);
  cdx::put_u32le(h + cdx::kHdrCounter, counter_);
  before_write(filename_);
  // Note 3: the counter is the last word stored, so a process killed among the three leaves it odd.
  const bool ok = (head_.attach(fd_) && head_.store_u32le(cdx::kHdrRoot, dir_root_) &&
                   head_.store_u32le(cdx::kHdrFree, free_head_) && head_.store_u32le(cdx::kHdrCounter, counter_)) ||
                  ::pwrite(fd_, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
  if (!ok) broken_ = true;
  // Other opens in this process re-read the header; this one's caches are current.
  if (*generation_ == seen_generation_) seen_generation_ = ++*generation_;
  else ++*generation_;
  note_change(*generation_, changed_many_ || !ok);
  return ok;
}

// Note 16.
void CdxFile::note_change(std::uint64_t generation, bool whole) {
  ChangeLog::Change change;
  change.generation = generation;
  change.from = change_from_;
  change.to = counter_;
  change.whole = whole;
  if (!whole) change.pages = std::move(changed_pages_);
  changed_pages_.clear();
  changed_many_ = false;
  changes_->latest.push_back(std::move(change));
  if (changes_->latest.size() > kChangesKept) changes_->latest.pop_front();
}

// Note 16: true when every change since this open last looked was made in this process and
// their pages are dropped; false leaves the caches to the caller.
bool CdxFile::forget_own_changes(std::uint32_t counter) {
  const auto& latest = changes_->latest;
  if (salvage_ || latest.empty() || latest.back().generation != *generation_) return false;
  auto first = latest.end();
  for (auto it = latest.begin(); it != latest.end(); ++it)
    if (it->generation == seen_generation_ + 1) first = it;
  if (first == latest.end()) return false;
  std::uint32_t at = counter_;
  for (auto it = first; it != latest.end(); ++it) {
    if (it->whole || it->from != at) return false;
    at = it->to;
  }
  if (at != counter) return false;
  for (auto it = first; it != latest.end(); ++it)
    for (const std::uint32_t page : it->pages) nodes_.erase(page);
  counts_.clear();
  roots_.clear();
  return true;
}

void CdxFile::drop_caches() {
  nodes_.clear();
  counts_.clear();
  tags_.reset();
  roots_.clear();
}

void CdxFile::suspect_pages() {
  ++pages_epoch_;
  counts_.clear();
  tags_.reset();
  roots_.clear();
}

// Under the write lock the stamp read with the header is the file's: it moves only inside a
// change, and the counter with it.
void CdxFile::move_tag_stamp() {
  ++tag_stamp_;
  unsigned char w[4];
  cdx::put_u32le(w, tag_stamp_);
  before_write(filename_);
  if (!(head_.attach(fd_) && head_.store_u32le(cdx::kHdrTagStamp, tag_stamp_)) &&
      ::pwrite(fd_, w, sizeof w, cdx::kHdrTagStamp) != static_cast<ssize_t>(sizeof w))
    fail(ErrorCode::write, "Index write failed", filename_, errno);
}

std::uint32_t CdxFile::change_counter() {
  Lock lock(*this, false);
  return counter_;
}

// ---- Pages --------------------------------------------------------------------------------

std::string CdxFile::read_page(std::uint32_t offset, std::uint32_t size) {
  if (offset % cdx::kPageSize != 0 || offset + std::uint64_t(size) > file_size_)
    bad(filename_, offset, "page pointer outside the file");
  std::string page(size, '\0');
  if (!map_tried_ && !exclusive_) mapped_counter();
  // Through the map when it reaches the page (note 10): a copy, no system call.
  const bool mapped = map_.mapped() && offset + std::uint64_t(size) <= map_.length();
  const bool whole = mapped ? map_.read(page.data(), size, offset)
                            : ::pread(fd_, page.data(), size, offset) == static_cast<ssize_t>(size);
  std::atomic_thread_fence(std::memory_order_acquire);  // the page is read before the counter
  if (light_ && mapped_counter() != counter_) promote();  // note 10: read past a writer
  if (!whole) bad(filename_, offset, "page could not be read whole");
  return page;
}

// Note 17: most pages another workstation's change leaves suspect are still the file's, so the
// comparison looks at the page where the map holds it instead of copying it out first; the
// counter is checked after it as after any read (note 10).
bool CdxFile::page_is(std::uint32_t offset, const std::string& bytes) {
  if (!map_tried_ && !exclusive_) mapped_counter();
  if (!map_.mapped() || offset % cdx::kPageSize != 0 || offset + std::uint64_t(bytes.size()) > map_.length() ||
      offset + std::uint64_t(bytes.size()) > file_size_)
    return read_page(offset, static_cast<std::uint32_t>(bytes.size())) == bytes;
  bool same = false;
  const bool whole = map_.holds(bytes.data(), bytes.size(), offset, same);
  std::atomic_thread_fence(std::memory_order_acquire);  // the page is read before the counter
  if (light_ && mapped_counter() != counter_) promote();  // note 10: read past a writer
  if (!whole) bad(filename_, offset, "page could not be read whole");
  return same;
}

// Note 11: inside the file through the map, beyond its end (a page just taken from the end)
// with pwrite, which grows it. Either is one write for the kill switch.
void CdxFile::write_at(std::uint32_t offset, const void* data, std::size_t size) {
  wrote_ = true;
  if (changing_ && !changed_many_) {
    // Note 16: every page the bytes touch.
    for (std::uint64_t page = offset - offset % cdx::kPageSize; page < offset + std::uint64_t(size);
         page += cdx::kPageSize)
      changed_pages_.push_back(static_cast<std::uint32_t>(page));
    if (changed_pages_.size() > kPagesNoted) {
      changed_many_ = true;
      changed_pages_.clear();
    }
  }
  before_write(filename_);
  const std::uint64_t end = offset + std::uint64_t(size);
  file_size_ = std::max(file_size_, end);
  if (end <= disk_size_ && store_mapped(offset, data, size)) return;
  if (::pwrite(fd_, data, size, offset) != static_cast<ssize_t>(size)) {
    broken_ = lock_depth_ > 0;
    fail(ErrorCode::write, "Index write failed", filename_, errno);
  }
  disk_size_ = std::max(disk_size_, end);
}

bool CdxFile::store_mapped(std::uint32_t offset, const void* data, std::size_t size) {
  if (exclusive_ || read_only_) return false;
  if (!map_tried_) mapped_counter();
  if (!map_.writable()) return false;
  // A page this process added with pwrite lies beyond what the map last saw: one fstat.
  if (offset + std::uint64_t(size) > map_.length() && !map_.cover(fd_, true)) return false;
  return map_.write(data, size, offset);
}

const std::string& CdxFile::Cached::bytes() const { return image.empty() ? node->page : image; }

CdxFile::NodePtr CdxFile::load(const Tree& tree, std::uint32_t offset, bool keep, bool seeking) {
  const auto it = nodes_.find(offset);
  if (it != nodes_.end() && it->second.epoch == pages_epoch_) {
    if (it->second.node->key_length != tree.key_length) bad(filename_, offset, "page shared by two trees");
    return it->second.node;
  }
  if (offset < cdx::kHeaderSize) bad(filename_, offset, "node pointer into the file header");
  if (it != nodes_.end()) {
    // Note 17: the same bytes for the same kind of tree decode to the same node, whoever wrote
    // them and whatever happened between.
    Cached& cached = it->second;
    if (cached.node->key_length == tree.key_length && cached.pad == tree.pad && cached.file_size <= file_size_ &&
        page_is(offset, cached.bytes())) {
      cached.epoch = pages_epoch_;
      return cached.node;
    }
    nodes_.erase(it);
  }
  std::string page = read_page(offset);
  ++pages_decoded_;
  // A leaf a write scope reads is one it is about to change: the page as another workstation
  // wrote it serves the patch (cdx_node.h, rule 1) where it would be encoded whole again.
  const cdx::NodeContext ctx{tree.key_length, tree.pad, file_size_, &filename_, keep && lock_depth_ > 0 && lock_write_};
  auto node = std::make_shared<Node>(cdx::decode_node(reinterpret_cast<const unsigned char*>(page.data()), offset, ctx));
  if (!ascending(*node, tree.order)) bad(filename_, offset, "keys out of order inside a node");
  if (!keep) return node;
  if (nodes_.size() >= kCacheLimit) nodes_.clear();
  if (seeking && node->leaf) keep_seek_leaf(offset);
  nodes_.emplace(offset, Cached{node, std::move(page), tree.pad, file_size_, pages_epoch_});
  return node;
}

// Note 18: the ring of the last leaves seeks decoded; the one a new leaf replaces leaves the
// cache unless it is no longer what a seek read (an interior page now, or a leaf this open
// wrote since). A ring slot whose page went from the cache meanwhile drops nothing.
void CdxFile::keep_seek_leaf(std::uint32_t offset) {
  if (seek_leaves_.size() < kSeekLeaves) {
    seek_leaves_.push_back(offset);
    return;
  }
  std::uint32_t& slot = seek_leaves_[seek_next_];
  seek_next_ = (seek_next_ + 1) % kSeekLeaves;
  if (const auto it = nodes_.find(slot); it != nodes_.end() && it->second.node->leaf && it->second.node->page.empty())
    nodes_.erase(it);
  slot = offset;
}

// A leaf keeps the page it is written as, so the next key in or out of it patches that page
// instead of encoding every key again (cdx_node.h, rules 1-3).
void CdxFile::store(const Tree& tree, Node node) {
  if (node.leaf && cdx::keep_leaf_page(node, tree.pad)) return store_page(std::move(node), tree.pad);
  unsigned char page[cdx::kPageSize];
  cdx::encode_node(node, tree.pad, page);
  store_page(std::move(node), tree.pad, page);
}

void CdxFile::store_page(Node node, char pad, const unsigned char* page) {
  write_at(node.offset, page ? page : reinterpret_cast<const unsigned char*>(node.page.data()), cdx::kPageSize);
  counts_.clear();
  const std::uint32_t offset = node.offset;
  // Note 17: what was written is what the page is compared with, its own kept page for a leaf.
  nodes_[offset] = Cached{std::make_shared<const Node>(std::move(node)),
                          page ? std::string(reinterpret_cast<const char*>(page), cdx::kPageSize) : std::string(),
                          pad, file_size_, pages_epoch_};
}

std::uint32_t CdxFile::allocate() {
  if (free_head_ == cdx::kNone) {
    const auto offset = static_cast<std::uint32_t>(file_size_);
    file_size_ += cdx::kPageSize;
    return offset;
  }
  const std::uint32_t offset = free_head_;
  if (offset < cdx::kHeaderSize) bad(filename_, cdx::kHdrFree, "free-list pointer into the header");
  const std::string page = read_page(offset);
  free_head_ = cdx::get_u32le(reinterpret_cast<const unsigned char*>(page.data()));
  nodes_.erase(offset);
  return offset;
}

void CdxFile::release_page(std::uint32_t offset) {
  unsigned char page[cdx::kPageSize] = {};
  cdx::put_u32le(page, free_head_);
  write_at(offset, page, sizeof page);
  free_head_ = offset;
  nodes_.erase(offset);
}

void CdxFile::set_root(Tree& tree, std::uint32_t root) {
  tree.root = root;
  if (tree.header == cdx::kDirectoryOffset) {
    dir_root_ = root;
    return;
  }
  unsigned char r[4];
  cdx::put_u32le(r, root);
  write_at(tree.header + cdx::kHdrRoot, r, sizeof r);
  roots_[tree.header] = root;
}

// ---- Tags ---------------------------------------------------------------------------------

CdxFile::Tree CdxFile::directory_tree() {
  Tree t;
  t.header = cdx::kDirectoryOffset;
  t.root = dir_root_;
  t.key_length = cdx::kTagNameLength;
  t.order = KeyOrder(KeyType::numeric);  // tag names order by plain bytes
  t.pad = ' ';
  return t;
}

CdxFile::Tree CdxFile::tree_at(std::uint32_t header) {
  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  for (const auto& tag : *tags_) {
    if (tag.header != header) continue;
    Tree t;
    t.header = header;
    const auto root = roots_.find(header);
    t.root = root != roots_.end() ? root->second : read_root(header);
    t.key_length = tag.key_length;
    t.order = KeyOrder(tag.type);
    t.pad = key_pad(tag.type);
    return t;
  }
  fail(ErrorCode::internal, "Tag header not in the directory", filename_);
}

// A cursor asks on every seek by the name the file keeps (upper case, no trailing blank), which
// is found without making the name again; any other spelling is made into that one first.
CdxFile::Tree CdxFile::tag_tree(std::string_view name) {
  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  for (const auto& tag : *tags_)
    if (tag.name == name) return tree_at(tag.header);
  const std::string wanted = trim_right(tag_key(name));
  for (const auto& tag : *tags_)
    if (tag.name == wanted) return tree_at(tag.header);
  fail(ErrorCode::argument, "Tag not found: " + wanted, filename_);
}

TagInfo CdxFile::read_tag_header(std::uint32_t header, std::string name) {
  if (header % cdx::kPageSize != 0 || header < cdx::kHeaderSize)
    bad(filename_, header, "tag header pointer is no page");
  const std::string page = read_page(header, cdx::kHeaderSize);
  const auto* h = reinterpret_cast<const unsigned char*>(page.data());
  TagInfo tag;
  tag.name = std::move(name);
  tag.header = header;
  tag.key_length = cdx::get_u16le(h + cdx::kHdrKeyLength);
  const unsigned char type = h[cdx::kHdrKeyType];
  tag.type = type == 'N' ? KeyType::numeric : type == 'D' ? KeyType::date : KeyType::character;
  if (type != 0 && type != 'C' && type != 'N' && type != 'D') bad(filename_, header, "unknown key type");
  if (tag.key_length < 1 || tag.key_length > cdx::kMaxKeyLength ||
      (tag.type != KeyType::character && tag.key_length != kNumericKeyLength))
    bad(filename_, header, "key length " + std::to_string(tag.key_length));
  if (cdx::get_u16le(h + cdx::kHdrOrder) != 0)
    fail(ErrorCode::open, "Descending tags are not supported: " + tag.name, filename_);
  const std::size_t key_len = cdx::get_u16le(h + cdx::kHdrKeyExprLength);
  const std::size_t for_len = cdx::get_u16le(h + cdx::kHdrForLength);
  if (key_len + for_len > cdx::kPoolSize) bad(filename_, header, "expression lengths beyond the pool");
  const char* pool = page.data() + cdx::kHdrPool;
  tag.key_expr.assign(pool, strnlen(pool, key_len));
  tag.for_expr.assign(pool + key_len, strnlen(pool + key_len, for_len));
  checked_root(header, cdx::get_u32le(h + cdx::kHdrRoot));
  return tag;
}

std::uint32_t CdxFile::read_root(std::uint32_t header) {
  if (header % cdx::kPageSize != 0 || header < cdx::kHeaderSize)
    bad(filename_, header, "tag header pointer is no page");
  const std::string page = read_page(header, cdx::kPageSize);
  return checked_root(header, cdx::get_u32le(reinterpret_cast<const unsigned char*>(page.data()) + cdx::kHdrRoot));
}

std::uint32_t CdxFile::checked_root(std::uint32_t header, std::uint32_t root) {
  if (root % cdx::kPageSize != 0 || root < cdx::kHeaderSize || root + std::uint64_t(cdx::kPageSize) > file_size_)
    bad(filename_, header, "tag root pointer outside the file");
  roots_[header] = root;
  return root;
}

std::vector<TagInfo> CdxFile::read_tags() {
  std::vector<TagInfo> tags;
  const Tree dir = directory_tree();
  auto path = descend(dir, [](std::string_view, std::uint32_t) { return false; });
  NodePtr leaf = path.back().node;
  for (;;) {
    for (std::size_t i = 0; i < leaf->size(); ++i)
      tags.push_back(read_tag_header(leaf->recnos[i], trim_right(std::string(leaf->key(i)))));
    if (leaf->right == cdx::kNone) break;
    NodePtr next = load(dir, leaf->right);
    if (!next->leaf || next->left != leaf->offset || next->size() == 0 ||
        dir.compare(leaf->key(leaf->size() - 1), leaf->recnos.back(), next->key(0), next->recnos[0]) >= 0)
      bad(filename_, leaf->right, "tag directory sibling link");
    leaf = next;
  }
  std::sort(tags.begin(), tags.end(), [](const TagInfo& a, const TagInfo& b) { return a.header < b.header; });
  for (std::size_t i = 0; i < tags.size(); ++i) {
    tags[i].number = static_cast<std::uint32_t>(i + 1);
    if (i > 0 && tags[i].header == tags[i - 1].header) bad(filename_, tags[i].header, "two tags share a header");
  }
  return tags;
}

std::vector<TagInfo> CdxFile::tags() { return *tag_list(); }

std::shared_ptr<const std::vector<TagInfo>> CdxFile::tag_list() {
  return retrying([&] {
    Lock lock(*this, false, true);
    if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
    return tags_;
  });
}

std::optional<TagInfo> CdxFile::find_tag(std::string_view name) {
  const auto list = tag_list();
  if (const TagInfo* tag = tag_named(*list, name)) return *tag;
  return std::nullopt;
}

// The name as tag_key() and trim_right() would make it (its first bytes up to a tag name's
// length, upper case, no trailing blanks or zeros), compared byte by byte in place.
const TagInfo* CdxFile::tag_named(const std::vector<TagInfo>& list, std::string_view name) {
  name = name.substr(0, std::min<std::size_t>(name.size(), cdx::kTagNameLength));
  auto upper_at = [&](std::size_t i) { return static_cast<char>(rt::core::upper_char(static_cast<unsigned char>(name[i]))); };
  while (!name.empty() && (upper_at(name.size() - 1) == ' ' || upper_at(name.size() - 1) == '\0')) name.remove_suffix(1);
  for (const TagInfo& tag : list) {
    if (tag.name.size() != name.size()) continue;
    std::size_t i = 0;
    while (i < name.size() && tag.name[i] == upper_at(i)) ++i;
    if (i == name.size()) return &tag;
  }
  return nullptr;
}

std::string CdxFile::normal_key(const Tree& tree, std::string_view key) const {
  std::string k(key.substr(0, tree.key_length));
  k.resize(tree.key_length, tree.pad);
  return k;
}

TagSpec CdxFile::checked_spec(const TagSpec& tag_spec) const {
  TagSpec s = tag_spec;
  s.name = trim_right(rt::core::upper(tag_spec.name));
  if (s.name.empty() || s.name.size() > cdx::kTagNameLength)
    fail(ErrorCode::argument, "Tag name must have 1 to 10 characters: " + s.name, filename_);
  if (s.type != KeyType::character) s.key_length = kNumericKeyLength;
  if (s.key_length < 1 || s.key_length > cdx::kMaxKeyLength)
    fail(ErrorCode::argument, "Key length must be 1 to 240: " + std::to_string(s.key_length), filename_);
  if (s.key_expr.empty() || s.key_expr.size() + 1 + (s.for_expr.empty() ? 0 : s.for_expr.size() + 1) > cdx::kPoolSize)
    fail(ErrorCode::argument, "Key and FOR expressions must fit 512 bytes", filename_);
  return s;
}

TagInfo CdxFile::add_tag(const TagSpec& tag_spec, const std::vector<IndexEntry>& entries) {
  const TagSpec s = checked_spec(tag_spec);
  KeySorter keys(s.type, s.key_length, std::filesystem::path(filename_).parent_path());
  for (const auto& e : entries) keys.add(e.key, e.recno);
  return add_tag(s, keys);
}

TagInfo CdxFile::add_tag(const TagSpec& tag_spec, KeySorter& keys) {
  const TagSpec s = checked_spec(tag_spec);
  if (keys.type() != s.type || keys.key_length() != s.key_length)
    fail(ErrorCode::internal, "Index keys sorted for another key type or length", filename_);

  Lock lock(*this, true);
  Tree tree;
  tree.key_length = s.key_length;
  tree.order = KeyOrder(s.type);
  tree.pad = key_pad(s.type);

  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  std::optional<TagInfo> old;
  for (const auto& tag : *tags_)
    if (tag.name == s.name) old = tag;
  begin_change();
  move_tag_stamp();  // note 15: a tag replaced under its name may have a new key
  std::vector<std::uint32_t> reuse;
  if (old) {
    // The new tree takes the old one's pages, so a rebuild does not grow the file. A damaged
    // old tree is left where it lies: the rebuild must not depend on it.
    try {
      reuse = tree_pages(tree_at(old->header));
    } catch (const rt::core::RuntimeError& e) {
      if (e.error().code != ErrorCode::corruption) throw;
    }
    tree.header = old->header;
  } else {
    tree.header = static_cast<std::uint32_t>(file_size_);
    file_size_ += cdx::kHeaderSize;
  }
  write_tag(s, tree, keys, reuse);
  release_pages(reuse);
  if (!old) {
    Tree dir = directory_tree();
    insert_entry(dir, s.name, tree.header);
  }
  tags_.reset();
  roots_.clear();
  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  for (const auto& tag : *tags_)
    if (tag.header == tree.header) return tag;
  fail(ErrorCode::internal, "New tag missing from the directory", filename_);
}

void CdxFile::write_tag(const TagSpec& tag_spec, Tree& tree, KeySorter& keys, std::vector<std::uint32_t>& reuse) {
  tree.root = build(tree, keys, reuse);
  const std::uint8_t options = cdx::kOptCompact | cdx::kOptCompound | (tag_spec.for_expr.empty() ? 0 : cdx::kOptFor);
  const std::string header = header_page(tree.root, cdx::kNone, 0, tag_spec, options);
  write_at(tree.header, header.data(), header.size());
}

bool CdxFile::delete_tag(std::string_view name) {
  Lock lock(*this, true);
  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  const std::string wanted = trim_right(tag_key(name));
  auto it = std::find_if(tags_->begin(), tags_->end(), [&](const TagInfo& t) { return t.name == wanted; });
  if (it == tags_->end()) return false;
  const std::uint32_t header = it->header;
  Tree tree = tree_at(header);
  begin_change();
  move_tag_stamp();  // note 15
  Tree dir = directory_tree();
  if (!delete_entry(dir, tag_key(wanted), header)) bad(filename_, header, "tag missing from the directory");
  try {
    release_pages(tree_pages(tree));
  } catch (const rt::core::RuntimeError& e) {
    if (e.error().code != ErrorCode::corruption) throw;
  }
  release_page(header);
  release_page(header + cdx::kPageSize);
  tags_.reset();
  roots_.clear();
  return true;
}

// Interior nodes are read whole and checked; leaves only by their attributes, so taking
// over a large tree does not decode (and cache) every leaf of it.
std::vector<std::uint32_t> CdxFile::tree_pages(const Tree& tree) {
  int leaf_depth = 0;
  for (NodePtr n = load(tree, tree.root); !n->leaf; n = load(tree, n->children.front())) {
    if (++leaf_depth > kMaxDepth || n->children.empty()) bad(filename_, n->offset, "tree deeper than 32 levels");
  }
  std::vector<std::uint32_t> pages, level{tree.root};
  for (int depth = 0; !level.empty(); ++depth) {
    std::vector<std::uint32_t> below;
    for (const std::uint32_t offset : level) {
      pages.push_back(offset);
      if (pages.size() > file_size_ / cdx::kPageSize) bad(filename_, offset, "tree has a loop");
      if (depth == leaf_depth) {
        if (offset < cdx::kHeaderSize) bad(filename_, offset, "node pointer into the file header");
        const std::string head = read_page(offset, cdx::kNodeLeft);
        const std::uint16_t attr = cdx::get_u16le(reinterpret_cast<const unsigned char*>(head.data()));
        if (attr != (depth == 0 ? cdx::kAttrLeaf | cdx::kAttrRoot : cdx::kAttrLeaf))
          bad(filename_, offset, "leaves on different levels");
        continue;
      }
      NodePtr n = load(tree, offset);
      if (n->leaf) bad(filename_, offset, "leaves on different levels");
      below.insert(below.end(), n->children.begin(), n->children.end());
    }
    level = std::move(below);
  }
  std::sort(pages.begin(), pages.end());
  if (std::adjacent_find(pages.begin(), pages.end()) != pages.end()) bad(filename_, tree.root, "tree shares pages");
  return pages;
}

// The same chain page by page release_page() would make (each page points at the one
// released before it), written a contiguous stretch at a time.
void CdxFile::release_pages(const std::vector<std::uint32_t>& pages) {
  std::string stretch;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string page(cdx::kPageSize, '\0');
    cdx::put_u32le(reinterpret_cast<unsigned char*>(page.data()), free_head_);
    free_head_ = pages[i];
    nodes_.erase(pages[i]);
    stretch += page;
    if (i + 1 == pages.size() || pages[i + 1] != pages[i] + cdx::kPageSize) {
      const std::uint32_t first = pages[i] + cdx::kPageSize - static_cast<std::uint32_t>(stretch.size());
      write_at(first, stretch.data(), stretch.size());
      stretch.clear();
    }
  }
}

// ---- Keys ---------------------------------------------------------------------------------

void CdxFile::insert_key(std::string_view tag, std::string_view key, std::uint32_t recno) {
  if (recno == 0) fail(ErrorCode::argument, "Record number 0 in an index", filename_);
  Lock lock(*this, true);
  Tree tree = tag_tree(tag);
  insert_entry(tree, key, recno);
}

bool CdxFile::delete_key(std::string_view tag, std::string_view key, std::uint32_t recno) {
  Lock lock(*this, true);
  Tree tree = tag_tree(tag);
  return delete_entry(tree, key, recno);
}

std::uint64_t CdxFile::key_count(std::string_view tag) {
  return retrying([&] {
    Lock lock(*this, false);
    const Tree tree = tag_tree(tag);
    return subtree_count(tree, tree.root, 0);
  });
}

std::vector<IndexEntry> CdxFile::entries(std::string_view tag) {
  return retrying([&] { return all_entries(tag); });
}

std::vector<IndexEntry> CdxFile::all_entries(std::string_view tag) {
  Lock lock(*this, false);
  const Tree tree = tag_tree(tag);
  std::vector<IndexEntry> out;
  auto path = descend(tree, [](std::string_view, std::uint32_t) { return false; });
  NodePtr leaf = path.back().node;
  for (;;) {
    for (std::size_t i = 0; i < leaf->size(); ++i) out.push_back({std::string(leaf->key(i)), leaf->recnos[i]});
    if (leaf->right == cdx::kNone) break;
    NodePtr next = load(tree, leaf->right);
    if (!next->leaf || next->root || next->left != leaf->offset || next->size() == 0 ||
        tree.compare(out.back().key, out.back().recno, next->key(0), next->recnos[0]) >= 0)
      bad(filename_, leaf->right, "leaf sibling link or order");
    leaf = next;
  }
  return out;
}

void CdxFile::insert_entry(Tree& tree, std::string_view key, std::uint32_t recno) {
  const std::string k = normal_key(tree, key);
  auto path = descend_to(tree, k, recno);
  const Step& at = path.back();
  if (at.index < at.node->size() && at.node->recnos[at.index] == recno && at.node->key(at.index) == k) return;
  begin_change();
  Node contents = at.node->copy_with_room(1);
  cdx::leaf_insert(contents, at.index, k, recno, tree.pad);
  replace(tree, path, path.size() - 1, std::move(contents));
}

bool CdxFile::delete_entry(Tree& tree, std::string_view key, std::uint32_t recno) {
  const std::string k = normal_key(tree, key);
  auto path = descend_to(tree, k, recno);
  const Step& at = path.back();
  if (at.index >= at.node->size() || at.node->recnos[at.index] != recno || at.node->key(at.index) != k) return false;
  begin_change();
  Node contents = *at.node;
  cdx::leaf_erase(contents, at.index, tree.pad);
  replace(tree, path, path.size() - 1, std::move(contents));
  return true;
}

// ---- Tree search (notes 4, 6) -------------------------------------------------------------

std::vector<CdxFile::Step> CdxFile::descend(const Tree& tree, const Before& before, bool seeking) {
  std::vector<Step> path;
  path.reserve(8);  // deeper trees are rare: one allocation for every change of one key
  std::uint32_t offset = tree.root;
  for (int depth = 0; depth <= kMaxDepth; ++depth) {
    NodePtr n = load(tree, offset, true, seeking);
    if (n->root != (depth == 0)) bad(filename_, offset, "root flag on the wrong node");
    if (depth > 0) {
      const Step& up = path.back();
      if (n->size() == 0 || n->recnos.back() != up.node->recnos[up.index] ||
          n->key(n->size() - 1) != up.node->key(up.index))
        bad(filename_, offset, "node's last key differs from its parent's entry");
    }
    std::size_t lo = 0, hi = n->size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (before(n->key(mid), n->recnos[mid])) lo = mid + 1;
      else hi = mid;
    }
    if (n->leaf) {
      path.push_back({n, lo});
      return path;
    }
    if (lo == n->size()) lo = n->size() - 1;  // everything is before: the end of the last child
    path.push_back({n, lo});
    offset = n->children[lo];
  }
  bad(filename_, tree.root, "tree deeper than 32 levels");
}

// The search is one reference to what is sought: small enough to live inside the
// std::function, so finding one entry allocates nothing for it.
std::vector<CdxFile::Step> CdxFile::descend_to(const Tree& tree, const std::string& key, std::uint32_t recno) {
  const struct {
    const Tree& tree;
    const std::string& key;
    std::uint32_t recno;
  } sought{tree, key, recno};
  return descend(tree, [&sought](std::string_view k, std::uint32_t r) {
    return sought.tree.compare(k, r, sought.key, sought.recno) < 0;
  });
}

std::uint64_t CdxFile::subtree_count(const Tree& tree, std::uint32_t offset, int depth) {
  if (auto it = counts_.find(offset); it != counts_.end()) return it->second;
  if (depth > kMaxDepth) bad(filename_, offset, "tree deeper than 32 levels");
  NodePtr n = load(tree, offset);
  std::uint64_t count = n->size();
  if (!n->leaf) {
    count = 0;
    for (auto c : n->children) count += subtree_count(tree, c, depth + 1);
  }
  counts_[offset] = count;
  return count;
}

std::uint64_t CdxFile::rank(const Tree& tree, const Before& before) {
  std::uint64_t total = 0;
  std::uint32_t offset = tree.root;
  for (int depth = 0; depth <= kMaxDepth; ++depth) {
    NodePtr n = load(tree, offset);
    std::size_t lo = 0, hi = n->size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (before(n->key(mid), n->recnos[mid])) lo = mid + 1;
      else hi = mid;
    }
    if (n->leaf) return total + lo;
    for (std::size_t i = 0; i < lo; ++i) total += subtree_count(tree, n->children[i], depth + 1);
    if (lo == n->size()) return total;
    offset = n->children[lo];
  }
  bad(filename_, tree.root, "tree deeper than 32 levels");
}

// ---- Tree change --------------------------------------------------------------------------

// path[level] gets `contents` as its new entries. A node that no longer fits is split
// into as many siblings as needed, an emptied one leaves its level, and the parent's
// entries follow (its entry carries the child's highest key, note 6).
void CdxFile::replace(Tree& tree, std::vector<Step>& path, std::size_t level, Node contents) {
  const Node& old = *path[level].node;
  const bool is_root = level == 0;
  if (contents.size() == 0) {
    if (is_root) {
      Node empty;
      empty.offset = old.offset;
      empty.root = true;
      empty.key_length = tree.key_length;
      store(tree, std::move(empty));
      return;
    }
    if (old.left != cdx::kNone) {
      Node l = *load(tree, old.left);
      l.right = old.right;
      store(tree, std::move(l));
    }
    if (old.right != cdx::kNone) {
      Node r = *load(tree, old.right);
      r.left = old.left;
      store(tree, std::move(r));
    }
    release_page(old.offset);
    Node parent = *path[level - 1].node;
    parent.erase(path[level - 1].index);
    replace(tree, path, level - 1, std::move(parent));
    return;
  }

  std::vector<Node> groups;
  auto start_group = [&] {
    Node g;
    g.leaf = contents.leaf;
    g.key_length = tree.key_length;
    groups.push_back(std::move(g));
  };
  // The common change, a key in or out of a leaf that still fits its page, keeps the leaf as
  // it is: no entry is copied again into a group of one, and its page is the one the edit
  // patched, or encoded by the pass that finds it fits (with the place, siblings and root
  // flag it keeps).
  contents.key_length = tree.key_length;
  bool encoded = false;
  if (contents.leaf) {
    contents.offset = old.offset;
    contents.left = old.left;
    contents.right = old.right;
    contents.root = is_root;
    encoded = cdx::keep_leaf_page(contents, tree.pad);
  }
  if (encoded) {
    groups.push_back(std::move(contents));
  } else if (contents.leaf) {
    start_group();
    cdx::LeafSpace space(tree.key_length, tree.pad);
    for (std::size_t i = 0; i < contents.size(); ++i) {
      if (!space.take(contents.key(i), contents.recnos[i])) {
        start_group();
        space.reset();
        space.take(contents.key(i), contents.recnos[i]);
      }
      groups.back().append(contents.key(i), contents.recnos[i]);
    }
    // The greedy cut leaves the left leaf full: right for keys appended at the end of the
    // last leaf, wasteful elsewhere, where an even cut leaves room on both sides.
    if (groups.size() == 2 && old.right != cdx::kNone) {
      const std::size_t half = contents.size() / 2;
      auto fits = [&](std::size_t from, std::size_t to) {
        cdx::LeafSpace part(tree.key_length, tree.pad);
        for (std::size_t i = from; i < to; ++i)
          if (!part.take(contents.key(i), contents.recnos[i])) return false;
        return true;
      };
      if (half > 0 && half < groups[0].size() && fits(half, contents.size())) {
        groups.clear();
        start_group();
        for (std::size_t i = 0; i < contents.size(); ++i) {
          if (i == half) start_group();
          groups.back().append(contents.key(i), contents.recnos[i]);
        }
      }
    }
  } else if (contents.size() <= cdx::interior_capacity(tree.key_length)) {
    // The common change above a leaf, its entry's key moved (a key appended at a leaf's end
    // does it each time): the node still fits its page and is the one group as it stands,
    // rather than its entries copied one by one into a new node.
    contents.page.clear();
    contents.key_at.clear();
    groups.push_back(std::move(contents));
  } else {
    start_group();
    const std::size_t capacity = cdx::interior_capacity(tree.key_length);
    for (std::size_t i = 0; i < contents.size(); ++i) {
      if (groups.back().size() == capacity) start_group();
      groups.back().append(contents.key(i), contents.recnos[i], contents.children[i]);
    }
  }
  groups[0].offset = old.offset;
  for (std::size_t i = 1; i < groups.size(); ++i) groups[i].offset = allocate();
  groups.front().left = old.left;
  groups.back().right = old.right;
  for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
    groups[i].right = groups[i + 1].offset;
    groups[i + 1].left = groups[i].offset;
  }
  if (groups.size() > 1 && old.right != cdx::kNone) {
    Node r = *load(tree, old.right);
    r.left = groups.back().offset;
    store(tree, std::move(r));
  }
  groups[0].root = is_root && groups.size() == 1;

  std::vector<IndexEntry> tops;
  std::vector<std::uint32_t> offsets;
  for (const auto& g : groups) {
    tops.push_back({std::string(g.key(g.size() - 1)), g.recnos.back()});
    offsets.push_back(g.offset);
  }
  const std::size_t index = is_root ? 0 : path[level - 1].index;
  const bool same_top = !is_root && groups.size() == 1 && tops[0].recno == path[level - 1].node->recnos[index] &&
                        tops[0].key == path[level - 1].node->key(index);
  if (encoded) store_page(std::move(groups[0]), tree.pad);
  else for (auto& g : groups) store(tree, std::move(g));
  if (is_root) {
    if (offsets.size() > 1) grow_root(tree, std::move(tops), std::move(offsets));
    return;
  }
  if (same_top) return;
  Node parent = *path[level - 1].node;
  parent.erase(index);
  for (std::size_t i = 0; i < tops.size(); ++i) parent.insert(index + i, tops[i].key, tops[i].recno, offsets[i]);
  replace(tree, path, level - 1, std::move(parent));
}

// The old root split: new interior levels go on top until one node holds them all.
void CdxFile::grow_root(Tree& tree, std::vector<IndexEntry> tops, std::vector<std::uint32_t> children) {
  const std::size_t capacity = cdx::interior_capacity(tree.key_length);
  for (;;) {
    std::vector<Node> level;
    for (std::size_t i = 0; i < tops.size(); ++i) {
      if (level.empty() || level.back().size() == capacity) {
        Node n;
        n.leaf = false;
        n.key_length = tree.key_length;
        n.offset = allocate();
        level.push_back(std::move(n));
      }
      level.back().append(tops[i].key, tops[i].recno, children[i]);
    }
    for (std::size_t i = 0; i + 1 < level.size(); ++i) {
      level[i].right = level[i + 1].offset;
      level[i + 1].left = level[i].offset;
    }
    level[0].root = level.size() == 1;
    tops.clear();
    children.clear();
    for (auto& n : level) {
      tops.push_back({std::string(n.key(n.size() - 1)), n.recnos.back()});
      children.push_back(n.offset);
      store(tree, std::move(n));
    }
    if (children.size() == 1) {
      set_root(tree, children[0]);
      return;
    }
  }
}

// Bulk build from sorted entries: full leaves, then interior levels bottom-up (note 7). Pages
// are taken in creation order from `reuse` (the replaced tree's, ascending), then from the
// free list and the end of the file; the pages taken leave `reuse`. A page's right sibling
// is the next page taken, known as soon as the node is full, so nodes stream to the file
// through one buffer and only the highest entry of each node waits for the level above.
// Returns the root offset.
std::uint32_t CdxFile::build(const Tree& tree, KeySorter& keys, std::vector<std::uint32_t>& reuse) {
  constexpr std::size_t kWriteBytes = std::size_t(1) << 20;
  std::size_t reused = 0;
  auto next_page = [&]() -> std::uint32_t {
    if (reused < reuse.size()) return reuse[reused++];
    if (file_size_ + cdx::kPageSize > 0xFFFFFE00u) fail(ErrorCode::write, "Index file would pass 4 GB", filename_);
    return allocate();
  };
  std::string buffer;
  std::uint32_t buffer_at = 0;
  auto flush = [&] {
    if (!buffer.empty()) write_at(buffer_at, buffer.data(), buffer.size());
    buffer.clear();
  };
  // The highest entry and the offset of every node of the level under construction.
  struct Tops {
    std::string keys;
    std::vector<std::uint32_t> recnos, offsets;
  };
  Tops below, level;
  auto emit = [&](Node& n, std::uint32_t right) {
    n.right = right;
    n.root = right == cdx::kNone && n.left == cdx::kNone;
    if (n.size() > 0) {
      level.keys += n.key(n.size() - 1);
      level.recnos.push_back(n.recnos.back());
      level.offsets.push_back(n.offset);
    }
    if (!buffer.empty() && (buffer_at + buffer.size() != n.offset || buffer.size() >= kWriteBytes)) flush();
    if (buffer.empty()) buffer_at = n.offset;
    buffer.resize(buffer.size() + cdx::kPageSize);
    cdx::encode_node(n, tree.pad, reinterpret_cast<unsigned char*>(buffer.data() + buffer.size() - cdx::kPageSize));
    // The next node of the level starts empty on the page just taken.
    n.keys.clear();
    n.recnos.clear();
    n.children.clear();
    n.left = n.offset;
    n.offset = right;
  };
  Node node;
  node.leaf = true;
  node.key_length = tree.key_length;
  node.offset = next_page();
  cdx::LeafSpace space(tree.key_length, tree.pad);
  keys.drain([&](std::string_view key, std::uint32_t recno) {
    if (!space.take(key, recno)) {
      emit(node, next_page());
      space.reset();
      space.take(key, recno);
    }
    node.append(key, recno);
  });
  std::uint32_t root = node.offset;
  emit(node, cdx::kNone);
  const std::size_t capacity = cdx::interior_capacity(tree.key_length);
  while (level.offsets.size() > 1) {
    std::swap(below, level);
    level = Tops{};
    node.leaf = false;
    node.left = cdx::kNone;
    node.offset = next_page();
    for (std::size_t i = 0; i < below.offsets.size(); ++i) {
      if (node.size() == capacity) emit(node, next_page());
      node.append(std::string_view(below.keys).substr(i * tree.key_length, tree.key_length), below.recnos[i],
                  below.offsets[i]);
    }
    root = node.offset;
    emit(node, cdx::kNone);
  }
  flush();
  reuse.erase(reuse.begin(), reuse.begin() + static_cast<long>(reused));
  nodes_.clear();  // reused pages may be cached with their old contents
  counts_.clear();
  return root;
}

// ---- Full check ---------------------------------------------------------------------------

// The page a pointer names in check()'s map of pages seen; a pointer into the header, off a
// page boundary or past the end of the file is damage, reported before the map is touched.
std::size_t CdxFile::page_number(std::uint32_t offset, const std::vector<std::uint8_t>& seen) const {
  if (offset % cdx::kPageSize != 0 || offset < cdx::kHeaderSize || offset / cdx::kPageSize >= seen.size())
    bad(filename_, offset, "page pointer outside the file");
  return offset / cdx::kPageSize;
}

void CdxFile::check_tree(const Tree& tree, std::vector<std::uint8_t>& seen) {
  std::vector<std::vector<NodePtr>> levels;
  int leaf_depth = -1;
  std::string prev_key;
  std::uint32_t prev_recno = 0;
  bool have_prev = false;
  struct Item {
    std::uint32_t offset;
    int depth;
    NodePtr parent;
    std::size_t index;
  };
  std::vector<Item> todo{{tree.root, 0, nullptr, 0}};
  while (!todo.empty()) {
    Item it = todo.back();
    todo.pop_back();
    if (it.depth > kMaxDepth) bad(filename_, it.offset, "tree deeper than 32 levels");
    const std::size_t page = page_number(it.offset, seen);
    if (seen[page]) bad(filename_, it.offset, "page used twice");
    seen[page] = 1;
    NodePtr n = load(tree, it.offset);
    if (n->root != (it.depth == 0)) bad(filename_, it.offset, "root flag on the wrong node");
    if (it.parent && (n->size() == 0 || n->recnos.back() != it.parent->recnos[it.index] ||
                      n->key(n->size() - 1) != it.parent->key(it.index)))
      bad(filename_, it.offset, "node's last key differs from its parent's entry");
    if (levels.size() <= static_cast<std::size_t>(it.depth)) levels.resize(it.depth + 1);
    levels[it.depth].push_back(n);
    if (n->leaf) {
      if (leaf_depth >= 0 && leaf_depth != it.depth) bad(filename_, it.offset, "leaves on different levels");
      leaf_depth = it.depth;
      for (std::size_t i = 0; i < n->size(); ++i) {
        if (have_prev && tree.compare(prev_key, prev_recno, n->key(i), n->recnos[i]) >= 0)
          bad(filename_, it.offset, "keys out of order across nodes");
        prev_key.assign(n->key(i));
        prev_recno = n->recnos[i];
        have_prev = true;
      }
      continue;
    }
    for (std::size_t i = n->size(); i-- > 0;) todo.push_back({n->children[i], it.depth + 1, n, i});
  }
  for (const auto& level : levels)
    for (std::size_t i = 0; i < level.size(); ++i) {
      const std::uint32_t left = i == 0 ? cdx::kNone : level[i - 1]->offset;
      const std::uint32_t right = i + 1 == level.size() ? cdx::kNone : level[i + 1]->offset;
      if (level[i]->left != left || level[i]->right != right)
        bad(filename_, level[i]->offset, "sibling links do not match the tree");
    }
}

void CdxFile::check() {
  Lock lock(*this, false);
  std::vector<std::uint8_t> seen(file_size_ / cdx::kPageSize, 0);
  seen[0] = seen[1] = 1;
  check_tree(directory_tree(), seen);
  if (!tags_) tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  for (const auto& tag : *tags_) {
    for (std::uint32_t at = tag.header; at < tag.header + cdx::kHeaderSize; at += cdx::kPageSize) {
      const std::size_t page = page_number(at, seen);
      if (seen[page]) bad(filename_, tag.header, "tag header overlaps another page");
      seen[page] = 1;
    }
    check_tree(tree_at(tag.header), seen);
  }
  for (std::uint32_t p = free_head_; p != cdx::kNone;) {
    const std::size_t page = page_number(p, seen);
    if (seen[page]) bad(filename_, p, "free page in use or free list loops");
    seen[page] = 1;
    p = cdx::get_u32le(reinterpret_cast<const unsigned char*>(read_page(p).data()));
  }
}

void CdxFile::check_roots() {
  Lock lock(*this, false);
  // The directory and the tag headers are read afresh: a list cached by an earlier call would
  // spare exactly the pages this check is for.
  tags_ = std::make_shared<const std::vector<TagInfo>>(read_tags());
  for (const auto& tag : *tags_) {
    const Tree tree = tree_at(tag.header);
    const NodePtr root = load(tree, tree.root, false);
    if (!root->root) bad(filename_, tree.root, "root flag on the wrong node");
    if (root->left != cdx::kNone || root->right != cdx::kNone) bad(filename_, tree.root, "root node with siblings");
  }
}

}  // namespace rt::dbf
