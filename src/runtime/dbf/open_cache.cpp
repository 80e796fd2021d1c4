#include "runtime/dbf/open_cache.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string key(const std::filesystem::path& asked, bool read_only) { return (read_only ? "r " : "w ") + asked.native(); }

std::optional<FileId> still_the_file(const std::string& filename, const std::filesystem::path& asked,
                                     const FileId& held, std::uint64_t mapped) {
  const auto now = identify(filename.c_str());
  if (!now || !now->same_file(held) || now->size < mapped) return std::nullopt;
  if (filename != asked.native() && ::access(asked.c_str(), F_OK) == 0) return std::nullopt;
  return now;
}

void on_fork_child(void (*prepare)(), void (*parent)(), void (*child)()) { ::pthread_atfork(prepare, parent, child); }

}  // namespace open_cache

std::size_t parked_tables() { return open_cache::Cache<Table>::instance().size(); }
std::size_t parked_indexes() { return open_cache::Cache<CdxFile>::instance().size(); }

void close_parked() {
  open_cache::Cache<Table>::instance().clear();
  open_cache::Cache<CdxFile>::instance().clear();
}

}  // namespace rt::dbf
