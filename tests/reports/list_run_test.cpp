// The headings a list sets in its own copy as it runs: the title by caption or
// by text, and any other heading cell the same two ways; the caller's selection given back when
// a list ends, whichever way it ends.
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

// A list run made from the shipped templates, as the lists make theirs: the duplicate-entry list,
// whose run has no caller of its own that keeps the selection.
class ListRunSelectionTest : public testing::ReportTest {
 protected:
  ListRunSelectionTest() {
    program_folder_here();
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* name : {"forditas", "tablafej", "tabfej", "tabla", "cellak"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"})
        if (std::filesystem::exists(etalon / (std::string(name) + ext)))
          std::filesystem::copy_file(etalon / (std::string(name) + ext), dir() / "etalon" / (std::string(name) + ext));
    make_table(dir(), "listrunsel", {"KOD:C:4:0"}, {{Value("A")}});
  }

  //! A list run of "DUPLA" whose rows stage stands on `tabla` as a list's does, and ends by an
  //! exception of that stage when `fail` is set; the selection after it.
  static int list_run_selection_after(bool fail) {
    struct RowsFailed {};
    try {
      ListRun run("LISTRUNSEL", "DUPLA", ListRun::Begin::kTablesOnly);
      rt::dbf::workspace().select("TABLA");
      rt::dbf::WorkArea& tabla = *rt::dbf::workspace().current();
      tabla.append_blank();
      tabla.put("TABLA", Value("DUPLA"));
      tabla.unlock();
      if (fail) throw RowsFailed{};
    } catch (const RowsFailed&) {
    }
    return rt::dbf::workspace().current_number();
  }
};

TEST_F(ListRunSelectionTest, TheCallersAreaIsSelectedAgainOnEveryWayOut) {
  framework::DBOPEN(kOwner, "listrunsel", dir(), "LISTRUNSEL");
  const int table = rt::dbf::workspace().number_of("LISTRUNSEL");
  ASSERT_NE(table, 0);
  const int free_area = rt::dbf::workspace().highest() + 5;  // a caller on an empty area
  struct Case {
    const char* name;
    int selected;
    bool fail;
  };
  for (const Case& c : std::vector<Case>{{"a table, ended", table, false},
                                         {"a table, the rows stage failed", table, true},
                                         {"an empty area, ended", free_area, false}}) {
    rt::dbf::workspace().select(c.selected);
    EXPECT_EQ(list_run_selection_after(c.fail), c.selected) << c.name;
    EXPECT_EQ(rt::dbf::workspace().find("TABLA"), nullptr) << c.name << ": the report tables are closed";
  }
  EXPECT_EQ(rt::dbf::workspace().number_of("LISTRUNSEL"), table);
}

}  // namespace
}  // namespace reports
