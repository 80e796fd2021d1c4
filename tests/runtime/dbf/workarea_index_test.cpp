// A work area with the index state it owns: the .cdx opened with the table, writes keeping
// every tag right with nothing attached by hand, relations following moves, seek with a
// filter, the header's index flag, saved state, and eight processes writing at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using Recnos = std::vector<std::uint32_t>;

using testing::forward;

std::string text(WorkArea& a, const char* field) { return a.get(field).as_text(); }

std::uint8_t header_flags(const std::filesystem::path& dbf) {
  return static_cast<std::uint8_t>(testing::slurp(dbf).at(format::kOffFlags));
}

// Settings are program-wide: every test leaves them as it found them.
struct Settings {
  ~Settings() {
    set_auto_open_index(true);
    set_auto_order(true);
    set_deleted_hidden(true);
  }
};

class WorkAreaIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tart (heads) and tetel (items), tetel pointing at tart by TAZON. Tags are made through
    // the areas' own index state.
    Table::create(dir_ / "tart.dbf", Structure({{"TAZON", 'C', 4}, {"NEV", 'C', 8}}));
    Table::create(dir_ / "tetel.dbf", Structure({{"TAZON", 'C', 4}, {"OSSZEG", 'N', 8, 2}}));
    Workspace ws;
    WorkArea& tart = ws.open(dir_ / "tart.dbf");
    EXPECT_FALSE(tart.index_opened());
    for (auto [tazon, nev] : {std::pair{"B2", "masodik"}, {"A1", "elso"}, {"C3", "harmadik"}}) {
      tart.append_blank();
      tart.put("TAZON", Value(tazon));
      tart.put("NEV", Value(nev));
      tart.unlock();
    }
    tart.index()->index().create_tag("TAZON", "TAZON");
    tart.index()->index().create_tag("NEV", "NEV");
    WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
    tetel.index()->index().create_tag("TAZON", "TAZON+STR(OSSZEG,8,2)");
    for (auto [tazon, osszeg] : {std::pair{"C3", 30.0}, {"A1", 10.0}, {"A1", 11.0}, {"B2", 20.0}}) {
      tetel.append_blank();
      tetel.put("TAZON", Value(tazon));
      tetel.put("OSSZEG", Value::number(osszeg, 2));
      tetel.unlock();
    }
  }
  Settings settings_;
  testing::TempDir dir_;
};

TEST_F(WorkAreaIndexTest, OpenMakesTheFirstTagActiveUnlessAskedNot) {
  std::filesystem::rename(dir_ / "tart.cdx", dir_ / "TART.CDX");  // any case of the name
  struct Case {
    bool global_open, global_order;
    IndexOptions options;
    bool opened;
    Recnos order;
  };
  const Case cases[] = {
      {true, true, {}, true, {2, 1, 3}},
      {true, true, {.open_index = false}, false, {1, 2, 3}},
      {true, true, {.auto_order = false}, true, {1, 2, 3}},
      {false, true, {}, false, {1, 2, 3}},
      {true, false, {}, true, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    set_auto_open_index(c.global_open);
    set_auto_order(c.global_order);
    Workspace ws;
    WorkArea& tart = ws.open(dir_ / "tart.dbf", {}, {}, c.options);
    EXPECT_EQ(tart.index_opened(), c.opened);
    const bool in_key_order = c.order == Recnos{2, 1, 3};
    EXPECT_EQ(tart.index()->order_number(), in_key_order ? 1u : 0u);
    EXPECT_EQ(tart.recno(), c.order.front()) << "the area stands on the top of its order";
    EXPECT_EQ(forward(tart), c.order);
  }
}

TEST_F(WorkAreaIndexTest, MissingIndexIsReportedNotFatal) {
  std::filesystem::remove(dir_ / "tart.cdx");
  Workspace ws;
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  EXPECT_FALSE(tart.index_opened());
  EXPECT_EQ(tart.index()->order_number(), 0u);
  EXPECT_EQ(forward(tart), (Recnos{1, 2, 3}));
}

TEST_F(WorkAreaIndexTest, NewTableOfTheSameNameDropsTheOldIndex) {
  std::filesystem::rename(dir_ / "tart.cdx", dir_ / "Tart.Cdx");
  Table::create(dir_ / "tart.dbf", Structure({{"TAZON", 'C', 4}}));
  Workspace ws;
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  EXPECT_FALSE(tart.index_opened()) << "the old keys point at records the new table lacks";
  EXPECT_TRUE(tart.eof());
}

TEST_F(WorkAreaIndexTest, WritesThroughTheAreaKeepEveryTagRight) {
  Workspace ws;
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  tart.append_blank();
  tart.put("TAZON", Value("A0"));
  tart.unlock();
  tart.go_to(3);
  ASSERT_TRUE(tart.lock_record());
  tart.put("NEV", Value("aaa"));
  tart.put("TAZON", Value("Z9"));
  tart.unlock();
  tart.go_to(1);
  ASSERT_TRUE(tart.lock_record());
  tart.delete_record();
  tart.unlock();
  EXPECT_EQ(tart.index()->index().verify(), "");
  EXPECT_EQ(forward(tart), (Recnos{4, 2, 3}));  // A0 A1 Z9, the deleted B2 hidden
  ws.close_all();

  Workspace again;
  WorkArea& reopened = again.open(dir_ / "tart.dbf", {}, {OpenMode::exclusive});
  reopened.go_top();
  ASSERT_TRUE(reopened.lock_record());
  reopened.put("TAZON", Value("ZZ"));
  reopened.go_bottom();  // the move writes the record back through the index
  EXPECT_EQ(reopened.recno(), 4u);
  EXPECT_EQ(reopened.index()->index().verify(), "");
}

TEST_F(WorkAreaIndexTest, DamagedIndexIsNamedAndRebuiltWithoutTouchingTheTable) {
  const std::string table_before = testing::slurp(dir_ / "tart.dbf");
  std::vector<TagSpec> specs;
  {
    Workspace ws;
    for (const TagInfo& t : ws.open(dir_ / "tart.dbf").index()->index().tags()) specs.push_back(t);
  }
  std::string cdx = testing::slurp(dir_ / "tart.cdx");
  cdx.replace(0, 16, std::string(16, '\xFF'));
  testing::spit(dir_ / "tart.cdx", cdx);

  Workspace ws;
  try {
    ws.open(dir_ / "tart.dbf");
    FAIL() << "a damaged index must not open silently";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
    EXPECT_NE(std::string(e.what()).find("tart.cdx"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ws.find("TART"), nullptr);

  WorkArea& tart = ws.open(dir_ / "tart.dbf", {}, {OpenMode::exclusive}, {.open_index = false});
  tart.index()->index().rebuild(specs);
  EXPECT_EQ(tart.index()->index().verify(), "");
  ws.close_all();
  EXPECT_EQ(testing::slurp(dir_ / "tart.dbf"), table_before);
  EXPECT_EQ(forward(ws.open(dir_ / "tart.dbf")), (Recnos{2, 1, 3}));
}

TEST_F(WorkAreaIndexTest, HeaderFlagFollowsTheProductionIndex) {
  EXPECT_EQ(header_flags(dir_ / "tart.dbf") & format::kFlagStructuralIndex, format::kFlagStructuralIndex);
  Table::create(dir_ / "jegyzet.dbf", Structure({{"KOD", 'C', 4}, {"SZOVEG", 'M', 10}}));
  EXPECT_EQ(header_flags(dir_ / "jegyzet.dbf"), format::kFlagMemo);
  Workspace ws;
  WorkArea& memo = ws.open(dir_ / "jegyzet.dbf", {}, {OpenMode::exclusive});
  memo.index()->index().create_tag("KOD", "KOD");
  EXPECT_EQ(header_flags(dir_ / "jegyzet.dbf"), format::kFlagMemo | format::kFlagStructuralIndex);
  memo.index()->delete_index();
  EXPECT_FALSE(memo.index_opened());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "jegyzet.cdx"));
  EXPECT_EQ(header_flags(dir_ / "jegyzet.dbf"), format::kFlagMemo);
}

TEST_F(WorkAreaIndexTest, RelatedAreaFollowsEveryMoveOfTheParent) {
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  tart.index()->add_relation("TAZON", "tetel");
  auto follows = [&](const char* step) {
    if (tart.eof()) {
      EXPECT_TRUE(tetel.eof()) << step;
      return;
    }
    ASSERT_FALSE(tetel.eof()) << step;
    EXPECT_EQ(text(tetel, "TAZON"), text(tart, "TAZON")) << step;
  };
  tart.go_top();
  follows("go_top");
  tart.skip();
  follows("skip");
  tart.go_bottom();
  follows("go_bottom");
  tart.go_to(1);
  follows("go_to");
  tart.skip(-1);
  follows("skip back");
  EXPECT_TRUE(tart.index()->seek("C"));
  follows("seek");
  tart.append_blank();
  tart.put("TAZON", Value("A1"));
  tart.unlock();
  EXPECT_TRUE(tetel.eof()) << "a blank new record has no items";
  tart.skip(0);
  follows("skip 0 after the key changed");
  tart.go_to(99);
  follows("go_to past the end");

  ASSERT_EQ(tart.index()->relations().size(), 1u);
  EXPECT_EQ(tart.index()->relations()[0].expr_text, "TAZON");
  EXPECT_EQ(tart.index()->relations()[0].target, "TETEL");
  ws.close(ws.number_of("TETEL"));
  tart.go_top();  // a relation into a closed area is passed over
  tart.index()->clear_relations();
  EXPECT_TRUE(tart.index()->relations().empty());
  WorkArea& again = ws.open(dir_ / "tetel.dbf");
  again.go_to(1);
  tart.go_top();
  EXPECT_EQ(again.recno(), 1u) << "no relation, no move";
}

TEST_F(WorkAreaIndexTest, SeekLandsOnTheFirstVisibleMatch) {
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex& ix = *tetel.index();
  struct Case {
    const char* filter;
    const char* key;
    bool exact;
    bool found;
    std::uint32_t recno;  // 0: EOF
  };
  const Case cases[] = {
      {"", "A1", false, true, 2},
      {"OSSZEG > 10.5", "A1", false, true, 3},   // the first A1 is filtered out
      {"OSSZEG > 50", "A1", false, false, 0},    // every A1 filtered: EOF
      {"", "A", false, true, 2},                 // prefix by default
      {"", "A", true, false, 0},                 // exact: "A" padded is no key
      {"", "A1     10.00", true, true, 2},
      {"", "B", false, true, 4},
      {"", "D", false, false, 0},
  };
  for (const Case& c : cases) {
    ix.set_filter(c.filter);
    EXPECT_EQ(ix.seek(c.key, c.exact), c.found) << c.filter << " / " << c.key;
    EXPECT_EQ(tetel.eof(), c.recno == 0) << c.filter << " / " << c.key;
    if (c.recno) {
      EXPECT_EQ(tetel.recno(), c.recno) << c.filter << " / " << c.key;
    }
  }
  ix.clear_filter();
  tetel.go_to(2);
  ASSERT_TRUE(tetel.lock_record());
  tetel.delete_record();
  tetel.unlock();
  EXPECT_TRUE(ix.seek("A1"));
  EXPECT_EQ(tetel.recno(), 3u) << "a hidden deleted record is passed over";
}

TEST_F(WorkAreaIndexTest, StateSurvivesATextRoundTrip) {
  AreaState saved;
  {
    Workspace ws;
    ws.open(dir_ / "tetel.dbf");
    WorkArea& tart = ws.open(dir_ / "tart.dbf");
    AreaIndex& ix = *tart.index();
    ASSERT_TRUE(ix.set_order(std::string_view("NEV")));
    ix.set_filter("TAZON <> 'C3'");
    ix.add_relation("TAZON", "tetel");
    tart.go_top();
    tart.skip();
    EXPECT_EQ(ix.key_count(), 3u);
    EXPECT_EQ(ix.key_position(), 3u) << "the filter does not renumber the keys";
    EXPECT_EQ(ix.current_key(), "masodik ");
    saved = ix.save_state();
  }
  EXPECT_EQ(saved.order_number, 2u);
  EXPECT_EQ(saved.order_name, "NEV");
  EXPECT_EQ(saved.filter_text, "TAZON <> 'C3'");
  ASSERT_EQ(saved.relations.size(), 1u);
  EXPECT_EQ(saved.recno, 1u);
  const AreaState read_back = AreaState::from_text(saved.to_text());
  EXPECT_EQ(read_back, saved) << saved.to_text();
  EXPECT_THROW(AreaState::from_text("ORDER x\n"), rt::core::RuntimeError);

  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  tart.index()->restore_state(read_back);
  EXPECT_EQ(tart.recno(), 1u);
  EXPECT_EQ(text(tetel, "TAZON"), "B2  ") << "the restored relation moved the child";
  EXPECT_EQ(tart.index()->save_state(), saved);
  EXPECT_EQ(forward(tart), (Recnos{2, 1})) << "NEV order, C3 filtered";
}

// Eight processes add, change and delete records of one table through their own work areas;
// afterwards every tag must equal a fresh build from the table.
TEST_F(WorkAreaIndexTest, EightProcessesWritingAtOnceLeaveEveryTagRight) {
  constexpr int kProcesses = 8, kRecords = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int rc = 0;
      try {
        Workspace ws;
        WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
        std::vector<std::uint32_t> mine;
        for (int i = 0; i < kRecords; ++i) {
          tetel.append_blank();
          tetel.put("TAZON", Value(std::string(1, char('A' + p)) + std::to_string(i % 7)));
          tetel.put("OSSZEG", Value::number(p * 100 + i, 2));
          mine.push_back(tetel.recno());
          tetel.unlock();
        }
        for (std::size_t i = 0; i < mine.size(); ++i) {
          tetel.go_to(mine[i]);
          while (!tetel.lock_record()) ::usleep(1000);
          if (i % 3 == 0) tetel.delete_record();
          else tetel.put("TAZON", Value(std::string(1, char('Z' - p)) + std::to_string(i % 5)));
          tetel.unlock();
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d: %s\n", p, e.what());
        rc = 1;
      }
      ::_exit(rc);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  EXPECT_EQ(tetel.record_count(), 4u + kProcesses * kRecords);
  tetel.index()->index().file().check();
  EXPECT_EQ(tetel.index()->index().verify(), "");
  EXPECT_EQ(tetel.index()->key_count(), 4u + kProcesses * kRecords);
}

// Runs `change` in a process of its own (another workstation) and waits for it.
void in_other_process(const std::function<void()>& change) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    try {
      change();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "other process: %s\n", e.what());
      rc = 1;
    }
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A reader keeps the index pages and reads the records of a shared table without asking the
// file again while nothing changes; a change by another process shows in its next call.
TEST_F(WorkAreaIndexTest, AScanSeesAnotherProcessChangeAtItsNextCall) {
  Workspace ws;
  WorkArea& a = ws.open(dir_ / "tetel.dbf");
  // Order TAZON+OSSZEG: 2 (A1 10), 3 (A1 11), 4 (B2 20), 1 (C3 30); walked twice, so every
  // page and record the scan needs is already held when the other process writes.
  EXPECT_EQ(forward(a), (Recnos{2, 3, 4, 1}));
  a.go_top();
  a.skip();
  ASSERT_EQ(a.recno(), 3u);
  // Record 4 moves from B2 20 to A1 10.50: between records 2 and 3. Record 1 goes deleted.
  in_other_process([&] {
    Workspace other;
    WorkArea& b = other.open(dir_ / "tetel.dbf");
    b.go_to(4);
    if (!b.lock_record()) throw std::runtime_error("record 4 locked");
    b.put("TAZON", Value("A1"));
    b.put("OSSZEG", Value::number(10.5, 2));
    b.go_to(1);
    if (!b.lock_record()) throw std::runtime_error("record 1 locked");
    b.delete_record();
    b.unlock();
  });
  a.skip();  // after A1 11 now comes only the deleted C3 30: end of file
  EXPECT_TRUE(a.eof());
  a.skip(-1);
  EXPECT_EQ(a.recno(), 3u);
  a.skip(-1);
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_EQ(text(a, "TAZON"), "A1  ");
  EXPECT_DOUBLE_EQ(a.get("OSSZEG").as_number(), 10.5);
  EXPECT_EQ(forward(a), (Recnos{2, 4, 3}));
  EXPECT_EQ(a.index()->key_count(), 4u);  // the deleted record keeps its key

  // In record order too: the next read of a record shows the other process's write.
  a.index()->set_order(std::uint32_t{0});
  a.go_top();
  EXPECT_EQ(a.recno(), 2u);  // 1 is deleted now
  in_other_process([&] {
    Workspace other;
    WorkArea& b = other.open(dir_ / "tetel.dbf");
    b.go_to(3);
    if (!b.lock_record()) throw std::runtime_error("record 3 locked");
    b.put("OSSZEG", Value::number(99, 2));
    b.unlock();
  });
  a.skip();
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_DOUBLE_EQ(a.get("OSSZEG").as_number(), 99);
}

// The directory header's count of appends whose keys wait for their first write.
std::uint32_t pending_appends(const std::filesystem::path& cdx) {
  const std::string bytes = testing::slurp(cdx);
  std::uint32_t n = 0;
  for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(bytes.at(20 + b));
  return n;
}

// tart and its index copied into a folder of its own, for one case of a table.
void copy_tart(const std::filesystem::path& from, const testing::TempDir& to) {
  for (const char* name : {"tart.dbf", "tart.cdx"}) std::filesystem::copy_file(from / name, to / name);
}

// Once the appender's first write is made: no append waits for its keys, and another open finds
// the index sound, the same as a build from the table, and the records in `order` by TAZON.
void expect_keys_in(WorkArea& b, const std::filesystem::path& cdx, const Recnos& order) {
  EXPECT_EQ(pending_appends(cdx), 0u);
  b.index()->index().file().check();
  EXPECT_EQ(b.index()->index().verify(), "");
  EXPECT_EQ(forward(b), order);
}

// A record appended blank is written once by the program before its lock goes; its keys go in
// with that write, not blank first. Until then another workstation's order does not show it
// and its check accepts it, because the appender holds the record; afterwards every tag holds
// exactly its keys, whether the program filled it, left it blank or sought it first.
TEST_F(WorkAreaIndexTest, ABlankAppendEntersItsKeysAtItsFirstWrite) {
  struct Case {
    const char* what;
    std::function<void(WorkArea&)> finish;  // what the program does after the append
    Recnos tazon_order;                     // the order afterwards
  };
  const Case cases[] = {
      {"filled and unlocked", [](WorkArea& a) { a.put("TAZON", Value("D4")), a.unlock(); }, {2, 1, 3, 4}},
      {"unlocked blank", [](WorkArea& a) { a.unlock(); }, {4, 2, 1, 3}},
      {"moved away blank", [](WorkArea& a) { a.go_top(); }, {4, 2, 1, 3}},
      {"sought blank",
       [](WorkArea& a) {
         EXPECT_TRUE(a.index()->seek("    ", true));
         EXPECT_EQ(a.recno(), 4u);
       },
       {4, 2, 1, 3}},
      {"locked again (as a program's RLOCK after its append), then filled",
       [](WorkArea& a) {
         EXPECT_TRUE(a.lock_record());
         a.put("TAZON", Value("D4"));
         a.unlock();
       },
       {2, 1, 3, 4}},
      {"filled, then appended again",
       [](WorkArea& a) {
         a.put("TAZON", Value("D4"));
         a.append_blank();
         a.put("TAZON", Value("E5"));
         a.unlock();
       },
       {2, 1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir copy;
    copy_tart(dir_.path(), copy);
    Workspace ours, theirs;
    WorkArea& a = ours.open(copy / "tart.dbf");
    WorkArea& b = theirs.open(copy / "tart.dbf");
    a.append_blank();
    EXPECT_EQ(pending_appends(copy / "tart.cdx"), 1u);
    EXPECT_EQ(b.record_count(), 4u);
    EXPECT_EQ(forward(b), (Recnos{2, 1, 3}));
    EXPECT_EQ(b.index()->index().verify(), "");
    EXPECT_EQ(b.index()->index().file().entries("NEV").size(), 3u);
    c.finish(a);
    a.commit();
    expect_keys_in(b, copy / "tart.cdx", c.tazon_order);
    EXPECT_EQ(b.index()->key_count(), c.tazon_order.size());
  }
}

// An appender killed between its blank record and its first write leaves a counted record
// that no tag holds. A read-only check says so; the next open for writing, finding nobody
// holding a record, builds the tags again and the record is in them, blank.
TEST_F(WorkAreaIndexTest, AnAppendKilledBeforeItsFirstWriteIsRebuiltByTheNextOpen) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Workspace ws;
    ws.open(dir_ / "tart.dbf").append_blank();
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(pending_appends(dir_ / "tart.cdx"), 1u);
  {
    auto table = Table::open(dir_ / "tart.dbf", {OpenMode::shared, true});
    TableIndex index(*table);
    EXPECT_EQ(table->record_count(), 4u);
    EXPECT_NE(index.verify(), "");
  }
  Workspace ws;
  WorkArea& a = ws.open(dir_ / "tart.dbf");
  EXPECT_EQ(pending_appends(dir_ / "tart.cdx"), 0u);
  a.index()->index().file().check();
  EXPECT_EQ(a.index()->index().verify(), "");
  EXPECT_EQ(forward(a), (Recnos{4, 2, 1, 3}));
}

// A heal of another workstation's interrupted change while a key is pending builds the tags
// from the table, blank record and all; the record's first write then moves that blank key
// as any write does, so the record ends with one entry per tag.
TEST_F(WorkAreaIndexTest, AHealWhileAKeyIsPendingLeavesOneEntryPerRecord) {
  Workspace ours, theirs;
  WorkArea& a = ours.open(dir_ / "tart.dbf");
  a.append_blank();
  {
    // A writer died inside its change: the counter odd.
    std::string cdx = testing::slurp(dir_ / "tart.cdx");
    cdx[8] = static_cast<char>(cdx[8] | 1);
    std::FILE* f = std::fopen((dir_ / "tart.cdx").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 8, SEEK_SET);
    std::fputc(cdx[8], f);
    std::fclose(f);
  }
  WorkArea& b = theirs.open(dir_ / "tart.dbf");
  EXPECT_EQ(forward(b), (Recnos{4, 2, 1, 3}));  // healed: the blank record is in, blank
  a.put("TAZON", Value("D4"));
  a.put("NEV", Value("negyedik"));
  a.unlock();
  EXPECT_EQ(pending_appends(dir_ / "tart.cdx"), 0u);
  b.index()->index().file().check();
  EXPECT_EQ(b.index()->index().verify(), "");
  EXPECT_EQ(forward(b), (Recnos{2, 1, 3, 4}));
  EXPECT_EQ(b.index()->index().file().entries("NEV").size(), 4u);
}

// Whatever another workstation does between a blank append and its first write, the record
// ends with one entry per tag: a tag built meanwhile from the table (made anew, made again
// under its name, a heal) took its blank key, which the first write moves; where nothing was
// built, there is no blank key to move and the keys only go in.
TEST_F(WorkAreaIndexTest, AFirstWriteLeavesOneEntryPerTagWhateverWasBuiltMeanwhile) {
  auto interrupt = [](const std::filesystem::path& cdx) {  // a writer died inside its change
    std::string bytes = testing::slurp(cdx);
    std::FILE* f = std::fopen(cdx.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 8, SEEK_SET);
    std::fputc(bytes[8] | 1, f);
    std::fclose(f);
  };
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> before;  // before the append, on the folder
    std::function<void(WorkArea&)> meanwhile;                  // by the other workstation
    Recnos tazon_order;
  };
  const auto nothing = [](const std::filesystem::path&) {};
  const Case cases[] = {
      {"nothing built", nothing, [](WorkArea&) {}, {2, 1, 3, 4}},
      {"another record written", nothing,
       [](WorkArea& b) {
         b.append_blank();
         b.put("TAZON", Value("E5"));
         b.unlock();
       },
       {2, 1, 3, 4, 5}},
      {"a tag made", nothing, [](WorkArea& b) { b.index()->index().create_tag("NEVTAZON", "NEV+TAZON"); }, {2, 1, 3, 4}},
      {"a tag made again under its name", nothing, [](WorkArea& b) { b.index()->index().create_tag("NEV", "NEV"); },
       {2, 1, 3, 4}},
      {"a heal", nothing,
       [&](WorkArea& b) {
         b.go_top();  // the other open takes its pages in before the damage
         interrupt(b.index()->index().path());
         b.go_top();
       },
       {2, 1, 3, 4}},
      {"counted in while a change was under way", [&](const std::filesystem::path& dir) { interrupt(dir / "tart.cdx"); },
       [](WorkArea&) {}, {2, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir copy;
    copy_tart(dir_.path(), copy);
    Workspace ours, theirs;
    WorkArea& a = ours.open(copy / "tart.dbf");
    c.before(copy.path());
    a.append_blank();
    WorkArea& b = theirs.open(copy / "tart.dbf");
    c.meanwhile(b);
    a.put("TAZON", Value("D4"));
    a.put("NEV", Value("negyedik"));
    a.unlock();
    expect_keys_in(b, copy / "tart.cdx", c.tazon_order);
    for (const TagInfo& tag : b.index()->index().tags())
      EXPECT_EQ(b.index()->index().file().entries(tag.name).size(), c.tazon_order.size()) << tag.name;
  }
}

}  // namespace
}  // namespace rt::dbf
