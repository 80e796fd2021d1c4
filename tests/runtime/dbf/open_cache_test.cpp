// Parked opens (open_cache.h): a closed shared open is taken up again by the next open of the
// same file, and never when that would serve another file, stale bytes, a lock held, or a
// descriptor shared with a forked child.
#include "runtime/dbf/open_cache.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::ErrorCode;
using rt::core::Value;
using testing::TempDir;

//! Runs `body` in a forked child; its exit status (0: true, 1: false, 2: it threw), or 100 +
//! the signal that ended it.
int in_child(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 2;
    try {
      status = body() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

//! One byte through a pipe: a child waits for its parent, or the other way round.
struct Signal {
  int fds[2];
  Signal() { EXPECT_EQ(::pipe(fds), 0); }
  ~Signal() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void give() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void wait() {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
};

void write_table(const std::filesystem::path& path, const std::string& field, const std::vector<std::string>& rows) {
  Table::create(path, Structure({{field, 'C', 5}}));
  WorkArea a(1, "T", Table::open(path, {OpenMode::exclusive}));
  for (const std::string& r : rows) {
    a.append_blank();
    a.put(field, Value(r));
  }
}

//! Every record's first field, trimmed, in record order.
std::vector<std::string> rows_of(Table& t) {
  std::vector<std::string> out;
  std::string image;
  const Field& f = t.structure().field(0);
  for (std::uint32_t r = 1; r <= t.refresh_count(); ++r) {
    t.read_record(r, image);
    std::string v = image.substr(f.offset, f.width);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    out.push_back(v);
  }
  return out;
}

class OpenCache : public ::testing::Test {
 protected:
  void SetUp() override { close_parked(); }
  void TearDown() override { close_parked(); }
  TempDir dir_;
};

TEST_F(OpenCache, AClosedSharedOpenIsTakenUpAgainAndSeesWhatOthersDid) {
  const auto path = dir_ / "t.dbf";
  write_table(path, "A", {"one", "two"});
  Table::open(path).reset();
  ASSERT_EQ(parked_tables(), 1u);
  // Meanwhile another process appends and changes a record.
  ASSERT_EQ(in_child([&] {
              WorkArea a(1, "T", Table::open(path));
              a.append_blank();
              a.put("A", Value("three"));
              a.go_to(1);
              if (!a.lock_record()) return false;
              a.put("A", Value("uno"));
              a.commit();
              return true;
            }),
            0);
  auto t = Table::open(path);
  EXPECT_EQ(parked_tables(), 0u);  // taken out of the cache: no two opens share it
  EXPECT_EQ(rows_of(*t), (std::vector<std::string>{"uno", "two", "three"}));
  // Exclusive and read-only opens are told apart from the shared one parked.
  t.reset();
  Table::open(path, {OpenMode::shared, true}).reset();
  EXPECT_EQ(parked_tables(), 2u);
  Table::open(path, {OpenMode::exclusive}).reset();
  EXPECT_EQ(parked_tables(), 2u);
}

// Open cache rule 1: a parked open holds no lock, not even the record and key locks the
// closing open held, so an exclusive open anywhere succeeds at once.
TEST_F(OpenCache, AParkedOpenHoldsNoLock) {
  const auto path = dir_ / "t.dbf";
  write_table(path, "A", {"one"});
  {
    WorkArea a(1, "T", Table::open(path));
    a.go_top();
    ASSERT_TRUE(a.lock_record());
    ASSERT_TRUE(locks::try_lock(a.table().descriptor(), locks::key_byte(3), 1, true));
  }
  ASSERT_EQ(parked_tables(), 1u);
  EXPECT_EQ(in_child([&] {
              auto t = Table::open(path, {OpenMode::exclusive});
              return true;
            }),
            0);
  EXPECT_EQ(in_child([&] {
              auto t = Table::open(path);
              return locks::try_lock(t->descriptor(), locks::key_byte(3), 1, true) &&
                     locks::try_lock(t->descriptor(), locks::record_byte(1), 1, true);
            }),
            0);
  Table::open(path, {OpenMode::exclusive}).reset();  // in this process too
}

// Rule 8 of table.h: taking a parked open up again takes the open-mode lock again, refused
// as a fresh open is while another process holds the table exclusively.
TEST_F(OpenCache, ATakenUpOpenMeetsAnExclusiveHolder) {
  const auto path = dir_ / "t.dbf";
  write_table(path, "A", {"one"});
  Table::open(path).reset();
  ASSERT_EQ(parked_tables(), 1u);
  Signal held, done;
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 1;
    try {
      auto t = Table::open(path, {OpenMode::exclusive});
      held.give();
      done.wait();
      status = 0;
    } catch (...) {
      held.give();  // refused: the parent goes on and hears of it from the status
    }
    ::_exit(status);
  }
  held.wait();
  try {
    Table::open(path);
    ADD_FAILURE() << "a shared open beside an exclusive one";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::shared);
  }
  done.give();
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the exclusive open was refused";
  EXPECT_EQ(rows_of(*Table::open(path)), std::vector<std::string>{"one"});
}

// Open cache rule 3 and table.h rule 8: between a close and the next open the file is
// replaced, made again, or rewritten; the open reads what the name leads to now.
TEST_F(OpenCache, AFileReplacedWhileParkedIsReadFresh) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& path, const TempDir& dir)> change;
    std::string field;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"replaced by rename, same structure (a pack by copy)",
       [](const auto& path, const auto& dir) {
         write_table(dir / "new.dbf", "A", {"kept"});
         std::filesystem::rename(dir / "new.dbf", path);
       },
       "A", {"kept"}},
      {"deleted and made again with another structure",
       [](const auto& path, const auto&) {
         std::filesystem::remove(path);
         write_table(path, "B", {"b1", "b2", "b3"});
       },
       "B", {"b1", "b2", "b3"}},
      {"made again in place with another structure",
       [](const auto& path, const auto&) { write_table(path, "B", {"b1"}); },
       "B", {"b1"}},
      {"rewritten in place with the same structure and length",
       [](const auto& path, const auto& dir) {
         write_table(dir / "other.dbf", "A", {"xone", "xtwo"});
         testing::spit(path, testing::slurp(dir / "other.dbf"));
       },
       "A", {"xone", "xtwo"}},
      {"a folder swapped under it",
       [](const auto& path, const auto& dir) {
         std::filesystem::create_directory(dir / "swap");
         write_table(dir / "swap" / "t.dbf", "C", {"c1"});
         std::filesystem::rename(dir / "data", dir / "old");
         std::filesystem::rename(dir / "swap", dir / "data");
         (void)path;
       },
       "C", {"c1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directory(dir / "data");
    const auto path = dir / "data" / "t.dbf";
    write_table(path, "A", {"one", "two"});
    Table::open(path).reset();
    ASSERT_EQ(parked_tables(), 1u);
    // Another process changes the files, as another workstation would.
    ASSERT_EQ(in_child([&] {
                c.change(path, dir);
                return true;
              }),
              0);
    auto t = Table::open(path);
    EXPECT_EQ(t->structure().field(0).name, c.field);
    EXPECT_EQ(rows_of(*t), c.rows);
    t.reset();
    close_parked();
  }
}

// A file cut while parked: its map would fault on the pages gone. The next open reports
// the damage (or opens what is left) and never dies of a bus error.
TEST_F(OpenCache, AFileCutWhileParkedIsReportedNotFaulted) {
  const auto path = dir_ / "t.dbf";
  std::vector<std::string> rows(2000, "row");
  write_table(path, "A", rows);
  const auto size = std::filesystem::file_size(path);
  struct Case {
    const char* name;
    std::uintmax_t cut, regrow;  // cut to, then grown back with zeros to
    bool opens;
  };
  const std::vector<Case> cases = {
      {"cut inside the header", 20, 20, false},
      {"cut inside the records", 5000, 5000, false},
      {"cut and grown back with zeros", 20, size, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_table(path, "A", rows);
    {
      auto t = Table::open(path);
      EXPECT_EQ(rows_of(*t).size(), rows.size());  // every page of the map touched once
    }
    ASSERT_EQ(parked_tables(), 1u);
    ASSERT_EQ(in_child([&] { return ::truncate(path.c_str(), off_t(c.cut)) == 0 &&
                                    ::truncate(path.c_str(), off_t(c.regrow)) == 0; }),
              0);
    try {
      auto t = Table::open(path);
      rows_of(*t);
      EXPECT_TRUE(c.opens);
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_FALSE(c.opens) << e.what();
      EXPECT_EQ(e.error().code, ErrorCode::corruption) << e.what();
    }
    close_parked();
  }
}

// Open cache rule 5: a forked child never takes up its parent's parked descriptors, so a
// record the parent locks after the fork stays locked to the child.
TEST_F(OpenCache, AForkedChildDoesNotShareItsParentsParkedOpens) {
  const auto path = dir_ / "t.dbf";
  write_table(path, "A", {"one"});
  Table::open(path).reset();
  ASSERT_EQ(parked_tables(), 1u);
  Signal locked;
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 2;
    try {
      const bool cleared = parked_tables() == 0;
      locked.wait();
      WorkArea a(1, "T", Table::open(path));
      a.go_top();
      status = cleared && !a.lock_record() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(status);
  }
  WorkArea a(1, "T", Table::open(path));  // the parked open, taken up after the fork
  EXPECT_EQ(parked_tables(), 0u);
  a.go_top();
  ASSERT_TRUE(a.lock_record());
  locked.give();
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Open cache rule 4: at most kParked opens wait, whatever number of tables closed.
TEST_F(OpenCache, TheCacheIsBounded) {
  const auto count_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 3 * static_cast<int>(open_cache::kParked); ++i) {
    paths.push_back(dir_ / ("t" + std::to_string(i) + ".dbf"));
    write_table(paths.back(), "A", {std::to_string(i)});
  }
  const auto before = count_descriptors();
  for (const auto& p : paths) Table::open(p).reset();
  EXPECT_EQ(parked_tables(), open_cache::kParked);
  EXPECT_LE(count_descriptors() - before, static_cast<long>(open_cache::kParked));
  // The most recent ones wait; the oldest were closed.
  Table::open(paths.back()).reset();
  Table::open(paths.front()).reset();
  EXPECT_EQ(parked_tables(), open_cache::kParked);
  close_parked();
  EXPECT_EQ(count_descriptors(), before);
}

// Rule 7 of table.h on a taken-up open: a record another process wrote without its count
// (it died in the append) is cut off again by the next writable open.
TEST_F(OpenCache, ATakenUpWritableOpenEndsAnUnfinishedAppend) {
  const auto path = dir_ / "t.dbf";
  write_table(path, "A", {"one"});
  Table::open(path).reset();
  ASSERT_EQ(parked_tables(), 1u);
  const std::uint64_t end = [&] {
    auto t = Table::open(path, {OpenMode::shared, true});
    return std::uint64_t(t->header().header_length) + t->header().record_length;
  }();
  std::string bytes = testing::slurp(path);
  ASSERT_EQ(bytes.size(), end + 1);
  bytes.resize(end);
  bytes += " dead" + std::string(1, format::kEndOfFile);
  ASSERT_EQ(in_child([&] {
              // In place, as the dead append's pwrite was: the parked open stays the same file.
              FILE* f = std::fopen(path.c_str(), "r+b");
              if (!f) return false;
              const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
              return std::fclose(f) == 0 && ok;
            }),
            0);
  auto t = Table::open(path);
  EXPECT_EQ(t->record_count(), 1u);
  EXPECT_EQ(testing::slurp(path)[end], format::kEndOfFile);
}

// cdx_file.cpp note 12: an index made again in place by another process, which ends with the
// change counter we hold, the same size and other keys, is read afresh: the file's times moved.
TEST_F(OpenCache, AnIndexMadeAgainInPlaceIsReadFresh) {
  const auto path = dir_ / "t.cdx";
  const TagSpec tag{"K", "K", "", KeyType::character, 5};
  const auto make = [&](const std::vector<IndexEntry>& entries) {
    auto file = CdxFile::create(path);
    file->add_tag(tag, entries);
  };
  const auto recnos = [&] {
    std::vector<std::uint32_t> out;
    for (const IndexEntry& e : CdxFile::open(path)->entries("K")) out.push_back(e.recno);
    return out;
  };
  make({{"a", 1}, {"b", 2}, {"c", 3}});
  const auto counter = CdxFile::open(path)->change_counter();
  ASSERT_EQ(parked_indexes(), 1u);
  {
    auto taken = CdxFile::open(path);
    EXPECT_EQ(parked_indexes(), 0u);  // taken up, not opened beside the parked one
  }
  EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_EQ(parked_indexes(), 1u);
  ASSERT_EQ(in_child([&] {
              make({{"a", 3}, {"b", 2}, {"c", 1}});
              return true;
            }),
            0);
  ASSERT_EQ(parked_indexes(), 1u);
  auto file = CdxFile::open(path);
  EXPECT_EQ(file->change_counter(), counter);  // the counter alone cannot tell
  file.reset();
  EXPECT_EQ(recnos(), (std::vector<std::uint32_t>{3, 2, 1}));
}

// An index cut while parked is reported by the next open, which never faults on its map.
TEST_F(OpenCache, AnIndexCutWhileParkedIsReported) {
  const auto path = dir_ / "t.cdx";
  {
    auto file = CdxFile::create(path);
    std::vector<IndexEntry> entries;
    for (std::uint32_t r = 1; r <= 3000; ++r) entries.push_back({std::to_string(100000 + r), r});
    file->add_tag(TagSpec{"K", "K", "", KeyType::character, 6}, entries);
  }
  EXPECT_EQ(CdxFile::open(path)->entries("K").size(), 3000u);
  ASSERT_EQ(parked_indexes(), 1u);
  ASSERT_EQ(in_child([&] { return ::truncate(path.c_str(), 1536) == 0; }), 0);
  try {
    CdxFile::open(path)->entries("K");
    ADD_FAILURE() << "a cut index read whole";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::corruption) << e.what();
  }
}

}  // namespace
}  // namespace rt::dbf
