// The page printer and its grids on the PDF printer, read back two ways: the device's record
// of every operation (positions, widths, fonts, colours, lines) and the PDF through
// pdftotext. Also the number pictures with chosen separators.
#include "docout/tprinterbase.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "../framework/ui_fixture.h"
#include "pdf_printer_fixture.h"
#include "../runtime/print/cups_fixture.h"
#include "../runtime/print/print_tools.h"
#include "docout/tprinter.h"
#include "docout/xtransform.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"

namespace docout {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using rt::print::Op;
namespace fs = std::filesystem;

TEST(XTransform, SeparatorsOfTheCallersChoice) {
  struct Case {
    double value;
    const char* picture;
    std::optional<std::string> decimal, thousands;
    const char* want;
  };
  const Case cases[] = {
      {1234567.5, "@E 9,999,999.99", ",", ".", "1.234.567,50"},
      {1234567.5, "@E 9,999,999.99", std::nullopt, std::nullopt, "1,234,567.50"},
      {1234567.5, "9,999,999.99", std::nullopt, std::nullopt, "1,234,567.50"},
      {1234567.5, "9,999,999.99", ",", " ", "1 234 567,50"},
      {-42.25, "9,999.99", ",", ".", "  -42,25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XTRANSFORM(Value::number(c.value, 2), c.picture, c.decimal, c.thousands), c.want) << c.picture;
  // A text keeps its picture's own marks.
  EXPECT_EQ(XTRANSFORM(Value("12.5,3"), "@!"), "12.5,3");
  // New defaults, and the old pair back.
  const auto old = SETNUMSEP(",", ".");
  EXPECT_EQ(old, (std::pair<std::string, std::string>{".", ","}));
  EXPECT_EQ(XTRANSFORM(Value::number(1234.5, 2), "9,999.99"), "1.234,50");
  SETNUMSEP(old.first, old.second);
}

TEST(TRectTest, MoveAlignAndEdges) {
  TRect r(10, 20, 110, 70);
  r.move(0, 0);
  EXPECT_EQ(r.right(), 100);
  EXPECT_EQ(r.bottom(), 50);
  const TRect page(0, 0, 1000, 500);
  struct Case {
    const char* how;
    int x1, y1;
  };
  for (const Case& c : {Case{"c", 450, 0}, Case{"CV", 0, 225}, Case{"r", 900, 0}, Case{"B", 0, 450}}) {
    TRect t(0, 0, 100, 50);
    t.align(page, c.how);
    EXPECT_EQ(std::pair(t.x1, t.y1), std::pair(c.x1, c.y1)) << c.how;
    EXPECT_EQ(t.width(), 100);
  }
  r.set_width(30);
  EXPECT_EQ(r.x2, 30);
  r.set_left(5);
  EXPECT_EQ(r.width(), 25);
  const TFont f;
  EXPECT_EQ(f.FontName, "Arial New");
  EXPECT_EQ(f.bold, 400);
  EXPECT_EQ(TBrush{}.color, 8421504u);
}

// A page printer on the PDF printer writing into a folder of the test, recording its device.
class PagePrinterTest : public testing::PdfPrinterTest {
 protected:

  std::vector<Op> ops(TPrinterBase& p, const std::string& what) const {
    std::vector<Op> out;
    for (const Op& op : p.hPrinterDc->recorded())
      if (op.what == what) out.push_back(op);
    return out;
  }
  //! The recorded text operations whose text is `text` (UTF-8).
  std::vector<Op> texts(TPrinterBase& p, const std::string& text) const {
    std::vector<Op> out;
    for (const Op& op : ops(p, "text"))
      if (op.text == text) out.push_back(op);
    return out;
  }
  //! Index of the first recorded operation matching, from `from`; -1 when none.
  long index_of(TPrinterBase& p, const std::string& what, const std::string& text = {}, long from = 0) const {
    const auto& all = p.hPrinterDc->recorded();
    for (long i = from; i < static_cast<long>(all.size()); ++i)
      if (all[static_cast<std::size_t>(i)].what == what && (text.empty() || all[static_cast<std::size_t>(i)].text == text))
        return i;
    return -1;
  }

  std::string pdf_text(const std::string& doc) const {
    const fs::path pdf = root_ / (doc + ".pdf");
    EXPECT_TRUE(fs::exists(pdf)) << pdf;
    return vorn_test::run_output("pdftotext -layout '" + pdf.string() + "' -");
  }

  bool screen_has(const std::string& utf8) const {
    for (const std::string& l : shot())
      if (l.find(utf8) != std::string::npos) return true;
    return false;
  }
};

// The rows of a grid's source: a vector walked by the grid's own callbacks.
struct Rows {
  std::vector<std::vector<Value>> rows;
  std::size_t at = 0;
};

TGrid& grid_over(std::unique_ptr<TGrid>& grid, TPrinterBase& p, Rows& src, const std::vector<int>& widths) {
  grid = std::make_unique<TGrid>(p);
  grid->goTopBlock = [&src](TGrid&, TPrinterBase&) { src.at = 0; };
  grid->skipBlock = [&src](int step, TGrid&, TPrinterBase&) {
    src.at += static_cast<std::size_t>(step);
    return src.at < src.rows.size();
  };
  for (std::size_t i = 0; i < widths.size(); ++i) {
    TGridColumn& c = grid->addColumn([&src, i](TGridColumn&, int, int, TGrid&) {
      return src.at < src.rows.size() ? src.rows[src.at][i] : Value();
    });
    c.width = widths[i];
    c.fixwidth = true;
  }
  grid->align = 0;
  return *grid;
}

Value lines(std::initializer_list<Value> l) { return Value::array(rt::core::Array(l)); }

TEST_F(PagePrinterTest, NewSetsUpMarginsFontsAndTheTwin) {
  auto p = printer("uj");
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->work);
  EXPECT_EQ(p->work->hPrinterDc->output(), rt::print::Output::kNone);
  EXPECT_EQ(p->TopMargin, p->mm2y(10));
  EXPECT_EQ(p->LeftMargin, 354);  // 15 mm at 600 dpi
  EXPECT_EQ(p->BottomMargin, p->PageHeight - 236 + 1);
  EXPECT_EQ(p->ClientWidth(), p->PageWidth - 2 * 354);
  EXPECT_NEAR(p->x2mm(600), 25.4, 1e-9);
  p->SetFont(std::string("Times New Roman"), 10.0, Value(), 700, {}, {}, 255, true);
  EXPECT_EQ(p->FontName, "Liberation Serif");
  EXPECT_EQ(p->work->FontName, "Liberation Serif");
  EXPECT_EQ(p->LineHeight, p->GetCharHeight());
  EXPECT_EQ(p->GetFont().bold, 700);
  p->AutoHeight(false);
  EXPECT_EQ(p->LineHeight, 100);
  p->SetLPI(8);
  EXPECT_EQ(p->LineHeight, 75);
  // Dropped with its document open: aborted, no file.
  p.reset();
  EXPECT_FALSE(fs::exists(root_ / "uj.pdf"));
}

TEST_F(PagePrinterTest, APrinterThatIsGoneGivesNothingAfterItsAlert) {
  bool shown = false;
  snapshot_then([&] { shown = screen_has("Cannot Create Printer"); });
  backend().keys({rt::term::K_ENTER});
  EXPECT_EQ(TPrinterBase::New(std::string("eltunt_nyomtato"), "semmi"), nullptr);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(vorn_test::files_in(root_).empty());
}

TEST_F(PagePrinterTest, TheOnlyPrinterIsTakenAtOnceAndSeveralAreOffered) {
  // No scheduler: the PDF printer alone, taken without a list (a list would wait for a key
  // that the script does not hold).
  ::setenv("CUPS_SERVER", "/tmp/vorn-no-such-socket", 1);
  cupsSetServer("/tmp/vorn-no-such-socket");
  ASSERT_EQ(rt::print::printers().size(), 1u);
  EXPECT_EQ(TPrinter::ChoosePrinter(), std::string(rt::print::kPdfPrinterName));
  ::unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);

  // A queue beside it: the list, the PDF printer first.
  vorn_test::TestScheduler cups;
  ASSERT_TRUE(cups.running()) << cups.log();
  cups.add_queue("irodai");
  bool listed = false;
  snapshot_then([&] { listed = screen_has("Válasszon nyomtatót") && screen_has("irodai"); });
  backend().keys({rt::term::K_DOWN, rt::term::K_ENTER});
  EXPECT_EQ(TPrinter::ChoosePrinter(), std::string("irodai"));
  EXPECT_TRUE(listed);
}

TEST_F(PagePrinterTest, PagesNumbersFooterRoomAndOrientation) {
  auto p = printer("lapok");
  ASSERT_TRUE(p);
  std::vector<std::pair<int, bool>> headers;
  p->pageHeader = [&headers](TPrinterBase& prn, bool printing) {
    headers.emplace_back(prn.pageNumber, printing);
    prn.TextOut("Fej " + std::to_string(prn.pageNumber), true);
  };
  p->pageFooter = [](TPrinterBase& prn, bool) {
    prn.TextOut("Lab " + std::to_string(prn.pageNumber), true);
    prn.NewLine();
  };
  p->SetMargin(10, 10, 10, 10);
  p->StartPage();
  // The measured footer (two lines) raises the body's bottom margin.
  EXPECT_EQ(p->footerHeight, 2 * p->LineHeight);
  EXPECT_EQ(p->BottomMargin, p->PageHeight - p->mm2y(10) + 1 - p->footerHeight);
  p->TextOut("egy", true);
  p->Landscape = true;  // for the next page
  p->NewPage();
  p->TextOut("ketto", true);
  p->NewSect();
  p->TextOut("harom", true);
  EXPECT_EQ(p->BottomMargin, p->PageHeight - p->mm2y(10) + 1 - p->footerHeight);
  p->EndDoc();
  EXPECT_EQ(headers, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}, {1, true}}));
  const auto pages = ops(*p, "start_page");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_LT(pages[0].args[0], pages[0].args[1]);  // portrait
  EXPECT_GT(pages[1].args[0], pages[1].args[1]);  // landscape from the next page on
  // Footers stand at the bottom margin, page numbers restart after the section.
  const auto lab = texts(*p, "Lab 2");
  ASSERT_EQ(lab.size(), 1u);
  EXPECT_EQ(lab[0].args[1], p->BottomMargin);
  const std::string text = pdf_text("lapok");
  EXPECT_NE(text.find("Fej 1"), std::string::npos);
  EXPECT_NE(text.find("Lab 2"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
  const std::size_t third = text.rfind("harom");
  EXPECT_NE(text.rfind("Fej 1"), text.find("Fej 1"));
  EXPECT_LT(text.rfind("Fej 1"), third);
}

TEST_F(PagePrinterTest, ParagraphsWrapJustifyAndStandLongWordsAlone) {
  auto p = printer("bekezdes");
  ASSERT_TRUE(p);
  p->StartPage();
  p->SetFont(std::string("Times New Roman"), 10.0, Value(), 400, false, false, 255, true);
  const int x = p->LeftMargin;
  const int width = p->GetTextWidth("aaaa bbbb cccc dddd");
  p->hPrinterDc->clear_recorded();
  // A word longer than the cell stands on a line of its own.
  const int y0 = p->PosY;
  EXPECT_EQ(p->ParagraphOut("ab Hosszuhosszuhosszuhosszuszo cd", x, width, 0), 3);
  const auto long_word = texts(*p, "Hosszuhosszuhosszuhosszuszo");
  ASSERT_EQ(long_word.size(), 1u);
  EXPECT_EQ(long_word[0].args[1], y0 + p->LineHeight);
  EXPECT_EQ(p->PosY, y0 + 2 * p->LineHeight);  // back on the last line
  p->NewLine();
  // Justified: full lines are spread to the width, the last line stays left-aligned.
  p->hPrinterDc->clear_recorded();
  const int y1 = p->PosY;
  const int n = p->ParagraphOut("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kk.", x, width, 4, true);
  EXPECT_GE(n, 3);
  std::map<long, std::vector<Op>> by_line;
  for (const Op& op : ops(*p, "text")) by_line[op.args[1]].push_back(op);
  ASSERT_EQ(by_line.size(), static_cast<std::size_t>(n));
  for (auto& [y, words] : by_line) {
    const Op& last = words.back();
    if (y == by_line.rbegin()->first) {
      ASSERT_EQ(words.size(), 1u) << "the last line is one left-aligned text";
      EXPECT_EQ(last.args[0], x);
      EXPECT_LT(last.args[3], width);
      continue;
    }
    ASSERT_GT(words.size(), 1u);
    EXPECT_EQ(words.front().args[0], x);
    EXPECT_EQ(last.args[0] + last.args[3], x + width) << "line at " << y << " ends on the right edge";
  }
  EXPECT_EQ(p->PosY, y1 + n * p->LineHeight);  // kept below the last line
  p->EndDoc();
  EXPECT_NE(pdf_text("bekezdes").find("Hosszuhosszuhosszuhosszuszo"), std::string::npos);
}

// The grid cases: each prints one grid, asserts the record and reads its PDF back.
TEST_F(PagePrinterTest, GridOfAnEmptySourcePrintsTitleAndHeaderOnly) {
  auto p = printer("ures");
  ASSERT_TRUE(p);
  p->StartPage();
  Rows src;
  std::unique_ptr<TGrid> g;
  TGrid& grid = grid_over(g, *p, src, {800, 600});
  grid.title = "Cim";
  grid.columns[0]->header->text = lines({Value("Nev")});
  grid.columns[1]->header->text = lines({Value("Osszeg")});
  grid.columns[0]->summary->text = Value("Osszesen");
  grid.columns[0]->footer->text = Value("Lablec");
  EXPECT_TRUE(p->PrintGrid(grid));
  EXPECT_EQ(texts(*p, "Cim").size(), 1u);
  ASSERT_EQ(texts(*p, "Nev").size(), 1u);
  EXPECT_TRUE(texts(*p, "Osszesen").empty());
  EXPECT_TRUE(texts(*p, "Lablec").empty());
  // The header in the grid font (Times New Roman as found), centred in its cell.
  const Op nev = texts(*p, "Nev")[0];
  EXPECT_EQ(nev.args[2] & 6, 6);
  EXPECT_EQ(nev.args[0], grid.columns[0]->left + grid.columns[0]->size / 2);
  EXPECT_EQ(p->FontName, "Liberation Mono");  // the font in force before comes back
  p->EndDoc();
  const std::string text = pdf_text("ures");
  EXPECT_NE(text.find("Cim"), std::string::npos);
  EXPECT_EQ(text.find("Osszesen"), std::string::npos);
}

TEST_F(PagePrinterTest, GridRowTooTallMovesOnAfterTheFooterWithTheHeaderAgain) {
  auto p = printer("magas");
  ASSERT_TRUE(p);
  p->StartPage();
  Rows src;
  for (int i = 1; i <= 40; ++i) src.rows.push_back({Value("sor " + std::to_string(i)), Value::number(i * 1000.5, 2)});
  std::string tall;
  for (int i = 0; i < 30; ++i) tall += "magas" + std::to_string(i) + "\x1C";
  src.rows.push_back({Value(tall), Value::number(1, 2)});
  std::unique_ptr<TGrid> g;
  TGrid& grid = grid_over(g, *p, src, {1200, 900});
  grid.columns[0]->multiline = true;  // the paragraph marks part the tall text's lines
  grid.columns[1]->picture = "999,999.99";
  grid.columns[0]->header->text = lines({Value("Megnevezes")});
  grid.columns[1]->header->text = lines({Value("Ertek")});
  grid.columns[0]->footer->text = Value("Lablec");
  grid.columns[1]->colorblock = [](TGridColumn&, int, int row, TGrid&, const Value&) -> std::optional<CellColors> {
    if (row == 2) return CellColors{255, 15066597};
    return std::nullopt;
  };
  p->SetPos(p->LeftMargin, p->BottomMargin - 20 * p->LineHeight);
  EXPECT_TRUE(p->PrintGrid(grid));
  const long second_page = index_of(*p, "start_page", {}, 1);
  ASSERT_GT(second_page, 0);
  const long footer = index_of(*p, "text", "Lablec");
  const long tall_row = index_of(*p, "text", "magas0");
  const long header_again = index_of(*p, "text", "Megnevezes", second_page);
  EXPECT_LT(footer, second_page);
  EXPECT_GT(header_again, second_page);
  EXPECT_GT(tall_row, header_again);
  // Numbers right-aligned through the picture; row 2 red on light grey.
  const auto two = texts(*p, "  2,001.00");
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].args[0], grid.columns[1]->left + grid.columns[1]->size);
  EXPECT_EQ(two[0].args[2] & 6, 2);
  bool grey = false;
  for (const Op& op : ops(*p, "fill_rect"))
    grey = grey || (op.args[0] == grid.columns[1]->leftX && op.args[4] == 15066597);
  EXPECT_TRUE(grey);
  // Frame lines: the outer pen of width 5 and the inner grey pen.
  const auto pens = ops(*p, "pen");
  EXPECT_TRUE(std::any_of(pens.begin(), pens.end(), [](const Op& o) { return o.args[1] == 5 && o.args[2] == 0; }));
  EXPECT_TRUE(std::any_of(pens.begin(), pens.end(), [](const Op& o) { return o.args[2] == 8421504; }));
  p->EndDoc();
  const std::string text = pdf_text("magas");
  const std::size_t page_break = text.find('\f');
  EXPECT_LT(text.find("Lablec"), page_break);
  EXPECT_GT(text.find("Megnevezes", page_break), page_break);
  EXPECT_GT(text.find("magas0"), page_break);
}

TEST_F(PagePrinterTest, GridTextCellsReflowLineFeedsAndPartParagraphsOnlyAtTheMark) {
  const std::string soft = "\x8D\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;  //!< the cell's lines from its top; "" an empty line
  };
  const std::vector<Case> cases = {
      {"the memo editor's soft break re-flows", "egy ketto" + soft + "harom negy", {"egy ketto harom negy"}},
      {"a soft break that cut a word parts it like a blank", "egy ket" + soft + "to", {"egy ket to"}},
      {"a line feed re-flows", "egy ketto\nharom negy", {"egy ketto harom negy"}},
      {"so does a CR LF", "egy ketto\r\nharom negy", {"egy ketto harom negy"}},
      {"the paragraph mark parts paragraphs", "egy ketto\x1Charom negy", {"egy ketto", "harom negy"}},
      {"an empty paragraph is an empty line", "egy\x1C\x1Charom" + soft + "negy", {"egy", "", "harom negy"}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    auto p = printer("bekezdesjel" + std::to_string(k));
    ASSERT_TRUE(p);
    p->StartPage();
    Rows src;
    src.rows.push_back({Value(c.text)});
    std::unique_ptr<TGrid> g;
    TGrid& grid = grid_over(g, *p, src, {3000});
    grid.columns[0]->multiline = true;
    const TFont before = p->GetFont();
    p->SetFont2(grid.font);
    const int line = p->LineHeight;
    p->SetFont2(before);
    p->hPrinterDc->clear_recorded();
    EXPECT_TRUE(p->PrintGrid(grid));
    std::vector<Op> printed;
    for (const Op& op : ops(*p, "text"))
      if (!op.text.empty()) printed.push_back(op);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      if (!c.lines[i].empty()) shown.push_back(c.lines[i]);
    ASSERT_EQ(printed.size(), shown.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      if (c.lines[i].empty()) continue;
      EXPECT_EQ(printed[at].text, c.lines[i]);
      EXPECT_EQ(printed[at].args[1] - printed[0].args[1], static_cast<long>(i) * line) << c.lines[i];
      ++at;
    }
    p->EndDoc();
  }
}

TEST_F(PagePrinterTest, GridHeadingLinesSpansAndBrokenSpans) {
  auto p = printer("fejlec");
  ASSERT_TRUE(p);
  p->StartPage();
  Rows src;
  src.rows.push_back({Value("a"), Value("b"), Value("c")});
  std::unique_ptr<TGrid> g;
  TGrid& grid = grid_over(g, *p, src, {700, 700, 700});
  // Line 1 is empty everywhere and goes; "Csoport" spans columns 1 and 2.
  grid.columns[0]->header->text = lines({Value(""), Value("Csoport"), Value("Egy")});
  grid.columns[1]->header->text = lines({Value(""), Value(), Value("Ketto")});
  grid.columns[2]->header->text = lines({Value(""), Value(""), Value("Harom")});
  EXPECT_TRUE(p->PrintGrid(grid));
  EXPECT_EQ(grid.columns[0]->header->text.size(), 2u);
  EXPECT_TRUE(grid.columns[1]->header->spanned);
  const TGridColumn& owner = *grid.columns[0]->header;
  EXPECT_EQ(owner.spanSize[0], owner.size + 700);
  EXPECT_EQ(owner.rightX, grid.columns[1]->rightX);
  const auto csoport = texts(*p, "Csoport");
  ASSERT_EQ(csoport.size(), 1u);
  EXPECT_EQ(csoport[0].args[0], owner.left + owner.spanSize[0] / 2);  // centred over both
  ASSERT_EQ(texts(*p, "Ketto").size(), 1u);
  ASSERT_EQ(texts(*p, "Egy").size(), 1u);
  EXPECT_GT(texts(*p, "Ketto")[0].args[1], csoport[0].args[1]);
  EXPECT_EQ(texts(*p, "Ketto")[0].args[1], texts(*p, "Egy")[0].args[1]);
  p->EndDoc();
  EXPECT_NE(pdf_text("fejlec").find("Csoport"), std::string::npos);

  // A first column whose heading line is covered by nobody: "hibás SPAN", nothing printed.
  auto q = printer("hibas");
  ASSERT_TRUE(q);
  q->StartPage();
  std::unique_ptr<TGrid> h;
  TGrid& broken = grid_over(h, *q, src, {700, 700});
  broken.columns[0]->header->text = lines({Value(), Value("Egy")});
  broken.columns[1]->header->text = lines({Value("Felso"), Value("Ketto")});
  bool shown = false;
  snapshot_then([&] { shown = screen_has("hibás SPAN"); });
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(q->PrintGrid(broken));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(texts(*q, "a").empty());
  q->EndDoc();
  EXPECT_FALSE(fs::exists(root_ / "hibas.pdf"));  // nothing drawn, nothing written
}

}  // namespace
}  // namespace docout
