// posttool invoices and import: made-up exports byte for byte per seed, the invoice list as CSV,
// an import posted whole, the same file again changing nothing, a refused file, and two
// processes importing one file at once posting every invoice once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "../posting/posttool_fixture.h"
#include "szlaimport_fixture.h"

namespace currency {
namespace {

// Runs the import command against a scratch company and judges it from outside: by exit code, by
// the CSV lines on standard output and by what the tables hold afterwards. The constructor lays
// down the rows and code tables an import needs before a test starts the tool. Tests that claim
// nothing changed take a byte snapshot of the company folder before the run and compare it with
// one taken after, so their input files must lie outside that folder or exist before the first
// snapshot.
class PosttoolImportTest : public posting::testing::PosttoolTest {
 protected:
  PosttoolImportTest() {
    // The template rows come from a shared function that knows no company; the callback makes it
    // write through this fixture's own add.
    currency::testing::szlaimport_sablonok(
        [this](const std::string& table, const std::vector<posting::testing::Row>& rows) { add(table, rows); });
    // The rate codes are checked against the shared code table of the program folder.
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    // A file absent from the source folder is skipped, and one already in the program folder is
    // replaced.
    for (const char* name : {"kodtabla", "kodtfej"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(name) + ext)))
          std::filesystem::copy_file(etalon / (std::string(name) + ext), program_ / "etalon" / (std::string(name) + ext),
                                     std::filesystem::copy_options::overwrite_existing);
    // Tables are closed here so that this process holds none open when the tool starts.
    framework::DBCLOSE();
  }
  //! Every file of the company but the tool's own standard error.
  std::map<std::string, std::string> company_bytes() {
    auto all = posting::testing::file_bytes(dir());
    // A tool run between two snapshots writes this file, which would make an untouched company
    // look changed.
    all.erase("err.txt");
    return all;
  }
  std::string sample() const { return std::string(VORN_SOURCE_DIR) + "/tests/currency/data/szamla_import_minta.xml"; }
  // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
  // empty string.
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A closing newline adds no empty last element: "a\nb\n" gives two lines.
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(PosttoolImportTest, AMadeUpExportIsTheSamePerSeedAndWellFormed) {
  const std::string a = (dir() / "a.xml").string(), b = (dir() / "b.xml").string(), c = (dir() / "c.xml").string();
  ASSERT_EQ(posttool("invoices " + a + " --count 50 --seed 7 --currency-share 30 --credit-share 20").code, 0);
  ASSERT_EQ(posttool("invoices " + b + " --count 50 --seed 7 --currency-share 30 --credit-share 20").code, 0);
  ASSERT_EQ(posttool("invoices " + c + " --count 50 --seed 8 --currency-share 30 --credit-share 20").code, 0);
  EXPECT_EQ(slurp(a), slurp(b));
  // Another seed must change the file, otherwise the equality above would also hold for output
  // that ignores the seed.
  EXPECT_NE(slurp(a), slurp(c));
  if (currency::testing::has_xmllint()) {
    for (const std::string& file : {a, b, c}) EXPECT_EQ(currency::testing::xmllint_says(file), "") << file;
  }
  const posting::testing::ToolRun list = posttool("import " + co() + " " + a + " --journal E00 --list");
  ASSERT_EQ(list.code, 0) << errors();
  // "12,..." has its comma before any dot and counts 1, even with decimals later in the line;
  // "12.3,..." has the dot first and counts 0.
  int invoices = 0;
  // An invoice's line starts with its position, an item's with position "." item.
  for (const std::string& line : split(list.out)) invoices += line.find(',') < line.find('.') ? 1 : 0;
  EXPECT_EQ(invoices, 50);
}

TEST_F(PosttoolImportTest, TheSampleIsPostedOnceAndTheSecondImportChangesNothing) {
  const posting::testing::ToolRun first = posttool("import " + co() + " " + sample() + " --journal E00");
  ASSERT_EQ(first.code, 0) << errors();
  const std::vector<std::string> lines = split(first.out);
  // The count is asserted first because the loop below would pass on empty output.
  ASSERT_EQ(lines.size(), 4u) << first.out;
  for (const std::string& l : lines) EXPECT_NE(l.find(",konyvelve,"), std::string::npos) << l;
  EXPECT_EQ(posttool("verify " + co()).code, 0) << posttool("verify " + co()).out;
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
  EXPECT_EQ(count("v_szlafej", "BIZSZAM", "MINTA-2025-003"), 1);

  // Taken after the first import and the verify runs, so the comparison covers the second import
  // alone.
  const auto before = company_bytes();
  const posting::testing::ToolRun second = posttool("import " + co() + " " + sample() + " --journal E00");
  ASSERT_EQ(second.code, 0) << errors();
  for (const std::string& l : split(second.out)) EXPECT_NE(l.find(",*,mar_konyvelt"), std::string::npos) << l;
  EXPECT_EQ(company_bytes(), before);
}

TEST_F(PosttoolImportTest, ARefusedFileSaysWhyAndChangesNothing) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it. It lies beside the company folder and so stays out of the snapshots.
  std::ofstream(dir().parent_path() / "bad.xml") << "<?xml version=\"1.0\"?><szamlak><export_datuma>1</export_datuma></szamlak>";
  const auto before = company_bytes();
  const posting::testing::ToolRun r = posttool("import " + co() + " " + (dir().parent_path() / "bad.xml").string() + " --journal E00");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("Hiányos adattartalmú .xml file.\nA beolvasás nem kérhető."), std::string::npos) << errors();
  EXPECT_EQ(company_bytes(), before);
  std::filesystem::remove(dir().parent_path() / "bad.xml");
}

TEST_F(PosttoolImportTest, TwoProcessesImportingOneFilePostEveryInvoiceOnce) {
  // The company folder's name is part of the file name, which keeps it distinct from other
  // companies' files in the same parent folder.
  const std::string file = (dir().parent_path() / (dir().filename().string() + "-gen.xml")).string();
  ASSERT_EQ(posttool("invoices " + file + " --count 200 --seed 3 --currency-share 0").code, 0);
  if (currency::testing::has_xmllint()) {
    EXPECT_EQ(currency::testing::xmllint_says(file), "");
  }
  const std::string command = std::string(VORN_BIN_DIR) + "/posttool import " + co() + " " + file + " --journal E00";
  // The start value -1 fails the checks below if a run never stores its result.
  int codes[2] = {-1, -1};
  // One import runs on this thread and the other on the main one, so they can overlap. Each writes
  // its own array element, and the join must come before codes[1] is read.
  std::thread other([&] { codes[1] = std::system((command + " >/dev/null 2>&1").c_str()); });
  codes[0] = std::system((command + " >/dev/null 2>&1").c_str());
  other.join();
  EXPECT_EQ(codes[0], 0);
  // Both must succeed: a process that finds invoices already posted by the other still ends with
  // 0.
  EXPECT_EQ(codes[1], 0);
  // Each invoice has one live v_szlafej row, and verify finds nothing.
  std::map<std::string, int> rows_per_invoice;
  for (const auto& r : rows("v_szlafej")) ++rows_per_invoice[r.at("BIZSZAM")];
  // The number of distinct invoices shows that none is lost, and the count of 1 for each shows
  // that none is doubled; together they mean exactly 200 rows.
  EXPECT_EQ(rows_per_invoice.size(), 200u);
  for (const auto& [number, n] : rows_per_invoice) EXPECT_EQ(n, 1) << number;
  const posting::testing::ToolRun v = posttool("verify " + co());
  EXPECT_EQ(v.code, 0) << v.out;
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace currency
