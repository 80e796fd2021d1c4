// posttool letters on the posting test company: the collection, the filter and the letters'
// tables as CSV, the letters' RTF document, the printed letters' PDF, the options it refuses,
// and the collection's message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../runtime/print/print_tools.h"
#include "ledger_tool_fixture.h"

namespace ledger::testing {
namespace {

class EkozloPosttoolTest : public LedgerToolTest {
 protected:
  EkozloPosttoolTest() {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* f : {"rtf_form.dbf", "rtf_form.cdx"})
      std::filesystem::copy_file(etalon / f, program_ / "etalon" / f, std::filesystem::copy_options::overwrite_existing);
    // The register row of the company with the sender's fields of a letter.
    std::filesystem::remove(program_ / "partner.dbf");
    auto t = [](const char* v) { return rt::core::Value(rt::core::utf8_to_cp852(v)); };
    make_table(program_, "partner",
               {"KOD:C:8:0", "FORDNAP:C:4:0", "NEV:C:50:0", "ORSZAG:C:20:0", "IRSZ:C:8:0", "VAROS:C:30:0",
                "UTCA:C:20:0", "UZ_NEV:C:25:0", "TEL1:C:15:0", "BANK1:C:20:0", "BANK2:C:24:0", "ADOIG:C:20:0"},
               {{t("CO"), t("1231"), t("Próba Kft."), t(""), t("1111"), t("Budapest"), t("Fő utca 1."), t(""), t(""),
                 t(""), t(""), t("")}});
    // A sale part paid, a purchase paid in full.
    entry("000001", "E00", {{"KELTE", "20250110"}, {"HIVSZAM", "A1"}, {"KOD", "ADOS"}, {"BIZSZAM", "SZ-1"}});
    line("tart", "000001", "311", 12700);
    line("kov", "000001", "911", 12700);
    entry("000002", "B00", {{"KELTE", "20250201"}, {"HIVSZAM", "A1"}, {"KOD", "ADOS"}, {"BIZSZAM", "BK-1"}});
    line("tart", "000002", "384", 5000);
    line("kov", "000002", "311", 5000);
    entry("000003", "S00", {{"KELTE", "20250115"}, {"HIVSZAM", "M1"}, {"KOD", "MAGAN"}, {"BIZSZAM", "SZ-2"}});
    line("tart", "000003", "521", 10000);
    line("kov", "000003", "454", 10000);
    entry("000004", "B00", {{"KELTE", "20250220"}, {"HIVSZAM", "M1"}, {"KOD", "MAGAN"}, {"BIZSZAM", "BK-2"}});
    line("tart", "000004", "454", 10000);
    line("kov", "000004", "384", 10000);
  }
};

TEST_F(EkozloPosttoolTest, TheCollectionAndTheMarkedPartnersTablesComeOutAsCsv) {
  const posting::testing::ToolRun r = posttool("letters " + co() + " --date 20251231 --partners all --letter-date 20260105");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out,
            "CEGEK,ADOS,HUF,12700,5000,*\n"
            "CEGEK,MAGAN,HUF,-10000,-10000,\n"
            "SZLA,ADOS,A1,E,12700,5000,HUF,*\n"
            "SZLA,MAGAN,M1,S,10000,10000,HUF,\n"
            "FLEVELEG,ADOS\n"
            "0000000001,CNC,0,,Számlázott összeg:,12700,HUF,,,,,,,,,,,,\n"
            "0000000002,CNC,0,,Kiegyenlített összeg:,5000,HUF,,,,,,,,,,,,\n"
            "0000000003,CNC,0,555555,Egyenleg:,7700,HUF,,,,,,,,,,,,\n"
            "FLEVELSZ,ADOS\n"
            "0000000001,CCDDZZ,0,,Számla,SZ-1,20250110,,12700,0,,,,,,,,,\n"
            "0000000002,CCDDZZ,0,,Kiegyenlítés,BK-1,20250201,,0,5000,,,,,,,,,\n"
            "0000000003,CCDDZZ,0,44444444,Számla összesen,,,,12700,5000,,,,,,,,,\n"
            "0000000004,CCDDZZ,0,5555555,Egyenleg,,,,7700,0,,,,,,,,,\n");
  // "Összes" with the settled invoices: the purchase gets its letter too.
  const posting::testing::ToolRun all = posttool("letters " + co() + " --date 20251231 --filter osszes --threshold 0 --settled I");
  ASSERT_EQ(all.code, 0) << errors();
  EXPECT_NE(all.out.find("CEGEK,MAGAN,HUF,-10000,-10000,*\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("FLEVELSZ,MAGAN\n"), std::string::npos);
}

TEST_F(EkozloPosttoolTest, TheLettersDocumentAndTheCollectionsMessage) {
  const std::string file = (dir() / "levelek.rtf").string();
  const posting::testing::ToolRun r = posttool("letters " + co() + " --date 20251231 --partners ADOS,MAGAN --rtf " + file + " --times");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find("collect "), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("Ad\\'f3sz\\'e1mos Kft."), std::string::npos);
  EXPECT_EQ(rtf.find("Mag\\'e1nszem\\'e9ly"), std::string::npos);  // settled: no letter

  const posting::testing::ToolRun none = posttool("letters " + co() + " --date 20241231");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(errors().find("Az adott időszakra eredménytelen a kigyűjtés."), std::string::npos) << errors();
}

// --pdf prints the letters through the printed-letter writer into the file named, exactly that
// path (no extension added, nothing else left beside it): one letter per marked partner, in
// the collection's order, each with its addressee, title and invoices.
TEST_F(EkozloPosttoolTest, ThePrintedLettersGoToThePdfFileNamed) {
  const std::filesystem::path out = dir() / "nyomtatva";
  std::filesystem::create_directories(out);
  const std::filesystem::path file = out / "levelek mind";
  // "Összes" with the settled invoices: both partners are marked, ADOS before MAGAN.
  const posting::testing::ToolRun r =
      posttool("letters " + co() + " --date 20251231 --filter osszes --threshold 0 --settled I --pdf '" +
               file.string() + "' --times");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find("CEGEK,ADOS,HUF,12700,5000,*\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("write "), std::string::npos) << r.out;
  EXPECT_EQ(vorn_test::files_in(out), std::vector<std::string>{"levelek mind"});
  const std::string text = vorn_test::run_output("pdftotext -layout '" + file.string() + "' -");
  std::size_t from = 0;
  for (const char* printed : {"Adószámos Kft.", "Folyószámla egyeztetés", "SZ-1", "BK-1", "Magánszemély",
                              "Folyószámla egyeztetés", "SZ-2", "BK-2"}) {
    const std::size_t at = text.find(printed, from);
    ASSERT_NE(at, std::string::npos) << printed << " after " << from << "\n" << text;
    from = at + 1;
  }
  // Without the filter only ADOS is marked: one letter.
  ASSERT_EQ(posttool("letters " + co() + " --date 20251231 --pdf '" + file.string() + "'").code, 0) << errors();
  const std::string one = vorn_test::run_output("pdftotext -layout '" + file.string() + "' -");
  EXPECT_NE(one.find("Adószámos Kft."), std::string::npos) << one;
  EXPECT_EQ(one.find("Magánszemély"), std::string::npos) << one;
}

// An option letters does not take, two documents at once, or a PDF that cannot be written as
// named is refused before anything is written.
TEST_F(EkozloPosttoolTest, OptionsItDoesNotTakeAndFilesItCannotWriteAreRefused) {
  const std::filesystem::path out = dir() / "kimenet";
  std::filesystem::create_directories(out);
  const std::string pdf = (out / "levelek.pdf").string();
  struct Case {
    std::string what, args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a misspelt option", "--pdff " + pdf, 2, "letters takes no --pdff"},
      {"an option of another command", "--journal V00", 2, "letters takes no --journal"},
      {"a line option", "--t 311=100", 2, "letters takes no --t"},
      {"both documents", "--rtf " + (out / "levelek.rtf").string() + " --pdf " + pdf, 2, "[--rtf FILE | --pdf FILE]"},
      {"a folder for the file", "--pdf " + out.string(), 1, "cannot write " + out.string() + ": it is a folder"},
      {"a file in no folder", "--pdf " + (out / "nincs" / "levelek.pdf").string(), 1,
       "cannot write " + (out / "nincs" / "levelek.pdf").string() + ": no folder"},
  };
  for (const Case& c : cases) {
    const posting::testing::ToolRun r = posttool("letters " + co() + " --date 20251231 " + c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.what << ": " << errors();
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(vorn_test::files_in(out), std::vector<std::string>{}) << c.what;
  }
  // A folder no file can be made in (refused up front, or by the printer when the check lets it
  // by, as it does for root): exit 1 and nothing written.
  const posting::testing::ToolRun proc = posttool("letters " + co() + " --date 20251231 --pdf /proc/levelek.pdf");
  EXPECT_EQ(proc.code, 1);
  EXPECT_NE(errors().find("cannot write /proc/levelek.pdf"), std::string::npos) << errors();
  EXPECT_FALSE(std::filesystem::exists("/proc/levelek.pdf"));
  // No partner marked (ADOS has an open invoice, so "rendezett" leaves it out): no letters to print.
  const posting::testing::ToolRun none =
      posttool("letters " + co() + " --date 20251231 --partners ADOS --filter rendezett --threshold 0 --pdf " + pdf);
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(errors().find("no partner is marked"), std::string::npos) << errors();
  EXPECT_EQ(vorn_test::files_in(out), std::vector<std::string>{});
}

// The journal dated by document date and tagged with partner, reference and journal kind, for
// the tools to pivot on; without the options the header lines stay as they were.
TEST_F(EkozloPosttoolTest, TheExportTagsEachEntryWithItsPartnerReferenceAndKind) {
  const std::string file = (dir() / "journal.txt").string();
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + file + " --date kelte --tags").code, 0) << errors();
  std::ifstream in(file);
  std::vector<std::string> headers;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != ' ') headers.push_back(line);
  const std::vector<std::string> expected = {
      "2025-01-10 (S) 000001  ; partner:ADOS, ref:A1, kind:E", "2025-02-01 (S) 000002  ; partner:ADOS, ref:A1, kind:B",
      "2025-01-15 (S) 000003  ; partner:MAGAN, ref:M1, kind:S", "2025-02-20 (S) 000004  ; partner:MAGAN, ref:M1, kind:B"};
  EXPECT_EQ(headers, expected);
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + file).code, 0) << errors();
  std::ifstream plain(file);
  std::string first;
  std::getline(plain, first);
  EXPECT_EQ(first, "2025-01-10 (S) 000001");
  EXPECT_EQ(posttool("export " + co() + " --journal-file " + file + " --date teljdat").code, 2);
}

// gen --partners grows vsz and spreads the invoices; every forint invoice of the letters then
// has the balance the general ledger tools give its reference on the partner accounts.
TEST_F(EkozloPosttoolTest, GeneratedPartnersAndTheLettersAgreeWithHledger) {
  ASSERT_EQ(posttool("gen " + co() + " --entries 2000 --partners 40 --seed 7").code, 0) << errors();
  const posting::testing::ToolRun letters = posttool("letters " + co() + " --date 20261231 --partners all");
  ASSERT_EQ(letters.code, 0) << errors();
  std::set<std::string> partners;
  std::map<std::string, double> open;  // reference -> the balance its row leaves on the ledger
  for (const std::string& line : text_lines(letters.out)) {
    const std::vector<std::string> f = csv_fields(line);
    if (f[0] == "CEGEK") partners.insert(f[1]);
    if (f[0] != "SZLA" || f[6] != "HUF") continue;
    // A supplier's open invoice is a credit balance: turned.
    open[f[2]] = (f[3] == "E" ? 1 : -1) * (std::stod(f[4]) - std::stod(f[5]));
  }
  EXPECT_GT(partners.size(), 30u);
  ASSERT_GT(open.size(), 100u);
  const std::string journal = (dir() / "journal.txt").string();
  ASSERT_EQ(posttool("export " + co() + " --journal-file " + journal + " --date kelte --tags").code, 0) << errors();
  std::string out;
  ASSERT_TRUE(shell("hledger -f " + journal + " bal -e 2027-01-01 --pivot ref -O csv 'tag:kind=^(E|S|B|P)$' "
                    "'acct:^(311|454)$' 2>&1", out)) << out;
  std::map<std::string, double> ledger;
  for (const std::string& line : text_lines(out)) {
    const std::vector<std::string> f = csv_fields(line);
    if (f.size() == 2 && f[0] != "account" && f[0] != "total") ledger[f[0]] = std::stod(f[1]);
  }
  int compared = 0;
  for (const auto& [ref, value] : open) {
    const auto it = ledger.find(ref);
    const double balance = it == ledger.end() ? 0 : it->second;
    EXPECT_NEAR(value, balance, 0.005) << ref;
    ++compared;
  }
  EXPECT_EQ(compared, static_cast<int>(open.size()));
}

}  // namespace
}  // namespace ledger::testing
