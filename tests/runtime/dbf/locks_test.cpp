// Multi-user locking: two opens in one process see each other's locks (open-file-description
// locks), and eight processes appending and updating one table lose and tear nothing, nor do
// appenders that meet a file-lock holder or an appender that stops or dies inside its append.
#include "runtime/dbf/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>

#include "runtime/core/error.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::ErrorCode;
using rt::core::Value;
using testing::TempDir;

std::filesystem::path make_table(const TempDir& dir) {
  const auto path = dir / "t.dbf";
  Table::create(path, Structure({{"P", 'N', 2}, {"I", 'N', 5}, {"CNT", 'N', 8}, {"TXT", 'C', 40}}));
  WorkArea a(1, "T", Table::open(path));
  a.append_blank();  // record 1: the shared counter
  a.put("TXT", Value(std::string(40, '-')));
  a.unlock();
  return path;
}

// The counted records end with the end marker, and every slot behind them is a spare (a
// marker, then a blank record: table.h rule 9), so neither a reader that goes by the count nor
// one that goes by the marker finds a stray record there.
void expect_nothing_behind_the_count(const std::filesystem::path& path, WorkArea& a) {
  const std::string bytes = testing::slurp(path);
  const std::size_t length = a.structure().record_length();
  const std::size_t end = a.table().header().header_length + a.record_count() * length;
  ASSERT_GT(bytes.size(), end);
  const std::string spare = "\x1A" + std::string(length - 1, ' ');
  for (std::size_t at = end; at + length <= bytes.size(); at += length)
    EXPECT_EQ(bytes.compare(at, length, spare), 0) << "slot at byte " << at;
  EXPECT_EQ(bytes.back(), 0x1A);
}

TEST(Locks, TwoOpensInOneProcessSeeEachOthersLocks) {
  TempDir dir;
  const auto path = make_table(dir);
  WorkArea a(1, "A", Table::open(path));
  WorkArea b(2, "B", Table::open(path));
  a.go_top();
  b.go_top();
  ASSERT_TRUE(a.lock_record());
  EXPECT_FALSE(b.lock_record());  // Rule 5: record r
  EXPECT_FALSE(b.lock_file());    // Rule 6: the file lock covers every record lock
  a.unlock();
  ASSERT_TRUE(b.lock_file());
  EXPECT_FALSE(a.lock_record());
  try {
    a.append_blank();  // the new record cannot be locked while b holds the file
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::append_lock);
  }
  b.append_blank();  // the file lock holder appends
  EXPECT_EQ(b.recno(), 2u);
  b.unlock();
  EXPECT_TRUE(a.lock_record());
  a.unlock();
}

// Rule 9: a key lock conflicts between opens, stays through the area's record and file locks
// and their release, and goes only when its holder unlocks it.
TEST(Locks, KeyLockOutlivesTheAreasOwnUnlocks) {
  TempDir dir;
  const auto path = make_table(dir);
  WorkArea a(1, "A", Table::open(path));
  WorkArea b(2, "B", Table::open(path));
  const int fa = a.table().descriptor();
  const int fb = b.table().descriptor();
  ASSERT_TRUE(locks::try_lock(fa, locks::key_byte(7), 1, true));
  EXPECT_FALSE(locks::try_lock(fb, locks::key_byte(7), 1, true));
  EXPECT_TRUE(locks::try_lock(fb, locks::key_byte(8), 1, true));  // another key is free
  a.go_top();
  ASSERT_TRUE(a.lock_record());
  a.unlock();
  ASSERT_TRUE(a.lock_file());
  a.unlock();
  EXPECT_FALSE(locks::try_lock(fb, locks::key_byte(7), 1, true));
  b.go_top();
  EXPECT_TRUE(b.lock_record());  // the key lock blocks no record
  b.unlock();
  locks::unlock(fa, locks::key_byte(7), 1);
  EXPECT_TRUE(locks::try_lock(fb, locks::key_byte(7), 1, true));
  locks::unlock(fb, locks::key_byte(7), 1);
  locks::unlock(fb, locks::key_byte(8), 1);
}

TEST(Locks, AppendLocksTheNewRecordAndReleasesOthers) {
  TempDir dir;
  const auto path = make_table(dir);
  WorkArea a(1, "A", Table::open(path));
  WorkArea b(2, "B", Table::open(path));
  a.go_top();
  ASSERT_TRUE(a.lock_record());
  a.append_blank();
  EXPECT_TRUE(a.table().record_locked(2));
  EXPECT_FALSE(a.table().record_locked(1));
  b.go_to(2);
  EXPECT_FALSE(b.lock_record());
  b.go_to(1);
  EXPECT_TRUE(b.lock_record());
}

TEST(Locks, ExclusiveOpenWaitsForNoShared) {
  TempDir dir;
  const auto path = make_table(dir);
  {
    auto one = Table::open(path);
    auto two = Table::open(path);
    EXPECT_THROW(Table::open(path, {OpenMode::exclusive}), rt::core::RuntimeError);
  }
  EXPECT_NO_THROW(Table::open(path, {OpenMode::exclusive}));
}

// Each child appends its own records and increments the counter in record 1 under the lock.
void child(const std::filesystem::path& path, int p, int appends, int increments) {
  WorkArea a(1, "T", Table::open(path));
  const std::string own(40, static_cast<char>('A' + p));
  for (int i = 0; i < appends; ++i) {
    a.append_blank();
    a.put("P", Value::number(p));
    a.put("I", Value::number(i));
    a.put("TXT", Value(own));
    a.unlock();
    if (i % (appends / increments) != 0) continue;
    a.go_to(1);
    while (!a.lock_record()) ::usleep(200);
    a.put("CNT", Value::number(a.get("CNT").as_number() + 1));
    a.put("TXT", Value(own));
    a.unlock();
  }
}

TEST(Locks, EightProcessesAppendAndUpdateWithoutLoss) {
  TempDir dir;
  const auto path = make_table(dir);
  constexpr int kProcs = 8, kAppends = 300, kIncrements = 30;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcs; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        child(path, p, kAppends, kIncrements);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", p, e.what());
        code = 1;
      }
      ::_exit(code);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  WorkArea a(1, "T", Table::open(path, {OpenMode::exclusive}));
  EXPECT_EQ(a.record_count(), 1u + kProcs * kAppends);
  expect_nothing_behind_the_count(path, a);
  a.go_top();
  EXPECT_EQ(a.get("CNT").as_number(), kProcs * kIncrements);
  std::map<std::pair<int, int>, int> seen;
  for (a.skip(); !a.eof(); a.skip()) {
    const int p = static_cast<int>(a.get("P").as_number());
    ASSERT_GE(p, 0);
    ASSERT_LT(p, kProcs);
    EXPECT_EQ(a.get("TXT").as_text(), std::string(40, static_cast<char>('A' + p)));  // not torn
    ++seen[{p, static_cast<int>(a.get("I").as_number())}];
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcs * kAppends));
  for (const auto& [key, n] : seen) EXPECT_EQ(n, 1);
}


// Checks what every concurrent append test ends with: `count` records, nothing a reader could
// take for a record behind them, and every record of process p carrying p's text whole;
// returns (p, I) -> times seen.
std::map<std::pair<int, int>, int> appended(const std::filesystem::path& path, std::uint32_t count) {
  WorkArea a(1, "T", Table::open(path, {OpenMode::exclusive}));
  EXPECT_EQ(a.record_count(), count);
  expect_nothing_behind_the_count(path, a);
  std::map<std::pair<int, int>, int> seen;
  a.go_top();
  for (a.skip(); !a.eof(); a.skip()) {
    const int p = static_cast<int>(a.get("P").as_number());
    EXPECT_EQ(a.get("TXT").as_text(), std::string(40, static_cast<char>('A' + p)));  // not torn
    ++seen[{p, static_cast<int>(a.get("I").as_number())}];
  }
  return seen;
}

// Rules 3 and 6: appenders refused by a file lock retry as a program's lock loop does, and
// the holder's batches, counted before its lock goes, are never written over or lost.
TEST(Locks, AppendersAndAFileLockHolderTakeTurnsWithoutLoss) {
  TempDir dir;
  const auto path = make_table(dir);
  constexpr int kAppenders = 6, kAppends = 200, kHolds = 10, kBatch = 20;
  std::vector<pid_t> pids;
  for (int p = 0; p <= kAppenders; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid != 0) {
      pids.push_back(pid);
      continue;
    }
    int code = 0;
    try {
      WorkArea a(1, "T", Table::open(path));
      const std::string own(40, static_cast<char>('A' + p));
      auto add = [&](int i) {
        a.append_blank();
        a.put("P", Value::number(p));
        a.put("I", Value::number(i));
        a.put("TXT", Value(own));
      };
      if (p == kAppenders) {  // the file-lock holder: a batch, then a pause under the lock
        for (int h = 0; h < kHolds; ++h) {
          while (!a.lock_file()) ::usleep(200);
          for (int i = 0; i < kBatch; ++i) add(h * kBatch + i);
          ::usleep(3000);
          a.unlock();
          ::usleep(3000);
        }
      } else {
        for (int i = 0; i < kAppends; ++i) {
          for (;;) {
            try {
              add(i);
              break;
            } catch (const rt::core::RuntimeError& e) {
              if (e.error().code != ErrorCode::append_lock) throw;
              ::usleep(200);
            }
          }
          a.unlock();
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child %d: %s\n", p, e.what());
      code = 1;
    }
    ::_exit(code);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto seen = appended(path, 1u + kAppenders * kAppends + kHolds * kBatch);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kAppenders * kAppends + kHolds * kBatch));
  for (const auto& [key, n] : seen) EXPECT_EQ(n, 1);
}

// Rule 3: another process holds the slot of the next record, caught between its slot lock and
// its count (the change hook's writing phase comes just after the slot is taken), holding the
// index write lock too. Dying there frees the slot and the index lock with the process, so the
// next append takes that very slot (and heals the index the dead one marked); storing the
// count late sends the waiting append one record further. Table and index check clean.
TEST(Locks, AnAppendCaughtInsideItsSlotNeitherBlocksNorDoublesTheNext) {
  struct Case {
    const char* name;
    bool dies;
    std::uint32_t expected;  //!< the record number our append gets
  };
  for (const Case& c : {Case{"dies holding the slot", true, 2}, Case{"stores its count late", false, 3}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = make_table(dir);
    ASSERT_EQ(testing::dbftool("index " + path.string() + " TXT \"TXT\"").status, 0);
    Workspace ws;
    WorkArea& ours = ws.open(path, "A");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      Workspace ws;
      WorkArea& other = ws.open(path, "B");
      const ChangeHook index = other.table().change_hook();
      other.table().set_change_hook([&](const RecordChange& change) {
        index(change);  // the index's own protocol first: its write lock is held by now
        if (change.phase != RecordChange::Phase::writing || change.kind != RecordChange::Kind::append) return;
        const char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        if (c.dies) ::kill(::getpid(), SIGKILL);
        ::usleep(100 * 1000);
      });
      other.append_blank();
      other.put("TXT", Value(std::string(40, 'B')));
      other.unlock();
      ::_exit(other.recno() == 2 ? 0 : 3);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);  // the other process holds slot 2 now
    ::close(ready[0]);
    int status = 0;
    if (c.dies) {
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status));
    }
    ours.append_blank();
    ours.put("TXT", Value(std::string(40, 'A')));
    ours.unlock();
    EXPECT_EQ(ours.recno(), c.expected);
    if (!c.dies) {
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ours.record_count(), c.expected);
    const testing::ToolRun check = testing::dbftool("check " + path.string());
    EXPECT_EQ(check.status, 0) << check.out;
    ours.go_to(c.expected);
    EXPECT_EQ(ours.get("TXT").as_text(), std::string(40, 'A'));
  }
}

}  // namespace
}  // namespace rt::dbf
