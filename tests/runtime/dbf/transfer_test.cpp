// Structure copies, the structure table and back, and appending from another table by
// field name and type.
#include "runtime/dbf/transfer.h"

#include <gtest/gtest.h>

#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using namespace rt::core::literals;
using testing::TempDir;

TEST(Transfer, StructureTableRoundTripsWithLowerCaseNames) {
  TempDir dir;
  const Structure s({{"NEV", 'C', 300}, {"OSSZEG", 'N', 12, 2}, {"FIX", 'L', 1}, {"M", 'M', 10}});
  write_structure_table(s, dir / "tmp.dbf", true);
  {
    WorkArea a(1, "TMP", Table::open(dir / "tmp.dbf"));
    a.go_top();
    EXPECT_EQ(a.get("FIELD_NAME").as_text(), "nev       ");
    a.go_bottom();  // the program adds a row before creating the new table
    a.append_blank();
    a.put("FIELD_NAME", Value("uj"));
    a.put("FIELD_TYPE", Value("D"));
    a.put("FIELD_LEN", Value::number(8));
    a.unlock();
  }
  const Structure back = read_structure_table(dir / "tmp.dbf");
  ASSERT_EQ(back.size(), 5u);
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(back.field(i), s.field(i));
  EXPECT_EQ(back.field(4), (Field{"UJ", 'D', 8}));
  Table::create(dir / "uj.dbf", back);
  EXPECT_EQ(Table::open(dir / "uj.dbf")->structure().record_length(), 1u + 300 + 12 + 1 + 10 + 8);
}

TEST(Transfer, AppendFromCopiesFieldsOfSameNameAndType) {
  TempDir dir;
  Table::create(dir / "regi.dbf", Structure({{"NEV", 'C', 10}, {"OSSZEG", 'N', 10, 3}, {"KOD", 'C', 3},
                                             {"M", 'M', 10}, {"CSAK", 'C', 2}}));
  {
    WorkArea a(1, "R", Table::open(dir / "regi.dbf"));
    const char* names[] = {"első", "törölt", "harmadik"};
    for (int i = 0; i < 3; ++i) {
      a.append_blank();
      a.put("NEV", Value(rt::core::utf8_to_cp852(names[i])));
      a.put("OSSZEG", Value::number(1.005 + i, 3));
      a.put("KOD", Value("12"));
      a.put("M", Value("memó "_852 + std::to_string(i)));
      if (i == 1) a.delete_record();
      a.unlock();
    }
  }
  // The new layout: NEV shorter, OSSZEG with 2 decimals, KOD now a number (not copied).
  Table::create(dir / "uj.dbf", Structure({{"NEV", 'C', 4}, {"OSSZEG", 'N', 8, 2}, {"KOD", 'N', 3}, {"M", 'M', 10}}));
  WorkArea target(1, "U", Table::open(dir / "uj.dbf"));
  auto source = Table::open(dir / "regi.dbf");
  EXPECT_EQ(append_from(target, *source), 2u);
  target.go_top();
  EXPECT_EQ(target.get("NEV").as_text(), "els\x8b");
  EXPECT_EQ(target.raw(1), "    1.01");  // 1.005 rounded half away from zero
  EXPECT_DOUBLE_EQ(target.get("KOD").as_number(), 0);
  EXPECT_EQ(target.get("M").as_text(), "memó 0"_852);
  target.skip();
  EXPECT_EQ(target.get("NEV").as_text(), "harm");
  EXPECT_EQ(target.get("M").as_text(), "memó 2"_852);
}

TEST(Transfer, CopyStructure) {
  TempDir dir;
  Table::create(dir / "a.dbf", Structure({{"X", 'C', 5}, {"M", 'M', 10}}));
  copy_structure(*Table::open(dir / "a.dbf"), dir / "b.dbf");
  EXPECT_EQ(Table::open(dir / "b.dbf")->structure().fields(), Table::open(dir / "a.dbf")->structure().fields());
  EXPECT_TRUE(std::filesystem::exists(dir / "b.fpt"));
}

// A table read through is whole or throws: what can fail is a record cut short or a memo
// that is not there; any bytes of another field decode to a value, so they pass, and the
// visitor sees them as stored.
TEST(Transfer, ReadThroughFailsOnlyOnWhatCannotBeRead) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"KOD", 'C', 3}, {"ERTEK", 'N', 8, 2}, {"NAP", 'D', 8}, {"M", 'M', 10}}));
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
    for (int i = 0; i < 3; ++i) {
      a.append_blank();
      a.put("KOD", Value(std::to_string(i)));
      a.put("ERTEK", Value::number(i + 0.5, 2));
      a.put("M", Value("memo " + std::to_string(i)));
      if (i == 1) a.delete_record();
    }
    a.commit();
  }
  const std::string whole = testing::slurp(dir / "t.dbf");
  const std::size_t header = 32 + 4 * 32 + 1, length = 1 + 3 + 8 + 8 + 10;
  const std::size_t last = header + 2 * length;  // the third record
  struct Case {
    const char* what;
    std::size_t at;         // where `bytes` go in the table file
    std::string bytes;
    std::size_t cut;        // the file's length; 0: as it is
    bool fails;
  };
  const Case cases[] = {
      {"whole", 0, "", 0, false},
      {"text in a number and a date", last + 1 + 3, "12x4,-5?" "2025-1-1", 0, false},
      {"memo outside the memo file", last + 1 + 3 + 8 + 8, "      9999", 0, true},
      {"memo reference no number", last + 1 + 3 + 8 + 8, "      12x4", 0, true},
      {"last record cut short", 0, "", last + length / 2, true},
  };
  // Turned down by its stored bytes, the faulty third record is still read, memo and all.
  const RecordWanted not_third = [](const Structure& s, std::string_view record) {
    return record.substr(s.field(0).offset, 3) != "2  ";
  };
  for (const Case& c : cases) {
    for (const bool filtered : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (filtered ? ", third turned down" : ""));
      std::string bytes = whole;
      if (!c.bytes.empty()) c.bytes.copy(bytes.data() + c.at, c.bytes.size());
      if (c.cut != 0) bytes.resize(c.cut);
      testing::spit(dir / "t.dbf", bytes);
      std::vector<std::string> seen;
      const auto read = [&] {
        return read_through(dir / "t.dbf", "OLVAS", OpenOptions{OpenMode::shared, true},
                            filtered ? not_third : RecordWanted(), [&](WorkArea& a) {
                              seen.push_back(std::string(a.raw(0)) + (a.deleted() ? "*" : "") + "|" + std::string(a.raw(1)));
                            });
      };
      if (c.fails) {
        EXPECT_THROW(read(), rt::core::RuntimeError);
      } else {
        EXPECT_EQ(read().size(), 4u);
        std::vector<std::string> want{"0  |    0.50", "1  *|    1.50"};
        if (!filtered) want.push_back("2  |" + (c.bytes.empty() ? std::string("    2.50") : c.bytes.substr(0, 8)));
        EXPECT_EQ(seen, want);
      }
      EXPECT_EQ(workspace().find("OLVAS"), nullptr);
    }
  }
}

// Without memos a record turned down is read and never stood on: a table cut short or whose
// header promises more records than it holds still fails, whichever records are wanted.
TEST(Transfer, ReadThroughTurnsRecordsDownOnlyAfterReadingThem) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"KOD", 'C', 3}, {"ERTEK", 'N', 8, 2}}));
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
    for (int i = 0; i < 3; ++i) {
      a.append_blank();
      a.put("KOD", Value(std::to_string(i)));
      a.put("ERTEK", Value::number(i + 0.5, 2));
    }
    a.commit();
  }
  const std::string whole = testing::slurp(dir / "t.dbf");
  const std::size_t header = 32 + 2 * 32 + 1, length = 1 + 3 + 8;
  std::string more = whole;
  more[4] = 4;  // the count: one record more than the file holds
  struct Case {
    const char* what;
    std::string bytes;
    bool fails;
  };
  const Case cases[] = {
      {"whole", whole, false},
      {"last record cut short", whole.substr(0, header + 2 * length + length / 2), true},
      {"a record more promised", more.substr(0, header + 3 * length), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::spit(dir / "t.dbf", c.bytes);
    std::vector<std::string> seen;
    const auto read = [&] {
      return read_through(
          dir / "t.dbf", "OLVAS", OpenOptions{OpenMode::shared, true},
          [](const Structure& s, std::string_view record) { return record.substr(s.field(0).offset, 3) == "1  "; },
          [&](WorkArea& a) { seen.push_back(std::string(a.raw(0))); });
    };
    if (c.fails) {
      EXPECT_THROW(read(), rt::core::RuntimeError);
    } else {
      EXPECT_EQ(read().size(), 2u);
      EXPECT_EQ(seen, std::vector<std::string>{"1  "});
    }
    EXPECT_EQ(workspace().find("OLVAS"), nullptr);
  }
}

}  // namespace
}  // namespace rt::dbf
