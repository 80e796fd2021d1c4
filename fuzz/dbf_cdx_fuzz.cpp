// Fuzz target: a .cdx file made of the fuzzer's bytes, beside a small table of known records,
// is opened, listed, walked both ways, counted, changed and put through the check that
// dbftool check runs (TableIndex::check); damage must end in a RuntimeError, never a crash
// or hang.
//
// The files live in one folder under the temporary directory, removed when the run ends; every
// input rewrites the same .cdx in place, so the engine's per-file state (one entry per inode)
// does not grow from input to input. With DBF_CDX_SEEDS=DIR set, the target instead
// writes the seed corpus into DIR: indexes our engine builds over the same table (see
// fuzz/corpus/dbf_cdx, made this way), so mutations start past the header checks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/error.h"
#include "runtime/core/value.h"
#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"

namespace {

namespace fs = std::filesystem;
using rt::core::Value;
using rt::dbf::OpenMode;

// The table every input indexes: text, numbers and dates, repeated keys among them.
void make_table(const fs::path& path) {
  rt::dbf::Table::create(path, rt::dbf::Structure({{"NEV", 'C', 10}, {"K", 'N', 5}, {"D", 'D', 8}}));
  rt::dbf::WorkArea a(1, "T", rt::dbf::Table::open(path, {OpenMode::exclusive}));
  static const char* const kNames[] = {"Alma", "\xb5rp\xa0" "d", "b\xa3za", "Cukor", "cs\x82sze", "Dinnye"};
  for (int i = 0; i < 240; ++i) {
    a.append_blank();
    a.put("NEV", Value(std::string(kNames[i % 6]) + std::to_string(i % 37)));
    a.put("K", Value::number((i * 7) % 40, 0));
    a.put("D", Value::date(2460000 + (i * 13) % 50));
  }
  a.commit();
}

// A fresh folder under the temporary directory, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "dbf_cdx_fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path operator/(const char* name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The table's bytes, made once.
const std::string& table_image() {
  static const std::string image = [] {
    Scratch s;
    make_table(s / "t.dbf");
    return slurp(s / "t.dbf");
  }();
  return image;
}

// The folder of the fuzzed files, with the table in it; removed at exit.
const Scratch& scratch() {
  static const Scratch s;
  static const bool made = (spit(s / "t.dbf", table_image()), true);
  (void)made;
  return s;
}

// The seed corpus: one index per shape of tag, and all of them together.
void write_seeds(const fs::path& out) {
  struct Tag {
    const char *name, *key, *cond;
  };
  const Tag kTags[] = {{"NEV", "UPPER(NEV)", ""}, {"K", "K", "K > 9"}, {"D", "D", ""}, {"KN", "STR(K,5)+NEV", ""}};
  const Tag* const kSeeds[][5] = {{&kTags[0]}, {&kTags[1]}, {&kTags[2]}, {&kTags[0], &kTags[1], &kTags[2], &kTags[3]},
                                  {&kTags[0], &kTags[1], &kTags[2], &kTags[3]}};
  fs::create_directories(out);
  int n = 0;
  for (const auto& seed : kSeeds) {
    Scratch s;
    spit(s / "t.dbf", table_image());
    {
      auto table = rt::dbf::Table::open(s / "t.dbf", {OpenMode::exclusive});
      rt::dbf::TableIndex index(*table);
      for (const Tag* tag : seed)
        if (tag) index.create_tag(tag->name, tag->key, tag->cond);
      // The last seed drops a tag, so that its pages stand on the free list: without one the
      // free list's links are a pair of exact mutations away, and their checks go unexercised.
      if (n + 1 == static_cast<int>(std::size(kSeeds))) index.delete_tag("K");
    }
    fs::copy_file(s / "t.cdx", out / ("seed" + std::to_string(++n) + ".cdx"), fs::copy_options::overwrite_existing);
  }
}

void exercise_file(const fs::path& cdx) {
  auto file = rt::dbf::CdxFile::open(cdx);
  for (const auto& tag : file->tags()) {
    try {
      rt::dbf::CdxCursor cursor(*file, tag.name);
      {
        rt::dbf::CdxFile::Lock walk(*file, false);  // one lock for the walk, as an order holds it
        for (cursor.go_top(); !cursor.eof();) cursor.skip();
        for (cursor.go_bottom(); !cursor.eof() && !cursor.bof();) cursor.skip(-1);
        cursor.seek("A");
        cursor.position();
        cursor.key_count();
      }
      file->insert_key(tag.name, "FUZZ", 7);
      file->delete_key(tag.name, "FUZZ", 7);
    } catch (const rt::core::RuntimeError&) {
    }
  }
  file->check();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("DBF_CDX_SEEDS")) {
    write_seeds(out);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scratch& s = scratch();
  spit(s / "t.cdx", std::string(reinterpret_cast<const char*>(data), size));
  try {
    exercise_file(s / "t.cdx");
  } catch (const rt::core::RuntimeError&) {
  }
  // dbftool check's path, on a fresh copy: the changes above may have broken the file.
  spit(s / "t.cdx", std::string(reinterpret_cast<const char*>(data), size));
  try {
    auto table = rt::dbf::Table::open(s / "t.dbf", {OpenMode::shared, true});
    rt::dbf::TableIndex index(*table);
    index.check();
  } catch (const rt::core::RuntimeError&) {
  }
  return 0;
}
