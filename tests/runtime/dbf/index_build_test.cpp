// The bulk build of a tag: keys sorted in bounded memory give the same file whatever the run
// size, a tag built again under its name takes its old pages, and no sort file outlives a build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/key_sort.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;

constexpr std::uint32_t kRows = 30'000;

// Accented names in every position of the collation, amounts on both sides of zero, dates
// over four years: every key type, many equal keys.
void fill(const std::filesystem::path& path, std::uint32_t rows) {
  static const char* const kNames[] = {"Őri",  "alma", "Ács", "Bíró",   "Abai", "Öreg", "Oláh",  "Zöld",
                                       "éva",  "Úr",   "ütő", "Űrhajó", "ízes", "Ódon", "zebra", "Ernő"};
  Table::create(path, Structure({{"NEV", 'C', 20}, {"OSSZEG", 'N', 12, 2}, {"DATUM", 'D', 8}}));
  WorkArea a(1, "T", Table::open(path, {OpenMode::exclusive}));
  const long first = rt::core::date_from_ymd(2020, 1, 1);
  for (std::uint32_t i = 1; i <= rows; ++i) {
    a.append_blank();
    a.put(0, Value(rt::core::utf8_to_cp852(std::string(kNames[i % 16]) + " " + std::to_string(i * 37 % 1000))));
    a.put(1, Value::number(static_cast<double>(static_cast<long>(i * 7919 % 200001) - 100000) / 100.0, 2));
    a.put(2, Value::date(first + static_cast<long>(i * 13 % 1500)));
  }
  a.commit();
}

struct TagDef {
  const char *name, *key, *for_condition;
};
constexpr TagDef kTags[] = {{"NEVDAT", "UPPER(NEV)+DTOS(DATUM)", ""},
                            {"OSSZEG", "OSSZEG", "OSSZEG > 0"},
                            {"DATUM", "DATUM", ""},
                            {"NEV", "NEV", "!DELETED()"}};

// Builds every tag of kTags into a fresh .cdx with the given run size (0: the default).
std::string build_all(const std::filesystem::path& table, std::size_t run_bytes) {
  auto t = Table::open(table, {OpenMode::exclusive});
  TableIndex index(*t, false);
  if (run_bytes) index.set_sort_run_bytes(run_bytes);
  std::filesystem::remove(index.path());
  for (const TagDef& tag : kTags) index.create_tag(tag.name, tag.key, tag.for_condition);
  index.file().check();
  EXPECT_EQ(index.verify(), "");
  return testing::slurp(index.path());
}

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class IndexBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_ / "t.dbf";
    fill(table_, kRows);
  }
  testing::TempDir dir_;
  std::filesystem::path table_;
};

// Runs of 16 KB make each tag of 30,000 keys merge dozens of runs from disk; the default
// sorts them in one run in memory. The file must not depend on it, and must be the very file
// the earlier all-in-memory build wrote for this table (its FNV-1a below), which other
// xBase readers read; since then with the tag stamp in reserved header bytes (cdx_file.cpp,
// note 15), which they pass over.
TEST_F(IndexBuild, RunSizeDoesNotChangeOneByteOfTheFile) {
  const std::string in_memory = build_all(table_, 0);
  const std::string merged = build_all(table_, 16 * 1024);
  EXPECT_EQ(in_memory.size(), merged.size());
  EXPECT_TRUE(in_memory == merged);
  EXPECT_EQ(fnv1a(merged), 0x229cd10ff8b974ffull) << std::hex << fnv1a(merged);
}

TEST_F(IndexBuild, ATagBuiltAgainUnderItsNameTakesItsOldPages) {
  auto t = Table::open(table_, {OpenMode::exclusive});
  TableIndex index(*t);
  index.set_sort_run_bytes(16 * 1024);
  for (const TagDef& tag : kTags) index.create_tag(tag.name, tag.key, tag.for_condition);
  const auto size = std::filesystem::file_size(index.path());
  for (int round = 0; round < 2; ++round)
    for (const TagDef& tag : kTags) index.create_tag(tag.name, tag.key, tag.for_condition);
  EXPECT_EQ(std::filesystem::file_size(index.path()), size);
  index.file().check();
  EXPECT_EQ(index.verify(), "");

  // A condition that now leaves most records out frees pages: they go to the free list, where
  // the next growth finds them before the end of the file.
  index.create_tag("NEVDAT", "UPPER(NEV)+DTOS(DATUM)", "OSSZEG > 900");
  index.file().check();
  EXPECT_EQ(std::filesystem::file_size(index.path()), size);
  index.create_tag("NEVDAT", "UPPER(NEV)+DTOS(DATUM)", "");
  EXPECT_EQ(std::filesystem::file_size(index.path()), size);
  index.file().check();
  EXPECT_EQ(index.verify(), "");
}

// The sort files have no name from the moment they exist, so neither a finished build nor one
// that fails half-way (here the table is cut short under the scan) leaves one behind.
TEST_F(IndexBuild, NoSortFileOutlivesABuild) {
  const auto before = files_in(dir_.path());
  auto t = Table::open(table_, {OpenMode::exclusive});
  TableIndex index(*t);
  index.set_sort_run_bytes(16 * 1024);
  index.create_tag("NEVDAT", "UPPER(NEV)+DTOS(DATUM)");
  auto after = files_in(dir_.path());
  after.erase(index.path().filename().string());
  EXPECT_EQ(after, before);

  const auto cdx = testing::slurp(index.path());
  ASSERT_EQ(::truncate(table_.c_str(), static_cast<off_t>(std::filesystem::file_size(table_) / 2)), 0);
  EXPECT_THROW(index.create_tag("NEV", "NEV"), rt::core::RuntimeError);
  after = files_in(dir_.path());
  after.erase(index.path().filename().string());
  EXPECT_EQ(after, before);
  EXPECT_EQ(testing::slurp(index.path()), cdx);  // the failed scan came before any index change
}

// Entries handed over as they come: cut or padded to the key length, sorted by collation then
// record number, an entry given twice kept once; record number 0 refused before any change.
TEST(IndexBuildEntries, SortedPaddedOnceAndRecordZeroRefused) {
  testing::TempDir dir;
  auto file = CdxFile::create(dir / "k.cdx");
  const std::string a_acute = rt::core::utf8_to_cp852("Á");
  file->add_tag({"K", "K", "", KeyType::character, 4},
                {{"B", 2}, {a_acute, 5}, {"ABCDEF", 3}, {"B", 2}, {"A", 4}, {"A", 1}, {"b", 6}});
  std::vector<std::pair<std::string, std::uint32_t>> got;
  for (const IndexEntry& e : file->entries("K")) got.emplace_back(e.key, e.recno);
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"A   ", 1}, {"A   ", 4}, {"ABCD", 3}, {a_acute + "   ", 5}, {"B   ", 2}, {"b   ", 6}};
  EXPECT_EQ(got, want);

  const auto counter = file->change_counter();
  EXPECT_THROW(file->add_tag({"Z", "Z", "", KeyType::character, 4}, {{"X", 1}, {"Y", 0}}), rt::core::RuntimeError);
  EXPECT_EQ(file->change_counter(), counter);
  EXPECT_FALSE(file->find_tag("Z"));
}

// The sorter's arena sized by the keys announced or grown as they come: every way of reaching
// its records (grown past what was announced, announced more than came, spilled runs) gives
// the same ordered entries, each once, a record given twice across a growth kept once.
TEST(IndexBuildEntries, TheArenaGrownOrAnnouncedKeepsEveryRecordInOrder) {
  struct Case {
    const char* name;
    std::size_t run_bytes;
    std::uint64_t announced;  // 0: nothing announced
    std::uint32_t keys;
  };
  const Case cases[] = {{"grown from nothing", KeySorter::kDefaultRunBytes, 0, 5'000},
                        {"announced too few", KeySorter::kDefaultRunBytes, 100, 5'000},
                        {"announced too many", KeySorter::kDefaultRunBytes, 1'000'000, 300},
                        {"grown into runs", 16 * 1024, 0, 5'000},
                        {"announced past the run", 16 * 1024, 5'000, 5'000}};
  for (const Case& c : cases) {
    testing::TempDir dir;
    KeySorter sorter(KeyType::character, 6, dir.path(), c.run_bytes);
    if (c.announced) sorter.expect(c.announced);
    std::vector<std::pair<std::string, std::uint32_t>> want;
    for (std::uint32_t i = 1; i <= c.keys; ++i) {
      std::string key = std::to_string(i * 7919 % 1000);
      key.resize(6, ' ');
      sorter.add(key, i);
      want.emplace_back(key, i);
      if (i % 97 == 0) sorter.add(key, i);  // twice, often on either side of a growth
    }
    std::sort(want.begin(), want.end());
    std::vector<std::pair<std::string, std::uint32_t>> got;
    sorter.drain([&](std::string_view key, std::uint32_t recno) { got.emplace_back(std::string(key), recno); });
    EXPECT_EQ(got, want) << c.name;
  }
}

}  // namespace
}  // namespace rt::dbf
