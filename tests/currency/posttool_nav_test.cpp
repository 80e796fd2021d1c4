// posttool nav: the accounting-data export without a screen, into the program folder's "nav",
// its CSV read back by an independent reader (python3's csv module): every line parses, every
// row has the column line's field count, lines end in CR LF, and a text holding ";" and a
// double quote comes back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../ledger/ledger_tool_fixture.h"

namespace currency {
namespace {

//! Reads the CSV as the tax authority's tools would: prints "rows N fields F" and every text of
//! column 3 holding a double quote; exits 1 on a line that does not parse, a field count that
//! differs from the column line's, or a line not ended by CR LF.
const char* const kReader = R"(import csv, sys
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\r\n')
if lines[-1] != b'' or any(b'\n' in l or b'\r' in l for l in lines[:-1] if l.count(b'"') == 0):
    sys.exit('a line not ended by CR LF')
with open(sys.argv[1], encoding='cp1250', newline='') as f:
    rows = list(csv.reader(f, delimiter=';', strict=True))
width = len(rows[0])
for n, row in enumerate(rows):
    if len(row) != width:
        sys.exit('row %d has %d fields, not %d' % (n, len(row), width))
print('rows %d fields %d' % (len(rows), width))
for row in rows[1:]:
    if '"' in row[2]:
        print(row[2])
)";

class PosttoolNavTest : public ledger::testing::LedgerToolTest {};

TEST_F(PosttoolNavTest, TheExportLandsInTheProgramFoldersNavAndItsCsvParsesWhole) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250111"}, {"SZOVEG", "Áru; \"A\" típus"}});
  line("tart", "000001", "521", 12.5);
  line("tart", "000001", "5211", 7);
  line("kov", "000001", "454", 19.5);
  framework::DBCLOSE();
  ASSERT_EQ(posttool("gen " + co() + " --entries 300 --shares --seed 7").code, 0) << errors();

  const auto run = posttool("nav " + co() + " --from 20250101 --to 20251231");
  ASSERT_EQ(run.code, 0) << errors();
  const std::vector<std::string> paths = ledger::testing::text_lines(run.out);
  ASSERT_EQ(paths.size(), 2u) << run.out;
  const std::filesystem::path txt = paths[0], csv = paths[1];
  EXPECT_EQ(txt.extension(), ".txt");
  EXPECT_EQ(csv.extension(), ".csv");
  EXPECT_EQ(std::filesystem::canonical(csv.parent_path()), std::filesystem::canonical(program_ / "nav"));
  EXPECT_GT(std::filesystem::file_size(txt), 0u);

  const std::filesystem::path reader = dir() / "read_nav.py";
  std::ofstream(reader) << kReader;
  std::string out;
  ASSERT_TRUE(shell("/usr/bin/python3 " + reader.string() + " '" + csv.string() + "' 2>&1", out)) << out;
  const std::vector<std::string> lines = ledger::testing::text_lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  // The column line and at least a row per generated posting; 17 fields each.
  EXPECT_TRUE(lines[0].rfind("rows ", 0) == 0 && lines[0].find(" fields 17") != std::string::npos) << out;
  EXPECT_GT(std::stoi(lines[0].substr(5)), 300) << out;
  EXPECT_EQ(lines[1], "Áru; \"A\" típus");

  // A period without postings: the column line alone, exit 0.
  ASSERT_EQ(posttool("nav " + co() + " --from 20300101 --to 20300131").code, 0) << errors();
  ASSERT_TRUE(shell("/usr/bin/python3 " + reader.string() + " '" + csv.string() + "' 2>&1", out)) << out;
  EXPECT_EQ(out, "rows 1 fields 17\n");
  // "nav" as a regular file: the export's message, exit 1.
  std::filesystem::remove_all(program_ / "nav");
  std::ofstream(program_ / "nav") << "x";
  EXPECT_EQ(posttool("nav " + co() + " --from 20250101 --to 20251231").code, 1);
  EXPECT_NE(errors().find("A file nem nyitható meg, a lista nem készül el."), std::string::npos) << errors();
  EXPECT_EQ(posttool("nav " + co() + " --from 2025 --to 20251231").code, 2);
}

}  // namespace
}  // namespace currency
