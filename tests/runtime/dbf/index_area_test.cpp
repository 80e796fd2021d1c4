// A work area with its index: the first tag active on open, orders by name and number,
// a missing .cdx, filters set from text and read back, and a relation into another area.
#include "runtime/dbf/index_area.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rt::dbf
