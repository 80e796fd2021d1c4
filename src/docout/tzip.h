// Zip archives: the program's only way into them, a thin object over libzip. The backup, the
// restore and the year archive write a company's files into one archive and read them back.
//
//  Rule 1: one object holds at most one open archive (`ziphandle`); every method that needs one
//          fails without it (a negative number, an empty text or false) and `get_error` then
//          answers a text other than "No error", also right after a failed `create` or `open`.
//  Rule 2: entry names pass through `stdname` (forward slashes, a doubled slash collapsed) and
//          are stored as UTF-8; adding a name that exists replaces that entry.
//  Rule 3: the texts given to `add_string` live in `strings` until the archive is closed,
//          because libzip reads its sources only when it writes the archive; `close` releases
//          them whatever its result.
//  Rule 4: `extract` never leaves a partial target: it writes beside the target under a
//          temporary name and renames it only when every block was read, checked and written.
//  Rule 5: libzip is loaded at the first `create` or `open` (zip_library.h); without it they
//          fail and `get_error` answers the loader's words. An open archive keeps the table it
//          was opened with to its `close`.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace docout {

struct ZipLibrary;

//! One row of `directory`: {name, size, date, time, compressed size, CRC, method, comment}.
struct TZipEntry {
  std::string name;
  std::uint64_t size = 0;
  std::int32_t date = 0;  //!< the entry's modification day in local time (rt::core day number)
  std::string time;       //!< "%H:%M:%S"
  std::uint64_t compressed_size = 0;
  std::string crc;  //!< eight lower-case hexadecimal digits
  int method = 0;   //!< libzip's compression method
  std::string comment;
};

class TZIP {
 public:
  TZIP() = default;  // `new`: nothing else
  TZIP(const TZIP&) = delete;
  TZIP& operator=(const TZIP&) = delete;
  ~TZIP();  //!< `close`

  //! Opens `file` as a new archive, creating it or emptying an existing file of that name;
  //! false at once when its folder does not exist (libzip would find out only at `close`).
  bool create(const std::string& file);
  //! Opens an existing archive.
  bool open(const std::string& file);
  //! `open` after converting the name from Windows-1250 (ANSI) or code page 852 (OEM) to UTF-8.
  bool open_ansi(std::string_view file);
  bool open_oem(std::string_view file);
  //! Writes and closes the archive; with `clear_error` the pending error is cleared first.
  //! libzip's close result (0 on success); -1 with no open archive.
  int close(bool clear_error = false);

  int add_comment(std::string_view text);
  //! The new entry's index, negative on failure.
  std::int64_t add_string(std::string data, std::string_view entry, std::string_view comment = {});
  //! The new entry's index; -2 when the file cannot be read or is no plain file. `entry`
  //! empty: the file's own name and extension, without its folder.
  std::int64_t add_file(const std::string& file, std::string_view entry = {}, std::string_view comment = {});

  std::vector<TZipEntry> directory() const;
  //! Writes the entry to `target` (empty: the entry's name) as a plain file, whatever the
  //! entry claims to be. The entry's index on success; the negative locate result when missing,
  //! -2 when the target cannot be made (or, without a target, the entry's name is absolute or
  //! climbs out with ".."), -3 on a short write, -4 on a read error, a CRC or size mismatch.
  //! `entry` is looked up as given, as `directory` lists it.
  std::int64_t extract(std::string_view entry, std::string target = {}, int flags = 0);
  //! The entry's content; empty when it does not exist or cannot be read whole with its CRC.
  std::string get(std::string_view entry, int flags = 0) const;
  //! Deletes the entry when found; the archive's error text.
  std::string remove(std::string_view entry, int flags = 0);
  //! The archive's current error text ("No error" when there is none).
  std::string get_error() const;

  static std::string stdname(std::string_view name);

  int lasterror = 0;  //!< libzip's error code of the last create or open

 private:
  //! Closes an open archive and loads libzip; false, with the reason kept, without it (Rule 5).
  bool loaded();
  bool open_with(const std::string& file, int flags);

  zip* ziphandle = nullptr;
  const ZipLibrary* library_ = nullptr;  //!< the functions `ziphandle` is worked with
  std::deque<std::string> strings;
  //! What get_error answers while no archive is open: the failure of the last create, open or
  //! close, or that none was ever opened; never "No error".
  static constexpr const char* kNoArchive = "No archive is open";
  std::string closed_error_ = kNoArchive;
};

}  // namespace docout
