// RTF documents: the column edges as a table of cases, a list written through the real writer
// and read back with a small tokenizer (groups, edges, borders, shading, heading rows, breaks,
// escapes), memo paragraphs, the missing-template refusal and the name dialog by keys.
#include "reports/fokrtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "report_fixture.h"
#include "reports/foktablakez.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_lista.h"
#include "unrtf_reading.h"

namespace reports {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using testing::Heading;
using testing::Layout;
namespace stdfs = std::filesystem;

// ---- Column edges --------------------------------------------------------------------------------

struct FokrtfEdgeCase {
  const char* name;
  std::vector<RtfColumn> columns;
  bool landscape;
  const char* igazitas;
  std::vector<int> measured;  // empty: measuring must not be asked
  std::vector<int> edges;
  char alignment;
};

std::vector<RtfColumn> fokrtf_columns(const std::string& types, std::vector<int> widths) {
  std::vector<RtfColumn> out;
  for (std::size_t i = 0; i < types.size(); ++i) out.push_back({types[i], widths[i]});
  return out;
}

TEST(FokrtfEdgesTest, EdgesOfTheColumnsOnThePage) {
  std::vector<RtfColumn> eleven(11, RtfColumn{'N', 18});
  eleven.push_back({'C', 10});
  const std::vector<FokrtfEdgeCase> cases = {
      {"natural widths fit", fokrtf_columns("CCNN", {20, 30, 18, 18}), false, "", {}, {2400, 6000, 7400, 8800}, 'c'},
      {"natural widths fit landscape", fokrtf_columns("CCNN", {20, 30, 18, 18}), true, "L", {}, {2400, 6000, 7400, 8800}, 'l'},
      {"measured", fokrtf_columns("CCNNN", {60, 40, 18, 18, 18}), false, "R", {25, 8, 0, 0, 0},
       {3000, 3960, 5360, 6760, 8160}, 'r'},
      {"too long when measured", fokrtf_columns("CCNNN", {60, 40, 18, 18, 18}), false, "L", {60, 40, 0, 0, 0},
       {3000, 5000, 6400, 7800, 9200}, 'c'},
      {"J never measures", fokrtf_columns("CCNNN", {60, 40, 18, 18, 18}), false, "J", {},
       {3000, 5000, 6400, 7800, 9200}, 'c'},
      {"no proportional column", fokrtf_columns("NDD", {18, 10, 10}), false, "", {}, {1400, 2400, 3400}, 'c'},
      {"narrow text and short values", fokrtf_columns("SCNNNNN", {1, 80, 18, 18, 18, 18, 18}), false, "", {0, 2},
       {200, 600, 2000, 3400, 4800, 6200, 7600}, 'c'},
  };
  for (const FokrtfEdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    const RtfEdges got = rtf_column_edges(c.columns, c.landscape, c.igazitas, [&] {
      asked = true;
      return c.measured;
    });
    EXPECT_EQ(got.edges, c.edges);
    EXPECT_EQ(got.alignment, c.alignment);
    EXPECT_EQ(asked, !c.measured.empty());
  }
  // Fixed columns wider than the page: the text column takes its natural width, edges grow.
  const RtfEdges wide = rtf_column_edges(eleven, false, "", [] { return std::vector<int>(12, 100); });
  ASSERT_EQ(wide.edges.size(), 12u);
  EXPECT_EQ(wide.edges[11] - wide.edges[10], 1200);
  for (std::size_t i = 1; i < wide.edges.size(); ++i) EXPECT_LT(wide.edges[i - 1], wide.edges[i]);
}

// ---- Documents --------------------------------------------------------------------------------------

// The control words and texts of an RTF file in order; groups must balance.
struct FokrtfTokens {
  std::vector<std::string> words;  // "\cellx2400", "{", "}", or text runs
  bool balanced = true;
};

FokrtfTokens fokrtf_tokenize(const std::string& rtf) {
  FokrtfTokens t;
  int depth = 0;
  std::string text;
  const auto flush = [&] {
    if (!text.empty()) t.words.push_back(text);
    text.clear();
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{' || c == '}') {
      flush();
      depth += c == '{' ? 1 : -1;
      if (depth < 0) t.balanced = false;
      t.words.emplace_back(1, c);
    } else if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        text += n;
        ++i;
      } else if (n == '\'') {
        text += static_cast<char>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        flush();
        std::size_t j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        while (j < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[j])) || rtf[j] == '-')) ++j;
        t.words.push_back(rtf.substr(i, j - i));
        if (j < rtf.size() && rtf[j] == ' ') ++j;
        i = j - 1;
      }
    } else if (c != '\r' && c != '\n') {
      text += c;
    }
  }
  flush();
  if (depth != 0) t.balanced = false;
  return t;
}

std::string fokrtf_read(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int fokrtf_count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A list with a span over B and C, frame on, and a new page on its first and third row.
const Layout kFokrtfList{.code = "RTFPROBA",
                         .tipus = "CNND",
                         .hossz = "030015015008",
                         .tizedes = "0220",
                         .meret = "020018018010",
                         .spans = {"BC"}};
const std::vector<Heading> kFokrtfHeadings = {{"NY", 0, "Próbalista"}, {"1A", 0, "Összegek"},
                                              {"2A", 0, "Név {x}"},    {"2B", 0, "Nettó"},
                                              {"2C", 0, "Bruttó"},     {"2D", 0, "Dátum"}};
const char* const kFokrtfProbe = "Árvíztűrő tükörfúrógép ŐŰ őű {a}\\b";

class FokrtfDocumentTest : public testing::ReportTest {
 protected:
  FokrtfDocumentTest() : today_(rt::core::date_from_ymd(2026, 12, 15)) {
    program_folder_here();
    const stdfs::path etalon = stdfs::path(VORN_ETALON_OUT) / "etalon";
    for (const char* ext : {".dbf", ".cdx"})
      if (stdfs::exists(etalon / (std::string("rtf_form") + ext)))
        stdfs::copy_file(etalon / (std::string("rtf_form") + ext), dir() / "etalon" / (std::string("rtf_form") + ext),
                         stdfs::copy_options::overwrite_existing);
    services::clear_list_lines();
  }

  void fill_list() {
    open_report(kFokrtfList, kFokrtfHeadings);
    area("TABLAFEJ").put("KERET", Value(true));
    area("TABLAFEJ").unlock();
    for (int i = 1; i <= 3; ++i) {
      RowSpec row;
      row.row_info = i == 2 ? 0 : 1;
      row.cell_info = i == 3 ? "5555" : "";
      TABLASOR(row);
      ADATBEIR("A", text(i == 1 ? kFokrtfProbe : "Tétel " + std::to_string(i)));
      ADATBEIR("B", Value::number(1234567.5, 2));
      ADATBEIR("C", Value::number(i == 2 ? 0 : 12.25, 2));
      if (i == 1) ADATBEIR("D", Value::date(rt::core::date_from_ymd(2026, 3, 1)));
    }
  }

  stdfs::path target() const { return dir() / "kimenet" / "lista.RTF"; }

 private:
  rt::core::FixedToday today_;
};

TEST_F(FokrtfDocumentTest, AListIsATableWithItsHeadingsBordersBreaksAndEscapes) {
  fill_list();
  services::lista_state().HEADER2 = "Időszak {1}"_852;
  const RtfOutcome outcome = write_rtf_document(kFokrtfList.code, target());
  ASSERT_TRUE(outcome.ok()) << outcome.reason;
  const std::string rtf = fokrtf_read(target());
  const FokrtfTokens tokens = fokrtf_tokenize(rtf);
  EXPECT_TRUE(tokens.balanced);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1250", 0), 0u);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
  // Natural widths: 20 characters of text and three fixed columns.
  EXPECT_NE(rtf.find("\\cellx2400\r\n"), std::string::npos);
  EXPECT_NE(rtf.find("\\cellx5200\r\n"), std::string::npos);
  // The span row and the caption row, before the first row and after the one break: every
  // heading row carries \trhdr; the span cell covers B and C, an empty cell stands over A and D.
  EXPECT_EQ(fokrtf_count(rtf, "\\trhdr"), 4);
  EXPECT_EQ(fokrtf_count(rtf, "{\\cell}"), 4);
  // One break: before the third row, after an empty paragraph; none before the first row.
  EXPECT_EQ(fokrtf_count(rtf, "\\page"), 1);
  EXPECT_NE(rtf.find("\\pard \\intbl \\row\r\n\\pard\\plain\\fs10\\par\r\n\\pard \\fs10\\ql\\page\\par\r\n"),
            std::string::npos);
  // Frame: the first row's heavy top, the caption row's heavy bottom, the last row's no bottom.
  EXPECT_NE(rtf.find("\\clvertalb\\clbrdrt\\brdrs\\brdrw45"), std::string::npos);
  EXPECT_NE(rtf.find("\\clbrdrb\\brdrs\\brdrw45"), std::string::npos);
  // Shading: heading cells and the third row's cells ("5"), not toner saving.
  EXPECT_EQ(fokrtf_count(rtf, "\\clshdng1500"), 2 * (3 + 4) + 4);
  // Cells: numbers right with blanks for thousands, a zero "N" shown, the date, the escapes,
  // the probe's letters in 1250 as \'hh.
  EXPECT_NE(rtf.find("\\qr\\sb60\\b0\\f121\\fs16 1 234 567.50\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("\\fs16 2026.03.01\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("\\{a\\}\\\\b\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("{N\\'e9v \\{x\\}\\cell}"), std::string::npos);
  const std::string words = [&] {
    std::string all;
    for (const std::string& w : tokens.words) all += w + "|";
    return all;
  }();
  EXPECT_NE(words.find(rt::core::utf8_to_cp1250(kFokrtfProbe)), std::string::npos);
  // A placeholder's value is a datum: escaped like a cell.
  EXPECT_NE(rtf.find("\\b0 Id\\'f5szak \\{1\\}\\par"), std::string::npos);
  // Every line is plain ASCII ended by CR LF.
  for (const char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(fokrtf_count(rtf, "\n"), fokrtf_count(rtf, "\r\n"));
}

TEST_F(FokrtfDocumentTest, TonerSavingAndAFrameOffLeaveShadingAndBordersOut) {
  fill_list();
  area("TABLAFEJ").put("KERET", Value(false));
  area("TABLAFEJ").unlock();
  stdfs::create_directories(target().parent_path());
  {
    rt::core::fs::ReplacingFile file(target());
    RtfDocument doc{.file = &file, .toner_saving = true};
    RTF_TABLNY(doc);
    ASSERT_TRUE(file.commit()) << file.error();
  }
  const std::string rtf = fokrtf_read(target());
  EXPECT_EQ(fokrtf_count(rtf, "\\clshdng1500"), 0);
  EXPECT_EQ(fokrtf_count(rtf, "\\clbrdr"), 0);
  EXPECT_EQ(fokrtf_count(rtf, "\\cellx"), 3 * 4 + 2 * (3 + 4));
}

TEST_F(FokrtfDocumentTest, AReportWithoutColumnsOpensAndAMissingTemplateMakesNoFile) {
  open_report(Layout{.code = "URES"});
  const RtfOutcome empty = write_rtf_document("URES", target());
  ASSERT_TRUE(empty.ok()) << empty.reason;
  const std::string rtf = fokrtf_read(target());
  EXPECT_TRUE(fokrtf_tokenize(rtf).balanced);
  EXPECT_EQ(fokrtf_count(rtf, "\\trowd"), 0);

  stdfs::remove(dir() / "etalon" / "rtf_form.dbf");
  const stdfs::path other = dir() / "kimenet" / "masik.RTF";
  const RtfOutcome missing = write_rtf_document(kManualDocument, other);
  EXPECT_EQ(missing.status, RtfOutcome::Status::no_template);
  EXPECT_EQ(missing.reason, "Hiányzó RTF sablon: 0/556"_852);
  EXPECT_FALSE(stdfs::exists(other));
}

TEST_F(FokrtfDocumentTest, MemoLinesWrapAtEightyAndKeepLongWordsAndBreaks) {
  stdfs::create_directories(target().parent_path());
  std::string memo;
  for (int i = 0; i < 2000; ++i) memo += "szó{"_852 + std::to_string(i % 10) + "} ";
  const std::string long_word(120, 'x');
  memo += long_word + "\r\n" + "Második"_852 + "\x8D\n" + "bekezdés"_852;
  {
    rt::core::fs::ReplacingFile file(target());
    RtfDocument doc{.file = &file};
    RTFMEMO(doc, memo, "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0");
    RTFMEMO(doc, "", "{\\pard");
    ASSERT_TRUE(file.commit());
  }
  const std::string rtf = fokrtf_read(target());
  EXPECT_TRUE(fokrtf_tokenize(rtf).balanced);
  std::istringstream lines(rtf);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line.substr(0, line.size() - 1));
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all.front(), "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0");
  EXPECT_EQ(all.back(), "\\par }");
  int words = 0;
  for (std::size_t i = 1; i + 1 < all.size(); ++i) {
    // Escapes ("\{", "\}", "\'f3") aside, no line holds more than 80 characters of text.
    const std::string plain = std::regex_replace(std::regex_replace(all[i], std::regex("\\\\'[0-9a-f]{2}"), "o"),
                                                 std::regex("\\\\([{}])"), "$1");
    if (all[i].find(long_word) == std::string::npos) {
      EXPECT_LE(plain.size(), 81u) << all[i];
    }
    if (i > 1) {
      EXPECT_EQ(all[i][0], ' ');
    }
    words += fokrtf_count(all[i], "sz\\'f3\\{");
  }
  EXPECT_EQ(words, 2000);
  EXPECT_NE(rtf.find(" " + long_word + "\\par M\\'e1sodikbekezd\\'e9s"), std::string::npos);
}

// The name dialog of F2 by keys: refused names keep the field, Esc asks, an existing name is
// kept or replaced whole, and the document lands in PATH0 + "/RTF" without an open company.
TEST_F(FokrtfDocumentTest, TheNameDialogRefusesAsksAndReplacesWhole) {
  namespace keys = rt::term;
  fill_list();
  const stdfs::path folder = dir() / "RTF";
  const auto name = [&](const std::string& typed) {
    backend().keys({keys::K_CTRL_Y});
    backend().type(typed);
    backend().keys({keys::K_ENTER});
  };
  // "a.b", "x/y" and a blank name keep the field; Esc "N" returns to it; then "lista".
  name("a.b");
  name("x/y");
  name(" ");
  backend().keys({keys::K_ESC});
  backend().type("N");
  name("lista");
  backend().keys({keys::K_ESC});
  RTFNYOMT(std::string(kFokrtfList.code));
  EXPECT_TRUE(backend().ever_showed("Módosíthatja a dokumentum nevét:"));
  EXPECT_TRUE(backend().ever_showed("Kerülje a speciális és ékezetes karakterek használatát!"));
  EXPECT_TRUE(backend().ever_showed("Megszakítja a nyomtatást?"));
  EXPECT_TRUE(backend().ever_showed("A dokumentum neve: lista.RTF"));
  EXPECT_TRUE(backend().ever_showed("mappában."));
  ASSERT_TRUE(stdfs::exists(folder / "lista.RTF"));
  const std::string first = fokrtf_read(folder / "lista.RTF");
  EXPECT_NE(first.find("\\trowd"), std::string::npos);

  // The same name in another case, "N": the older document stays as it was.
  std::ofstream(folder / "lista.RTF", std::ios::trunc) << "old";
  name("LISTA");
  backend().type("N");
  backend().keys({keys::K_ENTER});
  RTFNYOMT(std::string(kFokrtfList.code));
  EXPECT_TRUE(backend().ever_showed("Ilyen nevű file már létezik"));
  EXPECT_TRUE(backend().ever_showed("Nyomtatás megszakítva."));
  EXPECT_EQ(fokrtf_read(folder / "lista.RTF"), "old");

  // "I": replaced whole, under the name it had.
  name("LISTA");
  backend().type("I");
  backend().keys({keys::K_ESC});
  RTFNYOMT(std::string(kFokrtfList.code));
  EXPECT_EQ(fokrtf_read(folder / "lista.RTF").substr(0, 6), "{\\rtf1");
  // Esc "I": nothing written.
  stdfs::remove(folder / "lista.RTF");
  backend().keys({keys::K_ESC});
  backend().type("I");
  RTFNYOMT(std::string(kFokrtfList.code));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 0);
}

// unrtf opens a cell or an aligned paragraph on its first plain character and wrote a letter
// given as \'hh ahead of it: "Ábel" first in a cell read as "Á" before the cell and "bel" in
// it. Each place a datum starts a cell or a paragraph, read back whole.
TEST_F(FokrtfDocumentTest, AnAccentedFirstLetterStaysInItsCellOrParagraphForUnrtf) {
  open_report(Layout{.code = "ELSO", .tipus = "CC", .hossz = "020020", .tizedes = "00", .meret = "020020"},
              {{"NY", 0, "Első"}, {"2A", 0, "Ára"}, {"2B", 0, "Megjegyzés"}});
  TABLASOR();
  ADATBEIR("A", text("Ábel"));
  ADATBEIR("B", text("Őz és őű"));
  services::lista_state().HEADER2 = "Év 2026"_852;
  const stdfs::path list = dir() / "kimenet" / "elso.rtf";
  ASSERT_TRUE(write_rtf_document("ELSO", list).ok());
  const stdfs::path memo = dir() / "kimenet" / "memo.rtf";
  {
    rt::core::fs::ReplacingFile file(memo);
    RtfDocument doc{.file = &file};
    RTFIR(doc, "{\\rtf1\\ansi\\ansicpg1250\\deff121");
    RTFMEMO(doc, "Árvíz\r\nŐszi szél"_852, "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0");
    RTFIR(doc, "}");
    ASSERT_TRUE(file.commit()) << file.error();
  }
  struct Case {
    const char* where;
    stdfs::path file;
    const char* piece;
  };
  const std::vector<Case> cases = {
      {"first cell of a row", list, "Ábel"},
      {"second cell", list, "Őz és őű"},
      {"caption", list, "Ára"},
      {"placeholder value of the head", list, "Év 2026"},
      {"memo", memo, "Árvíz"},
      {"memo paragraph after a hard break", memo, "Őszi szél"},
  };
  const std::vector<std::vector<std::string>> read = testing::unrtf_pieces({list, memo});
  ASSERT_EQ(read.size(), 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::string>& pieces = read[c.file == list ? 0 : 1];
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), c.piece), pieces.end()) << ::testing::PrintToString(pieces);
  }
}

// RTFIR converts a line a byte at a time by a table made from the code-page converter, and a
// line of ASCII goes out as it is: each line must come out as the converter makes the whole
// line, 1250 letters as \'hh, a character 1250 lacks as "?", every line ended by CR LF.
TEST(FokrtfLineTest, ALineIsConvertedAsTheCodePageConverterConvertsItWhole) {
  const std::string every_high = [] {
    std::string s;
    for (int b = 0x80; b < 0x100; ++b) s += static_cast<char>(b);
    return s;
  }();
  struct Case {
    const char* name;
    std::string line;
    std::string written;  // empty: the converter's whole line, hex-escaped
  };
  const std::vector<Case> cases = {
      {"control words only", "\\pard \\intbl\\qr\\sb60\\b0\\f121\\fs16 1 234.50\\cell", "\\pard \\intbl\\qr\\sb60\\b0\\f121\\fs16 1 234.50\\cell"},
      {"letters of both code pages", "\\b " + "Ő ű á"_852 + "\\par", "\\b \\'d5 \\'fb \\'e1\\par"},
      {"a box-drawing character 1250 lacks", "a" + std::string(1, '\xC9') + "b", "a?b"},
      {"an empty line", "", ""},
      {"every byte from 0x80 up, between ASCII", "x" + every_high + "y", ""},
  };
  const stdfs::path folder = stdfs::temp_directory_path() / ("fokrtf_line_" + std::to_string(::getpid()));
  stdfs::remove_all(folder);
  stdfs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.written;
    if (expected.empty() && !c.line.empty()) {
      for (const char ch : rt::core::cp852_to_1250(c.line)) {
        const auto b = static_cast<unsigned char>(ch);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\'%02x", b);
        expected += b < 0x80 ? std::string(1, ch) : std::string(hex);
      }
    }
    const stdfs::path target = folder / "line.rtf";
    {
      rt::core::fs::ReplacingFile file(target);
      RtfDocument doc{.file = &file};
      RTFIR(doc, c.line);
      RTFIR(doc, c.line);  // the line buffer kept between lines starts empty again
      ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(fokrtf_read(target), expected + "\r\n" + expected + "\r\n");
  }
  stdfs::remove_all(folder);
}

TEST(FokrtfReplacingFileTest, AFailedDocumentKeepsTheOlderOneAndLeavesNoTemporary) {
  const stdfs::path folder = stdfs::temp_directory_path() / ("fokrtf_replacing_" + std::to_string(::getpid()));
  stdfs::remove_all(folder);
  stdfs::create_directories(folder);
  const stdfs::path target = folder / "Doc.RTF";
  std::ofstream(target) << "old";
  std::ofstream(folder / ".Doc.RTF.12-1-deadbeef") << "left by a kill";
  {
    rt::core::fs::ReplacingFile file(folder / "doc.rtf");
    ASSERT_TRUE(file.ok());
    file.write("new");
    file.fail("Nincs hely");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), "Nincs hely");
  }
  EXPECT_EQ(fokrtf_read(target), "old");
  {
    rt::core::fs::ReplacingFile file(folder / "doc.rtf");
    file.write("new");
  }
  EXPECT_EQ(fokrtf_read(target), "old");
  {
    rt::core::fs::ReplacingFile file(folder / "doc.rtf");
    file.write("new");
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(fokrtf_read(target), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1);
  const rt::core::fs::ReplacingFile nowhere(folder / "nincs" / "x.rtf");
  EXPECT_FALSE(nowhere.ok());
  stdfs::remove_all(folder);
}

}  // namespace
}  // namespace reports
