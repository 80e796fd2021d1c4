// Fuzz target: a .cdx file made of the fuzzer's bytes is opened, listed, walked both
// ways, counted, checked and changed; damage must end in a RuntimeError, never a crash or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "runtime/core/error.h"
#include "runtime/dbf/cdx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/dbf_cdx_fuzz_" + std::to_string(::getpid()) + ".cdx";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto file = rt::dbf::CdxFile::open(path);
    for (const auto& tag : file->tags()) {
      try {
        rt::dbf::CdxCursor cursor(*file, tag.name);
        for (cursor.go_top(); !cursor.eof();) cursor.skip();
        for (cursor.go_bottom(); !cursor.eof() && !cursor.bof();) cursor.skip(-1);
        cursor.seek("A");
        cursor.position();
        cursor.key_count();
        file->insert_key(tag.name, "FUZZ", 7);
        file->delete_key(tag.name, "FUZZ", 7);
      } catch (const rt::core::RuntimeError&) {
      }
    }
    file->check();
  } catch (const rt::core::RuntimeError&) {
  }
  return 0;
}
