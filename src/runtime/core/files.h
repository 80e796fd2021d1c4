// The file layer: every open, test, delete, copy, rename and listing of the
// program goes through here, so that names match whatever their case on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::core::fs {

using Path = std::filesystem::path;

//! The existing file or folder that `p` names when compared without case, one
//! path component at a time; nullopt when there is none.
std::optional<Path> find_existing(const Path& p);

//! The path to use for `p`: the existing entry whatever its case, otherwise the
//! existing folders of its parents followed by the remaining components as written.
Path resolve(const Path& p);

bool exists(const Path& p);
bool file_exists(const Path& p);
bool dir_exists(const Path& p);

//! Removes a file; false when it did not exist or could not be removed.
bool remove_file(const Path& p);
//! Removes a folder and everything below it.
bool remove_tree(const Path& p);
//! Copies a file over any existing target; false on failure.
bool copy_file(const Path& from, const Path& to);
bool rename(const Path& from, const Path& to);
//! Creates an empty file only when no file of that name (in any case) exists, in one step
//! that no other process can come between: true when this call created it.
bool create_new(const Path& p);
//! Creates a file no one else uses, named `prefix` followed by the process id, a count and a
//! random part, by exclusive create and never through a link, with `mode` less the process's umask; its name goes to `name`.
//! The open descriptor (close-on-exec), or -1 with errno set.
int create_unique(const Path& prefix, unsigned mode, std::string& name);
//! Creates the folder and its missing parents; true when it exists afterwards.
bool make_dir(const Path& p);

//! Case-insensitive match of a name against a pattern with * and ?.
bool wildcard_match(std::string_view pattern, std::string_view name);

struct DirEntry {
  std::string name;        //!< as stored on disk
  bool is_dir = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
};

//! The entries of folder `dir` whose names match `pattern` ("*.dbf", "MN0*"),
//! sorted by name; an empty list when the folder is missing.
std::vector<DirEntry> list(const Path& dir, std::string_view pattern = "*");

//! Whole-file read and write (write replaces the file).
std::optional<std::string> read_file(const Path& p);
bool write_file(const Path& p, std::string_view content);

//! A whole file written beside its target and put in its place only when it is complete.
//!
//!   Rule 1: the bytes go to a hidden temporary file in the target's folder (a "." and the
//!           target's name, then a unique tail), made by exclusive create with the rights of an
//!           ordinary new file, so the rename at the end cannot cross file systems.
//!   Rule 2: commit() renames it onto the target only after every write, the fsync and the
//!           close succeeded; until then an older file of the name stays as it was.
//!   Rule 3: a file that is not committed, or whose commit failed, is removed; so is any
//!           temporary of the same target that a killed writer left, when the next one opens.
//!   Rule 4: the first failure is kept (error()) and every later write is skipped.
class ReplacingFile {
 public:
  //! Opens the temporary file for `target`; ok() tells whether that succeeded.
  explicit ReplacingFile(const Path& target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return error_.empty(); }
  //! Why the file could not be made or written; empty while all went well.
  const std::string& error() const { return error_; }
  //! The open descriptor of the temporary file (for writers that take one), -1 after a failure.
  int fd() const { return fd_; }
  //! Appends bytes (buffered).
  void write(std::string_view bytes);
  //! Records a failure of a writer that wrote through fd() itself; the file will not replace.
  void fail(std::string reason);
  //! Rule 2: true when the target now holds what was written.
  bool commit();

 private:
  bool flush();

  Path target_;
  std::string temp_;
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
  bool committed_ = false;
};

}  // namespace rt::core::fs
