// The headings a list sets in its own copy as it runs: the title by caption or
// by text, and any other heading cell the same two ways.
#include "reports/list_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "reports/foktablakez.h"

namespace reports {
namespace {

using rt::core::Value;

class ListRunHeadingTest : public testing::ReportTest {};

TEST_F(ListRunHeadingTest, TheTitleAndAnyHeadingCellTakeACaptionOrAText) {
  program_folder_here();
  make_table(
      dir() / "etalon", "forditas",
      {"KOD:N:4:0", "AZONOSITO:C:20:0", "NEV:C:100:0", "NEV1:C:100:0", "NEV2:C:100:0", "NEV3:C:100:0", "HOSSZ:N:3:0"},
      {{Value::number(55), Value("TESZT.55"), text("Bizonylat kelte"), Value(""), Value(""), Value(""),
        Value::number(15)}},
      {{"kod", "str(kod,4)"}, {"azonosito", "upper(azonosito)"}});
  open_report({.tipus = "CNN", .meret = "010012012"},
              {{"XX", 0, "Régi cím"}, {"NY", 0, "Régi cím"}, {"2B", 0, "Régi"}, {"2C", 0, "Régi"}, {"2D", 0, "Marad"}});
  title_text(rt::core::utf8_to_cp852("Saját táblázat"));
  heading_text("2C", "2024.07");
  heading_caption("2B", 55);
  struct Case {
    const char* cell;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{"XX", "Saját táblázat"},
                                         {"NY", "Saját táblázat"},
                                         {"2B", "Bizonylat kelte"},
                                         {"2C", "2024.07"},
                                         {"2D", "Marad"}})
    EXPECT_EQ(utf8(TNEV(c.cell)), c.text) << c.cell;

  // The caption form goes back to a caption; the text form clears it.
  title_caption(55);
  EXPECT_EQ(utf8(TNEV("XX")), "Bizonylat kelte");
  heading_text("2B", rt::core::utf8_to_cp852("Más"));
  EXPECT_EQ(utf8(TNEV("2B")), "Más");
  rt::dbf::WorkArea& tabfej = area("TABFEJ");
  for (tabfej.go_top(); !tabfej.eof(); tabfej.skip())
    if (tabfej.get("FEJCELLA").as_text() == "2B") {
      EXPECT_EQ(tabfej.get("MEZOKOD").as_number(), 0);
    }
}

}  // namespace
}  // namespace reports
