// Read-only maps of table and index files that other processes write at the same time: a
// read through the map is a copy out of the system's page cache, no system call, and never
// stale, because every process's pwrite lands in that same cache.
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
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rt::dbf {

class FileMap {
 public:
  FileMap() = default;
  ~FileMap();
  FileMap(const FileMap&) = delete;
  FileMap& operator=(const FileMap&) = delete;

  //! Maps the file of `fd` far enough to read its present size (rule 1); false when it
  //! cannot be mapped (rule 3).
  bool cover(int fd);
  bool mapped() const { return base_ != nullptr; }
  //! Bytes that can be read: the file size when cover() looked.
  std::uint64_t length() const { return length_; }
  //! Copies n bytes at offset (inside length()); false when the file shrank under the map
  //! (rule 2), so the bytes copied are not the file's.
  bool read(char* out, std::size_t n, std::uint64_t offset) const {
    std::memcpy(out, base_ + offset, n);
    return !lost();
  }
  //! Asks the processor to fetch bytes the caller will read soon (a hint: no fault, no error).
  void prefetch(std::uint64_t offset, std::size_t n) const {
    if (offset + n > length_) return;
    __builtin_prefetch(base_ + offset);
    __builtin_prefetch(base_ + offset + n - 1);
  }
  //! A 4-byte little-endian number at offset, read once from the shared page.
  std::uint32_t u32le(std::uint64_t offset) const;
  bool lost() const;

 private:
  void release();

  char* base_ = nullptr;
  std::size_t mapped_ = 0;     //!< bytes of address space reserved (may pass the file's end)
  std::uint64_t length_ = 0;   //!< bytes known to be inside the file
  int slot_ = -1;              //!< registry slot for the bus-error handler (rule 2)
};

}  // namespace rt::dbf
