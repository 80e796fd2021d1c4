// Work areas: navigation with hidden deleted records, BOF/EOF, aliases and selection,
// delete/recall/blank, pack and zap, the record-change hook and navigation by an order.
#include "runtime/dbf/workarea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "runtime/core/error.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::ErrorCode;
using rt::core::Value;
using testing::TempDir;

// A table of records "1".."n"; the listed records are flagged deleted.
std::filesystem::path numbered(const TempDir& dir, int n, std::vector<int> deleted = {}) {
  const auto path = dir / "num.dbf";
  // A record comes to 11 bytes: one for the deletion flag, four of K and six of N. Later tests cut
  // keys out of that layout and compare whole images with it.
  Table::create(path, Structure({{"K", 'C', 4}, {"N", 'N', 6}}));
  // Exclusive use lets put and delete_record run without a record lock. The area is a local, so it
  // is gone before the caller opens the path again.
  WorkArea a(1, "NUM", Table::open(path, {OpenMode::exclusive}));
  for (int i = 1; i <= n; ++i) {
    a.append_blank();
    a.put("K", Value(std::to_string(i)));
    a.put("N", Value::number(i));
    if (std::count(deleted.begin(), deleted.end(), i)) a.delete_record();
  }
  // An append writes back the record the area stood on, so the loop leaves its last record pending
  // and this commit writes it.
  a.commit();
  return path;
}

using testing::forward;

// Stepping back from the first visible record raises bof but leaves recno on that record. The flag
// is therefore tested before recno is stored, or the first record would be listed twice.
std::vector<std::uint32_t> backward(WorkArea& a) {
  std::vector<std::uint32_t> seen;
  for (a.go_bottom(); !a.bof(); a.skip(-1)) seen.push_back(a.recno());
  return seen;
}

using Recnos = std::vector<std::uint32_t>;

// Deleting 1, 3 and 5 puts a hidden record at both ends and in the middle. The top must become 2,
// a step from 2 must reach 4, and a step from 4 must give EOF although record 5 exists.
TEST(WorkArea, DeletedRecordsAreHiddenWhileTheSettingSaysSo) {
  TempDir dir;
  WorkArea a(1, "NUM", Table::open(numbered(dir, 5, {1, 3, 5})));
  EXPECT_EQ(forward(a), (Recnos{2, 4}));
  EXPECT_EQ(backward(a), (Recnos{4, 2}));
  set_deleted_hidden(false);
  EXPECT_EQ(forward(a), (Recnos{1, 2, 3, 4, 5}));
  // The setting belongs to no single area, so it is turned back on for the tests that follow,
  // which count on deleted records being hidden.
  set_deleted_hidden(true);
  a.go_to(3);  // GOTO reaches a deleted record
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_TRUE(a.deleted());
}

TEST(WorkArea, BofAndEofAtTheEdges) {
  TempDir dir;
  WorkArea a(1, "NUM", Table::open(numbered(dir, 3)));
  a.go_bottom();
  a.skip();
  EXPECT_TRUE(a.eof());
  // At EOF the record number is the count plus one, here 3 + 1.
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_TRUE(a.get("K").as_text() == "    ");  // the phantom record reads empty
  // EOF is a position of its own: one step back from it lands on the last record, not on the one
  // before.
  a.skip(-1);
  EXPECT_EQ(a.recno(), 3u);
  a.go_top();
  a.skip(-1);
  EXPECT_TRUE(a.bof());
  EXPECT_EQ(a.recno(), 1u);
  // BOF is only a flag over record 1, so two steps forward count from there: 1 + 2 = 3.
  a.skip(2);
  EXPECT_EQ(a.recno(), 3u);
  a.skip(-5);
  EXPECT_TRUE(a.bof());
  // A target past the end is not kept: with three records, 99 becomes EOF at record number 4.
  a.go_to(99);
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 4u);
}

TEST(WorkArea, EmptyOrAllDeletedTableIsBothBofAndEof) {
  TempDir dir;
  // Both records are in the file but hidden, so no record is left to stand on and a loop testing
  // eof after go_top ends at once.
  WorkArea a(1, "NUM", Table::open(numbered(dir, 2, {1, 2})));
  a.go_top();
  EXPECT_TRUE(a.eof());
  EXPECT_TRUE(a.bof());
  a.go_bottom();
  EXPECT_TRUE(a.eof());
}

TEST(WorkArea, ReplaceInASharedOpenNeedsTheLock) {
  TempDir dir;
  // With no mode given the open is shared, so a write needs a record lock first.
  WorkArea a(1, "NUM", Table::open(numbered(dir, 2)));
  a.go_top();
  try {
    a.put("K", Value("x"));
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::unlocked);
    EXPECT_FALSE(e.error().can_retry);  // a program error: retrying would never end
  }
  // lock_record reports through its result whether the lock was obtained, and the put below would
  // throw without it.
  ASSERT_TRUE(a.lock_record());
  a.put("K", Value("x"));
  a.unlock();
  a.go_top();
  // Text comes back at the full width of the field: "x" and three blanks in the four bytes of K.
  EXPECT_EQ(a.get("K").as_text(), "x   ");
}

TEST(WorkArea, DeleteRecallAndBlank) {
  TempDir dir;
  WorkArea a(1, "NUM", Table::open(numbered(dir, 3), {OpenMode::exclusive}));
  a.go_to(2);
  a.delete_record();
  a.commit();
  EXPECT_EQ(forward(a), (Recnos{1, 3}));
  a.go_to(2);
  a.recall();
  // The recall was not committed. The walk moves off record 2 at once, and the change must survive
  // that move.
  EXPECT_EQ(forward(a), (Recnos{1, 2, 3}));
  a.go_to(3);
  a.blank_and_delete();
  // Record 3 is hidden by now, so it is reached by number. It must be both flagged and empty, two
  // states that are checked separately.
  a.go_to(3);
  EXPECT_TRUE(a.deleted());
  EXPECT_TRUE(a.blank());
}

TEST(WorkArea, PackKeepsLiveRecordsInOrderAndZapEmpties) {
  TempDir dir;
  const auto path = numbered(dir, 6, {1, 4, 6});
  {
    // The inner block closes this table before the area below asks for exclusive use of the same
    // file.
    auto t = Table::open(path, {OpenMode::exclusive});
    t->pack();
  }
  WorkArea a(1, "NUM", Table::open(path, {OpenMode::exclusive}));
  EXPECT_EQ(a.record_count(), 3u);
  std::vector<std::string> keys;
  // Live records 2, 3 and 5 move up to numbers 1, 2 and 3, with their contents unchanged.
  for (a.go_top(); !a.eof(); a.skip()) keys.push_back(a.get("K").as_text());
  EXPECT_EQ(keys, (std::vector<std::string>{"2   ", "3   ", "5   "}));
  const std::string bytes = testing::slurp(path);
  // Pack must also shorten the file: the header, three records of 11 bytes and one end byte, so 34
  // bytes after the header.
  EXPECT_EQ(bytes.size(), a.table().header().header_length + 3u * a.structure().record_length() + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  a.table().zap();
  // zap works on the table beneath the area, so the area has to be positioned again before its
  // flags are read.
  a.go_top();
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.record_count(), 0u);
}

TEST(WorkArea, PackAndZapNeedExclusiveUse) {
  TempDir dir;
  auto t = Table::open(numbered(dir, 2));
  EXPECT_THROW(t->pack(), rt::core::RuntimeError);
  EXPECT_THROW(t->zap(), rt::core::RuntimeError);
}

TEST(WorkArea, ChangeHookSeesEveryKindWithOldAndNewImages) {
  TempDir dir;
  WorkArea a(1, "NUM", Table::open(numbered(dir, 1), {OpenMode::exclusive}));
  struct Seen {
    RecordChange::Kind kind;
    std::uint32_t recno;
    std::string old_key, new_key;
  };
  std::vector<Seen> seen;
  std::string phases;  // b(efore), w(riting) and a(fter) of every write: the index marks itself between
  // The hook runs once per phase of a write, and the value of the phase picks its letter. The
  // lambda holds references to seen and phases, so it must be removed before they go out of scope.
  a.table().set_change_hook([&](const RecordChange& c) {
    phases += "bwaf"[static_cast<int>(c.phase)];
    if (c.phase != RecordChange::Phase::after) return;
    // Byte 0 of an image is the deletion flag, so K sits at bytes 1 to 4. An empty image must be
    // caught first, because substr from position 1 would throw on it. The result is a copy, since
    // the image is only a view.
    auto key = [](std::string_view img) { return img.empty() ? std::string() : std::string(img.substr(1, 4)); };
    seen.push_back({c.kind, c.recno, key(c.old_image), key(c.new_image)});
  });
  // The append writes a blank record 2 at once. The put waits for the commit and arrives as a
  // separate replace, from four blanks to "new ".
  a.append_blank();
  a.put("K", Value("new"));
  a.commit();
  a.delete_record();
  a.commit();
  a.recall();
  // A skip of zero stays on the record but still writes back the pending recall, which is why no
  // commit is needed here.
  a.skip(0);
  a.table().pack();
  using K = RecordChange::Kind;
  // An assertion that stops the test, since the lines below index up to seen[4].
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].kind, K::append);
  EXPECT_EQ(seen[0].recno, 2u);
  EXPECT_EQ(seen[1].kind, K::replace);
  EXPECT_EQ(seen[1].old_key, "    ");
  EXPECT_EQ(seen[1].new_key, "new ");
  EXPECT_EQ(seen[2].kind, K::remove);
  EXPECT_EQ(seen[3].kind, K::recall);
  EXPECT_EQ(seen[4].kind, K::rebuild);
  // Five writes of three phases each. The pack counts as one write, however many records it moves.
  EXPECT_EQ(phases, "bwabwabwabwabwa");
  // The area outlives seen and phases, which are declared after it, so the hook is detached before
  // they are destroyed.
  a.table().set_change_hook({});
}

// append_record reaches the table as one append of the whole record, in a shared open as
// in an exclusive one: never a blank record filled in by a second write.
TEST(WorkArea, AppendRecordWritesTheWholeRecordOnce) {
  for (const OpenMode mode : {OpenMode::shared, OpenMode::exclusive}) {
    TempDir dir;
    WorkArea a(1, "NUM", Table::open(numbered(dir, 1), {mode}));
    std::vector<std::string> writes;
    a.table().set_change_hook([&](const RecordChange& c) {
      if (c.phase == RecordChange::Phase::after) writes.push_back(std::string(c.new_image));
    });
    // N is given before K on purpose: the field position decides where a value goes, not its place
    // in the list.
    a.append_record({{a.field_pos("N"), Value::number(42)}, {a.field_pos("K"), Value("uj")}});
    a.unlock();
    ASSERT_EQ(writes.size(), 1u);
    // The flag byte is blank, K is "uj" padded on the right to four, and N is 42 padded on the
    // left to six, 11 bytes in all.
    EXPECT_EQ(writes[0], " uj      42");
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_EQ(a.get("N").as_number(), 42);
    a.table().set_change_hook({});
  }
}

// A record built field by field in the area's append buffer (new_record, store, store_text)
// reaches the table as append_record's record does: the same bytes, memo texts readable, the
// buffer blank again for every record (a longer text before a shorter one leaves nothing of
// itself), and the record the area stood on written back first.
TEST(WorkArea, RecordBuiltFieldByFieldIsTheRecordAppendRecordWrites) {
  struct Case {
    std::string k;
    double n;
    std::string m;
  };
  const std::vector<Case> cases{{"hosszu", 123456.5, "egy hosszabb megjegyzes"},
                                {"a", -0.25, "rovid"},
                                {"", 0, ""},
                                {"pont", 9999999.99, std::string(600, 'x')}};
  std::vector<std::string> images[2];
  // Pass 0 uses append_record and pass 1 the append buffer. Each starts from a new file, so record
  // numbers and contents can be compared one to one.
  for (int built = 0; built < 2; ++built) {
    TempDir dir;
    const auto path = dir / "cells.dbf";
    Table::create(path, Structure({{"K", 'C', 4}, {"N", 'N', 12, 2}, {"M", 'M', 10}}));
    WorkArea a(1, "CELLS", Table::open(path, {OpenMode::exclusive}));
    a.append_blank();
    a.put("K", Value("elso"));  // left changed: the next append writes it back first
    for (const Case& c : cases) {
      if (built) {
        // The reference leads to the area's own buffer. The stores fill it in place, and nothing
        // is appended until append_new_record.
        std::string& record = a.new_record();
        a.store_text(record, a.field_pos("K"), c.k);
        a.store(record, a.field_pos("N"), Value::number(c.n, 2));
        // An empty memo is left out in both passes, so the field keeps the blank it got from the
        // new record.
        if (!c.m.empty()) a.store_text(record, a.field_pos("M"), c.m);
        a.append_new_record();
      } else {
        std::vector<std::pair<int, Value>> values{{a.field_pos("K"), Value(c.k)}, {a.field_pos("N"), Value::number(c.n, 2)}};
        if (!c.m.empty()) values.emplace_back(a.field_pos("M"), Value(c.m));
        a.append_record(values);
      }
    }
    a.commit();
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
      a.go_to(r);
      // raw gives the stored bytes of K and N with their padding, while the memo is read through
      // get, so its text is compared and not its reference.
      images[built].push_back(std::string(a.raw(0)) + "|" + std::string(a.raw(1)) + "|" + a.get("M").as_text());
    }
    // The table has fields 0 to 2, so position 7 must be refused, and so must text for the numeric
    // N on the next line.
    EXPECT_THROW(a.store_text(a.new_record(), 7, "x"), rt::core::RuntimeError);
    EXPECT_THROW(a.store_text(a.new_record(), a.field_pos("N"), "12"), rt::core::RuntimeError);
  }
  EXPECT_EQ(images[1], images[0]);
  ASSERT_EQ(images[1].size(), cases.size() + 1);
  // Index 0 is the "elso" record, so case i is found at i + 1. This one follows a longer key and a
  // longer memo, so any leftover from the buffer would show here.
  EXPECT_EQ(images[1][2], "a   |       -0.25|rovid");
  EXPECT_EQ(images[1][4], "pont|  9999999.99|" + std::string(600, 'x'));
}

// An order that walks the records in reverse record number, as a descending index would.
class Reverse : public Order {
 public:
  explicit Reverse(Table& t) : t_(t) {}
  // Zero stands for no record, so an empty table gives 0 here without a special case.
  std::uint32_t first() override { return t_.refresh_count(); }
  std::uint32_t last() override { return t_.record_count() > 0 ? 1 : 0; }
  // From record 1 this gives 0, which ends the walk. r must be at least 1, or the unsigned
  // subtraction would wrap.
  std::uint32_t next(std::uint32_t r) override { return r - 1; }
  std::uint32_t previous(std::uint32_t r) override { return r < t_.record_count() ? r + 1 : 0; }

 private:
  // Not owned: the table must live as long as the order is in use. In the test the area holds
  // both.
  Table& t_;
};

TEST(WorkArea, NavigationFollowsTheActiveOrder) {
  TempDir dir;
  WorkArea a(1, "NUM", Table::open(numbered(dir, 5, {2})));
  a.set_order(std::make_shared<Reverse>(a.table()));
  // The order still offers record 2, and the area passes over it. An Order therefore needs to know
  // nothing of deletion or of the filter.
  EXPECT_EQ(forward(a), (Recnos{5, 4, 3, 1}));
  EXPECT_EQ(backward(a), (Recnos{1, 3, 4, 5}));
  a.set_filter([](WorkArea& w) { return w.get("N").as_number() != 4; });
  EXPECT_EQ(forward(a), (Recnos{5, 3, 1}));
  // A null order returns to record number order and a null filter shows record 4 again, while
  // record 2 stays hidden because it is deleted.
  a.set_order(nullptr);
  a.set_filter(nullptr);
  EXPECT_EQ(forward(a), (Recnos{1, 3, 4, 5}));
}

TEST(Workspace, AliasesSelectionAndClose) {
  TempDir dir;
  const auto path = numbered(dir, 2);
  Table::create(dir / "Masik.dbf", Structure({{"X", 'C', 1}}));
  Workspace ws;
  WorkArea& first = ws.open(path);
  EXPECT_EQ(first.number(), 1);
  // Without a given alias the area takes the file name without its extension, in upper case:
  // num.dbf gives NUM.
  EXPECT_EQ(first.alias(), "NUM");
  WorkArea& second = ws.open(dir / "Masik.dbf", "m");
  EXPECT_EQ(second.number(), 2);
  // Opening also selects the new area, with no call to select.
  EXPECT_EQ(ws.current_number(), 2);
  EXPECT_EQ(ws.number_of("M"), 2);
  ws.select("num");
  // The same address as before the second open, so a reference from open is not upset by opening
  // another area.
  EXPECT_EQ(ws.current(), &first);
  try {
    ws.open(dir / "Masik.dbf", "NUM");
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::no_alias);
  }
  EXPECT_THROW(ws.select("NINCS"), rt::core::RuntimeError);
  ws.close(1);
  EXPECT_EQ(ws.area(1), nullptr);
  // Area 2 is still in use, so the lowest free one is 1. Selecting it opens nothing, hence the
  // null current area below.
  ws.select(0);  // the lowest free area
  EXPECT_EQ(ws.current_number(), 1);
  EXPECT_EQ(ws.current(), nullptr);
  ws.open(path, "AGAIN");
  EXPECT_EQ(ws.number_of("again"), 1);
  // The highest area number in use, not how many are open.
  EXPECT_EQ(ws.highest(), 2);
  ws.close_all();
  EXPECT_EQ(ws.highest(), 0);
}

// What a caller may keep between calls: an area found by alias while the generation stands
// still (it moves on every open and close, never back, never to another workspace's value),
// a field's position while the table's serial is the same (every open has its own).
TEST(Workspace, TheGenerationMovesOnEveryOpenAndCloseOnly) {
  TempDir dir;
  const auto path = numbered(dir, 3);
  Table::create(dir / "Masik.dbf", Structure({{"X", 'C', 1}}));
  Workspace ws, other;
  std::vector<std::uint64_t> seen{ws.generation()};
  struct Step {
    const char* name;
    std::function<void()> act;
    bool moves;
  };
  // The steps run in order on the same workspaces and build on each other: the write needs the
  // area selected before it, and the second close needs the first to have emptied area 1.
  const std::vector<Step> steps = {
      {"open", [&] { ws.open(path); }, true},
      {"a second open", [&] { ws.open(dir / "Masik.dbf", "M"); }, true},
      {"select and navigate", [&] { ws.select("NUM"); ws.current()->skip(); ws.current()->go_bottom(); }, false},
      {"a write", [&] { ws.current()->append_blank(); ws.current()->put("K", Value("x")); ws.current()->unlock(); }, false},
      {"another workspace opens", [&] { other.open(path, "NUM2", {OpenMode::shared, true}); }, false},
      {"close", [&] { ws.close(1); }, true},
      {"close of an empty area", [&] { ws.close(1); }, false},
      {"open into the freed area", [&] { ws.open(path, "AGAIN"); }, true},
      {"close all", [&] { ws.close_all(); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    const std::uint64_t now = ws.generation();
    if (!s.moves) {
      EXPECT_EQ(now, seen.back());
      continue;
    }
    // The value must be new against the whole history, not only the last step, or a caller holding
    // an older one could take a closed area for a live one.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0);
    EXPECT_GT(now, seen.back());
    EXPECT_NE(now, other.generation());
    seen.push_back(now);
  }
}

TEST(Table, EveryOpenHasASerialOfItsOwn) {
  TempDir dir;
  const auto path = numbered(dir, 2);
  auto first = Table::open(path, {OpenMode::shared, true});
  auto second = Table::open(path, {OpenMode::shared, true});
  // The same file a third time, with the other two still open: a serial belongs to the open, not
  // to the path.
  auto third = Table::open(dir / "num.dbf");
  EXPECT_NE(first->serial(), 0u);
  EXPECT_NE(first->serial(), second->serial());
  EXPECT_NE(second->serial(), third->serial());
  EXPECT_NE(first->serial(), third->serial());
}

}  // namespace
}  // namespace rt::dbf
