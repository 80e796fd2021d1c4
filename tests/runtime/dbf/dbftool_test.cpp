// The dbftool command line as scripts use it: create, struct, load (several at once on one
// table), dump, pack, zap, and errors on standard error with a non-zero exit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using testing::TempDir;

using testing::dbftool;
using testing::ToolRun;

// Each test gets its own TempDir, so t() names a table that no other test touches. The tests drive
// dbftool as a separate program and check its exit status, its output and the files it leaves;
// some also open the table in this process to prepare records or count them.
class DbfTool : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing tool is reported once by
  // name instead of as a string of failed commands.
  void SetUp() override {
    if (!std::filesystem::exists(std::string(VORN_BIN_DIR) + "/dbftool"))
      GTEST_FAIL() << "dbftool is not built (build the dbftool target with the tests)";
  }
  std::string t() const { return (dir / "t.dbf").string(); }
  TempDir dir;
};

TEST_F(DbfTool, CreateStructLoadDump) {
  ASSERT_EQ(dbftool("create " + t() + " NEV:C:20 osszeg:N:10:2 FIX:L DATUM:D MEGJ:M").status, 0);
  EXPECT_EQ(dbftool("struct " + t()).out, "NEV:C:20:0\nOSSZEG:N:10:2\nFIX:L:1:0\nDATUM:D:8:0\nMEGJ:M:10:0\n");
  // The first row needs quoting in three ways: a comma, a line break and doubled quotes inside a
  // field. The second leaves the date and the memo empty.
  const std::string csv =
      "NEV,OSSZEG,FIX,DATUM,MEGJ\r\n"
      "\"Kovács, Ödön\",12.345,T,20240131,\"két\nsor \"\"idézet\"\"\"\r\n"
      "Űrhajó,-3,F,,\r\n";
  testing::spit(dir / "rows.csv", csv);
  ASSERT_EQ(dbftool("load " + t() + " " + (dir / "rows.csv").string()).status, 0);
  const ToolRun dump = dbftool("dump " + t());
  EXPECT_EQ(dump.status, 0);
  // Numbers come back with the two decimals of OSSZEG:N:10:2: 12.345 is rounded to 12.35 and -3 is
  // written as -3.00.
  EXPECT_EQ(dump.out,
            "NEV,OSSZEG,FIX,DATUM,MEGJ\r\n"
            "\"Kovács, Ödön\",12.35,T,20240131,\"két\nsor \"\"idézet\"\"\"\r\n"
            "Űrhajó,-3.00,F,,\r\n");
  // The table holds 852 bytes.
  EXPECT_NE(testing::slurp(dir / "t.dbf").find("Kov\xa0" "cs, \x99" "d\x94n"), std::string::npos);
}

TEST_F(DbfTool, ErrorsGoToStandardErrorWithNonZeroExit) {
  ASSERT_EQ(dbftool("create " + t() + " N:N:3 D:D").status, 0);
  testing::spit(dir / "bad.csv", "N,D\n1,20240101\n2,2024x101\n3,20240103\n");
  const ToolRun bad = dbftool("load " + t() + " " + (dir / "bad.csv").string());
  EXPECT_NE(bad.status, 0);
  // The header line counts as row 1, so the bad date in the second data line is reported as row 3.
  EXPECT_NE(bad.out.find("row 3, field D"), std::string::npos) << bad.out;
  EXPECT_EQ(dbftool("dump " + t()).out, "N,D\r\n1,20240101\r\n");  // rows before the bad one stay
  testing::spit(dir / "nofield.csv", "N,X\n1,2\n");
  EXPECT_NE(dbftool("load " + t() + " " + (dir / "nofield.csv").string()).status, 0);
  EXPECT_NE(dbftool("create " + t() + " N:Q:3").status, 0);
  EXPECT_NE(dbftool("dump " + (dir / "nincs.dbf").string()).status, 0);
  EXPECT_NE(dbftool("frobnicate").status, 0);
  EXPECT_NE(dbftool("").status, 0);
}

TEST_F(DbfTool, SeveralLoadsAtOnceOnOneTable) {
  ASSERT_EQ(dbftool("create " + t() + " P:N:2 I:N:5").status, 0);
  constexpr int kLoads = 4, kRows = 250;
  std::string command;
  for (int p = 0; p < kLoads; ++p) {
    std::string csv = "P,I\n";
    for (int i = 0; i < kRows; ++i) csv += std::to_string(p) + "," + std::to_string(i) + "\n";
    const auto file = dir / ("rows" + std::to_string(p) + ".csv");
    testing::spit(file, csv);
    // The trailing & puts each load in the background, so that the four run side by side.
    command += std::string(VORN_BIN_DIR) + "/dbftool load " + t() + " " + file.string() + " & ";
  }
  // The wait holds the subshell until the background loads have ended, so the count below reads a
  // finished table.
  ASSERT_EQ(std::system(("(" + command + "wait) >/dev/null 2>&1").c_str()), 0);
  auto table = Table::open(t());
  // 4 loads of 250 rows make 1000 records; two loads writing to the same new record would leave
  // fewer.
  EXPECT_EQ(table->record_count(), static_cast<std::uint32_t>(kLoads * kRows));
}

// A row of one blank field is no empty line: dump writes it "", load reads it as a row, so a
// one-column table keeps every row through a round trip; empty lines are still passed over.
TEST_F(DbfTool, DumpAndLoadKeepTheBlankRowsOfAOneColumnTable) {
  const std::string copy = (dir / "copy.dbf").string();
  // The second pass creates over the tables of the first, so create must accept a path that
  // already exists. The character at index 2 is the type letter, C or N.
  for (const char* columns : {"K:C:5", "N:N:5:1"}) {
    SCOPED_TRACE(columns);
    ASSERT_EQ(dbftool("create " + t() + " " + columns).status, 0);
    ASSERT_EQ(dbftool("create " + copy + " " + columns).status, 0);
    {
      WorkArea a(1, "T", Table::open(t(), {OpenMode::exclusive}));
      for (const char* v : {"", "1", "", "", "2", ""}) {
        a.append_blank();
        // An empty string leaves the appended record blank; std::stod would throw on it.
        if (*v) a.put(0, columns[2] == 'C' ? rt::core::Value(v) : rt::core::Value::number(std::stod(v), 1));
      }
      a.commit();
    }
    const ToolRun dump = dbftool("dump " + t());
    ASSERT_EQ(dump.status, 0);
    // The five characters after the header line are two quotes, CR, LF and the 1 that starts the
    // second row, with or without decimals after it.
    EXPECT_EQ(dump.out.substr(dump.out.find('\n') + 1, 5), "\"\"\r\n1");
    testing::spit(dir / "rows.csv", dump.out + "\r\n\n");  // trailing empty lines add nothing
    ASSERT_EQ(dbftool("load " + copy + " " + (dir / "rows.csv").string()).status, 0);
    EXPECT_EQ(Table::open(copy)->record_count(), 6u);
    if (columns[2] == 'C') {
      EXPECT_EQ(dbftool("dump " + copy).out, dump.out);
    }
  }
}

TEST_F(DbfTool, PackAndZap) {
  ASSERT_EQ(dbftool("create " + t() + " K:C:3").status, 0);
  testing::spit(dir / "rows.csv", "K\na\nb\nc\n");
  ASSERT_EQ(dbftool("load " + t() + " " + (dir / "rows.csv").string()).status, 0);
  {
    // The inner block closes this exclusive open before pack needs the table.
    WorkArea a(1, "T", Table::open(t(), {OpenMode::exclusive}));
    // Record numbers start at 1, so this is the row b, which pack then removes.
    a.go_to(2);
    a.delete_record();
  }
  EXPECT_EQ(dbftool("pack " + t()).status, 0);
  EXPECT_EQ(Table::open(t())->record_count(), 2u);
  EXPECT_EQ(dbftool("dump " + t()).out, "K\r\na\r\nc\r\n");
  EXPECT_EQ(dbftool("zap " + t()).status, 0);
  EXPECT_EQ(dbftool("dump " + t()).out, "K\r\n");
}

}  // namespace
}  // namespace rt::dbf
