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

}  // namespace
}  // namespace rt::dbf
