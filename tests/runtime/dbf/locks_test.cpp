// Multi-user locking: two opens in one process see each other's locks (open-file-description
// locks), and eight processes appending and updating one table lose and tear nothing.
#include "runtime/dbf/locks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
  EXPECT_EQ(testing::slurp(path).size(),
            a.table().header().header_length + a.record_count() * a.structure().record_length() + 1);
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

}  // namespace
}  // namespace rt::dbf
