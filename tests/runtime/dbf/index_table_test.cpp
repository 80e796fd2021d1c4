// A table with its structural index: tags built from the records, kept right on every
// write (key change, append, delete, FOR condition), navigation, seek, scopes and counts.
#include "runtime/dbf/index_table.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/index_area.h"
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

// The key of a record under expressions that join text fields (read straight from the record)
// and under others that the evaluator works out: each the fields' bytes in the order written.
TEST(TagKeysOfJoinedFields, AreTheFieldsBytesInTheirOrder) {
  testing::TempDir dir;
  const std::filesystem::path path = dir / "cellak.dbf";
  Table::create(path, Structure({{"TABLA", 'C', 4}, {"SORAZ", 'C', 5}, {"ERTEK", 'N', 6, 2}, {"CELLA", 'C', 1}}));
  WorkArea area(1, "CELLAK", Table::open(path));
  area.append_blank();
  area.put("TABLA", Value("ab"));
  area.put("SORAZ", Value("x1"));
  area.put("ERTEK", Value::number(7.5, 2));
  area.put("CELLA", Value("c"));
  area.commit();
  area.unlock();
  std::string image;
  area.table().read_record(1, image);
  struct Case {
    const char* key;
    const char* for_condition;
    const char* expected;
  };
  constexpr Case cases[] = {
      {"tabla+soraz+cella", "", "ab  x1   c"},
      {" TABLA + Soraz ", "", "ab  x1   "},
      {"cella+tabla+cella", "", "cab  c"},
      {"soraz", "", "x1   "},
      {"tabla+upper(cella)", "", "ab  C"},
      {"cellak->tabla+cella", "", "ab  c"},
      {"tabla+cella", "ERTEK > 1", "ab  c"},
      {"tabla+\"-\"+cella", "", "ab  -c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TagKeys keys(area.table(), c.key, c.for_condition);
    EXPECT_EQ(keys.key(image, 1), std::optional<std::string>(c.expected));
    EXPECT_EQ(keys.key_of(1), std::optional<std::string>(c.expected));
  }
}

// A key that joins a zero-padded number field ("tabla + strzero(sorrend,6)", the report rows'
// order) is read from the field's digits; whatever the bytes, it is the evaluator's key, which
// the same expression with an empty literal joined to it (no longer only fields) still gives.
TEST(TagKeysOfZeroPaddedNumbers, AreTheEvaluatorsKeysWhateverTheFieldHolds) {
  testing::TempDir dir;
  const std::filesystem::path path = dir / "tabla.dbf";
  Table::create(path, Structure({{"TABLA", 'C', 4}, {"SORREND", 'N', 8}, {"OSSZEG", 'N', 8, 2}}));
  WorkArea area(1, "TABLA", Table::open(path));
  area.append_blank();
  area.put("TABLA", Value("ab"));
  area.commit();
  area.unlock();
  std::string blank;
  area.table().read_record(1, blank);
  const Field& sorrend = area.structure().field(1);
  const Field& osszeg = area.structure().field(2);
  struct Case {
    const char* key;
    const char* sorrend;  // the field's eight bytes as they stand in the record
    const char* expected;
  };
  constexpr Case cases[] = {
      {"tabla+strzero(sorrend,6)", "       0", "ab  000000"},
      {"tabla+strzero(sorrend,6)", "       1", "ab  000001"},
      {"tabla+strzero(sorrend,6)", "  999999", "ab  999999"},
      {"tabla+strzero(sorrend,6)", "00000042", "ab  000042"},
      {"tabla+strzero(sorrend,6)", " 1000000", "ab  ******"},
      {"tabla+strzero(sorrend,6)", "      -5", "ab  -00005"},
      {"tabla+strzero(sorrend,6)", "        ", "ab  000000"},
      {"tabla+strzero(sorrend,6)", "12      ", "ab  000012"},
      {"tabla+strzero(sorrend,6)", "   1.5  ", "ab  000002"},
      {"tabla+strzero(sorrend,6)", "  1 2   ", "ab  000001"},
      {"tabla+strzero(sorrend,6)", "99999999", "ab  ******"},
      {"tabla+strzero(sorrend,8)", "99999999", "ab  99999999"},
      {"tabla+strzero(sorrend,3)", "     123", "ab  123"},
      {"tabla+strzero(sorrend,3)", "    1234", "ab  ***"},
      {"tabla+strzero(sorrend,1)", "       7", "ab  7"},
      {" Tabla + StrZero( Sorrend , 6 ) ", "     314", "ab  000314"},
      {"strzero(sorrend,6)+tabla", "     314", "000314ab  "},
      {"strzero(sorrend,6)+strzero(sorrend,2)", "      31", "00003131"},
      {"tabla+strzero(osszeg,6)", "     314", "ab  000012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " over \"" + c.sorrend + "\"");
    std::string image = blank;
    image.replace(sorrend.offset, sorrend.width, c.sorrend);
    image.replace(osszeg.offset, osszeg.width, "   12.25");
    TagKeys keys(area.table(), c.key, "");
    TagKeys evaluated(area.table(), std::string(c.key) + "+\"\"", "");
    EXPECT_EQ(keys.key(image, 1), std::optional<std::string>(c.expected));
    EXPECT_EQ(evaluated.key(image, 1), std::optional<std::string>(c.expected));
  }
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

// What a writer killed inside its index change leaves behind, made by hand while nobody holds
// the index lock: record 2 renamed ZETA and record 6 left out of the FOR condition on disk
// without their keys, a record appended past the header's count but never counted, and the
// change counter odd.
class InterruptedIndex : public IndexTable {
 protected:
  void SetUp() override {
    IndexTable::SetUp();
    TableIndex index(area_->table());
    index.create_tag("NEV", "UPPER(NEV)");
    index.create_tag("AKTIVNEV", "NEV", "AKTIV");
  }

  void patch(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::uint64_t record_at(std::uint32_t recno) {
    const Header& h = area_->table().header();
    return h.header_length + std::uint64_t(recno - 1) * h.record_length;
  }

  std::uint32_t counter() {
    const std::string cdx = testing::slurp(dir_ / "Partner.cdx");
    return static_cast<std::uint8_t>(cdx[8]) | static_cast<std::uint8_t>(cdx[9]) << 8 |
           static_cast<std::uint8_t>(cdx[10]) << 16 | std::uint32_t(static_cast<std::uint8_t>(cdx[11])) << 24;
  }

  // Opening the index of `table` refuses it as interrupted, naming the repair.
  void expect_reported(Table& table) {
    try {
      TableIndex index(table);
      ADD_FAILURE() << "an interrupted index opened";
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
      EXPECT_NE(std::string(e.what()).find("interrupted"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("dbftool reindex"), std::string::npos) << e.what();
    }
  }

  void kill_a_writer() {
    patch(path_, record_at(2) + 1, "Zeta        ");
    patch(path_, record_at(6) + 1 + 12 + 5, "F");
    patch(path_, record_at(9), " Phantom     00001T");  // past the count: no part of the table
    const std::uint32_t odd = counter() + 1;
    patch(dir_ / "Partner.cdx", 8, std::string{char(odd), char(odd >> 8), char(odd >> 16), char(odd >> 24)});
  }
};

// Read-only, the interruption is reported with its repair; the next open for writing rebuilds
// every tag from the table's counted records, keeping names, keys and FOR conditions, and
// leaves the counter even and moved on.
TEST_F(InterruptedIndex, IsReportedReadOnlyAndRebuiltByTheNextOpenForWriting) {
  kill_a_writer();
  const std::uint32_t marked = counter();
  expect_reported(*Table::open(path_, {OpenMode::shared, true}));
  EXPECT_EQ(counter(), marked);  // a report changes nothing

  TableIndex index(area_->table());
  EXPECT_EQ(counter(), marked + 1);
  index.file().check();
  EXPECT_EQ(index.verify(), "");
  std::vector<std::string> names;
  for (const TagInfo& tag : index.tags()) names.push_back(tag.name + " " + tag.key_expr + " " + tag.for_expr);
  EXPECT_EQ(names, (std::vector<std::string>{"NEV UPPER(NEV) ", "AKTIVNEV NEV AKTIV"}));
  EXPECT_EQ(index.file().key_count("NEV"), 8u);
  EXPECT_EQ(index.file().key_count("AKTIVNEV"), 4u);  // ŐRI, ZETA, BÍRÓ, ZÖLD
  auto order = index.order("NEV");
  EXPECT_EQ(order->seek("ZETA").recno, 2u);
  EXPECT_FALSE(order->seek("ALMA").found);
  EXPECT_FALSE(order->seek("PHANTOM").found);

  // The healed file is an ordinary index: a later write keeps it right.
  add("Phantom", 1, true);
  EXPECT_EQ(index.verify(), "");
  EXPECT_EQ(counter() % 2, 0u);
}

// Process A holds the table open and has used the index; process B, open before the writer
// died, heals the index at its next call; A's next call sees the healed tags.
TEST_F(InterruptedIndex, AnotherProcessHealsItAndTheFirstSeesTheResult) {
  TableIndex a(area_->table());
  auto order = a.order("NEV");
  ASSERT_EQ(order->seek("ALMA").recno, 2u);
  const std::uint32_t before = counter();

  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 1;
    try {
      auto table = Table::open(path_);
      TableIndex b(*table);
      auto by_name = b.order("NEV");
      char c = 'r';
      if (by_name->seek("ALMA").recno == 2 && ::write(ready[1], &c, 1) == 1 && ::read(go[0], &c, 1) == 1) {
        const TagOrder::SeekResult zeta = by_name->seek("ZETA");  // the call that meets the mark
        rc = zeta.found && zeta.recno == 2 && !by_name->seek("ALMA").found && b.verify().empty() ? 0 : 2;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "process B: %s\n", e.what());
    }
    ::_exit(rc);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  kill_a_writer();
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process B failed: " << status;
  EXPECT_EQ(counter(), before + 2);  // healed by B, not again by A

  const TagOrder::SeekResult zeta = order->seek("ZETA");
  EXPECT_TRUE(zeta.found);
  EXPECT_EQ(zeta.recno, 2u);
  EXPECT_FALSE(order->seek("ALMA").found);
  EXPECT_EQ(a.order("AKTIVNEV")->key_count(), 4u);
  EXPECT_EQ(a.verify(), "");
  EXPECT_EQ(counter(), before + 2);
}

// An index the table cannot rebuild (a key expression that no longer compiles) is reported
// as interrupted, naming the reason, and left marked for the repair.
TEST_F(InterruptedIndex, AHealThatCannotRunIsReported) {
  kill_a_writer();
  Table::create(dir_ / "Other.dbf", Structure({{"KOD", 'N', 5}}));
  std::filesystem::copy_file(dir_ / "Partner.cdx", dir_ / "Other.cdx");
  expect_reported(*Table::open(dir_ / "Other.dbf"));
  EXPECT_EQ(static_cast<std::uint8_t>(testing::slurp(dir_ / "Other.cdx")[8]) % 2, 1);
}


// A tag is found by its name as the file keeps it: any case, trailing blanks or zeros, and only
// the first ten bytes of the name asked for count; an order and a key lookup find the same tag as find_tag does.
TEST_F(IndexTable, ATagIsFoundByNameInAnyCaseAndPadding) {
  TableIndex index(area_->table());
  index.create_tag("NEVKOD", "NEV+STR(KOD,5)");
  index.create_tag("HOSSZUNEVE", "NEV");  // a name of the longest length
  struct Case {
    std::string name;
    const char* found;  // "" none
  };
  const std::vector<Case> cases = {
      {"NEVKOD", "NEVKOD"},     {"nevkod", "NEVKOD"},     {"NevKod   ", "NEVKOD"},
      {std::string("NEVKOD\0\0", 8), "NEVKOD"},           {"HOSSZUNEVE", "HOSSZUNEVE"},
      {"hosszunevek", "HOSSZUNEVE"}, {"HOSSZUNEVEXYZ", "HOSSZUNEVE"}, {"NEVKO", ""},
      {"NEVKODX", ""},          {" NEVKOD", ""},          {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    const auto list = index.tag_list();
    const TagInfo* tag = CdxFile::tag_named(*list, c.name);
    EXPECT_EQ(tag ? tag->name : std::string(), c.found);
    const std::optional<TagInfo> found = index.file().find_tag(c.name);
    EXPECT_EQ(found ? found->name : std::string(), c.found);
    EXPECT_EQ(index.order(c.name) != nullptr, *c.found != '\0');
    if (*c.found != '\0') EXPECT_EQ(index.keys(c.name).key_expr(), found->key_expr);
    else EXPECT_THROW(index.keys(c.name), rt::core::RuntimeError);
  }
}

// A write passes over a tag whose key and FOR condition read none of the bytes it changed
// (TagKeys::alike); a tag that reads anything else (the record's number or flag) has its keys
// worked out always. Each write changes fields inside and outside each tag's own,
// in a shared open (the keys worked out under the write lock) and in an exclusive one whose keys
// wait in memory; after each, every tag equals a fresh build and finds every record's key.
TEST(TagsOfAWrite, FollowTheFieldsTheyReadAndNothingElse) {
  struct Tag {
    const char* name;
    const char* key;
    const char* for_condition;
  };
  const std::vector<Tag> tags = {
      {"NEV", "NEV", ""},
      {"NEVKOD", "NEV+STR(KOD,5)", ""},
      {"DATNEV", "DTOS(DATUM)+UPPER(NEV)", ""},
      {"AKTIV", "UPPER(NEV)", "AKTIV"},
      {"KODFOR", "STRZERO(KOD,5)", "MEGJ = 'x'"},
      {"SORSZAM", "STR(RECNO(),8)+LEFT(NEV,2)", ""},
      {"TOROLT", "IIF(DELETED(),'D','A')+NEV", ""},
      {"SAJAT", "STR(PARTNER->KOD,5)", ""},  // its own alias: this record's field
  };
  struct Write {
    const char* what;
    std::uint32_t recno;
    const char* field;  // "" with `deleted`: the delete flag alone
    Value value;
    std::optional<bool> deleted = std::nullopt;
  };
  const std::vector<Write> writes = {
      {"a field of several keys", 2, "NEV", Value("Zenta     ")},
      {"the number of two keys", 3, "KOD", Value::number(7)},
      {"the number again", 2, "KOD", Value::number(41)},
      {"the date of one key", 4, "DATUM", Value::date(rt::core::date_from_ymd(2026, 1, 2))},
      {"the FOR of one tag", 1, "AKTIV", Value(false)},
      {"a FOR back on", 5, "AKTIV", Value(true)},
      {"a field no key reads, but a FOR", 3, "MEGJ", Value("x")},
      {"a field nothing reads", 4, "EGYEB", Value("mind")},
      {"a memo no key reads", 2, "JEGYZET", Value("masik szoveg")},
      {"the flag alone", 1, "", Value(), true},
      {"a field of a deleted record", 1, "NEV", Value("Aaron")},
      {"the flag back", 1, "", Value(), false},
  };
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive, keys in memory" : "shared");
    testing::TempDir dir;
    const std::filesystem::path path = dir / "Partner.dbf";
    Table::create(path, Structure({{"NEV", 'C', 10}, {"KOD", 'N', 5}, {"DATUM", 'D', 8}, {"AKTIV", 'L', 1},
                                   {"MEGJ", 'C', 1}, {"EGYEB", 'C', 4}, {"JEGYZET", 'M', 10}}));
    {
      Workspace ws;
      WorkArea& a = ws.open(path, "PARTNER", {OpenMode::exclusive});
      const char* names[] = {"Bela", "Anna", "Cili", "Dani", "Ede"};
      for (int i = 0; i < 5; ++i) {
        a.append_blank();
        a.put("NEV", Value(names[i]));
        a.put("KOD", Value::number(10 * (5 - i)));
        a.put("DATUM", Value::date(rt::core::date_from_ymd(2026, 3, 1 + i)));
        a.put("AKTIV", Value(i % 2 == 0));
        a.put("JEGYZET", Value(std::string("jegyzet ") + names[i]));
        a.commit();
      }
      for (const Tag& t : tags) a.index()->index().create_tag(t.name, t.key, t.for_condition);
    }
    Workspace ws;
    WorkArea& a = ws.open(path, "PARTNER", {exclusive ? OpenMode::exclusive : OpenMode::shared});
    TableIndex& index = a.index()->index();
    if (exclusive) index.defer_keys();
    for (const Write& w : writes) {
      SCOPED_TRACE(w.what);
      a.go_to(w.recno);
      ASSERT_TRUE(a.lock_record());
      if (*w.field != '\0') a.put(w.field, w.value);
      if (w.deleted && *w.deleted) a.delete_record();
      if (w.deleted && !*w.deleted) a.recall();
      a.commit();
      a.unlock();
      if (exclusive) index.write_deferred_keys();
      EXPECT_EQ(index.verify(), "");
      for (const Tag& t : tags) {
        const auto order = index.order(t.name);
        for (std::uint32_t r = 1; r <= 5; ++r) {
          const std::optional<std::string> key = index.keys(t.name).key_of(r);
          if (!key) continue;
          EXPECT_TRUE(order->seek(*key, true).found) << t.name << " record " << r << " key \"" << *key << "\"";
          EXPECT_NE(order->position(r), 0u) << t.name << " record " << r;
        }
      }
      if (exclusive) index.defer_keys();
    }
  }
}

}  // namespace
}  // namespace rt::dbf
