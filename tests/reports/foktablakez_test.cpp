// The report engine: rows and cells written and read back, column parameters, pictures,
// heading lines and what a cell shows on screen.
#include "reports/foktablakez.h"

#include <gtest/gtest.h>

#include "report_fixture.h"
#include <array>
#include <filesystem>
#include <functional>
#include <map>

#include "framework/inifile.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/dbf/table.h"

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

// The documents' filter reads each row's id in place; it answers as ELVVONAL of the id the
// row holds, on every row of the table in turn.
TEST_F(EngineTest, ARuleRowIsToldByTheIdTheRowHolds) {
  open_report({.tipus = "CN", .hossz = "010008", .tizedes = "02", .meret = "010012"});
  TABLASOR();
  TABLASOR({.types = std::string(kRuleRow)});
  TABLASOR();
  TABLASOR({.types = std::string(kRuleRow)});
  rt::dbf::WorkArea& tabla = area("TABLA");
  std::vector<bool> rules;
  for (std::uint32_t rec = 1; rec <= tabla.record_count(); ++rec) {
    tabla.go_to(rec);
    EXPECT_EQ(is_rule_row(tabla), ELVVONAL(tabla.get("SORAZ").as_text())) << rec;
    rules.push_back(is_rule_row(tabla));
  }
  EXPECT_EQ(rules, (std::vector<bool>{false, true, false, true}));
}

using testing::kAllTypes;

std::string row_id(long n) { return rt::core::padl(std::to_string(n), 10, '0'); }

//! Row 1 with a cell written and removed beside one kept, then row 2, whose cell takes the
//! removed cell's record back.
void remove_a_cell_and_take_its_record_back() {
  TABLASOR();
  ADATBEIR("B", Value(rt::core::utf8_to_cp852("eltűnik")));
  ADATBEIR("G", Value::number(-7, 0));
  ADATBEIR("B", Value(""));
  TABLASOR();
  ADATBEIR("B", Value(rt::core::utf8_to_cp852("a visszavett helyen")));
}

//! A cell record of report "TESZT" appended past the cell writer, as another writer of the
//! copy would add it.
void append_cell(long row, const char* letter, const Value& sz) {
  rt::dbf::WorkArea& cellak = *rt::dbf::workspace().find("CELLAK");
  cellak.append_record({{cellak.field_pos("TABLA"), Value("TESZT")},
                        {cellak.field_pos("SORAZ"), Value(row_id(row))},
                        {cellak.field_pos("CELLA"), Value(letter)},
                        {cellak.field_pos("SZ"), sz}});
  cellak.unlock();
}

// A date cell keeps its day as "yyyy.mm.dd", every part zero-padded to its width.
TEST_F(EngineTest, ADateCellKeepsItsDayAsDottedDigits) {
  open_report(kAllTypes);
  struct Case {
    int year, month, day;
    const char* stored;
  };
  constexpr Case cases[] = {
      {1, 1, 1, "0001.01.01"},        {999, 9, 9, "0999.09.09"},     {1900, 1, 31, "1900.01.31"},
      {2000, 2, 29, "2000.02.29"},    {2024, 10, 1, "2024.10.01"},   {2024, 12, 31, "2024.12.31"},
      {9999, 12, 31, "9999.12.31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TABLASOR();
    const rt::core::DayNumber day = rt::core::date_from_ymd(c.year, c.month, c.day);
    ADATBEIR("I", Value::date(day));
    rt::dbf::WorkArea& cellak = area("CELLAK");
    const std::string row = rt::core::alltrim(area("TABLA").get("SORAZ").as_text());
    ASSERT_TRUE(framework::area_index(cellak).seek(rt::core::padr("TESZT", 8) + row + "I", true));
    EXPECT_EQ(cellak.get("SZ").as_text(), c.stored);
    EXPECT_EQ(CELLAADAT("I").as_date(), day);
  }
}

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

// The live cell records of a row, by column letter.
std::map<char, int> live_cells(long row) {
  rt::dbf::WorkArea& cellak = *rt::dbf::workspace().find("CELLAK");
  const std::string key = rt::core::padr("TESZT", 8) + row_id(row);
  std::map<char, int> cells;
  for (std::uint32_t r = 1; r <= cellak.record_count(); ++r) {
    cellak.go_to(r);
    if (!cellak.deleted() && cellak.get("TABLA").as_text() + cellak.get("SORAZ").as_text() == key)
      ++cells[cellak.get("CELLA").as_text()[0]];
  }
  return cells;
}

// A cell already in the cell table when the writer comes to its row is found and rewritten,
// never added a second time, however it got there.
TEST_F(EngineTest, ACellAlreadyThereWhenItsRowIsWrittenIsFoundNotAddedTwice) {
  struct Case {
    const char* name;
    std::function<void()> before;  // leaves cells of row 2 behind; row 2 is current after it
  };
  const std::vector<Case> cases = {
      {"written under the row's id before the row was added",
       [] {
         ADATBEIR("B", text("előre"), {.row_id = row_id(2), .type = 'C'});
         ADATBEIR("F", Value::number(5, 0), {.row_id = row_id(2), .type = 'N'});
         ADATBEIR("A", text("első"));  // a cell of row 1 in between
         TABLASOR();
       }},
      {"added by another writer after the row's first cell",
       [] {
         TABLASOR();
         ADATBEIR("A", text("új"));
         rt::dbf::WorkArea& cellak = area("CELLAK");
         cellak.append_record({{cellak.field_pos("TABLA"), Value("TESZT")},
                               {cellak.field_pos("SORAZ"), Value(row_id(2))},
                               {cellak.field_pos("CELLA"), Value("B")},
                               {cellak.field_pos("SZ"), text("előre")}});
         cellak.unlock();
       }},
      {"written by its id while the row was current, after a write to another row",
       [] {
         TABLASOR();
         ADATBEIR("F", Value::number(1, 0), {.row_id = row_id(1)});
         ADATBEIR("B", text("előre"), {.row_id = row_id(2)});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_report(kAllTypes);
    TABLASOR();
    c.before();
    ASSERT_EQ(rt::core::alltrim(area("TABLA").get("SORAZ").as_text()), row_id(2));
    ADATBEIR("B", text("előre"));
    ADATBEIR("F", Value::number(6, 0));
    ADATBEIR("A", text("új"));
    EXPECT_EQ(live_cells(2), (std::map<char, int>{{'A', 1}, {'B', 1}, {'F', 1}}));
    EXPECT_EQ(utf8(CELLAADAT("B").as_text()), "előre");
    EXPECT_EQ(CELLAADAT("F").as_number(), 6);
    EXPECT_EQ(utf8(CELLAADAT("A").as_text()), "új");
  }
}

// The writers keep the areas and fields they found only while those stand: a list's tables
// opened again, in other areas or as a copy whose fields stand in another order, are found
// anew, and a cell goes into the fields of the table now open, not where the last one had them.
TEST_F(EngineTest, TheWritersFindTheirTablesAnewWhenTheyAreOpenedAgain) {
  struct Case {
    const char* name;
    std::function<void()> reopen;
  };
  const std::vector<Case> cases = {
      {"the same copies again, each in another area",
       [this] {
         rt::dbf::Table::create(dir() / "ELOTTE.dbf", rt::dbf::Structure({{"X", 'C', 1}}));
         framework::DBCLOSE(kOwner);
         framework::NET_USE(dir() / "ELOTTE", true, "ELOTTE");  // takes the lowest area
         open_report(kAllTypes);
       }},
      {"a cell table whose fields stand in another order, under the same alias",
       [this] {
         framework::DBCLOSE(kOwner, "CELLAK");
         const std::filesystem::path path = dir() / "FORDITOTT.dbf";
         rt::dbf::Table::create(path, rt::dbf::Structure({{"SZM", 'M', 10},
                                                         {"SZI", 'M', 10},
                                                         {"SZN", 'M', 10},
                                                         {"SZA", 'M', 10},
                                                         {"SZ", 'M', 10},
                                                         {"ERTEK", 'N', 19, 4},
                                                         {"CELLA", 'C', 1},
                                                         {"SORAZ", 'C', 10},
                                                         {"TABLA", 'C', 8}}));
         rt::dbf::WorkArea& cellak = framework::NET_USE(path, true, "CELLAK");
         framework::area_index(cellak).index().create_tag("cellak", "tabla + soraz + cella");
         rt::dbf::workspace().select("TABLA");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_report(kAllTypes);
    TABLASOR();
    ADATBEIR("A", text("előtte"));
    ADATBEIR("F", Value::number(5, 0));
    c.reopen();
    TABLASOR();
    ADATBEIR("A", text("utána"));
    ADATBEIR("F", Value::number(7.25, 2));
    EXPECT_EQ(utf8(CELLAADAT("A").as_text()), "utána");
    EXPECT_EQ(CELLAADAT("F").as_number(), 7.25);
    // Each field of the new cell records holds what belongs in it.
    rt::dbf::WorkArea& cellak = area("CELLAK");
    const std::string row = rt::core::alltrim(area("TABLA").get("SORAZ").as_text());
    std::map<std::string, std::string> cells;
    for (std::uint32_t r = 1; r <= cellak.record_count(); ++r) {
      cellak.go_to(r);
      EXPECT_EQ(cellak.get("TABLA").as_text(), rt::core::padr("TESZT", 8));
      if (cellak.get("SORAZ").as_text() != row_id(std::stol(row))) continue;
      const std::string letter = cellak.get("CELLA").as_text();
      cells[letter] = letter == "F" ? rt::core::str(cellak.get("ERTEK").as_number(), 8, 2) : utf8(cellak.get("SZ").as_text());
    }
    EXPECT_EQ(cells, (std::map<std::string, std::string>{{"A", "utána"}, {"F", "    7.25"}}));
    framework::DBCLOSE();
    for (const char* alias : {"ELOTTE", "CELLAK"})
      if (const int n = rt::dbf::workspace().number_of(alias); n != 0) framework::close_area(n);
  }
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

// ---- Column parameters -------------------------------------------------------------------------

TEST_F(EngineTest, TheColumnsEndAtTheFirstGroupThatIsNoWidth) {
  struct Case {
    std::string meret;
    std::vector<int> widths;
  };
  const std::vector<Case> cases = {
      {"012030000", {12, 30}},
      {"012030000040", {12, 30}},  // nothing after the zero group counts
      {"012030", {12, 30}},
      {"01203", {12}},             // a group of two digits is none
      {"0120a0015", {12}},         // nor one with a letter
      {"012   015", {12}},         // nor a blank one
      {"", {}},
      {std::string(48, '0').replace(0, 48, "005005005005005005005005005005005005005005005005"), std::vector<int>(15, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meret);
    open_report({.tipus = "NN", .meret = c.meret});
    EXPECT_EQ(TABLAMERET(), c.widths);
    EXPECT_EQ(TABLAPARAMETER().widths, c.widths);
  }
}

TEST_F(EngineTest, AnotherReportsWidthsLeaveTheHeaderWhereItStood) {
  open_report({.tipus = "CC", .meret = "010020"});
  rt::dbf::WorkArea& fej = area("TABLAFEJ");
  const auto here = fej.recno();
  fej.append_blank();
  fej.put("TABLA", Value("MASIK"));
  fej.put("MERET", Value("007008009"));
  fej.unlock();
  fej.go_to(here);
  EXPECT_EQ(TABLAMERET("MASIK"), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(fej.recno(), here);
  EXPECT_EQ(TABLAMERET(), (std::vector<int>{10, 20}));
}

TEST_F(EngineTest, ACellsParametersComeFromItsRowElseFromTheHeader) {
  open_report({.tipus = "CNN", .hossz = "010012008", .tizedes = "024", .meret = "010014010"});
  struct Case {
    const char* name;
    RowSpec row;
    Column column;
    ColumnParam expected;
  };
  const std::vector<Case> cases = {
      {"copied from the header", {}, "B", {'N', 12, 2}},
      {"the row's own strings", {.types = "CCZ", .lengths = "010012006", .decimals = "001"}, 3, {'Z', 6, 1}},
      {"a blank letter reads the header's", {.types = "C N", .lengths = "010   008", .decimals = "0 1"}, "B", {'N', 12, 0}},
      {"a short row string reads blanks", {.types = "C", .lengths = "010", .decimals = "0"}, "C", {'N', 8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TABLASOR(c.row);
    const ColumnParam p = CELLAPARAM(c.column);
    EXPECT_EQ(p.type, c.expected.type);
    EXPECT_EQ(p.length, c.expected.length);
    EXPECT_EQ(p.decimals, c.expected.decimals);
  }
  const TableParams params = TABLAPARAMETER();
  EXPECT_EQ(params.types, "CNN");
  EXPECT_EQ(params.lengths, "010012008");
  EXPECT_EQ(rt::core::alltrim(params.decimals), "024");
}

TEST_F(EngineTest, AHeaderTypeShorterThanTheColumnsReadsBlanks) {
  open_report({.tipus = "C", .hossz = "010010", .meret = "010010"});
  TABLASOR({.types = ""});
  ADATBEIR("B", Value("x"));
  EXPECT_EQ(CELLAPARAM("B").type, ' ');
  EXPECT_EQ(CELLAADAT("B"), Value(""));
  // A column without a type letter has no value to show.
  EXPECT_EQ(cell_screen_text("B", 10), std::string(10, ' '));
}

// ---- Small readers ---------------------------------------------------------------------------------

TEST_F(EngineTest, SmallReadersAnswerByTheirTables) {
  struct Oszlop {
    Value in;
    char want;
    Value out;
  };
  for (const Oszlop& c : std::vector<Oszlop>{{Value("c"), 'N', Value::number(3)},
                                             {Value("O"), 'N', Value::number(15)},
                                             {Value("P"), 'N', Value::number(0)},
                                             {Value::number(2), 'C', Value("B")},
                                             {Value::number(16), 'C', Value("")},
                                             {Value::number(4), 'N', Value::number(4)},
                                             {Value("D"), 'C', Value("D")}})
    EXPECT_EQ(OSZLOP(c.in, c.want), c.out) << c.in.to_display() << " " << c.want;

  const std::vector<std::array<std::string, 3>> units = {{"", "", ""},
                                                         {"1000", "ezer", "E"},
                                                         {"Millió", "Millió", "M"},
                                                         {"Száz", "Száz", "Száz"}};
  for (int unit = 0; unit <= 3; ++unit)
    for (int form = 1; form <= 3; ++form)
      EXPECT_EQ(rt::core::cp852_to_utf8(ME_CS(unit, form)), units[unit][form - 1]) << unit << " " << form;
  EXPECT_EQ(ME_CS(7, 1), "");

  EXPECT_EQ(DNEM_CS("HUF", 1), "HUF");
  EXPECT_EQ(DNEM_CS("HUF", 2), "Ft");
  EXPECT_EQ(DNEM_CS("EUR", 2), "EUR");

  struct Id {
    std::string id;
    bool rule, total;
  };
  for (const Id& c : std::vector<Id>{{"9999998", true, true},
                                     {"0009999998", true, true},
                                     {"9999998   ", true, true},
                                     {"9999999", false, true},
                                     {"0000000001", false, false},
                                     {"URESTABLA", false, false},
                                     {"  9999998 ", true, true},
                                     {" 0009999999", false, true},
                                     {"00009999998", false, false},
                                     {"9999998x", false, false},
                                     {"99999980", false, false},
                                     {"999999 8", false, false},
                                     {"+9999998", false, false},
                                     {"   ", false, false},
                                     {"", false, false}}) {
    EXPECT_EQ(ELVVONAL(c.id), c.rule) << c.id;
    EXPECT_EQ(OSSZ_SOR(c.id), c.total) << c.id;
  }

  EXPECT_EQ(KICSEREL("<dnem>", "a <dnem> b <DNEM> c", "EUR"), "a EUR b EUR c");
  EXPECT_EQ(KICSEREL("<X>", "nincs", "y"), "nincs");

  for (char t : std::string("NMZ")) EXPECT_EQ(INITERT(t), Value::number(0));
  EXPECT_EQ(INITERT('D'), Value::date(0));
  for (char t : std::string("SCEKAR ")) EXPECT_EQ(INITERT(t), Value(""));
}

TEST_F(EngineTest, HashReadsByPositionKeyAndElement) {
  const Value map = Value::new_hash();
  map.as_hash().set("elso", Value::array({Value("a"), Value::number(1)}));
  map.as_hash().set("masodik", Value("b"));
  struct Case {
    Value key;
    std::optional<int> element;
    Value expected;
  };
  const Value fallback("nincs");
  for (const Case& c : std::vector<Case>{{Value::number(2), std::nullopt, Value("b")},
                                         {Value::number(1), 2, Value::number(1)},
                                         {Value("elso"), 1, Value("a")},
                                         {Value("elso"), 3, fallback},
                                         {Value("masodik"), 1, fallback},
                                         {Value::number(0), std::nullopt, fallback},
                                         {Value::number(3), std::nullopt, fallback},
                                         {Value("harmadik"), std::nullopt, fallback}})
    EXPECT_EQ(HASHADAT(map, c.key, c.element, fallback), c.expected) << c.key.to_display();
  EXPECT_EQ(HASHADAT(Value("nem map"), Value("x"), std::nullopt, fallback), fallback);
}

TEST_F(EngineTest, PicturesForInputAndDisplay) {
  struct Case {
    int width;
    char type;
    int length, decimals, mode;
    std::string picture;
  };
  const std::vector<Case> cases = {
      {16, 'N', 10, 2, 1, "@RK 9,999,999,999.99"},
      {20, 'N', 10, 2, 1, "@RK 99999,999,999,999.99"},
      {16, 'N', 10, 2, 0, "@RK 9,999,999,999.99"},
      {12, 'M', 6, 0, 0, "@RK 999,999"},
      {12, 'Z', 7, 1, 0, "@RK 9,999,999.9"},
      {5, 'N', 3, 0, 1, "@RK 99999"},  // below four digits no groups
      {8, 'N', 3, 2, 0, "@RK 999.99"},
      {10, 'S', 40, 0, 0, "@S10"},
      {30, 'C', 12, 0, 0, "@S12"},
      {6, 'E', 100, 0, 1, "XXXXXX"},
      {10, 'D', 8, 0, 0, "9999.99.99"},
      {7, 'R', 6, 0, 0, "@R 9999.99"},
      {13, 'A', 11, 0, 0, "@R 99999999-9-99"},
      {8, 'K', 5, 0, 0, "@S5"},
      {8, 'K', 5, 0, 1, "XXXXXXXX"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PIC_FORM(c.width, c.type, c.length, c.decimals, c.mode), c.picture)
        << c.type << " " << c.length << "." << c.decimals << " mode " << c.mode;
}

TEST_F(EngineTest, ACodeColumnOfAnUpperCaseCodeTableTypesUpperCase) {
  make_table(dir(), "kodtfej", {"TABLA:C:8:0", "UPPERC:L:1:0"}, {{Value("NAGY"), Value(true)}, {Value("KICSI"), Value(false)}},
             {{"tabla", "tabla"}});
  framework::DBOPEN(kOwner, "kodtfej", dir());
  EXPECT_EQ(PIC_FORM(8, 'K', 5, 0, 0, "nagy"), "@!S5");
  EXPECT_EQ(PIC_FORM(8, 'K', 5, 0, 0, "KICSI"), "@S5");
  EXPECT_EQ(PIC_FORM(8, 'K', 5, 0, 0, "NINCS"), "@S5");
}

// ---- Headings --------------------------------------------------------------------------------

TEST_F(EngineTest, SingleLineCaptionsSitOnTheLowerLineWhenAnyCaptionWraps) {
  struct Case {
    const char* name;
    std::string caption_c;
    std::array<std::string, 3> line1, line2;
  };
  const std::vector<Case> cases = {
      {"none wraps", "Rövid", {"  Kód   ", "    Név     ", "  Rövid   "}, {"", "", ""}},
      {"one wraps",
       "Hosszú felirat",
       {"", "", "  Hosszú  "},
       {"  Kód   ", "    Név     ", " felirat  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_report({.tipus = "CCC", .meret = "008012010"},
                {{"2A", 0, "Kód"}, {"2B", 0, "Név"}, {"2C", 0, c.caption_c}});
    const HeadingLines lines = FEJCELLAK();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(utf8(lines.line1[i]), c.line1[i]) << i;
      EXPECT_EQ(utf8(lines.line2[i]), c.line2[i]) << i;
      EXPECT_EQ(lines.line3[i], "");
    }
  }
}

TEST_F(EngineTest, SpanCaptionsAreSlicedByTheirColumns) {
  const std::vector<Heading> headings{{"1A", 0, "Forgalom"}, {"2A", 0, "Számla"}, {"2B", 0, "Tartozik"},
                                      {"2C", 0, "Követel"},  {"2D", 0, "Egyenleg"}};
  open_report({.tipus = "CNNN", .meret = "006008008008", .spans = {"BC"}}, headings);
  HeadingLines lines = FEJCELLAK();
  // "Forgalom" centred in 8 + 8 and cut at the column boundary; nothing over A and D.
  EXPECT_EQ(lines.line1[0], "");
  EXPECT_EQ(utf8(lines.line1[1]), "    Forg");
  EXPECT_EQ(utf8(lines.line1[2]), "alom    ");
  EXPECT_EQ(lines.line1[3], "");
  EXPECT_EQ(utf8(lines.line2[0]), "Számla");
  EXPECT_EQ(utf8(lines.line2[2]), "Követel ");
  EXPECT_EQ(lines.line3[3], "");

  HeadingMap map;
  TABLAFEJE(map);
  EXPECT_EQ(map.count("TESZTFEJ1A"), 0u);
  EXPECT_EQ(utf8(map.at("TESZTFEJ1B")), "    Forg");
  EXPECT_EQ(utf8(map.at("TESZTFEJ2D")), "Egyenleg");
  EXPECT_EQ(FEJLTOMB(map, 4), (std::vector<std::string>{"TESZTFEJ1", "TESZTFEJ2", "TESZT900000"}));
  EXPECT_EQ(FEJLTOMB(HeadingMap{}, 4), std::vector<std::string>{});

  // A wrapped column caption takes the third line, and the single-line ones move down to it.
  std::vector<Heading> wrapped = headings;
  wrapped.back().nev = "Záró egyenleg";
  open_report({.tipus = "CNNN", .meret = "006008008008", .spans = {"BC"}}, wrapped);
  lines = FEJCELLAK();
  EXPECT_EQ(utf8(lines.line1[1]), "    Forg");
  EXPECT_EQ(utf8(lines.line2[3]), "  Záró  ");
  EXPECT_EQ(utf8(lines.line3[3]), "egyenleg");
  EXPECT_EQ(lines.line2[0], "");
  EXPECT_EQ(utf8(lines.line3[0]), "Számla");
  map.clear();
  TABLAFEJE(map);
  EXPECT_EQ(FEJLTOMB(map, 4), (std::vector<std::string>{"TESZTFEJ1", "TESZTFEJ2", "TESZTFEJ3", "TESZT900000"}));
}

TEST_F(EngineTest, HeadingTextsComeFromTheCellElseTheCaptionTableWithPlaceholdersReplaced) {
  program_folder_here();
  make_table(dir() / "etalon", "forditas",
             {"KOD:N:4:0", "AZONOSITO:C:20:0", "NEV:C:100:0", "NEV1:C:100:0", "NEV2:C:100:0", "NEV3:C:100:0", "HOSSZ:N:3:0"},
             {{Value::number(1201), Value("TESZT.2B"), text("Egyenleg <DNEM>"), Value(""), Value(""), Value(""),
               Value::number(12)}},
             {{"kod", "str(kod,4)"}, {"azonosito", "upper(azonosito)"}});
  open_report({.tipus = "CN", .meret = "010012", .dnem = "EUR", .megyseg = 1},
              {{"XX", 0, "Lista <MEGYSEG> Ft-ban"}, {"2A", 0, "első\r\nsor"}, {"2B", 1201, ""}});
  struct Case {
    const char* cell;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{"XX", "Lista 1000 Ft-ban"}, {"2A", "első sor"}, {"2B", "Egyenleg EUR"},
                                          {"2C", ""}, {"NY", ""}})
    EXPECT_EQ(utf8(TNEV(c.cell)), c.text) << c.cell;
  // The caption table's work area is its own: tabfej stays where it was.
  EXPECT_EQ(utf8(FEJCSERE("<MEGYSEG> <DNEM>")), "1000 EUR");
}

// A row read in one pass (read_row, printed_row) gives what the cell readers give cell by cell,
// however the cells lie in the cell table: written out of column order or from other rows in
// between, a removed cell's record taken back by another row, a second record of one key (the
// first in the tag counts), a row with no cells, a row of its own types, a SORINFO 9 row, and
// more columns asked for than the layout has; trimmed or not, as CELLAADAT is asked (texts with
// blanks around them and a second line read differently each way).
TEST_F(EngineTest, ARowReadInOnePassReadsWhatEachCellReads) {
  struct Case {
    const char* name;
    std::function<void()> fill;  // rows 1 to 3 of kAllTypes
  };
  const std::vector<Case> cases = {
      {"out of column order, rows interleaved",
       [] {
         TABLASOR();
         ADATBEIR("I", Value::date(rt::core::date_from_ymd(2024, 3, 9)));
         ADATBEIR("C", text("első\r\nmásodik"), {.row_id = row_id(2), .type = 'E'});
         ADATBEIR("A", text("jobbra"));
         ADATBEIR("F", Value::number(1234.5, 2), {.row_id = row_id(3), .type = 'N'});
         TABLASOR();
         ADATBEIR("H", Value::number(0, 0));
         ADATBEIR("B", text("balra"));
         TABLASOR();
         ADATBEIR("J", Value("202403"));
         ADATBEIR("E", Value("12345678213"));
       }},
      {"a removed cell's record taken back by another row",
       [] {
         remove_a_cell_and_take_its_record_back();
         TABLASOR();
         ADATBEIR("A", text("utolsó"));
       }},
      {"two records of one key, a row without cells, a row of its own types",
       [] {
         TABLASOR();
         ADATBEIR("B", text("az első"));
         append_cell(1, "B", text("a második"));
         append_cell(1, "A", text("később"));
         TABLASOR();
         TABLASOR({.types = "CCCCCCNNNN", .decimals = "0000000011", .row_info = 9});
         ADATBEIR("G", Value::number(2.5, 1));
         ADATBEIR("D", text("kód"));
       }},
      {"a row of its own types between rows of the header's",
       [] {
         TABLASOR();
         ADATBEIR("F", Value::number(1234.5, 2));
         TABLASOR({.types = "CCCCCNNNNN", .lengths = "010010012006013009012012010007", .decimals = "0000012000"});
         ADATBEIR("F", Value::number(98.765, 3));
         ADATBEIR("G", Value::number(-4.5, 1));
         TABLASOR();
         ADATBEIR("F", Value::number(-0.5, 2));
         ADATBEIR("G", Value::number(3, 0));
       }},
      {"texts with blanks around them and a second line",
       [] {
         TABLASOR();
         ADATBEIR("A", text("  két szó  "));
         ADATBEIR("B", text(" első\r\nmásodik "));
         ADATBEIR("C", text(" memó\r\n "));
         ADATBEIR("D", text(" K1 "));
       }},
  };
  const std::vector<int> widths = {10, 10, 12, 6, 13, 12, 12, 12, 10, 7, 5, 5, 5, 5, 5, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_report(kAllTypes);
    c.fill();
    rt::dbf::WorkArea& tabla = area("TABLA");
    tabla.go_top();
    for (int row = 1; row <= 4; ++row, tabla.skip(1)) {  // the fourth at the end of the list
      SCOPED_TRACE(row);
      const RowRead read = read_row(static_cast<int>(widths.size()));
      const RowRead trimmed = read_row(static_cast<int>(widths.size()), true);
      ASSERT_EQ(read.values.size(), widths.size());
      ASSERT_EQ(trimmed.values.size(), widths.size());
      for (bool row9_texts : {false, true}) {
        const std::vector<PrintedCell> printed = printed_row(widths, row9_texts);
        ASSERT_EQ(printed.size(), widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) {
          SCOPED_TRACE(i + 1);
          const Column column(static_cast<int>(i) + 1);
          const PrintedCell one = printed_cell(column, widths[i], row9_texts);
          EXPECT_EQ(utf8(printed[i].text), utf8(one.text));
          EXPECT_EQ(printed[i].align, one.align);
          EXPECT_EQ(read.params[i].type, CELLAPARAM(column).type);
          EXPECT_EQ(read.params[i].length, CELLAPARAM(column).length);
          EXPECT_EQ(read.params[i].decimals, CELLAPARAM(column).decimals);
          EXPECT_EQ(read.values[i], CELLAADAT(column)) << read.values[i].to_display();
          EXPECT_EQ(trimmed.values[i], CELLAADAT(column, true)) << trimmed.values[i].to_display();
        }
      }
    }
  }
}

// Rows read one after another start where the last read ended in the cell table, without a
// seek; that must still be the row's first cell after the cells changed between two reads
// (a cell put or taken back ahead of it, the cell itself removed), for rows read out of order
// or twice, and past a row without cells. Rows 1 to 3 hold cells in "B" and "D".
TEST_F(EngineTest, RowsReadInTurnSeeTheCellsWrittenBetweenTheReads) {
  const auto cell = [](long row, const char* letter, const char* value) {
    ADATBEIR(letter, text(value), {.row_id = row_id(row)});
  };
  struct Case {
    const char* name;
    std::function<void()> before;  // after the first three rows are filled
    std::vector<std::pair<long, std::function<void()>>> reads;  // a row read, then a change
  };
  const std::function<void()> nothing = [] {};
  const std::vector<Case> cases = {
      {"a cell written ahead of the next row's first", nothing,
       {{1, [cell] { cell(2, "A", "elé"); }}, {2, nothing}, {3, nothing}}},
      {"the next row's first cell removed", nothing, {{1, [cell] { cell(2, "B", ""); }}, {2, nothing}, {3, nothing}}},
      {"a removed cell taken back ahead of the next row's first", [cell] { cell(2, "A", "vissza"); cell(2, "A", ""); },
       {{1, [cell] { cell(2, "A", "újra"); }}, {2, nothing}}},
      {"rows backwards and twice", nothing, {{3, nothing}, {2, nothing}, {2, nothing}, {1, nothing}, {3, nothing}}},
      {"past a row without cells", [cell] { cell(2, "B", ""); cell(2, "D", ""); }, {{1, nothing}, {2, nothing}, {3, nothing}}},
  };
  // Each change read after the fill's end (as the documents read) and in the middle of a
  // fill, where the cells' batch and its index change are still open.
  for (const bool ended : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ended ? ", fill ended" : ", fill open"));
      open_report(kAllTypes);
      for (long row = 1; row <= 3; ++row) {
        TABLASOR();
        cell(row, "B", "balra");
        cell(row, "D", "K1");
      }
      c.before();
      if (ended) end_fill();
      rt::dbf::WorkArea& tabla = area("TABLA");
      for (const auto& [row, change] : c.reads) {
        SCOPED_TRACE(row);
        tabla.go_to(static_cast<std::uint32_t>(row));
        const RowRead read = read_row(10);
        for (int column = 1; column <= 10; ++column)
          EXPECT_EQ(read.values[static_cast<std::size_t>(column - 1)], CELLAADAT(Column(column)))
              << column << ": " << utf8(read.values[static_cast<std::size_t>(column - 1)].to_display());
        change();
        if (ended) end_fill();
      }
    }
}

// The whole list read as the fill wrote it (read_rows_as_written) gives each row what the
// rows read in list order through the tags give, trimmed or not, when the copies stand in their
// tags' order; and refuses, so that the reader goes through the tags, wherever the fill's writes
// broke that order: a cell written before a lower column of its row, a cell of an earlier row
// after a later row's, a removed cell's record taken back by a later row, a rule row between
// rows. Read in the middle of a fill and after its end; the areas' orders and records are put
// back.
TEST_F(EngineTest, TheWholeListReadAsWrittenReadsWhatItsTagsGiveOrRefuses) {
  struct Case {
    const char* name;
    bool as_written;  // the copies stand in their tags' order
    std::function<void()> fill;
  };
  const std::vector<Case> cases = {
      {"no rows", true, [] {}},
      {"rows in order, cells in column order, a row without cells", true,
       [] {
         TABLASOR();
         ADATBEIR("A", text("  két szó  "));
         ADATBEIR("C", text(" első\r\nmásodik "));
         ADATBEIR("G", Value::number(-7, 0));
         ADATBEIR("I", Value::date(rt::core::date_from_ymd(2024, 3, 9)));
         TABLASOR();
         TABLASOR({.types = "CCCCCCNNNN", .decimals = "0000000011", .row_info = 9});
         ADATBEIR("D", text("kód"));
         ADATBEIR("G", Value::number(2.5, 1));
         ADATBEIR("J", Value("202403"));
       }},
      {"two records of one key: the first counts", true,
       [] {
         TABLASOR();
         ADATBEIR("B", text("az első"));
         append_cell(1, "B", text("a második"));
         TABLASOR();
         ADATBEIR("A", text("utolsó"));
       }},
      {"a removed cell left where it was", true,
       [] {
         TABLASOR();
         ADATBEIR("B", text("eltűnik"));
         ADATBEIR("G", Value::number(-7, 0));
         ADATBEIR("B", Value(""));
       }},
      {"a rule row after the last row", true,
       [] {
         TABLASOR();
         ADATBEIR("A", text("sor"));
         TABLASOR({.types = std::string(kRuleRow)});
       }},
      {"a cell before a lower column of its row", false,
       [] {
         TABLASOR();
         ADATBEIR("C", text("később"));
         ADATBEIR("A", text("előbb"));
       }},
      {"a cell of an earlier row after a later row's", false,
       [] {
         TABLASOR();
         ADATBEIR("A", text("első"));
         TABLASOR();
         ADATBEIR("A", text("második"));
         ADATBEIR("B", text("vissza"), {.row_id = row_id(1)});
       }},
      {"a cell of an earlier row after the cells of the last row", false,
       [] {
         TABLASOR();
         ADATBEIR("A", text("első"));
         TABLASOR();
         ADATBEIR("A", text("második"));
         append_cell(3, "A", text("sor nélkül"));
         append_cell(2, "B", text("vissza"));
       }},
      {"a removed cell's record taken back by a later row", false, remove_a_cell_and_take_its_record_back},
      {"a rule row between rows", false,
       [] {
         TABLASOR();
         ADATBEIR("A", text("egy"));
         TABLASOR({.types = std::string(kRuleRow)});
         TABLASOR();
         ADATBEIR("A", text("kettő"));
       }},
  };
  struct Read {
    std::string row_id;
    std::vector<Value> values;
    bool operator==(const Read&) const = default;
  };
  for (const bool ended : {true, false})
    for (const Case& c : cases)
      for (const bool trim : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (ended ? ", fill ended" : ", fill open") + (trim ? ", trimmed" : ""));
        open_report(kAllTypes);
        begin_fill();
        c.fill();
        if (ended) end_fill();
        rt::dbf::WorkArea& tabla = area("TABLA");
        rt::dbf::WorkArea& cellak = area("CELLAK");
        framework::area_index(tabla).set_order("egyediaz");
        tabla.go_bottom();
        const std::uint32_t row_at = tabla.recno(), cell_at = cellak.recno();
        const std::uint32_t row_order = framework::area_index(tabla).order_number(),
                            cell_order = framework::area_index(cellak).order_number();
        std::vector<Read> written;
        const bool as_written = read_rows_as_written(kMaxColumns, trim, [&](const RowRead& row) {
          written.push_back({tabla.get("SORAZ").as_text(), row.values});
        });
        EXPECT_EQ(as_written, c.as_written);
        EXPECT_EQ(framework::area_index(tabla).order_number(), row_order);
        EXPECT_EQ(tabla.recno(), row_at);
        EXPECT_EQ(framework::area_index(cellak).order_number(), cell_order);
        EXPECT_EQ(cellak.recno(), cell_at);
        if (!as_written) continue;
        std::vector<Read> tagged;
        framework::area_index(tabla).set_order("sorrend");
        for (tabla.go_top(); !tabla.eof(); tabla.skip(1))
          tagged.push_back({tabla.get("SORAZ").as_text(), read_row(kMaxColumns, trim).values});
        EXPECT_EQ(written, tagged);
      }
}

// ---- Cells on screen ---------------------------------------------------------------------------

TEST_F(EngineTest, WhatACellShowsInItsWidth) {
  open_report({.tipus = "SCKANZDRE", .hossz = "010010005011008008008006030", .tizedes = "000020000",
               .meret = "008008006013014012010007010"});
  TABLASOR({.marks = "SCK"});
  const Value empty;
  struct Case {
    Column column;
    Value value;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"A", Value("jobb"), "    jobb"},
      {"A", empty, "   S    "},                // the row's mark, centred in a fixed empty column
      {"B", Value("bal"), "bal     "},
      {"B", empty, "   C    "},
      {"C", Value("K12"), "K12   "},
      {"C", empty, "  K   "},
      {"D", Value("12345678213"), "12345678-2-13"},
      {"D", empty, "             "},           // no mark for it
      {"E", Value::number(-1234567.5, 2), " -1,234,567.50"},
      {"F", Value::number(0, 0), "            "},
      {"F", Value::number(42, 0), "          42"},
      {"G", Value::date(rt::core::date_from_ymd(2024, 12, 31)), "2024.12.31"},
      {"G", empty, "          "},
      {"H", Value("202412"), "2024.12"},
      {"H", empty, "       "},
      {"I", Value("rövid"), "rövid     "},
      {"I", Value("pontosan10"), "pontosa..."},
      {"I", Value("első\r\nmásodik sor"), "első má..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.column.letter()) + " " + c.shown);
    ADATBEIR(c.column, c.value.is_text() ? text(c.value.as_text()) : c.value);
    const int width = TABLAMERET()[static_cast<std::size_t>(c.column.number() - 1)];
    EXPECT_EQ(utf8(cell_screen_text(c.column, width)), c.shown);
  }
  TABLASOR({.types = std::string(kRuleRow)});
  EXPECT_EQ(utf8(cell_screen_text("E", 5)), "─────");
  EXPECT_EQ(utf8(cell_screen_text("A", 3)), "───");
}

TEST_F(EngineTest, CellColoursFollowTheRowsRole) {
  open_report({.tipus = "NNN", .meret = "005005005", .osszesen = " I "});
  rt::dbf::WorkArea& tabla = area("TABLA");
  struct Case {
    std::string id, oszlop, szamolt;
    std::array<std::pair<int, int>, 3> colours;
  };
  const std::vector<Case> cases = {
      {"0000000001", "", "", {{{1, 2}, {1, 2}, {1, 2}}}},
      {"0000000002", "AB", "B", {{{6, 2}, {5, 2}, {1, 2}}}},
      {"9999999", "", "", {{{1, 2}, {5, 2}, {1, 2}}}},
      {"URESTABLA", "ABC", "C", {{{1, 1}, {1, 1}, {1, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tabla.append_blank();
    tabla.put("TABLA", Value("TESZT"));
    tabla.put("SORAZ", Value(c.id));
    tabla.put("OSZLOP", Value(c.oszlop));
    tabla.put("SZAMOLT", Value(c.szamolt));
    tabla.unlock();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cell_colours(i + 1), c.colours[static_cast<std::size_t>(i)]) << i;
  }
}

}  // namespace
}  // namespace reports
