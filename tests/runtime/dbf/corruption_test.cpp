// Damaged and truncated files: every damage gives a corruption error naming the file,
// never a crash, and the file stays as it was; a table found damaged refuses writes.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/error.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::ErrorCode;
using rt::core::Value;
using testing::TempDir;

// A good table of two records with a memo: the bytes each case damages.
void make_good(const TempDir& dir) {
  Table::create(dir / "t.dbf", Structure({{"NEV", 'C', 10}, {"OSSZEG", 'N', 8, 2}, {"M", 'M', 10}}));
  WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
  for (int i = 0; i < 2; ++i) {
    a.append_blank();
    a.put("NEV", Value("sor"));
    a.put("M", Value("memo"));
  }
  a.commit();
}

struct Damage {
  const char* name;
  std::function<void(std::string& dbf, std::string& fpt)> apply;
  ErrorCode code = ErrorCode::corruption;
};

TEST(Corruption, DamagedFilesGiveAClearErrorAndStayUntouched) {
  const std::size_t fields_end = 32 + 3 * 32;  // offset of the terminator
  const Damage cases[] = {
      {"empty file", [](std::string& d, std::string&) { d.clear(); }},
      {"shorter than a header", [](std::string& d, std::string&) { d.resize(20); }},
      {"unknown version", [](std::string& d, std::string&) { d[0] = 0x77; }},
      {"header length too small", [](std::string& d, std::string&) { format::put_u16le(d.data() + 8, 20); }},
      {"header length past the end", [](std::string& d, std::string&) { format::put_u16le(d.data() + 8, 60000); }},
      {"no terminator", [&](std::string& d, std::string&) { d[fields_end] = 'X'; }},
      {"record length wrong", [](std::string& d, std::string&) { format::put_u16le(d.data() + 10, 12); }},
      {"unknown field type", [](std::string& d, std::string&) { d[32 + 11] = '?'; }},
      {"field width zero", [](std::string& d, std::string&) { d[32 + 32 + 16] = 0; }},
      {"binary field of a wrong width",
       [](std::string& d, std::string&) {  // NEV becomes an integer field of width 10
         d[32 + 11] = 'I';
       }},
      {"records cut off", [](std::string& d, std::string&) { d.resize(d.size() - 15); }},
      {"count too high", [](std::string& d, std::string&) { format::put_u32le(d.data() + 4, 1000000); }},
      {"memo fields without memo version", [](std::string& d, std::string&) { d[0] = 0x03; }},
      {"memo block size zero", [](std::string&, std::string& f) { f[6] = f[7] = 0; }},
      {"memo file cut short", [](std::string&, std::string& f) { f.resize(100); }},
      {"memo next free past the end", [](std::string&, std::string& f) { format::put_u32be(f.data(), 99999); }},
      {"memo file missing", [](std::string&, std::string& f) { f = "<missing>"; }, ErrorCode::open},
  };
  for (const Damage& c : cases) {
    TempDir dir;
    make_good(dir);
    std::string dbf = testing::slurp(dir / "t.dbf"), fpt = testing::slurp(dir / "t.fpt");
    c.apply(dbf, fpt);
    testing::spit(dir / "t.dbf", dbf);
    if (fpt == "<missing>") std::filesystem::remove(dir / "t.fpt");
    else testing::spit(dir / "t.fpt", fpt);
    for (const OpenMode mode : {OpenMode::shared, OpenMode::exclusive}) {
      try {
        WorkArea a(1, "T", Table::open(dir / "t.dbf", {mode}));
        ADD_FAILURE() << c.name << ": opened";
      } catch (const rt::core::RuntimeError& e) {
        EXPECT_EQ(e.error().code, c.code) << c.name << ": " << e.what();
        EXPECT_NE(e.error().filename.find("t."), std::string::npos) << c.name;
      }
    }
    EXPECT_EQ(testing::slurp(dir / "t.dbf"), dbf) << c.name;
    if (fpt != "<missing>") {
      EXPECT_EQ(testing::slurp(dir / "t.fpt"), fpt) << c.name;
    }
  }
}

// Random damage anywhere in the table or its memo file: opening and reading every field of
// every record either works or throws a RuntimeError; nothing else (the sanitizer build watches).
TEST(Corruption, RandomDamageNeverCrashes) {
  TempDir dir;
  make_good(dir);
  const std::string dbf = testing::slurp(dir / "t.dbf"), fpt = testing::slurp(dir / "t.fpt");
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    std::string d = dbf, f = fpt;
    for (int flips = 1 + next() % 3; flips > 0; --flips) {
      std::string& target = next() % 4 == 0 ? f : d;
      target[next() % target.size()] = static_cast<char>(next());
    }
    testing::spit(dir / "t.dbf", d);
    testing::spit(dir / "t.fpt", f);
    try {
      set_deleted_hidden(false);
      WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
      for (a.go_top(); !a.eof(); a.skip())
        for (std::size_t i = 0; i < a.structure().size(); ++i) a.get(static_cast<int>(i));
    } catch (const rt::core::RuntimeError&) {
      ++failures;
    }
  }
  set_deleted_hidden(true);
  EXPECT_GT(failures, 0);
}

TEST(Corruption, MissingFileAndSharingViolationAreTheirOwnErrors) {
  TempDir dir;
  try {
    Table::open(dir / "nincs.dbf");
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::open);
  }
  make_good(dir);
  auto shared = Table::open(dir / "t.dbf");
  try {
    Table::open(dir / "t.dbf", {OpenMode::exclusive});
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::shared);
    EXPECT_TRUE(e.error().can_retry);
  }
  shared.reset();
  auto exclusive = Table::open(dir / "t.dbf", {OpenMode::exclusive});
  EXPECT_THROW(Table::open(dir / "t.dbf"), rt::core::RuntimeError);
}

TEST(Corruption, ATableFoundDamagedRefusesWrites) {
  TempDir dir;
  make_good(dir);
  auto table = Table::open(dir / "t.dbf");
  WorkArea a(1, "T", std::move(table));
  // Somebody cuts the file behind our back.
  const std::string cut = testing::slurp(dir / "t.dbf").substr(0, 32 + 3 * 32 + 1 + 10);
  testing::spit(dir / "t.dbf", cut);
  try {
    a.go_to(2);
    FAIL();
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, ErrorCode::corruption);
  }
  EXPECT_TRUE(a.table().damaged());
  EXPECT_THROW(a.append_blank(), rt::core::RuntimeError);
  ASSERT_TRUE(a.table().lock_record(1));
  EXPECT_THROW(a.table().write_record(1, a.table().blank_record()), rt::core::RuntimeError);
  EXPECT_EQ(testing::slurp(dir / "t.dbf"), cut);
}

// Shared opens read the table and its index through maps of the files; a file another
// program cuts short under them costs an error, not the process (a bus error on a page the
// file no longer has). Cut to nothing, or to its header: pages vanish under either map.
TEST(Corruption, AFileCutUnderASharedReaderGivesAnErrorNotACrash) {
  for (const std::size_t keep : {std::size_t(0), std::size_t(32 + 2 * 32 + 1)}) {
    SCOPED_TRACE("kept " + std::to_string(keep) + " bytes");
    TempDir dir;
    Table::create(dir / "t.dbf", Structure({{"NEV", 'C', 40}, {"SZAM", 'N', 8}}));
    {
      Workspace ws;
      WorkArea& a = ws.open(dir / "t.dbf", "T", {OpenMode::exclusive});
      for (int i = 0; i < 2000; ++i) {  // about 100 KB: many pages
        a.append_blank();
        a.put("NEV", Value("sor " + std::to_string(i)));
        a.put("SZAM", Value::number(i));
      }
      a.index()->index().create_tag("NEV", "NEV");
    }
    Workspace ws;
    WorkArea& a = ws.open(dir / "t.dbf");
    a.go_bottom();  // the reader has both maps in use
    ASSERT_FALSE(a.eof());
    const std::string dbf = testing::slurp(dir / "t.dbf"), cdx = testing::slurp(dir / "t.cdx");
    testing::spit(dir / "t.dbf", dbf.substr(0, keep));
    testing::spit(dir / "t.cdx", cdx.substr(0, keep));
    auto reads = [&] {
      a.go_top();
      for (int i = 0; i < 3000 && !a.eof(); ++i) a.skip();
      a.index()->set_order(std::uint32_t{0});
      a.go_to(1999);
      return a.get("NEV").as_text();
    };
    try {
      reads();
      FAIL() << "no error";
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_EQ(e.error().code, ErrorCode::corruption) << e.what();
    }
  }
}

}  // namespace
}  // namespace rt::dbf
