#include "runtime/dbf/locks.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/dbf/failure.h"

namespace rt::dbf::locks {

namespace {

int set_lock(int fd, int cmd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // required by OFD locks
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

bool try_lock(int fd, off_t start, off_t length, bool write) {
  const int err = set_lock(fd, F_OFD_SETLK, write ? F_WRLCK : F_RDLCK, start, length);
  if (err == 0) return true;
  if (err == EAGAIN || err == EACCES) return false;
  fail(rt::core::ErrorCode::lock, "Lock failed", {}, err);
}

void wait_lock(int fd, off_t start, off_t length) {
  const int err = set_lock(fd, F_OFD_SETLKW, F_WRLCK, start, length);
  if (err != 0) fail(rt::core::ErrorCode::lock, "Lock failed", {}, err);
}

namespace {

// The lock another open holds that would refuse a write lock on `byte`; l_type F_UNLCK: none.
struct flock conflicting(int fd, off_t byte) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;
  while (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
    if (errno != EINTR) fail(rt::core::ErrorCode::lock, "Lock failed", {}, errno);
  return fl;
}

}  // namespace

bool file_lock_holds(int fd, off_t byte) {
  const struct flock fl = conflicting(fd, byte);
  return fl.l_type != F_UNLCK && fl.l_start == kFileStart && fl.l_len == kFileLength;
}

bool held_elsewhere(int fd, off_t byte) { return conflicting(fd, byte).l_type != F_UNLCK; }

void unlock(int fd, off_t start, off_t length) {
  set_lock(fd, F_OFD_SETLK, F_UNLCK, start, length);
}

}  // namespace rt::dbf::locks
