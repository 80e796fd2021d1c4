// A designed table through posttool: one column by either basis with and without closing
// entries, months and quarters of a business year, typed values, sum captions by line
// numbers, the printed design, and the refusals (a loop of sums, an unknown table).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger_tool_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

// GoogleTest builds a new fixture object for each test, so the entries and the three table designs
// below are written again before every test. The expected figures in the tests are worked out from
// these lines; changing an amount or a date here changes them all.
class PosttoolTablaTest : public LedgerToolTest {
 protected:
  PosttoolTablaTest() {
    // The two dates fall in different years on purpose: by KONYVELES the 1000 belongs to January
    // 2025, by KELTE to 2024. This entry is what makes the two date bases give different results.
    entry("000001", "V00", {{"KELTE", "20241231"}, {"KONYVELES", "20250110"}});
    line("tart", "000001", "311", 1000);
    line("kov", "000001", "911", 1000);
    entry("000002", "V00", {{"KELTE", "20250205"}});
    line("tart", "000002", "5211", 300);
    line("kov", "000002", "454", 300);
    entry("000003", "V00", {{"KELTE", "20251231"}, {"KONYVTIPUS", "Z"}});
    line("tart", "000003", "454", 100);
    line("kov", "000003", "311", 100);
    // "01" a date range: a heading, two item rows, a sum naming a sum further down, a row
    // whose value is typed, a row of an unknown kind; a sum names its terms in row order. "02" a business year. "03" a loop.
    add("tablfej", {{{"KOD", "01"}, {"NEV", "Mérleg"}, {"IDOSZAK", "1"}},
                    {{"KOD", "02"}, {"NEV", "Havi eredmény"}, {"IDOSZAK", "2"}},
                    {{"KOD", "03"}, {"NEV", "Kör"}, {"IDOSZAK", "1"}}});
    add("tabltet", {{{"KOD", "01"}, {"SORSZ", "10"}, {"NEV", "Eszközök"}, {"JELLEMZO", "3"}},
                    {{"KOD", "01"}, {"SORSZ", "20"}, {"NEV", "Vevők"}, {"JELLEMZO", "1"}},
                    {{"KOD", "01"}, {"SORSZ", "30"}, {"NEV", "Szállítók"}, {"JELLEMZO", "1"}},
                    {{"KOD", "01"}, {"SORSZ", "40"}, {"NEV", "Összesen"}, {"JELLEMZO", "2"}},
                    {{"KOD", "01"}, {"SORSZ", "50"}, {"NEV", "Részösszeg"}, {"JELLEMZO", "2"}},
                    {{"KOD", "01"}, {"SORSZ", "60"}, {"NEV", "Kézi"}, {"JELLEMZO", "1"}},
                    {{"KOD", "01"}, {"SORSZ", "70"}, {"NEV", "Más"}, {"JELLEMZO", "7"}},
                    {{"KOD", "02"}, {"SORSZ", "10"}, {"NEV", "Vevők"}, {"JELLEMZO", "1"}},
                    {{"KOD", "02"}, {"SORSZ", "20"}, {"NEV", "Szállítók"}, {"JELLEMZO", "1"}},
                    {{"KOD", "02"}, {"SORSZ", "30"}, {"NEV", "Eredmény"}, {"JELLEMZO", "2"}},
                    {{"KOD", "02"}, {"SORSZ", "40"}, {"NEV", "Kézi"}, {"JELLEMZO", "1"}},
                    {{"KOD", "03"}, {"SORSZ", "10"}, {"NEV", "A"}, {"JELLEMZO", "2"}},
                    {{"KOD", "03"}, {"SORSZ", "20"}, {"NEV", "B"}, {"JELLEMZO", "2"}}});
    // Item rows carry SZAMLA, the leading digits of the accounts ("31" takes in 311), and ERTEK;
    // sum rows carry SOR, the SORSZ of another row in the same table, and MUVELET, 1 to add and 2
    // to subtract. Row 40 of "01" stores term 50 before 30, so the expected caption (-3+5) shows
    // that terms are ordered by row. "01"/60 and "02"/40 have no line here, so their value must
    // come from --value.
    add("tabltet1", {{{"KOD", "01"}, {"SORSZ", "20"}, {"SZAMLA", "31"}, {"ERTEK", "4"}},
                     {{"KOD", "01"}, {"SORSZ", "30"}, {"SZAMLA", "4"}, {"ERTEK", "3"}},
                     {{"KOD", "01"}, {"SORSZ", "40"}, {"SOR", "50"}, {"MUVELET", "1"}},
                     {{"KOD", "01"}, {"SORSZ", "40"}, {"SOR", "30"}, {"MUVELET", "2"}},
                     {{"KOD", "01"}, {"SORSZ", "50"}, {"SOR", "20"}, {"MUVELET", "1"}},
                     {{"KOD", "02"}, {"SORSZ", "10"}, {"SZAMLA", "31"}, {"ERTEK", "1"}},
                     {{"KOD", "02"}, {"SORSZ", "20"}, {"SZAMLA", "45"}, {"ERTEK", "2"}},
                     {{"KOD", "02"}, {"SORSZ", "30"}, {"SOR", "10"}, {"MUVELET", "1"}},
                     {{"KOD", "02"}, {"SORSZ", "30"}, {"SOR", "20"}, {"MUVELET", "2"}},
                     {{"KOD", "03"}, {"SORSZ", "10"}, {"SOR", "20"}, {"MUVELET", "1"}},
                     {{"KOD", "03"}, {"SORSZ", "20"}, {"SOR", "10"}, {"MUVELET", "2"}}});
  }

  //! The report's rows as SORINFO, CELLAINFO and the cells A to `last`, trailing empty or zero
  //! cells left out; a rule row is "-".
  std::vector<std::vector<std::string>> tabla_rows_of(const std::string& out, char last) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = text_lines(out);
    // The first three lines are headers, so the table's rows start at index 3.
    for (std::size_t i = 3; i < lines.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[i]);
      if (f[0] == "9999998") {
        rows.push_back({"-"});
        continue;
      }
      // Fields 2 and 3 are SORINFO and CELLAINFO, and cell A is field 4. With last 'C' the range
      // covers fields 2 to 6. It is not checked against the row's length, so `last` must be a
      // column the report really writes.
      std::vector<std::string> row(f.begin() + 2, f.begin() + 4 + (last - 'A') + 1);
      rows.push_back(row);
    }
    return trimmed(rows);
  }
  //! Rows without their trailing empty or zero cells.
  static std::vector<std::vector<std::string>> trimmed(std::vector<std::vector<std::string>> rows) {
    // The first field stays even when it is "0", as SORINFO often is. A zero before a filled cell
    // stays too: "0", "300" is kept whole, while "300", "0" becomes "300".
    for (auto& row : rows)
      while (row.size() > 1 && (row.back().empty() || row.back() == "0")) row.pop_back();
    return rows;
  }
  // `at` throws when the output has no such line or field, so an empty report fails the test
  // instead of reading out of bounds.
  std::string header2_of(const std::string& out) { return csv_fields(text_lines(out).at(0)).at(1); }
};

TEST_F(PosttoolTablaTest, OneColumnByEitherBasisWithOrWithoutClosingEntries) {
  struct Case {
    std::string what, args, header2;
    std::string vevok, szallitok, osszesen, reszosszeg, kezi;
  };
  // --value names the row by its SORSZ, 60, not by the line number 6 that is printed.
  const std::string year = "--table 01 --from 20250101 --to 20251231 --value 60=55.5";
  const std::vector<Case> cases = {
      {"posting date", year, "Időszak: 2025.01.01 - 2025.12.31 (Könyvelés dátuma)", "1000", "300", "700", "1000",
       "55.5"},
      {"closing entries asked", year + " --closing I", "Időszak: 2025.01.01 - 2025.12.31 (Könyvelés dátuma)", "900",
       "200", "700", "900", "55.5"},
      {"the document date leaves the December invoice out", year + " --basis kelte",
       "Időszak: 2025.01.01 - 2025.12.31 (Bizonylat kelte)", "0", "300", "-300", "0", "55.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun r = posttool("report " + co() + " tabla " + c.args);
    ASSERT_EQ(r.code, 0) << errors();
    EXPECT_EQ(header2_of(r.out), c.header2);
    const std::vector<std::vector<std::string>> want = {
        {"4", "5555555555", "1.", "Eszközök"},
        {"0", "", "2.", "Vevők", c.vevok},
        {"0", "", "3.", "Szállítók", c.szallitok},
        {"-"},
        {"0", "5555555555", "4.", "Összesen (-3+5)", c.osszesen},
        {"-"},
        {"0", "5555555555", "5.", "Részösszeg (+2)", c.reszosszeg},
        {"0", "", "6.", "Kézi", c.kezi},
        {"4", "5555555555", "7.", "Más"},
    };
    // The expected rows are trimmed too, because a case may expect "0" in the last cell, which
    // tabla_rows_of has already cut from the report.
    EXPECT_EQ(tabla_rows_of(r.out, 'C'), trimmed(want)) << r.out;
  }
}

TEST_F(PosttoolTablaTest, MonthsAndQuartersOfABusinessYear) {
  struct Case {
    std::string what, layout;
    char last;
    std::vector<std::vector<std::string>> rows;
  };
  // `last` is the last value column, counted from C: C for one column, N for twelve months, F for
  // four quarters. The 1000 falls in January and the 300 in February, so the monthly result is
  // 1000 and -300, while one column or the first quarter gives 700. The sum's caption is also
  // written differently in the one-column layout.
  const std::vector<Case> cases = {
      {"one column", "1", 'C',
       {{"0", "", "1.", "Vevők", "1000"},
        {"0", "", "2.", "Szállítók", "300"},
        {"-"},
        {"0", "5555555555", "3.", "Eredmény (+1-2)", "700"},
        {"0", "", "4.", "Kézi", "7"}}},
      {"months", "2", 'N',
       {{"0", "", "1.", "Vevők", "1000"},
        {"0", "", "2.", "Szállítók", "0", "300"},
        {"-"},
        {"0", "5555555555", "3.", "Eredmény(+1.-2.)", "1000", "-300"},
        {"0", "", "4.", "Kézi", "0", "0", "7"}}},
      {"quarters", "3", 'F',
       {{"0", "", "1.", "Vevők", "1000"},
        {"0", "", "2.", "Szállítók", "300"},
        {"-"},
        {"0", "5555555555", "3.", "Eredmény(+1.-2.)", "700"},
        {"0", "", "4.", "Kézi", "7"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With several columns a typed value needs its month: 202503 lands in the third month column,
    // or in the first quarter.
    const std::string value = c.layout == "1" ? "--value 40=7" : "--value 40@202503=7";
    const ToolRun r = posttool("report " + co() + " tabla --table 02 --year 2025 --layout " + c.layout + " " + value);
    ASSERT_EQ(r.code, 0) << errors();
    EXPECT_EQ(header2_of(r.out), "Időszak: 2025.01.01 - 2025.12.31 (Könyvelés dátuma)");
    EXPECT_EQ(tabla_rows_of(r.out, c.last), c.rows) << r.out;
  }
}

TEST_F(PosttoolTablaTest, ThePrintedDesignAndTheRefusals) {
  const ToolRun design = posttool("report " + co() + " tblaterv --table 02");
  ASSERT_EQ(design.code, 0) << errors();
  EXPECT_EQ(header2_of(design.out), "Havi eredmény");
  EXPECT_EQ(csv_fields(text_lines(design.out).at(1)).at(1), "Időszak: xxxx. év");
  // The design prints the stored SORSZ, not line numbers, and puts each row's accounts or terms
  // beneath it. Row 40 has none, so nothing follows it.
  const std::vector<std::vector<std::string>> want = {
      {"4", "5555", "10", "Vevők", "tételsor"},     {"0", "", "", "", "31", "T forgalom"},
      {"4", "5555", "20", "Szállítók", "tételsor"}, {"0", "", "", "", "45", "K forgalom"},
      {"4", "5555", "30", "Eredmény", "összegsor"}, {"0", "", "", "", "+", "10"},
      {"0", "", "", "", "-", "20"},                 {"4", "5555", "40", "Kézi", "tételsor"},
  };
  EXPECT_EQ(tabla_rows_of(design.out, 'D'), want) << design.out;

  struct Case {
    std::string args;
    int code;
    std::string message;
  };
  // Exit code 1 goes with a table that is missing or whose sums form a loop, 2 with arguments that
  // are missing, malformed or do not suit the kind of table. The form 40=7, accepted in the
  // one-column layout, is refused for months because it names no month.
  const std::vector<Case> cases = {
      {"tabla --table 03 --from 20250101 --to 20251231", 1, "A táblázat összegsorai körbe hivatkoznak: 10, 20"},
      {"tabla --table 09 --from 20250101 --to 20251231", 1, "Nincs ilyen táblázat: 09"},
      {"tblaterv --table 09", 1, "Nincs ilyen táblázat: 09"},
      {"tabla --from 20250101 --to 20251231", 2, "the designed tables need --table KOD"},
      {"tabla --table 01 --year 2025", 2, "a date-range table takes --from and --to"},
      {"tabla --table 02 --from 20250101 --to 20251231", 2, "a yearly table takes --year and --layout"},
      {"tabla --table 02 --year 2025 --layout 2 --value 40=7", 2, "--value is SORSZ=AMOUNT"},
      {"tabla --table 02 --year 2025 --layout 2 --value 40@202601=7", 2, "--value names a month outside the year"},
      {"tabla --table 01 --from 20250101 --to 20251231 --value x=1", 2, "--value is SORSZ=AMOUNT"},
  };
  for (const Case& c : cases) {
    const ToolRun r = posttool("report " + co() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << c.args << ": " << errors();
    // The message is looked for as a part of the error output, so other text around it does not
    // matter.
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.args << ": " << errors();
  }
}

}  // namespace
}  // namespace ledger::testing
