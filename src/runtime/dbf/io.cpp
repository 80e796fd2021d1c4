/*
 * Loops over pread and pwrite until the whole buffer has moved; each call carries its own offset,
 * so the descriptor's file position is neither used nor moved.
 */
#include "runtime/dbf/io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/dbf/failure.h"
#include "runtime/dbf/kill_switch.h"

namespace rt::dbf::io {

bool pread_all(int fd, char* buf, std::size_t n, std::uint64_t offset) { return pread_some(fd, buf, n, offset) == n; }

std::size_t pread_some(int fd, char* buf, std::size_t n, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, buf + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // End of file (0) and errors stop the loop alike: of 100 bytes asked with 60 left, the first
    // pass gets 60, the next 0, and 60 is returned.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void pwrite_all(int fd, const char* buf, std::size_t n, std::uint64_t offset, const std::string& filename) {
  // Called once, ahead of the loop, however many pwrite calls the transfer takes.
  before_write(filename);
  pwrite_scratch(fd, buf, n, offset, filename);
}

void pwrite_scratch(int fd, const char* buf, std::size_t n, std::uint64_t offset, const std::string& filename) {
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, buf, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so ENOSPC stands in; retrying it could loop forever.
    if (put <= 0) fail(rt::core::ErrorCode::write, "Write error", filename, put < 0 ? errno : ENOSPC);
    buf += put;
    n -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
}

std::uint64_t file_size(int fd, const std::string& filename) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(rt::core::ErrorCode::read, "Read error", filename, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace rt::dbf::io
