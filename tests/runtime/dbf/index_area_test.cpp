// A work area with its index: the first tag active on open, orders by name and number,
// a missing .cdx, filters set from text and read back, a relation into another area, and a
// saved order put back after another open added, dropped or rebuilt tags.
#include "runtime/dbf/index_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using Recnos = std::vector<std::uint32_t>;

using testing::forward;

class AreaIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tetel (items) point at tart (heads) by TAZON.
    Table::create(dir_ / "tart.dbf", Structure({{"TAZON", 'C', 4}, {"NEV", 'C', 8}}));
    Table::create(dir_ / "tetel.dbf", Structure({{"TAZON", 'C', 4}, {"OSSZEG", 'N', 8, 2}}));
    {
      Workspace ws;
      WorkArea& tart = ws.open(dir_ / "tart.dbf");
      const std::pair<const char*, const char*> heads[] = {{"B2", "masodik"}, {"A1", "elso"}, {"C3", "harmadik"}};
      for (auto [tazon, nev] : heads) {
        tart.append_blank();
        tart.put("TAZON", Value(tazon));
        tart.put("NEV", Value(nev));
        tart.unlock();
      }
      TableIndex(tart.table()).create_tag("TAZON", "TAZON");
      WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
      const std::pair<const char*, double> items[] = {{"C3", 30.0}, {"A1", 10.0}, {"A1", 11.0}, {"B2", 20.0}};
      for (auto [tazon, osszeg] : items) {
        tetel.append_blank();
        tetel.put("TAZON", Value(tazon));
        tetel.put("OSSZEG", Value::number(osszeg, 2));
        tetel.unlock();
      }
      TableIndex index(tetel.table());
      index.create_tag("OSSZEG", "OSSZEG");
      index.create_tag("TAZON", "TAZON+STR(OSSZEG,8,2)");
    }
  }
  testing::TempDir dir_;
};

TEST_F(AreaIndexTest, FirstTagIsActiveOnOpenAndOrdersSwitchByNameOrNumber) {
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  EXPECT_EQ(idx.order_name(), "OSSZEG");
  EXPECT_EQ(idx.order_number(), 1u);
  EXPECT_EQ(forward(tetel), (Recnos{2, 3, 4, 1}));
  EXPECT_TRUE(idx.set_order("tazon"));
  EXPECT_EQ(idx.order_number(), 2u);
  EXPECT_EQ(forward(tetel), (Recnos{2, 3, 4, 1}));
  EXPECT_TRUE(idx.seek("B2"));
  EXPECT_EQ(idx.current_key(), "B2     20.00");
  EXPECT_FALSE(idx.set_order("NOPE"));
  EXPECT_EQ(idx.order_name(), "TAZON");
  EXPECT_TRUE(idx.set_order(0u));
  EXPECT_EQ(forward(tetel), (Recnos{1, 2, 3, 4}));
  EXPECT_EQ(idx.current_key(), "");
}

TEST_F(AreaIndexTest, AMissingIndexIsReportedNotFatal) {
  std::filesystem::remove(dir_ / "tetel.cdx");
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  EXPECT_FALSE(idx.index().opened());
  EXPECT_EQ(idx.order_number(), 0u);
  EXPECT_EQ(forward(tetel), (Recnos{1, 2, 3, 4}));
  EXPECT_THROW(idx.seek("A1"), rt::core::RuntimeError);
}

TEST_F(AreaIndexTest, FilterTextIsKeptAndAppliesToNavigation) {
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  idx.set_filter("OSSZEG > 10.5 .AND. TAZON <> 'C3'");
  EXPECT_EQ(idx.filter_text(), "OSSZEG > 10.5 .AND. TAZON <> 'C3'");
  EXPECT_EQ(forward(tetel), (Recnos{3, 4}));
  idx.set_filter("");
  EXPECT_EQ(idx.filter_text(), "");
  EXPECT_EQ(forward(tetel), (Recnos{2, 3, 4, 1}));
}

TEST_F(AreaIndexTest, ARelationMovesTheTargetByItsActiveOrder) {
  Workspace ws;
  WorkArea& tart = ws.open(dir_ / "tart.dbf");
  AreaIndex tart_idx(ws, tart);
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex tetel_idx(ws, tetel);
  tetel_idx.add_relation("TAZON", "tart");
  ASSERT_EQ(tetel_idx.relations().size(), 1u);
  EXPECT_EQ(tetel_idx.relations()[0].expr_text, "TAZON");
  EXPECT_EQ(tetel_idx.relations()[0].target, "TART");
  std::vector<std::string> names;
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
    tetel_idx.sync_relations();
    names.push_back(tart.get("NEV").as_text());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"elso    ", "elso    ", "masodik ", "harmadik"}));
  tetel.go_to(0);
  tetel_idx.sync_relations();
  EXPECT_TRUE(tart.eof());
}

// Another open of the same table (another workstation's, as far as this open can tell) changes
// the tags between an area's save of its order and the restore: the order must stay the tag it
// names, or turn natural when that tag is gone, never slide onto the tag now at its number; a
// tag added or rebuilt there must take this open's writes with its own key. Each case writes
// through both opens first, so the list of tags has lived through changes of keys alone
// (cdx_file.cpp, note 15).
struct TagChangeCase {
  const char* name;
  const char* saved;  //!< the order of the saved state, "" natural
  std::function<void(TableIndex& other)> change;
  std::uint32_t number;  //!< order_number() after the restore
  const char* order;     //!< order_name() after the restore
};

class TagsChangedElsewhere : public AreaIndexTest, public ::testing::WithParamInterface<TagChangeCase> {};

void add_item(WorkArea& area, const char* tazon, double osszeg) {
  area.append_blank();
  area.put("TAZON", Value(tazon));
  area.put("OSSZEG", Value::number(osszeg, 2));
  area.unlock();
}

TEST_P(TagsChangedElsewhere, TheSavedOrderComesBackByItsTagOrNotAtAll) {
  const TagChangeCase& c = GetParam();
  Workspace ws, elsewhere;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  WorkArea& other = elsewhere.open(dir_ / "tetel.dbf");
  ASSERT_NE(other.index(), nullptr);
  ASSERT_TRUE(idx.set_order(std::string_view(c.saved)));
  const AreaState saved = idx.save_state();
  add_item(other, "E5", 50.0);
  add_item(tetel, "D4", 40.0);
  const auto before = idx.index().file().tag_list();
  EXPECT_EQ(idx.order_number(), saved.order_number);  // keys moved, tags did not
  EXPECT_EQ(idx.index().file().tag_list(), before) << "the list of tags was read again for changes of keys alone";

  c.change(other.index()->index());
  idx.restore_state(saved);
  EXPECT_EQ(idx.order_name(), c.order);
  EXPECT_EQ(idx.order_number(), c.number);
  std::vector<std::string> ours, theirs;
  for (const TagInfo& t : idx.index().tags()) ours.push_back(t.name + " " + t.key_expr);
  for (const TagInfo& t : other.index()->index().tags()) theirs.push_back(t.name + " " + t.key_expr);
  EXPECT_EQ(ours, theirs);
  add_item(tetel, "F6", 60.0);  // keyed by every tag as the file now has them
  EXPECT_EQ(idx.index().verify(), "");
  EXPECT_EQ(other.index()->index().verify(), "");
  if (*c.order) {
    ASSERT_TRUE(idx.seek("F6"));
    EXPECT_EQ(tetel.recno(), 7u);
  } else {
    EXPECT_EQ(forward(tetel), (Recnos{1, 2, 3, 4, 5, 6, 7}));
  }
}

// The fixture's tags: 1 OSSZEG, 2 TAZON ("TAZON+STR(OSSZEG,8,2)").
void add_forditva(TableIndex& other) { other.create_tag("FORDITVA", "STR(1000-OSSZEG,8,2)"); }
std::function<void(TableIndex&)> drop(const char* tag, bool then_add = false) {
  return [=](TableIndex& other) {
    other.delete_tag(tag);
    if (then_add) add_forditva(other);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagsChangedElsewhere,
    ::testing::Values(
        TagChangeCase{"TagBeforeOursDropped", "TAZON", drop("OSSZEG"), 1, "TAZON"},
        TagChangeCase{"TagAdded", "TAZON", add_forditva, 2, "TAZON"},
        TagChangeCase{"TagDroppedAndAnotherAddedInItsPlace", "TAZON", drop("OSSZEG", true), 1, "TAZON"},
        TagChangeCase{"OurTagRebuiltWithAnotherKey", "TAZON",
                      [](TableIndex& o) { o.create_tag("TAZON", "TAZON+STR(1000-OSSZEG,8,2)"); }, 2, "TAZON"},
        TagChangeCase{"OurTagDropped", "TAZON", drop("TAZON"), 0, ""},
        TagChangeCase{"OurTagDroppedAndAnotherAddedAtItsNumber", "TAZON", drop("TAZON", true), 0, ""},
        TagChangeCase{"NaturalOrderWhileATagIsAdded", "", add_forditva, 0, ""}),
    [](const ::testing::TestParamInfo<TagChangeCase>& info) { return std::string(info.param.name); });

// A reindex needs the table alone: this open ends (parked) and comes back after it, with the
// tags renumbered by a drop before the rebuild.
TEST_F(AreaIndexTest, AnOrderSavedBeforeAReindexComesBackByItsTag) {
  AreaState saved;
  {
    Workspace ws;
    WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
    AreaIndex idx(ws, tetel);
    ASSERT_TRUE(idx.set_order("TAZON"));
    saved = idx.save_state();
    ASSERT_EQ(saved.order_number, 2u);
  }
  {
    Workspace alone;
    WorkArea& tetel = alone.open(dir_ / "tetel.dbf", {}, OpenOptions{.mode = OpenMode::exclusive});
    tetel.index()->index().delete_tag("OSSZEG");
  }
  {
    auto table = Table::open(dir_ / "tetel.dbf", OpenOptions{.mode = OpenMode::exclusive});
    EXPECT_EQ(TableIndex(*table, false).reindex().size(), 1u);
  }
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  idx.restore_state(saved);
  EXPECT_EQ(idx.order_name(), "TAZON");
  EXPECT_EQ(idx.order_number(), 1u);
  EXPECT_EQ(forward(tetel), (Recnos{2, 3, 4, 1}));
}

// key_after() answers for the next entry of the order from the index pages alone: it must be
// the key the entry after the current one has, deleted or not, on the current record's page
// or the next (the leaves of 400 keys of 24 bytes), and nothing after the last entry.
TEST(AreaIndexKeyAfter, GivesTheNextEntrysKeyAcrossPagesAndPastDeletedRecords) {
  testing::TempDir dir;
  Table::create(dir.path() / "hiv.dbf", Structure({{"HIV", 'C', 24}}));
  std::vector<std::pair<std::string, std::uint32_t>> entries;  // the tag's order: key, record
  {
    Workspace ws;
    WorkArea& area = ws.open(dir.path() / "hiv.dbf");
    for (std::uint32_t i = 0; i < 400; ++i) {
      // Out of record order, with runs of one key, as references and their payments stand.
      char key[25];
      std::snprintf(key, sizeof key, "R%05u%-18s", (i * 7919) % 397, i % 3 == 0 ? "A" : "B");
      area.append_blank();
      area.put("HIV", Value(std::string(key)));
      if (i % 11 == 0) area.delete_record();
      area.unlock();
      entries.emplace_back(key, i + 1);
    }
    TableIndex(area.table()).create_tag("HIV", "HIV");
  }
  std::sort(entries.begin(), entries.end());
  Workspace ws;
  WorkArea& area = ws.open(dir.path() / "hiv.dbf");
  AreaIndex idx(ws, area);
  ASSERT_TRUE(idx.set_order("HIV"));
  std::size_t visited = 0;
  for (area.go_top(); !area.eof(); area.skip(), ++visited) {
    const auto at = std::find(entries.begin(), entries.end(), std::pair{idx.current_key(), area.recno()});
    ASSERT_NE(at, entries.end());
    const std::optional<std::string_view> next = idx.key_after();
    if (at + 1 == entries.end()) {
      EXPECT_FALSE(next.has_value());
    } else {
      ASSERT_TRUE(next.has_value()) << at->first;
      EXPECT_EQ(*next, (at + 1)->first) << "after " << at->first << " of record " << at->second;
    }
  }
  EXPECT_EQ(visited, 400u - 37u);  // every eleventh deleted, hidden
}

// Where the pages cannot tell, key_after() does not guess: the walk then steps as before.
TEST_F(AreaIndexTest, KeyAfterIsUnknownWhereThePagesCannotTell) {
  struct Case {
    const char* name;
    std::function<void(Workspace& ws, WorkArea& tetel, AreaIndex& idx)> setup;
  };
  const std::vector<Case> cases = {
      {"NaturalOrder", [](Workspace&, WorkArea& t, AreaIndex& idx) { idx.set_order(0u), t.go_top(); }},
      {"AtEof", [](Workspace&, WorkArea& t, AreaIndex&) { t.go_bottom(), t.skip(); }},
      {"TheLastEntry", [](Workspace&, WorkArea& t, AreaIndex&) { t.go_bottom(); }},
      {"AChangedRecordNotYetWritten",
       [](Workspace&, WorkArea& t, AreaIndex&) { t.go_top(), t.lock_record(), t.put("OSSZEG", Value::number(99, 2)); }},
      {"AnotherOpenWroteSince",
       [this](Workspace&, WorkArea& t, AreaIndex&) {
         t.go_top();
         Workspace elsewhere;
         add_item(elsewhere.open(dir_ / "tetel.dbf"), "A0", 1.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
    AreaIndex idx(ws, tetel);
    ASSERT_TRUE(idx.set_order("OSSZEG"));
    c.setup(ws, tetel, idx);
    EXPECT_FALSE(idx.key_after().has_value());
    tetel.unlock();
  }
  // Standing on the first of OSSZEG's order, as a step left it, the next key is known.
  Workspace ws;
  WorkArea& tetel = ws.open(dir_ / "tetel.dbf");
  AreaIndex idx(ws, tetel);
  ASSERT_TRUE(idx.set_order("OSSZEG"));
  tetel.go_top();
  ASSERT_TRUE(idx.key_after().has_value());
  EXPECT_EQ(std::string(*idx.key_after()), *idx.order()->key_of(3));
}

}  // namespace
}  // namespace rt::dbf
