// Closed shared opens kept for the next open of the same file in this process. The posting
// code opens its tables by name and closes them at its end, so one stored entry opens and
// closes a dozen files; a parked open saves that open's descriptor, maps and parsed header,
// and its reuse costs a stat and the open-mode lock instead.
//
// Rules (the table and index opens cite them):
//  1. Only a shared open that ends cleanly is parked (never a damaged one, nor one inside a
//     lock scope), and a parked open holds no lock at all: every range of its descriptor is
//     released before it is parked, the open-mode byte of locks.h note 2 with it, so an
//     exclusive open, here or in another process, succeeds at once after our close.
//  2. Entries are keyed by the path asked for and the kind of open (read-only or writable);
//     taking an entry removes it, so no two live opens ever share a descriptor. An exclusive
//     open never takes a parked one and is never parked: it opens afresh and takes the
//     open-mode byte as a write lock, which no parked open stands in the way of (rule 1).
//  3. An entry is reused only when the path still names the file it holds (device and inode
//     by one stat: a file replaced by rename, or deleted and made again, is a new inode while
//     the parked descriptor keeps the old one alive) and the file is not shorter than its
//     map (a map of a cut file faults). The owner checks its own bytes on top: the table its
//     header's structure bytes, the index its change counter. Whatever fails, the entry is
//     closed and the open goes the fresh way, which reports what it finds as it always did.
//  4. Bounded: at most kParked entries of each kind, the least recently parked closed first.
//  5. A forked child closes every parked open it inherited before it can reuse one: OFD locks
//     belong to the open file description, which a fork shares, so parent and child reusing
//     one would no longer exclude each other. Closing releases nothing of the parent's: a
//     parked open holds no lock (rule 1) and live opens are not the cache's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rt::dbf {

//! What one stat tells of a file: which file it is, and marks that move when it is written.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;

  bool same_file(const FileId& o) const { return dev == o.dev && ino == o.ino; }
  //! Same file, same size and neither time moved: nobody wrote it in between (as far as the
  //! clock tells: stores through a map may not move the times, so this only ever adds to a
  //! check of the file's own change marks).
  bool unchanged(const FileId& o) const {
    return same_file(o) && size == o.size && mtime_ns == o.mtime_ns && ctime_ns == o.ctime_ns;
  }
};

//! What a stat (or fstat) told.
FileId file_id(const struct stat& st);
//! The regular file `path` names now (one stat, following links); nullopt when it names none.
std::optional<FileId> identify(const char* path);
//! The file of an open descriptor (one fstat); nullopt when the system cannot tell.
std::optional<FileId> identify(int fd);

namespace open_cache {

inline constexpr std::size_t kParked = 32;

//! The key of an open of `asked` (rule 2): the name asked for and the kind of open.
std::string key(const std::filesystem::path& asked, bool read_only);
//! Rule 3 for a parked open of `held` under `filename` (the name the open found for `asked`):
//! what one stat tells of the file now, when it is still that file, no shorter than `mapped`
//! bytes, and no file named exactly as asked has come up beside one matched without case;
//! nullopt otherwise.
std::optional<FileId> still_the_file(const std::string& filename, const std::filesystem::path& asked,
                                     const FileId& held, std::uint64_t mapped);

//! Fork handlers (pthread_atfork): `child` runs in every forked child (rule 5) before the
//! child's code goes on; `prepare` and `parent` around the fork keep the cache consistent.
void on_fork_child(void (*prepare)(), void (*parent)(), void (*child)());

//! Parked opens of one kind (Table, CdxFile). T is closed by destroying it: it must know by
//! itself that a parked object closes rather than parks again.
template <class T>
class Cache {
 public:
  struct Entry {
    std::string key;
    std::unique_ptr<T> open;
  };

  static Cache& instance() {
    // Never destroyed: parked descriptors close with the process, and no static destructor
    // can meet a cache already gone.
    static Cache* cache = [] {
      auto* c = new Cache;
      on_fork_child(&Cache::lock_all, &Cache::unlock_all, &Cache::drop_in_child);
      return c;
    }();
    return *cache;
  }

  //! Parks `open` under `key` (rule 2), closing the oldest beyond the bound (rule 4).
  void park(std::string key, std::unique_ptr<T> open) {
    std::unique_ptr<T> evicted;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      entries_.push_front(Entry{std::move(key), std::move(open)});
      if (entries_.size() > kParked) {
        evicted = std::move(entries_.back().open);
        entries_.pop_back();
      }
    }
  }

  //! The most recently parked open under `key`, out of the cache; nullptr when none.
  std::unique_ptr<T> take(std::string_view key) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->key != key) continue;
      std::unique_ptr<T> open = std::move(it->open);
      entries_.erase(it);
      return open;
    }
    return nullptr;
  }

  //! Closes every parked open.
  void clear() {
    std::list<Entry> gone;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      gone.swap(entries_);
    }
  }

  std::size_t size() {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
  }

 private:
  Cache() = default;
  // Rule 5: the mutex is held across fork, so the child's copy is never left locked by a
  // thread that does not exist there.
  static void lock_all() { instance().mutex_.lock(); }
  static void unlock_all() { instance().mutex_.unlock(); }
  static void drop_in_child() {
    Cache& c = instance();
    std::list<Entry> gone;
    gone.swap(c.entries_);
    c.mutex_.unlock();
  }

  std::mutex mutex_;
  std::list<Entry> entries_;  //!< most recently parked first
};

}  // namespace open_cache

//! Parked opens in this process (tests, and what a caller that must see files closed, or
//! wants descriptors back, uses): tables and indexes, and closing them all.
std::size_t parked_tables();
std::size_t parked_indexes();
void close_parked();

}  // namespace rt::dbf
