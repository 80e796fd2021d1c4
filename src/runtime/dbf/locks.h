// Multi-user locks of tables and memo files: POSIX open-file-description locks on
// fixed byte ranges far beyond any data, so two opens of one table in one process do not share them.
//
// Design notes (the lock scheme; the numbers are cited by the code and the tests):
//  1. Every lock is an F_OFD_SETLK lock on the table file's own descriptor. Locks are advisory:
//     readers never lock, so a locked record can still be read.
//  2. Byte kOpenByte (2^62): the open mode. A shared open holds a read lock on it, an exclusive
//     open a write lock, for as long as the table is open. So an exclusive open is refused while
//     any shared open exists, and a shared open while an exclusive one exists: "sharing violation".
//  3. Appends serialise on the lock of the record they add, not on a header lock: an appender
//     reads the record count N, takes the lock of record N+1 without waiting, and reads the
//     count again. Unchanged, slot N+1 is its own: it writes the record (table.h rule 9), then
//     the count N+1, and keeps the lock as the new record's (rule 5). Moved, another append or
//     a file-lock holder's batch got there first: it lets that lock go (unless it held it
//     already) and tries above the new count. Refused with the count unmoved, the slot is held
//     by an appender between its lock and its count (a short wait: it backs off and retries for
//     a bounded time, then is refused) or by a file-lock holder (rule 6, told apart by
//     F_OFD_GETLK: refused after a moment that lets an open's brief file lock pass, table.h
//     rule 7; "Append lock failed"). So only the holder of the lock just above the count stores
//     a count, each store is the one before plus one, and the count stays right. An appender
//     that dies before its count frees its slot with its locks; the next one takes the slot and
//     writes over what the dead one left behind the count. Byte kHeaderByte (2^62 + 1) is taken
//     on a table's descriptor only by the open that ends dead appenders' blank records
//     (table.h rule 10); rule 7 uses it on the memo file's.
//  4. Byte kIndexByte (2^62 + 2): reserved for the index engine's update lock on the table.
//  5. Byte kRecordBase + r (2^62 + 16 + r): the lock of record r (1-based). An append's slot
//     lock (rule 3) is the new record's lock: taken before the record is written, kept after.
//     While its appender holds it, a record appended blank may still wait for its index keys
//     (cdx_file.cpp, note 13): so a reader asks whether another open holds it (F_OFD_GETLK).
//  6. Range kRecordBase + 1 .. kRecordBase + 2^32 - 1: the file lock. It covers every record
//     lock, so it is refused while anybody holds a record lock and blocks record locks and appends.
//  7. The memo file uses kHeaderByte of its own descriptor while it allocates blocks (re-reading
//     the next-free block under the lock).
//  8. Waiting (only for the short memo allocation lock of rule 7) uses F_OFD_SETLKW; record and
//     file locks never wait: the caller retries, as the program's lock loops do. The one retry
//     inside the engine is an appender's bounded back-off from a slot whose owner has not yet
//     stored its count (rule 3).
//  9. Byte kKeyBase + k: a lock the application keys by a number of its own (an entry by its
//     id), taken on a table's descriptor. It lies beyond every range of rules 2 to 6, so the
//     engine's unlocks (UNLOCK, RLOCK releasing the others) never release it; its holder does.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace rt::dbf::locks {

inline constexpr off_t kOpenByte = off_t(1) << 62;
inline constexpr off_t kHeaderByte = kOpenByte + 1;
inline constexpr off_t kIndexByte = kOpenByte + 2;
inline constexpr off_t kRecordBase = kOpenByte + 16;
inline constexpr off_t kFileStart = kRecordBase + 1;
inline constexpr off_t kFileLength = off_t(0xFFFFFFFF);
//! Every range of the scheme, for releasing all at once.
inline constexpr off_t kAllStart = kOpenByte;
inline constexpr off_t kAllLength = kFileStart + kFileLength - kOpenByte;

inline constexpr off_t kKeyBase = kFileStart + kFileLength + 16;

inline constexpr off_t record_byte(std::uint32_t recno) { return kRecordBase + off_t(recno); }
inline constexpr off_t key_byte(std::uint32_t key) { return kKeyBase + off_t(key); }

//! Takes a read (shared) or write lock on [start, start+length) without waiting; false when
//! somebody else holds a conflicting lock. Other failures throw RuntimeError(lock).
bool try_lock(int fd, off_t start, off_t length, bool write);
//! True when the write lock on `byte` is refused because another open holds the file lock
//! (rule 6), not a lock of that byte alone (rule 3 tells a file-lock holder from an appender).
bool file_lock_holds(int fd, off_t byte);
//! True when another open holds a lock on `byte` (a record an appender holds, cdx_file.cpp
//! note 13); this open's own locks do not count. Asks without taking anything.
bool held_elsewhere(int fd, off_t byte);
//! The same as try_lock, waiting until the lock is free (rule 8).
void wait_lock(int fd, off_t start, off_t length);
void unlock(int fd, off_t start, off_t length);

//! Holds a write lock, waiting for it (rule 8), for one scope: the memo allocation lock.
class ScopedLock {
 public:
  ScopedLock(int fd, off_t start, off_t length) : fd_(fd), start_(start), length_(length) {
    wait_lock(fd_, start_, length_);
  }
  ~ScopedLock() { unlock(fd_, start_, length_); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  int fd_;
  off_t start_, length_;
};

}  // namespace rt::dbf::locks
