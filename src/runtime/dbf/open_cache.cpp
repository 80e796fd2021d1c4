#include "runtime/dbf/open_cache.h"

#include <pthread.h>
#include <sys/stat.h>

#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/table.h"

namespace rt::dbf {

FileId file_id(const struct stat& st) {
  FileId id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.mtime_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.ctime_ns = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

std::optional<FileId> identify(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file_id(st);
}

std::optional<FileId> identify(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return file_id(st);
}

namespace open_cache {

void on_fork_child(void (*prepare)(), void (*parent)(), void (*child)()) { ::pthread_atfork(prepare, parent, child); }

}  // namespace open_cache

std::size_t parked_tables() { return open_cache::Cache<Table>::instance().size(); }
std::size_t parked_indexes() { return open_cache::Cache<CdxFile>::instance().size(); }

void close_parked() {
  open_cache::Cache<Table>::instance().clear();
  open_cache::Cache<CdxFile>::instance().clear();
}

}  // namespace rt::dbf
