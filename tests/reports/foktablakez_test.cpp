// The report engine: rows and cells written and read back, column parameters, pictures,
// heading lines and what a cell shows on screen.
#include "reports/foktablakez.h"

#include <gtest/gtest.h>

#include "report_fixture.h"
#include "runtime/core/date.h"

namespace reports {
namespace {

using rt::core::Value;
using testing::Heading;
using testing::Layout;

class EngineTest : public testing::ReportTest {};

TEST_F(EngineTest, ARuleRowNeedsARowBeforeItAndTakesANumber) {
  open_report({.tipus = "CN", .hossz = "010008", .tizedes = "02", .meret = "010012"});
  TABLASOR({.types = std::string(kRuleRow)});
  EXPECT_EQ(area("TABLA").record_count(), 0u);
  TABLASOR();
  TABLASOR({.types = std::string(kRuleRow)});
  TABLASOR();
  EXPECT_EQ(rt::core::alltrim(area("TABLA").get("SORAZ").as_text()), "0000000003");
  EXPECT_EQ(area("TABLA").get("SORREND").as_number(), 3);
}

// Every type letter once: A text right, B text left, C memo, D code, E tax number, F amount,
// G amount left out of equalisation, H amount blank at 0, I date, J year and month.
const Layout kAllTypes{.tipus = "SCEKANMZDR",
                       .hossz = "010010040005013008008008008006",
                       .tizedes = "0000002200",
                       .meret = "010010012006013012012012010007"};

std::string row_id(long n) { return rt::core::padl(std::to_string(n), 10, '0'); }

TEST_F(EngineTest, AValueWrittenReadsBackByItsColumnType) {
  open_report(kAllTypes);
  TABLASOR();
  const rt::core::DayNumber day = rt::core::date_from_ymd(2024, 3, 9);
  struct Case {
    Column column;
    Value written;
    Value read;
    std::string stored;  // SZ as kept in cellak, "" for number cells
  };
  const std::vector<Case> cases = {
      {"A", Value("  jobbra  "), Value("  jobbra"), "  jobbra"},
      {'b', Value("balra"), Value("balra"), "balra"},
      {3, Value("első sor\r\nmásodik  "), Value("első sor\r\nmásodik"), "első sor\r\nmásodik"},
      {"D", Value("K01"), Value("K01"), "K01"},
      {"E", Value("12345678213"), Value("12345678213"), "12345678213"},
      {"F", Value::number(1234.5, 2), Value::number(1234.5, 4), ""},
      {"G", Value::number(-7, 0), Value::number(-7, 4), ""},
      {"H", Value::number(0.25, 2), Value::number(0.25, 4), ""},
      {"I", Value::date(day), Value::date(day), "2024.03.09"},
      {"J", Value("202403"), Value("202403"), "202403"},
  };
  for (const Case& c : cases) {
    const Value written = c.written.is_text() ? text(c.written.as_text()) : c.written;
    ADATBEIR(c.column, written);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.column.letter()));
    const Value got = CELLAADAT(c.column);
    if (c.read.is_number()) EXPECT_DOUBLE_EQ(got.as_number(), c.read.as_number());
    else if (c.read.is_date()) EXPECT_EQ(got.as_date(), c.read.as_date());
    else EXPECT_EQ(utf8(got.as_text()), c.read.as_text());
    if (!c.stored.empty()) {
      rt::dbf::WorkArea& cellak = area("CELLAK");
      ASSERT_TRUE(framework::area_index(cellak).seek(rt::core::padr("TESZT", 8) + row_id(1) + c.column.letter(), true));
      EXPECT_EQ(utf8(cellak.get("SZ").as_text()), c.stored);
    }
  }
  // "S" and "C" trimmed on request; a memo kept with its line breaks.
  EXPECT_EQ(CELLAADAT("A", true).as_text(), "jobbra");
}

TEST_F(EngineTest, AnEmptyValueRemovesTheCellAndTheColumnReadsItsEmptyValue) {
  open_report(kAllTypes);
  TABLASOR();
  struct Case {
    Column column;
    Value full;
    Value empty;
  };
  const std::vector<Case> cases = {
      {"F", Value::number(5, 0), Value::number(0, 0)},
      {"B", Value("x"), Value("   ")},
      {"I", Value::date(rt::core::date_from_ymd(2023, 1, 2)), Value::date(0)},
      {"J", Value("202301"), Value()},
      {"D", Value("K"), Value("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.column.letter()));
    ADATBEIR(c.column, c.full);
    const auto before = area("CELLAK").record_count();
    ADATBEIR(c.column, c.empty);
    EXPECT_EQ(CELLAADAT(c.column), INITERT(kAllTypes.tipus[c.column.number() - 1]));
    // The record is kept deleted for the next cell, never a live blank cell.
    EXPECT_EQ(area("CELLAK").record_count(), before);
    ADATBEIR(c.column, c.empty);  // a missing cell stays missing
    EXPECT_EQ(CELLAADAT(c.column), INITERT(kAllTypes.tipus[c.column.number() - 1]));
  }
  // A deleted cell's record is taken back by the next new cell.
  const auto records = area("CELLAK").record_count();
  ADATBEIR("A", Value("új"));
  EXPECT_EQ(area("CELLAK").record_count(), records);
}

TEST_F(EngineTest, ATextCellWithSideTextsIsOnlyBlanked) {
  open_report(kAllTypes);
  TABLASOR();
  ADATBEIR("B", Value("érték"));
  rt::dbf::WorkArea& cellak = area("CELLAK");
  ASSERT_TRUE(framework::area_index(cellak).seek(rt::core::padr("TESZT", 8) + row_id(1) + "B", true));
  cellak.lock_record();
  cellak.put("SZM", Value("keresés"));
  cellak.unlock();
  ADATBEIR("B", Value(""));
  ASSERT_TRUE(framework::area_index(cellak).seek(rt::core::padr("TESZT", 8) + row_id(1) + "B", true));
  EXPECT_FALSE(cellak.deleted());
  EXPECT_EQ(cellak.get("SZ").as_text(), "");
  EXPECT_EQ(cellak.get("SZM").as_text(), "keresés");
}

TEST_F(EngineTest, TheSameValueTwiceLeavesTheCellFileUntouched) {
  open_report(kAllTypes);
  TABLASOR();
  ADATBEIR("A", Value("ugyanaz  "));
  ADATBEIR("F", Value::number(12.5, 2));
  ADATBEIR("I", Value::date(rt::core::date_from_ymd(2020, 2, 29)));
  area("CELLAK").commit();
  const auto read = [&](const char* ext) {
    return rt::core::fs::read_file(dir() / (std::string(kPrefix) + "CC" + ext)).value_or("");
  };
  const std::string dbf = read(".dbf"), fpt = read(".fpt");
  ADATBEIR("A", Value("ugyanaz"));
  ADATBEIR("F", Value::number(12.50001, 5));
  ADATBEIR("I", Value("2020.02.29"));
  area("CELLAK").commit();
  EXPECT_EQ(read(".dbf"), dbf);
  EXPECT_EQ(read(".fpt"), fpt);
}

TEST_F(EngineTest, AnExplicitRowAndTypeWriteOutsideTheCurrentRow) {
  open_report(kAllTypes);
  TABLASOR();
  TABLASOR({.types = "CCCCCCNNNN"});
  // Row 1 by id, its own type letter "N" for column F; row 2 stays current.
  ADATBEIR("F", Value::number(3, 0), {.row_id = row_id(1)});
  ADATBEIR("F", Value("szöveg"));
  EXPECT_EQ(CELLAADAT("F").as_text(), "szöveg");
  area("TABLA").skip(-1);
  EXPECT_EQ(CELLAADAT("F").as_number(), 3);
  // An explicit type wins over the row's letter.
  ADATBEIR("A", Value::number(7, 0), {.row_id = row_id(2), .type = 'N'});
  area("TABLA").skip(1);
  EXPECT_EQ(CELLAADAT("A").as_text(), "");
}

TEST_F(EngineTest, AListStopsAtItsLastRowAndKeepsThatRowsCells) {
  open_report(kAllTypes);
  // The list is as long as it may be: its last row carries the top row number.
  rt::dbf::WorkArea& tabla = area("TABLA");
  tabla.append_blank();
  tabla.put("TABLA", Value("TESZT"));
  tabla.put("SORAZ", Value(row_id(kMaxRows - 1)));
  tabla.put("SORREND", Value::number(kMaxRows - 1));
  tabla.unlock();
  TABLASOR();
  ADATBEIR("B", Value("utolsó"));
  EXPECT_FALSE(list_full());
  TABLASOR();
  TABLASOR({.types = std::string(kRuleRow)});
  EXPECT_TRUE(list_full());
  EXPECT_EQ(tabla.record_count(), 2u);
  ADATBEIR("B", Value("túl"));
  ADATBEIR("F", Value::number(1, 0));
  EXPECT_EQ(rt::core::alltrim(tabla.get("SORAZ").as_text()), row_id(kMaxRows));
  EXPECT_EQ(CELLAADAT("B").as_text(), "utolsó");
  EXPECT_EQ(CELLAADAT("F").as_number(), 0);
  // A row named explicitly is still written.
  ADATBEIR("F", Value::number(2, 0), {.row_id = row_id(kMaxRows)});
  EXPECT_EQ(CELLAADAT("F").as_number(), 2);
  EXPECT_NE(list_full_message().find("999 999"), std::string::npos);
}

}  // namespace
}  // namespace reports
