// libzip's functions looked up at the first archive (zip_library.h).
#include "docout/zip_library.h"

namespace docout {

void ZipLibrary::bind(rt::core::SymbolFinder& find) {
  find("zip_open", open);
  find("zip_close", close);
  find("zip_discard", discard);
  find("zip_strerror", strerror);
  find("zip_get_error", get_error);
  find("zip_error_clear", error_clear);
  find("zip_error_init", error_init);
  find("zip_error_init_with_code", error_init_with_code);
  find("zip_error_set", error_set);
  find("zip_error_strerror", error_strerror);
  find("zip_error_fini", error_fini);
  find("zip_error_code_zip", error_code_zip);
  find("zip_error_code_system", error_code_system);
  find("zip_get_num_entries", get_num_entries);
  find("zip_get_name", get_name);
  find("zip_name_locate", name_locate);
  find("zip_stat_init", stat_init);
  find("zip_stat_index", stat_index);
  find("zip_file_get_comment", file_get_comment);
  find("zip_file_set_comment", file_set_comment);
  find("zip_file_get_external_attributes", file_get_external_attributes);
  find("zip_set_archive_comment", set_archive_comment);
  find("zip_set_file_compression", set_file_compression);
  find("zip_source_buffer", source_buffer);
  find("zip_source_file", source_file);
  find("zip_source_free", source_free);
  find("zip_file_add", file_add);
  find("zip_delete", remove);
  find("zip_fopen_index", fopen_index);
  find("zip_fread", fread);
  find("zip_fclose", fclose);
  find("zip_file_get_error", file_get_error);
  find("zip_file_strerror", file_strerror);
}

namespace {
rt::core::LateLibrary<ZipLibrary> zip_library({{"libzip.so.4"},
                                               "a zip tömörítő könyvtár nem tölthető be: ",
                                               "a zip tömörítő könyvtárból hiányzik: "});
}  // namespace

const ZipLibrary& libzip() { return zip_library.get(); }

namespace detail {
void use_zip_library(std::vector<std::string> sonames) { zip_library.use(std::move(sonames)); }
}  // namespace detail

}  // namespace docout
