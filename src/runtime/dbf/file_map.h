// Maps of table and index files that other processes write at the same time: a read through
// the map is a copy out of the system's page cache, no system call, and never stale, because
// every process's pwrite lands in that same cache. A writer stores the header words it moves
// on every change (a change counter, a record count) through a map of the first page too, and
// an index writer its pages through a writable map of the whole file.
//
// Rules:
//  1. A map covers [0, length()) of the file, length() being the file size when cover() last
//     looked; callers read only inside it and call cover() again (one fstat) to see further.
//  2. A file that shrinks under the map (another program truncated it) must not kill the
//     process: a bus error inside a registered map replaces the missing page with zeros and
//     marks the map lost(). A reader checks lost() after copying and reports the file
//     damaged instead of using the bytes. Faults outside every map go to the handler that was
//     installed before (the program's fatal-signal handler), or kill as the default does.
//  3. A map is an optimisation only: when the system refuses one (or every registry slot is
//     taken) cover() returns false and the caller reads with pread as before.
//  4. A head map (HeadMap) stores only aligned 4-byte words: one instruction each, so a reader
//     (through a map or pread) and a process killed around it meet the old word or the new
//     one, never a mix, as with a pwrite of those bytes. Words go out in the order stored.
//  5. A head map is the same page cache as every pwrite and pread of the file, so others see a
//     stored word at once; it never grows the file and never stores past the file's end.
//     When the file was cut under it (rule 2) the store reports false and the caller writes
//     with pwrite, which reports what is wrong with the file as before.
//  6. A writable map (cover(fd, true), a descriptor opened for writing) stores whole byte
//     ranges inside length() only: a page beyond the file's end would fault, so the caller
//     writes there with pwrite, which grows the file, and covers again to store there later.
//     A store is the same page cache a pwrite fills, so a process killed after it leaves the
//     bytes in the file as a pwrite would; it is no single instruction, so it serves only
//     bytes that a protocol of their own keeps readers from trusting while they change (an
//     index page under the odd change counter, a table record's fields under a flag stored
//     after them: table.h rules 9 and 10). A file cut under the map makes the store report
//     false (rule 2) and the caller writes with pwrite.
//  7. A map moves with the open that owns it (a parked open, open_cache.h): the registry
//     knows address ranges, not objects, so a moved map stays guarded as before.
//  8. A head map also adds to a word in one locked instruction (add_u32le): processes that add
//     at once, each under no lock, lose none of their adds, and one killed around its add has
//     added or not. It serves a count of its own with no pwrite to fall back on: when the map
//     cannot serve, the caller does without the count (cdx_file.cpp, note 13).
//  9. A map may let go of its pages in a range (release): the page table entries go, the
//     file's pages stay in the page cache, and the next read there faults the page in again
//     from that cache, as current as ever. A page stored through a writable map is marked
//     dirty in the cache as its entry goes, so nothing stored is lost. It serves a long read
//     that will not come back, whose touched pages would otherwise all count as the process's
//     own memory until the map goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace rt::dbf {

class FileMap {
 public:
  FileMap() = default;
  ~FileMap();
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;
  FileMap(FileMap&& other) noexcept { swap(other); }
  FileMap& operator=(FileMap&& other) noexcept {
    FileMap gone(std::move(other));
    swap(gone);
    return *this;
  }

  //! Maps the file of `fd` far enough to read its present size (rule 1); false when it
  //! cannot be mapped (rule 3). `writable`: stores too (rule 6), for a descriptor opened for
  //! writing; the first map made decides.
  bool cover(int fd, bool writable = false);
  bool writable() const { return base_ != nullptr && writable_; }
  //! Stores n bytes at offset (rule 6); false when the map is not writable, the bytes do not
  //! lie inside length(), or the file was cut under the map: then the caller writes with pwrite.
  bool write(const void* data, std::size_t n, std::uint64_t offset);
  bool mapped() const { return base_ != nullptr; }
  //! Bytes that can be read: the file size when cover() looked.
  std::uint64_t length() const { return length_; }
  //! Copies n bytes at offset (inside length()); false when the file shrank under the map
  //! (rule 2), so the bytes copied are not the file's.
  bool read(char* out, std::size_t n, std::uint64_t offset) const {
    std::memcpy(out, base_ + offset, n);
    return !lost();
  }
  //! Whether the n bytes at offset (inside length()) are `with`, compared where they lie:
  //! read() and a comparison without the copy; false when the file shrank under the map.
  bool holds(const void* with, std::size_t n, std::uint64_t offset, bool& same) const {
    same = std::memcmp(base_ + offset, with, n) == 0;
    return !lost();
  }
  //! Lets go of the whole pages from the one holding `from` up to the one holding `to`, that
  //! one excluded (rule 9): the bytes read the same afterwards, at a fault's cost.
  void release(std::uint64_t from, std::uint64_t to) const;
  //! Asks the processor to fetch bytes the caller will read soon (a hint: no fault, no error).
  void prefetch(std::uint64_t offset, std::size_t n) const {
    if (offset + n > length_) return;
    __builtin_prefetch(base_ + offset);
    __builtin_prefetch(base_ + offset + n - 1);
  }
  //! The byte at offset, read before anything the caller reads after it (a flag stored after
  //! the bytes it guards, table.h rule 10).
  char byte_acquire(std::uint64_t offset) const { return __atomic_load_n(base_ + offset, __ATOMIC_ACQUIRE); }
  //! A 4-byte little-endian number at offset, read once from the shared page; at a multiple of
  //! 4 in one load, so a word a head map stores (rule 4) is never seen half old, half new.
  std::uint32_t u32le(std::uint64_t offset) const;
  bool lost() const;

 private:
  void release();
  void swap(FileMap& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(mapped_, other.mapped_);
    std::swap(length_, other.length_);
    std::swap(slot_, other.slot_);
    std::swap(writable_, other.writable_);
    std::swap(decided_, other.decided_);
  }

  char* base_ = nullptr;
  std::size_t mapped_ = 0;     //!< bytes of address space reserved (may pass the file's end)
  std::uint64_t length_ = 0;   //!< bytes known to be inside the file
  int slot_ = -1;              //!< registry slot for the bus-error handler (rule 2)
  bool writable_ = false;
  bool decided_ = false;       //!< the first cover chose writable_
};

//! A writable map of a file's first page, for the header words a writer moves on every change
//! (rules 4 and 5): a store costs no system call. Only for a descriptor opened for writing.
class HeadMap {
 public:
  HeadMap() = default;
  ~HeadMap();
  HeadMap(const HeadMap&) = delete;
  HeadMap& operator=(const HeadMap&) = delete;
  HeadMap(HeadMap&& other) noexcept { swap(other); }
  HeadMap& operator=(HeadMap&& other) noexcept {
    HeadMap gone(std::move(other));
    swap(gone);
    return *this;
  }

  //! Maps the first page of the file of `fd` once; false when it cannot be (rule 3), and on
  //! every call after a failed one.
  bool attach(int fd);
  //! Stores a little-endian word at `offset` (a multiple of 4, below the file's size when
  //! attached, at most a page); false when it did not reach the file (not attached, or the file
  //! was cut: rule 5): then the caller writes the bytes with pwrite.
  bool store_u32le(std::uint32_t offset, std::uint32_t value);
  //! Adds `delta` (two's complement: minus one is 0xFFFFFFFF) to the little-endian word at
  //! `offset` in one instruction (rule 8); false when it did not reach the file, as a store.
  bool add_u32le(std::uint32_t offset, std::uint32_t delta);
  //! The word at `offset` as the file has it now.
  std::uint32_t u32le(std::uint32_t offset) const;
  bool attached() const { return base_ != nullptr; }

 private:
  void swap(HeadMap& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(length_, other.length_);
    std::swap(slot_, other.slot_);
    std::swap(tried_, other.tried_);
  }

  char* base_ = nullptr;
  std::uint64_t length_ = 0;  //!< file size when attached: stores stay below it
  int slot_ = -1;
  bool tried_ = false;
};

}  // namespace rt::dbf
