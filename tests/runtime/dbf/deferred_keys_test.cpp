// Deferred keys of an exclusive open (index_table.h, rules 1 to 4): what a fill writes is found by
// seeks before any tag is written, a navigation in the middle of the fill sees every record, keys
// moved or dropped (a record blanked and reused) end right, and the written tags agree with a
// build from the table, with the index marked changing only while a moved tag is unwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/key_memory.h"
#include "runtime/dbf/key_sort.h"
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

// A table about to be deleted lets its held keys go unwritten (rule 5): the tags on disk keep
// what they held before the fill, the index stays marked, and should the file outlive the
// table's delete, the next writable open builds every tag again from the table, whatever the
// fill moved (appends, a key changed in a record there before the fill, a record blanked).
TEST(DeferredKeys, KeysLetGoUnwrittenLeaveTheIndexMarkedForARebuild) {
  testing::TempDir dir;
  Table::create(dir / "c.dbf", Structure({{"K", 'C', 4}, {"M", 'M', 10}}));
  {
    Workspace ws;
    WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::exclusive});
    a.index()->index().create_tag("K", "K");
    a.append_record({{a.field_pos("K"), Value("0")}, {a.field_pos("M"), Value("before")}});
  }
  {
    Workspace ws;
    WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::exclusive});
    a.index()->index().defer_keys();
    a.table().gather_memos();
    for (int i = 1; i <= 300; ++i)
      a.append_record({{a.field_pos("K"), Value(std::to_string(i))}, {a.field_pos("M"), Value("memo " + std::to_string(i))}});
    a.go_to(1);
    a.lock_record();
    a.put("K", Value("X"));
    a.commit();
    a.go_to(2);
    a.blank_and_delete();
    a.commit();
    a.index()->index().forget_deferred_keys();
    EXPECT_FALSE(a.index()->index().deferring_keys());
    EXPECT_TRUE(marked(dir / "c.cdx"));
  }
  EXPECT_TRUE(marked(dir / "c.cdx"));
  Workspace ws;
  WorkArea& a = ws.open(dir / "c.dbf", "C", {OpenMode::shared});
  EXPECT_EQ(a.record_count(), 301u);
  a.index()->set_order("K");
  EXPECT_FALSE(marked(dir / "c.cdx"));
  EXPECT_EQ(a.index()->index().verify(), "");
  EXPECT_TRUE(a.index()->seek("X", true));
  EXPECT_EQ(a.get("M").as_text(), "before");
  EXPECT_FALSE(a.index()->seek("0", true));
  EXPECT_FALSE(a.index()->seek("1   ", true));
  EXPECT_TRUE(a.index()->seek("300", true));
  EXPECT_EQ(a.get("M").as_text(), "memo 300");
}

// The held keys of one tag answer as one order whatever order the entries came in: a list's
// rows after a rule row (every rule row shares one id after all others) go on behind it, keys
// come before the last, an entry comes again while held, entries are dropped. Every seek of a
// key held, of one between, and of a prefix lands where a sorted list of the entries would,
// and the written tag takes each entry once.
TEST(DeferredKeys, HeldKeysAnswerAsOneOrderWhateverOrderTheyCameIn) {
  using Entry = std::pair<std::string, std::uint32_t>;
  struct Step {
    bool add;
    std::string key;
    std::uint32_t recno;
  };
  auto row = [](int n) { return "R" + std::string(5 - std::to_string(n).size(), '0') + std::to_string(n); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  std::vector<Case> cases;
  {
    Case c{"rows after rule rows", {}};
    std::uint32_t recno = 0;
    for (int n = 1; n <= 60; ++n) {
      c.steps.push_back({true, row(n), ++recno});
      if (n % 20 == 0) c.steps.push_back({true, "R99998", ++recno});  // a rule row
    }
    cases.push_back(c);
  }
  {
    Case c{"every key before the last", {}};
    for (int n = 50; n >= 1; --n) c.steps.push_back({true, row(n), static_cast<std::uint32_t>(51 - n)});
    cases.push_back(c);
  }
  {
    Case c{"added again while held, in either run", {}};
    c.steps = {{true, row(5), 1}, {true, "R99998", 2}, {true, row(6), 3}, {true, row(7), 4},
               {true, "R99998", 5}, {true, row(6), 3}, {true, row(8), 6}, {true, "R99998", 2},
               {true, row(7), 4}, {true, row(9), 7}};
    cases.push_back(c);
  }
  {
    Case c{"dropped from both runs and taken again", {}};
    c.steps = {{true, row(1), 1}, {true, "R99998", 2}, {true, row(2), 3}, {true, row(3), 4},
               {true, row(2), 3}, {false, row(2), 3}, {false, "R99998", 2}, {true, row(4), 5},
               {true, row(2), 6}, {true, "R99998", 7}, {true, row(0), 8}, {false, row(9), 9}};
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyMemory held(KeyType::character, 6);
    std::set<Entry> sorted;
    for (const Step& s : c.steps) {
      if (s.add) {
        held.add(s.key, s.recno);
        sorted.insert({s.key, s.recno});
      } else {
        EXPECT_EQ(held.remove(s.key, s.recno), sorted.erase({s.key, s.recno}) != 0) << s.key;
      }
    }
    std::vector<std::string> sought = {"A", "R", "R0000", "R9", "R99998", "S"};
    for (int n = 0; n <= 70; ++n) sought.push_back(row(n));
    for (const std::string& key : sought) {
      for (const bool exact : {false, true}) {
        const std::string whole = exact ? key + std::string(6 - key.size(), ' ') : key;  // padded, as the tag keeps it
        const auto at = std::find_if(sorted.begin(), sorted.end(),
                                     [&](const Entry& e) { return e.first.substr(0, whole.size()) >= whole; });
        const KeyMemory::Found found = held.seek(key, exact);
        EXPECT_EQ(found.recno, at == sorted.end() ? 0u : at->second) << key << (exact ? " exact" : "");
        EXPECT_EQ(found.found, at != sorted.end() && at->first.rfind(whole, 0) == 0) << key;
      }
    }
    testing::TempDir dir;
    KeySorter sorter(KeyType::character, 6, dir.path(), KeySorter::kDefaultRunBytes);
    held.deliver(sorter);
    std::vector<Entry> written;
    sorter.drain([&](std::string_view key, std::uint32_t recno) { written.emplace_back(std::string(key), recno); });
    EXPECT_EQ(written, std::vector<Entry>(sorted.begin(), sorted.end()));
  }
}

}  // namespace
}  // namespace rt::dbf
