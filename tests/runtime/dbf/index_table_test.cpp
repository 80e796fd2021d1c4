// A table with its structural index: tags built from the records, kept right on every
// write (key change, append, delete, FOR condition), navigation, seek, scopes and counts.
#include "runtime/dbf/index_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using namespace rt::core::literals;
using Recnos = std::vector<std::uint32_t>;

class IndexTable : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "Partner.dbf";
    Table::create(path_, Structure({{"NEV", 'C', 12}, {"KOD", 'N', 5}, {"AKTIV", 'L', 1}}));
    area_ = std::make_unique<WorkArea>(1, "PARTNER", Table::open(path_));
    struct Row {
      const char* name;
      int kod;
      bool aktiv;
    } rows[] = {{"Őri", 45, true},  {"alma", 40, true},  {"Ács", 35, false}, {"Bíró", 30, true},
                {"Abai", 25, false}, {"Öreg", 20, true}, {"Oláh", 15, false}, {"Zöld", 10, true}};
    for (const Row& r : rows) add(rt::core::utf8_to_cp852(r.name), r.kod, r.aktiv);
  }

  void add(const std::string& name, int kod, bool aktiv) {
    area_->append_blank();
    area_->put("NEV", Value(name));
    area_->put("KOD", Value::number(kod));
    area_->put("AKTIV", Value(aktiv));
    area_->commit();
    area_->unlock();
  }

  Recnos forward() {
    Recnos seen;
    for (area_->go_top(); !area_->eof(); area_->skip()) seen.push_back(area_->recno());
    return seen;
  }

  testing::TempDir dir_;
  std::filesystem::path path_;
  std::unique_ptr<WorkArea> area_;
};

TEST_F(IndexTable, TagsFollowEveryWriteAndStayEqualToAFreshBuild) {
  TableIndex index(area_->table());
  EXPECT_FALSE(index.opened());  // no .cdx yet: not an error
  index.create_tag("NEV", "UPPER(NEV)");
  index.create_tag("KOD", "KOD");
  index.create_tag("AKTIVNEV", "NEV", "AKTIV");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "Partner.cdx"));

  auto by_name = index.order("nev");
  area_->set_order(by_name);
  // UPPER and the 852 collation: ABAI ALMA ÁCS BÍRÓ OLÁH ÖREG ŐRI ZÖLD.
  EXPECT_EQ(forward(), (Recnos{5, 2, 3, 4, 7, 6, 1, 8}));
  area_->set_order(index.order(2));
  EXPECT_EQ(forward(), (Recnos{8, 7, 6, 5, 4, 3, 2, 1}));  // KOD descends with the record number

  // A key change, an append and a delete: the index follows, deleted records stay indexed.
  area_->go_to(8);
  area_->lock_record();
  area_->put("KOD", Value::number(99));
  area_->unlock();
  add("Aaron", 1, true);
  area_->go_to(3);
  area_->lock_record();
  area_->delete_record();
  area_->unlock();
  EXPECT_EQ(forward(), (Recnos{9, 7, 6, 5, 4, 2, 1, 8}));
  EXPECT_EQ(index.file().key_count("KOD"), 9u);
  EXPECT_EQ(index.verify(), "");

  // The FOR condition decides entering and leaving.
  auto aktiv = index.order("AKTIVNEV");
  EXPECT_EQ(aktiv->key_count(), 6u);
  area_->go_to(2);
  area_->lock_record();
  area_->put("AKTIV", Value(false));
  area_->unlock();
  EXPECT_EQ(aktiv->key_count(), 5u);
  EXPECT_EQ(index.verify(), "");
}

TEST_F(IndexTable, SeekScopeCountAndPositionInAWorkArea) {
  TableIndex index(area_->table());
  index.create_tag("NEV", "UPPER(NEV)");
  auto order = index.order("NEV");
  area_->set_order(order);
  EXPECT_TRUE(seek(*area_, *order, "Ö"_852));
  EXPECT_EQ(area_->recno(), 6u);
  EXPECT_TRUE(seek(*area_, *order, "B"));
  EXPECT_EQ(area_->recno(), 4u);
  EXPECT_FALSE(seek(*area_, *order, "C"));
  EXPECT_TRUE(area_->eof());
  EXPECT_FALSE(seek(*area_, *order, "C", false, true));
  EXPECT_EQ(area_->recno(), 7u);  // a soft seek stays on OLÁH
  EXPECT_FALSE(seek(*area_, *order, "ZZZ"));
  EXPECT_TRUE(area_->eof());

  // A deleted first match is passed over while deleted records are hidden.
  ASSERT_TRUE(seek(*area_, *order, "ABAI"));
  area_->lock_record();
  area_->delete_record();
  area_->unlock();
  EXPECT_TRUE(seek(*area_, *order, "A"));
  EXPECT_EQ(area_->recno(), 2u);  // ALMA

  order->set_scope("A", "B");
  EXPECT_EQ(forward(), (Recnos{2, 3, 4}));
  EXPECT_EQ(order->key_count(), 4u);  // the deleted ABAI still counts, as the index holds it
  EXPECT_EQ(order->position(3), 3u);
  order->set_scope(std::nullopt, std::nullopt);
  EXPECT_EQ(order->position(8), 8u);
}

TEST_F(IndexTable, ReopenFindsTheTagsAndVerifyNamesADifference) {
  {
    TableIndex index(area_->table());
    index.create_tag("NEV", "UPPER(NEV)");
  }
  TableIndex closed(area_->table(), false);
  EXPECT_FALSE(closed.opened());
  area_->go_to(1);
  area_->lock_record();
  area_->put("NEV", Value("Changed without the index"));
  area_->unlock();
  TableIndex index(area_->table());
  ASSERT_TRUE(index.opened());
  EXPECT_EQ(index.tags().at(0).key_expr, "UPPER(NEV)");
  const std::string diff = index.verify();
  EXPECT_NE(diff.find("NEV: "), std::string::npos) << diff;
  index.rebuild({index.tags().at(0)});
  EXPECT_EQ(index.verify(), "");
}

// A write that a lock refuses before its first byte leaves the index as it was: unmarked and
// usable, by this open and by the next.
TEST_F(IndexTable, AWriteRefusedByALockLeavesTheIndexUsable) {
  TableIndex index(area_->table());
  index.create_tag("NEV", "UPPER(NEV)");
  auto other = Table::open(path_);
  ASSERT_TRUE(other->lock_file());
  try {
    area_->append_blank();
    FAIL() << "an append passed another open's file lock";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::append_lock) << e.what();
  }
  other->unlock_all();
  const std::uint32_t counter = index.file().change_counter();
  EXPECT_EQ(counter % 2, 0u);
  add("Új", 5, true);
  EXPECT_EQ(index.verify(), "");
  const std::uint32_t after = CdxFile::open(dir_ / "Partner.cdx")->change_counter();
  EXPECT_GT(after, counter);
  EXPECT_EQ(after % 2, 0u);
}

// A writer that died half-way leaves the change counter odd: the index refuses to open
// and is rebuilt from the table with the definitions the program keeps.
TEST_F(IndexTable, ATornIndexIsReportedAndRebuiltFromTheTable) {
  {
    TableIndex index(area_->table());
    index.create_tag("NEV", "UPPER(NEV)");
  }
  {
    std::fstream f(dir_ / "Partner.cdx", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(8);
    f.put('\x07');
  }
  try {
    TableIndex index(area_->table());
    FAIL() << "a torn index opened";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
  }
  TableIndex index(area_->table(), false);
  index.rebuild({{"NEV", "UPPER(NEV)", "", KeyType::character, 0}});
  EXPECT_EQ(index.verify(), "");
  EXPECT_EQ(index.file().key_count("NEV"), 8u);
}

}  // namespace
}  // namespace rt::dbf
