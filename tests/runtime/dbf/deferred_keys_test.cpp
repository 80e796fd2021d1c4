// Deferred keys of an exclusive open (index_table.h, rules 1 to 4): what a fill writes is found by
// seeks before any tag is written, a navigation in the middle of the fill sees every record, keys
// moved or dropped (a record blanked and reused) end right, and the written tags agree with a
// build from the table, with the index marked changing only while a moved tag is unwritten.
#include <gtest/gtest.h>

#include <algorithm>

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

// The change counter is odd while the index is marked changing (cdx_file.cpp, note 3).
bool marked(const std::filesystem::path& cdx) { return format::get_u32le(testing::slurp(cdx).data() + 8) % 2 != 0; }

TEST(DeferredKeys, SeeksFindTheFillAndTheWrittenTagsAgreeWithTheTable) {
  testing::TempDir dir;
  Table::create(dir / "c.dbf", Structure({{"K", 'C', 6}, {"N", 'N', 6}}));
  {
    Workspace ws;
    WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::exclusive});
    a.index()->index().create_tag("K", "K");
    a.index()->index().create_tag("N", "STR(N,6)");
  }
  Workspace ws;
  WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::exclusive});
  AreaIndex& index = *a.index();
  index.index().defer_keys();
  // Keys in order, then some before the last (the cells of a row written out of column order).
  std::vector<std::string> keys;
  for (int i = 1; i <= 300; ++i) keys.push_back("R" + std::string(5 - std::to_string(i * 2).size(), '0') + std::to_string(i * 2));
  for (int i = 1; i <= 40; ++i) keys.push_back("R" + std::string(5 - std::to_string(i * 7 + 1).size(), '0') + std::to_string(i * 7 + 1));
  for (std::size_t i = 0; i < keys.size(); ++i)
    a.append_record({{a.field_pos("K"), Value(keys[i])}, {a.field_pos("N"), Value::number(static_cast<double>(1000 - i))}});
  EXPECT_TRUE(marked(dir / "c.cdx")) << "a kill now must leave the index marked";

  struct Seek {
    std::string key;
    bool found;
    std::string lands;  // the key of the record it stands on, "" at the end
  };
  const std::vector<Seek> seeks = {
      {"R00008", true, "R00008"}, {"R00009", false, ""}, {"R0002", true, "R00020"},
      {"R00600", true, "R00600"}, {"A", false, ""},      {"R00282", true, "R00282"}};
  for (const Seek& s : seeks) {
    SCOPED_TRACE(s.key);
    index.set_order("K");
    EXPECT_EQ(index.seek(s.key), s.found);
    EXPECT_EQ(a.eof() ? std::string() : a.get("K").as_text(), s.lands);
  }
  // A soft seek lands on the next key, as in the written tag.
  EXPECT_FALSE(index.seek("R00009", false, true));
  EXPECT_EQ(a.get("K").as_text(), "R00010");

  // A walk in the middle of the fill writes the tag first and sees every record in order.
  std::vector<std::string> walked;
  for (a.go_top(); !a.eof(); a.skip()) walked.push_back(a.get("K").as_text());
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(walked, sorted);

  // More moves after that walk: a record blanked and deleted (its key drops to blanks) and one
  // renamed, then a few appends; the other tag still waits.
  index.seek("R00004", true);
  a.blank_and_delete();
  a.commit();
  index.seek("R00006", true);
  a.put("K", Value("A00001"));
  a.commit();
  a.append_record({{a.field_pos("K"), Value("R00005")}});
  EXPECT_TRUE(index.seek("A00001", true));
  EXPECT_FALSE(index.seek("R00004", true));
  EXPECT_TRUE(index.seek("R00005", true));

  index.index().write_deferred_keys();
  EXPECT_FALSE(marked(dir / "c.cdx"));
  EXPECT_EQ(index.index().verify(), "");
  index.set_order("N");
  a.go_bottom();
  EXPECT_EQ(a.get("N").as_number(), 1000);
}

TEST(DeferredKeys, ClosingTheTableWritesWhatTheFillMoved) {
  testing::TempDir dir;
  Table::create(dir / "c.dbf", Structure({{"K", 'C', 4}, {"M", 'M', 10}}));
  {
    Workspace ws;
    WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::exclusive});
    a.index()->index().create_tag("K", "K");
    a.index()->index().defer_keys();
    a.table().gather_memos();
    for (int i = 999; i >= 1; --i)  // every key before the last: the slowest order for memory
      a.append_record({{a.field_pos("K"), Value(std::to_string(i))}, {a.field_pos("M"), Value("memo " + std::to_string(i))}});
    a.index()->set_order("K");
    EXPECT_TRUE(a.index()->seek("500", true));
    EXPECT_EQ(a.get("M").as_text(), "memo 500");  // a gathered memo reads back before it is written
  }
  EXPECT_FALSE(marked(dir / "c.cdx"));
  Workspace ws;
  WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::shared, true});
  EXPECT_EQ(a.index()->index().verify(), "");
  a.index()->set_order("K");
  EXPECT_TRUE(a.index()->seek("7", true));
  EXPECT_EQ(a.get("M").as_text(), "memo 7");
  EXPECT_EQ(a.record_count(), 999u);
}

}  // namespace
}  // namespace rt::dbf
