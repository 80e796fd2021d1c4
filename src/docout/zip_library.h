// libzip, loaded at the first archive opened rather than at every start of the program and
// its tools: it brings libcrypto, libbz2, liblzma and zlib, which the crash sweeps and the
// tests would otherwise map thousands of times for runs that never touch an archive.
//
//   Rule 1: the zip archive object (tzip.h) and the restore's reader (shell/mentolt_vissza.cpp)
//           call libzip only through this table, which names every function either calls.
//   Rule 2: a table whose failure is set has no function to call: opening or creating an
//           archive fails with that text ("... nem tölthető be: " and the loader's words), and
//           nothing else is reached, because every other call needs an archive handle.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

#include "runtime/core/late_library.h"

namespace docout {

//! The functions of libzip the program calls; null where the library or one of them is missing.
struct ZipLibrary : rt::core::LibraryTable {
  decltype(&::zip_open) open = nullptr;
  decltype(&::zip_close) close = nullptr;
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_strerror) strerror = nullptr;
  decltype(&::zip_get_error) get_error = nullptr;
  decltype(&::zip_error_clear) error_clear = nullptr;
  decltype(&::zip_error_init) error_init = nullptr;
  decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
  decltype(&::zip_error_set) error_set = nullptr;
  decltype(&::zip_error_strerror) error_strerror = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
  decltype(&::zip_error_code_zip) error_code_zip = nullptr;
  decltype(&::zip_error_code_system) error_code_system = nullptr;
  decltype(&::zip_get_num_entries) get_num_entries = nullptr;
  decltype(&::zip_get_name) get_name = nullptr;
  decltype(&::zip_name_locate) name_locate = nullptr;
  decltype(&::zip_stat_init) stat_init = nullptr;
  decltype(&::zip_stat_index) stat_index = nullptr;
  decltype(&::zip_file_get_comment) file_get_comment = nullptr;
  decltype(&::zip_file_set_comment) file_set_comment = nullptr;
  decltype(&::zip_file_get_external_attributes) file_get_external_attributes = nullptr;
  decltype(&::zip_set_archive_comment) set_archive_comment = nullptr;
  decltype(&::zip_set_file_compression) set_file_compression = nullptr;
  decltype(&::zip_source_buffer) source_buffer = nullptr;
  decltype(&::zip_source_file) source_file = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_file_add) file_add = nullptr;
  decltype(&::zip_delete) remove = nullptr;
  decltype(&::zip_fopen_index) fopen_index = nullptr;
  decltype(&::zip_fread) fread = nullptr;
  decltype(&::zip_fclose) fclose = nullptr;
  decltype(&::zip_file_get_error) file_get_error = nullptr;
  decltype(&::zip_file_strerror) file_strerror = nullptr;

  void bind(rt::core::SymbolFinder& find);
};

//! The table, libzip loaded at the first call.
const ZipLibrary& libzip();

namespace detail {
//! The library file the next libzip() loads (by default "libzip.so.4"); for tests of a
//! system without it.
void use_zip_library(std::vector<std::string> sonames);
}  // namespace detail

}  // namespace docout
