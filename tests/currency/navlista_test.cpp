// The accounting-data export: the two files byte for byte over a small company, and what a
// failure at each step leaves of an earlier export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../posting/posting_company.h"
#include "currency/navlista.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"

namespace currency {
namespace {

// Stores a few postings through the company fixture, runs the export over them and compares what
// then stands in the "nav" folder. export_period() performs a whole export and hands back its
// message, where an empty one means success; file() and strays() read the folder afterwards. The
// failure tests also hang failing() on the static ReplacingFile::fault hook. That function decides
// from three globals, so they must be set before the export they are meant for.
class NavlistaTest : public posting::testing::PostingCompanyTest {
 protected:
  NavlistaTest() { program_folder_and_company_record(); }
  // The hook is static and outlives the fixture, so it is cleared here, where even a test that
  // stopped at a failed ASSERT passes; otherwise the next test's exports would fail too.
  ~NavlistaTest() override { rt::core::fs::ReplacingFile::fault = nullptr; }

  // An absent file reads as "(missing)", which keeps it apart from one that exists but is empty.
  std::string file(const std::string& name) {
    return rt::core::fs::read_file(dir() / "nav" / name).value_or("(missing)");
  }
  //! The 1250 bytes of UTF-8 lines, each ended with CR LF.
  static std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += rt::core::utf8_to_cp1250(l) + "\r\n";
    return out;
  }
  //! The names in "nav" that are not the pair: temporaries left behind.
  std::vector<std::string> strays() {
    // The iterator throws when "nav" does not exist, so call this only after something has created
    // the folder.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir() / "nav"))
      if (e.path().filename() != "NAV_lista.txt" && e.path().filename() != "NAV_lista.csv")
        out.push_back(e.path().filename().string());
    return out;
  }
  static std::string export_period(const std::string& from, const std::string& to) {
    NavExport files;
    // The constructor can already fail, so its message is looked at before write() is tried. Both
    // messages come in code page 852 and are converted for comparison with the UTF-8 literals
    // here.
    if (!files.failure().empty()) return rt::core::cp852_to_utf8(files.failure());
    return rt::core::cp852_to_utf8(files.write(from, to));
  }
  // The values are picked for their edges: a text with a semicolon and quotes that the CSV must
  // quote, two debit lines against one credit line, an amount wider than its column, a negative
  // amount, a VAT value of 2700.5 that shows as 2701, and a second posting whose partner code
  // NINCS gives a single space as the partner.
  void two_postings() {
    entry("000001", "E00", {{"KELTE", "20250110"}, {"KONYVELES", "20250111"}, {"TELJDAT", "20250109"},
                            {"BIZSZAM", "SZ-1"}, {"SZOVEG", "Áru; \"A\" típus"}, {"HIVSZAM", "SZ-1"},
                            {"KOD", "ADOS"}, {"AFAKULCS", "27"}});
    line("tart", "000001", "311", 12.5);
    line("tart", "000001", "311", 100000000000.0);
    line("kov", "000001", "911", -5);
    add("afaan", {{{"AFAHONAP", "202501"}, {"TAZON", "000001"}, {"ERTEK", "2700.5"}}});
    entry("000002", "B00", {{"KELTE", "20250112"}, {"KONYVELES", "20250112"}, {"KOD", "NINCS"}});
    line("kov", "000002", "384", 7);
  }
};

const char* const kColumns =
    "napló;bizonylatszám;szöveg;bizonylat_kelte;könyvelés_dátuma;teljesítés_dátuma;fiz_határidő;hivatkozás;"
    "fizetési_mód;áfakulcs;partner;ÁFA-időszak;ÁFA_értek;T_oldal;T_érték;K_oldal;K_érték";

TEST_F(NavlistaTest, BothFilesHoldEveryPostingOfThePeriod) {
  two_postings();
  // Dated one day past the upper bound of 20250131, so an export that ignored the bound would add
  // its lines to both files.
  entry("000003", "B00", {{"KELTE", "20250201"}, {"KONYVELES", "20250201"}});  // after the period
  line("tart", "000003", "384", 1);
  ASSERT_EQ(export_period("20250101", "20250131"), "");
  EXPECT_EQ(file("NAV_lista.txt"),
            crlf({"napló=E00", "bizonylatszám=SZ-1", "szöveg=Áru; \"A\" típus", "kelte=20250110", "könyvelés=20250111",
                  "teljesítás_dátuma=20250109", "fizet_határidő=", "hivatkozás=SZ-1", "fizet_mód=", "áfakulcs=27",
                  "partner=Adószámos Kft.", "ÁFA_bevallas_idoszak=2025.01", "ÁFA_érték=2701", "T-szamla=311",
                  "T-ertek=12.50", "T-szamla=311", "T-ertek=100000000000.00", "K-szamla=911", "K-ertek=-5.00",
                  // A posting without a partner of the register, undeclared, one credit line.
                  "napló=B00", "bizonylatszám=", "szöveg=", "kelte=20250112", "könyvelés=20250112",
                  "teljesítás_dátuma=", "fizet_határidő=", "hivatkozás=", "fizet_mód=", "áfakulcs=", "partner= ",
                  "ÁFA_bevallas_idoszak=", "ÁFA_érték=", "K-szamla=384", "K-ertek=7.00"}));
  // Debit and credit lines are paired by position. The second debit line of 000001 has no credit
  // partner, so its row leaves the 13 posting columns and the credit pair empty. Amounts are
  // padded to 14 characters with a decimal comma: 12.5 takes nine spaces before "12,50", while
  // 100000000000,00 has 15 characters and must come out uncut.
  EXPECT_EQ(file("NAV_lista.csv"),
            crlf({kColumns,
                  "E00;SZ-1;\"Áru; \"\"A\"\" típus\";20250110;20250111;20250109;;SZ-1;;27;Adószámos Kft.;2025.01;2701;"
                  "311;         12,50;911;         -5,00",
                  ";;;;;;;;;;;;;311;100000000000,00;;",
                  "B00;;;20250112;20250112;;;;;; ;;;;;384;          7,00"}));
  EXPECT_TRUE(strays().empty());
}

TEST_F(NavlistaTest, AnEmptyPeriodGivesTheColumnLineAndAnEmptyText) {
  two_postings();
  ASSERT_EQ(export_period("20240101", "20241231"), "");
  // An empty string here proves that the text file was created, since file() would give
  // "(missing)" otherwise.
  EXPECT_EQ(file("NAV_lista.txt"), "");
  EXPECT_EQ(file("NAV_lista.csv"), crlf({kColumns}));
}

TEST_F(NavlistaTest, NavAsARegularFileStopsWithTheTextFilesMessage) {
  // A regular file holding the folder's name makes it impossible to create anything under "nav";
  // the export must report that and leave the file's content alone.
  rt::core::fs::write_file(dir() / "nav", "x");
  EXPECT_EQ(export_period("20250101", "20250131"), "A file nem nyitható meg, a lista nem készül el.");
  EXPECT_EQ(rt::core::fs::read_file(dir() / "nav").value_or(""), "x");
}

//! Which step of which file fails in the next export.
std::string g_failing_step, g_failing_file;
int g_writes_left = 0;
// The first line lets everything pass except the chosen step on the chosen extension, so only
// matching writes are counted. With g_writes_left at 0 the first write fails; at 2, two would pass
// and the third fail.
bool failing(std::string_view step, const std::filesystem::path& target) {
  if (step != g_failing_step || target.extension().string() != g_failing_file) return false;
  return step != "write" || --g_writes_left < 0;
}

TEST_F(NavlistaTest, AFailureOrEscLeavesTheEarlierPairWholeAndNoTemporary) {
  two_postings();
  ASSERT_EQ(export_period("20250101", "20250131"), "");
  const std::string txt = file("NAV_lista.txt"), csv = file("NAV_lista.csv");
  // This posting makes a new export differ from the stored pair, so equal bytes below mean that
  // the earlier files really stayed.
  entry("000004", "V00", {{"KELTE", "20250115"}, {"KONYVELES", "20250115"}});
  line("tart", "000004", "521", 3);
  struct Case {
    const char* step;
    const char* file;
    const char* message;
  };
  // The two messages differ in one letter, "készül" for the text file and "készul" for the CSV,
  // and that shows which file stopped the export. The rename of the CSV is left out because the
  // text file has been replaced by then; it is tested after the loop.
  const Case cases[] = {
      {"write", ".txt", "A file nem nyitható meg, a lista nem készül el."},
      {"write", ".csv", "A file nem nyitható meg, a lista nem készul el."},
      {"fsync", ".txt", "A file nem nyitható meg, a lista nem készül el."},
      {"fsync", ".csv", "A file nem nyitható meg, a lista nem készul el."},
      {"rename", ".txt", "A file nem nyitható meg, a lista nem készül el."},
  };
  rt::core::fs::ReplacingFile::fault = failing;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + c.file);
    // The counter is set again for each case because a failing write leaves it at -1.
    g_failing_step = c.step, g_failing_file = c.file, g_writes_left = 0;
    EXPECT_EQ(export_period("20250101", "20250131"), c.message);
    EXPECT_EQ(file("NAV_lista.txt"), txt);
    EXPECT_EQ(file("NAV_lista.csv"), csv);
    EXPECT_TRUE(strays().empty());
  }
  { NavExport left_at_the_period; }  // Esc at the period
  EXPECT_EQ(file("NAV_lista.txt"), txt);
  EXPECT_TRUE(strays().empty());
  // The second rename failing leaves the new text file beside the earlier CSV.
  g_failing_step = "rename", g_failing_file = ".csv";
  EXPECT_EQ(export_period("20250101", "20250131"), "A file nem nyitható meg, a lista nem készul el.");
  EXPECT_NE(file("NAV_lista.txt"), txt);
  // Account 521 occurs only in the posting added after the first export, so finding it proves the
  // text file is the new one.
  EXPECT_NE(file("NAV_lista.txt").find("521"), std::string::npos);
  EXPECT_EQ(file("NAV_lista.csv"), csv);
  EXPECT_TRUE(strays().empty());
}

TEST_F(NavlistaTest, ATemporaryOfADeadExportGoesWithTheNext) {
  std::filesystem::create_directories(dir() / "nav");
  // A leftover under a temporary's name, planted by hand. The company has no postings here, so the
  // clean-up must not depend on having rows to export.
  rt::core::fs::write_file(dir() / "nav" / ".NAV_lista.123-1-abcdef01", "half");
  ASSERT_EQ(export_period("20250101", "20250131"), "");
  EXPECT_TRUE(strays().empty());
}

}  // namespace
}  // namespace currency
