// The chart on the PDF printer, read back three ways: the rectangles the chart works out, the
// device's record of what was drawn, and the PDF itself (pdftotext for the texts, pdftoppm's
// 72-dpi raster for where each bar's colour lies).
#include "docout/chart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../runtime/print/print_tools.h"
#include "pdf_printer_fixture.h"
#include "docout/tprinterbase.h"
#include "docout/win32prn.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"

namespace docout {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using rt::print::Op;
namespace fs = std::filesystem;

constexpr std::uint32_t kChartRed = 0x0000FF, kChartGreen = 0x00C000, kChartBlue = 0xFF0000;

//! The PDF printer with the chart's 852 font and a page started.
class ChartTest : public testing::PdfPrinterTest {
 protected:
  std::unique_ptr<TPrinterBase> chart_printer(const std::string& doc) {
    auto p = printer(doc);
    if (!p) return p;
    p->SetFont(std::string("Arial"), 10.0, Value(), 400, false, false, 255, true);
    p->StartPage();
    return p;
  }

  //! Three bars: red 100, green 50, blue 25 (or the values given).
  static TBarChart bars(std::vector<double> values = {100, 50, 25}) {
    TBarChart chart;
    const std::uint32_t colours[] = {kChartRed, kChartGreen, kChartBlue};
    const char* names[] = {"Első ŐŰ", "Második őű", "Harmadik"};
    for (std::size_t i = 0; i < values.size(); ++i) {
      TChartItem item;
      item.init(values[i], rt::core::utf8_to_cp852(names[i % 3]), TPen{0, 0, 0}, TBrush{0, colours[i % 3], 0});
      chart.bars.push_back(item);
    }
    return chart;
  }

  static std::vector<Op> chart_ops(TPrinterBase& p, const std::string& what) {
    std::vector<Op> out;
    for (const Op& op : p.hPrinterDc->recorded())
      if (op.what == what) out.push_back(op);
    return out;
  }
  static std::vector<long> rect_of(const TRect& r) { return {r.x1, r.y1, r.x2, r.y2, 0, 0}; }
};

//! A 72-dpi raster of the PDF's first page, read from pdftoppm's binary PPM.
struct ChartRaster {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  //! The pixel is `colour` (a Windows colour number) but for the smoothing of an edge.
  bool is(int x, int y, std::uint32_t colour) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    for (int c = 0; c < 3; ++c)
      if (std::abs(static_cast<int>(rgb[i + c]) - static_cast<int>(colour >> (8 * c) & 0xFF)) > 48) return false;
    return true;
  }
};

std::optional<ChartRaster> chart_raster(const fs::path& pdf) {
  const fs::path stem = pdf.parent_path() / "raster";
  vorn_test::run_output("pdftoppm -r 72 -f 1 -l 1 '" + pdf.string() + "' '" + stem.string() + "'");
  std::ifstream in(stem.string() + "-1.ppm", std::ios::binary);
  std::string magic;
  int maxval = 0;
  ChartRaster r;
  if (!(in >> magic >> r.width >> r.height >> maxval) || magic != "P6" || maxval != 255) return std::nullopt;
  in.get();
  r.rgb.resize(static_cast<std::size_t>(r.width) * r.height * 3);
  if (!in.read(reinterpret_cast<char*>(r.rgb.data()), static_cast<std::streamsize>(r.rgb.size()))) return std::nullopt;
  return r;
}

int chart_px72(int device_pixels) { return device_pixels * 72 / 600; }

TEST(ChartItemTest, TheIdIsTheLegendAndTheHexFields) {
  TChartItem item;
  item.init(5, "Bev", TPen{2, 3, 0xABCDEF}, TBrush{1, 0x12, 4});
  EXPECT_EQ(item.getid(), "Bev:00000012:01:04:00ABCDEF:02:03");
}

TEST_F(ChartTest, TheFrameStandsWhereXPutsItAndThePositionMovesBelowIt) {
  auto p = chart_printer("helyek");
  ASSERT_TRUE(p);
  const int frame_w = p->mm2x(80);
  struct Case {
    const char* name;
    Value at;
    int left;
  };
  const Case cases[] = {{"L", Value("L"), p->LeftMargin},
                        {"r", Value("r"), p->ClientRight() - frame_w},
                        {"C", Value("C"), p->LeftMargin + (p->ClientWidth() - frame_w) / 2},
                        {"Q", Value("Q"), p->LeftMargin},
                        {"25 mm", Value::number(25, 0), p->mm2x(25)}};
  for (const Case& c : cases) {
    TChart chart;
    chart.border = TPen{0, 0, 0};
    const int top = p->PosY;
    p->hPrinterDc->clear_recorded();
    chart.draw(*p, c.at, 80, 30);
    EXPECT_EQ(chart.full_rect.x1, c.left) << c.name;
    EXPECT_EQ(chart.full_rect.width(), frame_w);
    EXPECT_EQ(chart.full_rect.y1, top);
    EXPECT_EQ(chart.full_rect.height(), p->mm2y(30));
    EXPECT_EQ(chart_ops(*p, "rectangle").at(0).args, rect_of(chart.full_rect)) << c.name;
    EXPECT_NEAR(chart.x, p->x2mm(c.left), 1e-9);
    // Margins of a tenth of the frame; no legend, so the graph keeps its right edge.
    EXPECT_EQ(chart.graph_rect.x1, c.left + frame_w / 10);
    EXPECT_EQ(chart.graph_rect.x2, c.left + frame_w - frame_w / 10);
    EXPECT_EQ(chart.graph_rect.y1, top + p->mm2y(3));
    EXPECT_EQ(chart.legend_rect.width(), 0);
    EXPECT_EQ(p->PosY, chart.full_rect.y2 + p->LineHeight + p->GetCharHeight() / 2);
    EXPECT_EQ(p->PosX, p->LeftMargin);
  }
  // Nothing for a width or height of 0 or less, and the position stays.
  const int y = p->PosY;
  p->hPrinterDc->clear_recorded();
  for (const auto& [w, h] : {std::pair{0.0, 30.0}, std::pair{80.0, -1.0}}) {
    TBarChart chart = bars();
    chart.draw(*p, Value("L"), w, h);
  }
  EXPECT_TRUE(p->hPrinterDc->recorded().empty());
  EXPECT_EQ(p->PosY, y);
}

TEST_F(ChartTest, TitleBandLegendBoxesAndTheDrawingStateComeBack) {
  auto p = chart_printer("cim");
  ASSERT_TRUE(p);
  const TFont font_before = p->GetFont();
  const TPen pen_before = p->getpen();
  const BrushDesc brush_before = p->GetBrush();
  const int mode_before = p->GetBkMode();

  TBarChart chart = bars();
  chart.title = "Bevételek"_852;
  chart.titlefont = TFont("Arial", 16, {0, 0}, 700, false, false, 255);
  chart.legendfont = TFont("Arial", 8, {0, 0}, 400, false, false, 255);
  chart.draw(*p, Value("L"), 120, 60);

  // The title centred on the frame, its band 1.15 of its height.
  p->SetFont2(*chart.titlefont);
  const int title_h = p->GetCharHeight();
  p->SetFont2(*chart.legendfont);
  const int item_h = p->GetCharHeight();
  const int blank = p->GetTextWidth(" ");
  p->SetFont2(font_before);
  EXPECT_EQ(chart.title_rect.height(), static_cast<int>(std::lround(1.15 * title_h)));
  const std::vector<Op> titles = chart_ops(*p, "text");
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles[0].text, "Bevételek");
  EXPECT_EQ(titles[0].args[0], (chart.full_rect.x1 + chart.full_rect.x2) / 2);

  // Three boxes one legend text height square, 1.5 text heights apart, right of the graph.
  std::vector<Op> boxes;
  for (const Op& op : chart_ops(*p, "rectangle"))
    if (op.args[2] - op.args[0] == item_h && op.args[3] - op.args[1] == item_h) boxes.push_back(op);
  ASSERT_EQ(boxes.size(), 3u);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].args[0], chart.legend_rect.x1);
    EXPECT_EQ(boxes[i].args[1], chart.legend_rect.y1 + std::lround(1.5 * item_h * static_cast<double>(i)));
  }
  EXPECT_EQ(chart.legend_rect.height(), 3 * item_h + item_h);
  EXPECT_GE(chart.legend_rect.x1, chart.graph_rect.x2 + 3 * blank);
  EXPECT_EQ(chart.legend_rect.x2, chart.full_rect.x2 - chart.right_margin + chart.right_margin / 2);
  EXPECT_NEAR((chart.legend_rect.y1 + chart.legend_rect.y2) / 2, (chart.graph_rect.y1 + chart.graph_rect.y2) / 2, 1);

  // Without a title the band has no height.
  TChart plain;
  plain.draw(*p, Value("L"), 50, 20);
  EXPECT_EQ(plain.title_rect.height(), 0);

  EXPECT_EQ(p->GetFont().FontPointSize, font_before.FontPointSize);
  EXPECT_EQ(p->GetFont().bold, font_before.bold);
  EXPECT_EQ(p->getpen().color, pen_before.color);
  EXPECT_EQ(p->getpen().style, pen_before.style);
  EXPECT_EQ(p->GetBrush(), brush_before);
  EXPECT_EQ(p->GetBkMode(), mode_before);
}

TEST_F(ChartTest, BarsStandOnTheZeroLineAndANegativeOneHangsBelowIt) {
  auto p = chart_printer("negativ");
  ASSERT_TRUE(p);
  TBarChart chart = bars({60, -20, 20});
  chart.border = TPen{0, 0, 0x808080};
  chart.draw(*p, Value("L"), 100, 50);
  const TRect& g = chart.graph_rect;
  // The range 60 to -20 puts the zero line three quarters down the graph.
  const int zero_y = g.y1 + static_cast<int>(std::lround(60.0 * g.height() / 80.0));
  std::vector<Op> bars_drawn;
  for (const Op& op : chart_ops(*p, "rectangle"))
    if (op.args[0] >= g.x1 && op.args[2] <= g.x2 && op.args[1] >= g.y1 - 1) bars_drawn.push_back(op);
  ASSERT_EQ(bars_drawn.size(), 3u);
  EXPECT_EQ(bars_drawn[0].args[1], g.y1);
  EXPECT_EQ(bars_drawn[0].args[3], zero_y);
  EXPECT_EQ(bars_drawn[1].args[1], zero_y) << "the negative bar hangs from the zero line";
  EXPECT_NEAR(bars_drawn[1].args[3], g.y2, 1);
  EXPECT_NEAR(bars_drawn[2].args[3] - bars_drawn[2].args[1], g.height() / 4, 1);
  // Equal widths half a bar apart, in item order.
  const long w = bars_drawn[0].args[2] - bars_drawn[0].args[0];
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_NEAR(bars_drawn[i].args[2] - bars_drawn[i].args[0], w, 1);
    EXPECT_NEAR(bars_drawn[i].args[0] - bars_drawn[i - 1].args[2], w / 2.0, 1);
  }
  bool zero_line = false;
  for (const Op& op : chart_ops(*p, "line_to"))
    zero_line |= op.args == std::vector<long>{g.x1, zero_y, g.x2, zero_y};
  EXPECT_TRUE(zero_line);
  // The values above the bars, the negative one below its bar.
  for (const Op& op : chart_ops(*p, "text")) {
    if (op.text == "-20") {
      EXPECT_EQ(op.args[1], bars_drawn[1].args[3]);
    }
    if (op.text == "60") {
      EXPECT_EQ(op.args[1], bars_drawn[0].args[1]);
    }
  }
}

TEST_F(ChartTest, AChartBelowTheLastLinesStartsANewPageAndATallOneIsCut) {
  auto p = chart_printer("lapok");
  ASSERT_TRUE(p);
  p->PosY = p->BottomMargin - p->mm2y(10);
  TBarChart chart = bars();
  chart.draw(*p, Value("L"), 80, 40);
  EXPECT_EQ(chart_ops(*p, "start_page").size(), 2u);
  EXPECT_LT(chart.full_rect.y1, p->TopMargin + p->mm2y(40));
  TBarChart tall = bars();
  tall.draw(*p, Value("L"), 80, 1000);
  EXPECT_EQ(tall.full_rect.height(), p->ClientHeight());
}

TEST_F(ChartTest, ThePdfShowsTitleLegendAndEachBarInItsColour) {
  TBarChart chart = bars();
  // Outlined in their own colour, so that a bar's top edge is its colour on the raster too.
  for (TChartItem& item : chart.bars) item.pen.color = item.brush.color;
  chart.title = "Pénztár ŐŰőű"_852;
  chart.border = TPen{0, 0, 0};
  TRect graph, full;
  {
    auto p = chart_printer("oszlopok");
    ASSERT_TRUE(p);
    chart.draw(*p, Value::number(20, 0), 150, 80);
    graph = chart.graph_rect;
    full = chart.full_rect;
    ASSERT_TRUE(p->EndDoc());
  }
  const fs::path pdf = root_ / "oszlopok.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  const std::string text = vorn_test::run_output("pdftotext -layout '" + pdf.string() + "' -");
  for (const char* want : {"Pénztár ŐŰőű", "Első ŐŰ", "Második őű", "Harmadik"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;

  const std::optional<ChartRaster> r = chart_raster(pdf);
  ASSERT_TRUE(r.has_value());
  // Scan each colour's columns and top row inside the graph.
  const std::uint32_t colours[] = {kChartRed, kChartGreen, kChartBlue};
  const double values[] = {100, 50, 25};
  int last_x = -1;
  for (int i = 0; i < 3; ++i) {
    int first_x = -1, top = -1;
    for (int x = chart_px72(graph.x1); x <= chart_px72(graph.x2); ++x)
      for (int y = chart_px72(graph.y1) - 2; y <= chart_px72(graph.y2); ++y)
        if (r->is(x, y, colours[i])) {
          if (first_x < 0) first_x = x;
          if (top < 0 || y < top) top = y;
        }
    ASSERT_GE(first_x, 0) << "bar " << i;
    EXPECT_GT(first_x, last_x) << "bars in item order";
    last_x = first_x;
    const int want_top = chart_px72(graph.y2 - static_cast<int>(std::lround(values[i] / 100 * graph.height())));
    EXPECT_NEAR(top, want_top, 1) << "bar " << i;
  }
  // The legend's boxes in the same colours, right of the graph.
  for (const std::uint32_t colour : colours) {
    bool found = false;
    for (int x = chart_px72(graph.x2) + 1; x < chart_px72(full.x2) && !found; ++x)
      for (int y = chart_px72(full.y1); y < chart_px72(full.y2) && !found; ++y) found = r->is(x, y, colour);
    EXPECT_TRUE(found) << std::hex << colour;
  }
}

}  // namespace
}  // namespace docout
