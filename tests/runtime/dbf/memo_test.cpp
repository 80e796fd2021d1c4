// Memo files: new memos at the next free block, rewriting in place while the text fits
// its blocks, moving when it does not, empty memos, 852 text, and DBT files of old data.
#include "runtime/dbf/memo.h"

#include <gtest/gtest.h>

#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using namespace rt::core::literals;
using testing::TempDir;

std::uint32_t next_free(const std::filesystem::path& fpt) {
  return format::get_u32be(testing::slurp(fpt).data());
}

TEST(Memo, NewGrowInPlaceMoveAndEmpty) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"SZOVEG", 'M', 10}}));
  const auto fpt = dir / "t.fpt";
  EXPECT_EQ(next_free(fpt), 512u / 64);  // the header fills the first blocks
  WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
  a.append_blank();
  a.put("SZOVEG", Value("rövid"_852));
  EXPECT_EQ(a.raw(0), "         8");  // ten digits, right-aligned
  EXPECT_EQ(next_free(fpt), 9u);

  a.put("SZOVEG", Value(std::string(56, 'a')));  // 8 + 56 = one block exactly: stays
  EXPECT_EQ(a.raw(0), "         8");
  EXPECT_EQ(next_free(fpt), 9u);

  const std::string long_text(200, 'b');
  a.put("SZOVEG", Value(long_text));  // no longer fits: moves to block 9, four blocks
  EXPECT_EQ(a.raw(0), "         9");
  EXPECT_EQ(next_free(fpt), 13u);
  EXPECT_EQ(testing::slurp(fpt).size(), 13u * 64);
  a.put("SZOVEG", Value("Őrült ÁRVÍZTŰRŐ"_852));  // shorter again: back into block 9
  EXPECT_EQ(a.raw(0), "         9");
  a.commit();
  a.go_top();
  EXPECT_EQ(a.get("SZOVEG").as_text(), "Őrült ÁRVÍZTŰRŐ"_852);

  a.put("SZOVEG", Value(""));
  EXPECT_EQ(a.raw(0), "          ");
  EXPECT_EQ(a.get("SZOVEG").as_text(), "");
}

TEST(Memo, EachRecordKeepsItsOwnText) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"K", 'N', 3}, {"M", 'M', 10}}));
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf"));
    for (int i = 0; i < 20; ++i) {
      a.append_blank();
      a.put("K", Value::number(i));
      a.put("M", Value(std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i))));
      a.unlock();
    }
  }
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  for (a.go_top(); !a.eof(); a.skip()) {
    const int i = static_cast<int>(a.get("K").as_number());
    EXPECT_EQ(a.get("M").as_text(), std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i)));
  }
}

// A memo is read with its block header at once when it is short: the lengths around that
// read's size, followed by another memo or at the end of the file, read back whole, and a
// length that the file cannot hold is corruption whichever side of that size it falls.
TEST(Memo, LengthsAroundTheOneReadComeBackWholeAndALengthPastTheFileIsCorruption) {
  const std::size_t lengths[] = {1, 503, 504, 505, 511, 512, 5000};
  for (const std::size_t length : lengths) {
    for (const bool last : {false, true}) {
      TempDir dir;
      Table::create(dir / "t.dbf", Structure({{"M", 'M', 10}}));
      const std::string text(length, 'x');
      {
        WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
        a.append_blank();
        a.put("M", Value(text));
        if (!last) {
          a.append_blank();
          a.put("M", Value(std::string(2000, 'y')));
        }
        a.commit();
      }
      const std::string what = std::to_string(length) + (last ? " at the end" : " before another");
      {
        WorkArea a(1, "T", Table::open(dir / "t.dbf"));
        a.go_top();
        EXPECT_EQ(a.get("M").as_text(), text) << what;
      }
      // The length grown past the file's end: before another memo of 2000 bytes the first
      // read is whole, at the end it comes short.
      std::string fpt = testing::slurp(dir / "t.fpt");
      format::put_u32be(fpt.data() + 8 * 64 + 4, static_cast<std::uint32_t>(fpt.size()));
      testing::spit(dir / "t.fpt", fpt);
      WorkArea a(1, "T", Table::open(dir / "t.dbf"));
      a.go_top();
      try {
        a.get("M");
        ADD_FAILURE() << what;
      } catch (const rt::core::RuntimeError& e) {
        EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption) << what;
        EXPECT_NE(std::string(e.what()).find("runs past the end"), std::string::npos) << what << ": " << e.what();
      }
    }
  }
}

// A dBASE III table with a DBT memo file, written by hand as old programs left them.
void write_dbt_table(const TempDir& dir, std::uint8_t version, const std::string& dbt) {
  std::string h(32 + 32 + 1, '\0');
  h[0] = static_cast<char>(version);
  format::put_u32le(h.data() + 4, 2);
  format::put_u16le(h.data() + 8, 65);
  format::put_u16le(h.data() + 10, 11);
  std::string("MEGJ").copy(h.data() + 32, 4);
  h[32 + 11] = 'M';
  h[32 + 16] = 10;
  h[64] = 0x0D;
  testing::spit(dir / "regi.dbf", h + "          1" + "          2" + "\x1A");
  testing::spit(dir / "regi.dbt", dbt);
}

TEST(Memo, ReadsDbtOfBothLayouts) {
  TempDir dir;
  {
    std::string dbt(512 * 3, '\0');
    format::put_u32le(dbt.data(), 3);
    dbt[16] = 3;
    std::string("els\x8b sor\r\nm\xa0sodik\x1A\x1A").copy(dbt.data() + 512, 20);
    std::string("csak egy jel\x1A").copy(dbt.data() + 1024, 13);  // a single 0x1A ends it too
    write_dbt_table(dir, 0x83, dbt);
    WorkArea a(1, "REGI", Table::open(dir / "regi.dbf", {OpenMode::shared, true}));
    EXPECT_EQ(a.get("MEGJ").as_text(), "els\x8b sor\r\nm\xa0sodik");
    a.skip();
    EXPECT_EQ(a.get("MEGJ").as_text(), "csak egy jel");
  }
  {
    std::string dbt(512 * 3, '\0');
    format::put_u16le(dbt.data() + 20, 512);
    std::string head("\xFF\xFF\x08\x00", 4);
    std::string m1 = head + "xxxx" + "negyes";
    format::put_u32le(m1.data() + 4, 8 + 6);
    m1.copy(dbt.data() + 512, m1.size());
    std::string m2 = head + "xxxx" + "masik";
    format::put_u32le(m2.data() + 4, 8 + 5);
    m2.copy(dbt.data() + 1024, m2.size());
    write_dbt_table(dir, 0x8B, dbt);
    WorkArea a(1, "REGI", Table::open(dir / "regi.dbf", {OpenMode::shared, true}));
    EXPECT_EQ(a.get("MEGJ").as_text(), "negyes");
    a.skip();
    EXPECT_EQ(a.get("MEGJ").as_text(), "masik");
  }
}

TEST(Memo, ReferencesOutsideTheFileAreCorruption) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"M", 'M', 10}}));
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
    a.append_blank();
    a.put("M", Value("szöveg"));
    a.commit();
  }
  std::string bytes = testing::slurp(dir / "t.dbf");
  const std::size_t field = 32 + 32 + 1 + 1;
  const std::pair<const char*, const char*> cases[] = {
      {"      9999", "outside the memo file"},
      {"         1", "outside the memo file"},  // inside the header
      {"      12x4", "is no number"},
  };
  const std::string fpt = testing::slurp(dir / "t.fpt");
  // A shared open reads with pread, an exclusive one through a map (memo.h rule 2): both
  // report the same damage.
  for (const OpenMode mode : {OpenMode::shared, OpenMode::exclusive}) {
    for (const auto& [ref, why] : cases) {
      std::string damaged = bytes;
      std::string(ref).copy(damaged.data() + field, 10);
      testing::spit(dir / "t.dbf", damaged);
      WorkArea a(1, "T", Table::open(dir / "t.dbf", {mode}));
      try {
        a.get("M");
        ADD_FAILURE() << ref;
      } catch (const rt::core::RuntimeError& e) {
        EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
        EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("t."), std::string::npos) << e.what();
      }
    }
    // A memo whose length runs past the end of the memo file.
    testing::spit(dir / "t.dbf", bytes);
    std::string damaged = fpt;
    format::put_u32be(damaged.data() + 8 * 64 + 4, 100000);
    testing::spit(dir / "t.fpt", damaged);
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {mode}));
    try {
      a.get("M");
      ADD_FAILURE() << "a length past the end";
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_NE(std::string(e.what()).find("runs past the end"), std::string::npos) << e.what();
    }
    testing::spit(dir / "t.fpt", fpt);
  }
}

// An exclusive open reads its memos through a map of the memo file once the first read asks
// (memo.h rule 2): what it writes after that, a memo rewritten in its blocks and new memos past
// the end the map had, some beyond the map's room, reads back as written, in gathered batches
// too.
TEST(Memo, AnExclusiveOpenReadsWhatItWroteAfterItsFirstRead) {
  for (const bool gathered : {false, true}) {
    TempDir dir;
    Table::create(dir / "t.dbf", Structure({{"K", 'N', 3}, {"M", 'M', 10}}));
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
    if (gathered) a.table().gather_memos();
    a.append_blank();
    a.put("K", Value::number(1));
    a.put("M", Value("első"_852));
    a.commit();
    a.go_top();
    EXPECT_EQ(a.get("M").as_text(), "első"_852);  // the map is made here

    const std::size_t lengths[] = {20, 504, 505, 3u << 20, 7};  // the fourth is past the map's room
    int k = 1;
    for (const std::size_t length : lengths) {
      ++k;
      const std::string text(length, static_cast<char>('a' + k));
      const std::string first = "első " + std::to_string(k);
      a.go_top();
      a.put("M", Value(first));  // fits the first memo's block: rewritten there
      a.append_blank();
      a.put("K", Value::number(k));
      a.put("M", Value(text));
      a.commit();
      a.go_top();
      EXPECT_EQ(a.get("M").as_text(), first) << length << (gathered ? " gathered" : "");
      a.go_bottom();
      EXPECT_EQ(a.get("K").as_number(), k) << length;
      EXPECT_EQ(a.get("M").as_text(), text) << length << (gathered ? " gathered" : "");
    }
    // Every memo once more, in record order, after the last write.
    k = 1;
    for (a.go_top(), a.skip(); !a.eof(); a.skip()) {
      ++k;
      const std::size_t length = lengths[k - 2];
      EXPECT_EQ(a.get("M").as_text(), std::string(length, static_cast<char>('a' + k))) << length;
    }
    EXPECT_EQ(k, 6);

  }
}

TEST(Memo, AnExclusiveOpenReadsItsMemosAgainAfterItsZap) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"M", 'M', 10}}));
  WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
  for (const char* round : {"elso", "masodik"}) {
    for (int i = 0; i < 30; ++i) {
      a.append_blank();
      a.put("M", Value(std::string(round) + std::string(static_cast<std::size_t>(i * 40), 'x')));
    }
    a.commit();
    int i = 0;
    for (a.go_top(); !a.eof(); a.skip(), ++i)
      EXPECT_EQ(a.get("M").as_text(), std::string(round) + std::string(static_cast<std::size_t>(i * 40), 'x')) << round;
    EXPECT_EQ(i, 30) << round;
    a.table().zap();
  }
}

}  // namespace
}  // namespace rt::dbf
