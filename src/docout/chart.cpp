// A framed chart with a title and a legend in the flow of a printed page.
#include "docout/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "docout/tprinterbase.h"
#include "docout/xtransform.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/print/page_device.h"

namespace docout {

namespace {

using rt::print::kAlignBottom;
using rt::print::kAlignCenter;
using rt::print::kAlignLeft;
using rt::print::kAlignTop;

//! Keeps the printer's font, pen, brush and background mode and gives them back (rule 2).
class KeptDrawingState {
 public:
  // Must be created before the first drawing setting changes, because it copies whatever is
  // selected at that moment.
  explicit KeptDrawingState(TPrinterBase& p)
      : p_(p), font_(p.GetFont()), pen_(p.getpen()), brush_(p.GetBrush()), mode_(p.GetBkMode()) {}
  ~KeptDrawingState() {
    p_.SetFont2(font_);
    p_.setpen(pen_);
    p_.SetBrush(brush_);
    p_.SetBkMode(mode_);
  }
  // A copy would restore the settings a second time, at its own end.
  KeptDrawingState(const KeptDrawingState&) = delete;
  KeptDrawingState& operator=(const KeptDrawingState&) = delete;
  // Lets a chart without its own font fall back to the font from before draw(), not to the one
  // selected last.
  const TFont& font() const { return font_; }

 private:
  TPrinterBase& p_;
  TFont font_;
  TPen pen_;
  BrushDesc brush_;
  int mode_;
};

//! The font a chart sets when it has one, else the one kept at the start.
void select_font(TPrinterBase& p, const std::optional<TFont>& font, const TFont& kept) { p.SetFont2(font.value_or(kept)); }

}  // namespace

// ---- TChartItem ------------------------------------------------------------------------------------

void TChartItem::init(double item_value, std::string item_legend, const TPen& item_pen, const TBrush& item_brush) {
  value = item_value;
  legend = std::move(item_legend);
  pen = item_pen;
  brush = item_brush;
}

std::string TChartItem::getid() const {
  char hex[64];
  // The widths are minimums, so a pen width of 300 prints as 12C. With 32-bit values six fields of
  // eight digits and six colons make 54 characters, which fits the buffer. Brush colour 255 with
  // all else 0 gives ":000000FF:00:00:00000000:00:00".
  std::snprintf(hex, sizeof hex, ":%08X:%02X:%02X:%08X:%02X:%02X", static_cast<unsigned>(brush.color),
                static_cast<unsigned>(brush.style), static_cast<unsigned>(brush.hatch), static_cast<unsigned>(pen.color),
                static_cast<unsigned>(pen.style), static_cast<unsigned>(pen.width));
  return legend + hex;
}

// ---- TChart ----------------------------------------------------------------------------------------

int TChart::text_height() const { return printer->GetCharHeight(); }

void TChart::draw(TPrinterBase& on, const rt::core::Value& at, double width_mm, double height_mm) {
  if (width_mm <= 0 || height_mm <= 0) return;  // rule 3
  printer = &on;
  width = width_mm;
  height = height_mm;
  // Step 1: where the frame stands, in millimetres from the page's left edge.
  const int frame_w = on.mm2x(width);
  // Stands for "L", for unknown text and for a value that is neither text nor number.
  int left = on.LeftMargin;
  if (at.is_number()) {
    left = on.mm2x(at.as_number());
  } else if (at.is_text()) {
    const std::string how = rt::core::upper(rt::core::alltrim(at.as_text()));
    if (how == "R") left = on.ClientRight() - frame_w;
    // With a left margin of 100, a client width of 1000 and a frame of 600 the frame starts at
    // 300.
    if (how == "C") left = on.LeftMargin + (on.ClientWidth() - frame_w) / 2;
  }
  x = on.x2mm(left);
  // Whole-number division: a frame 1205 pixels wide gets margins of 120. Values set by the caller
  // are overwritten.
  left_margin = right_margin = frame_w / 10;
  int frame_h = on.mm2y(height);
  // Capped before the page test, so that an overlong chart is compared at the height it will
  // really have.
  if (frame_h > on.ClientHeight()) frame_h = on.ClientHeight();  // rule 3
  if (on.PosY + frame_h > on.BottomMargin) on.NewPage();
  // Built only after the possible page change, since NewPage moves PosY.
  full_rect = TRect(left, on.PosY, left + frame_w, on.PosY + frame_h);

  // Step 2.
  const KeptDrawingState kept(on);
  on.SetBkMode(rt::print::kTransparent);
  // Steps 3 and 4.
  calc_graph();
  calc_legend();
  // Step 5: no border is no outline, no background no fill.
  full_rect.draw_frame(on, border.value_or(TPen{5, 0, 0}), background.value_or(TBrush{1, 0, 0}));
  // Step 6.
  title_rect = TRect(full_rect.x1, full_rect.y1, full_rect.x2, full_rect.y1);
  // The title lies inside the frame's upper margin and does not push the graph down. Its font is
  // selected before measuring, because the band is 1.15 of that font's height: 40 pixels give 46.
  if (!title.empty()) {
    select_font(on, titlefont, kept.font());
    const int band = static_cast<int>(std::lround(1.15 * text_height()));
    title_rect.set_height(band);
    on.TextOutAt((full_rect.x1 + full_rect.x2) / 2, full_rect.y1 + band, title, false, false, kAlignCenter, kAlignBottom);
  }
  // Step 7.
  select_font(on, captionfont, kept.font());
  // The caption font is still selected here; draw_legend switches to its own font and back.
  draw_content();
  draw_legend();
  // Step 8: the font of the new line is the caption font; the kept one returns after it.
  on.PosY = full_rect.y2;
  on.NewLine();
  // Leaves half a line free under the chart, 20 pixels for a text height of 40.
  on.PosY += on.GetCharHeight() / 2;
  on.PosX = on.LeftMargin;
}

void TChart::calc_graph() {
  // A positive y_margin wins; otherwise a chart 80 mm high gets 8 mm above and below.
  const int vertical = printer->mm2y(y_margin > 0 ? y_margin : height / 10);
  graph_rect = TRect(full_rect.x1 + left_margin, full_rect.y1 + vertical, full_rect.x2 - right_margin,
                     full_rect.y2 - vertical);
}

void TChart::calc_legend() {
  // Emptied first so that drawing the same chart again does not double the entries.
  legend.clear();
  populate_legend();
  // An empty rectangle at the graph's right edge, which is what remains when there are no items.
  legend_rect = TRect(graph_rect.x2, graph_rect.y1, graph_rect.x2, graph_rect.y1);
  if (legend.empty()) return;  // rule 4
  const TFont before = printer->GetFont();
  // Measured in the same font that draw_legend writes in, otherwise the reserved width would not
  // fit the text.
  if (legendfont) printer->SetFont2(*legendfont);
  int widest = 0;
  for (const TChartItem& item : legend) widest = std::max(widest, printer->GetTextWidth(item.legend));
  const int item_h = text_height();
  const int blanks = 3 * printer->GetTextWidth(" ");
  printer->SetFont2(before);
  const int count = static_cast<int>(legend.size());
  // The items plus half an item between neighbours: three items of 20 pixels take 60 + 20 = 80.
  const int total = count * item_h + (count - 1) * item_h / 2;
  const int legend_w = widest + blanks + item_h;
  // The legend may use half of the right margin. With the graph ending at 900, a margin of 100, a
  // legend of 200 and blanks of 15, the legend runs from 750 to 950 and the graph then ends at
  // 735.
  graph_rect.x2 += right_margin / 2;
  // Centred on the graph; a legend taller than the graph sticks out equally above and below.
  const int top = graph_rect.y1 + (graph_rect.height() - total) / 2;
  legend_rect = TRect(graph_rect.x2 - legend_w, top, graph_rect.x2, top + total);
  graph_rect.x2 -= legend_w + blanks;
}

void TChart::draw_legend() {
  if (legend.empty()) return;
  const TFont before = printer->GetFont();
  if (legendfont) printer->SetFont2(*legendfont);
  const int item_h = text_height();
  const int blank = printer->GetTextWidth(" ");
  // Kept fractional so that rounding does not add up: a text height of 15 gives tops at offsets 0,
  // 23 and 45.
  double y = legend_rect.y1;
  for (const TChartItem& item : legend) {
    const int top = static_cast<int>(std::lround(y));
    TRect(legend_rect.x1, top, legend_rect.x1 + item_h, top + item_h).draw_frame(*printer, item.pen, item.brush);
    // One of the three blanks reserved by calc_legend separates box and text; the other two stay
    // free at the right.
    printer->TextOutAt(legend_rect.x1 + item_h + blank, top, item.legend, false, false, kAlignLeft, kAlignTop);
    y += 1.5 * item_h;
  }
  printer->SetFont2(before);
}

// ---- TBarChart -------------------------------------------------------------------------------------

void TBarChart::populate_legend() { legend = bars; }

void TBarChart::draw_content() {
  const TRect& g = graph_rect;
  // Both start at 0, so the zero line is always within the range. When every value is 0 the range
  // is empty and the scale becomes 0 instead of dividing by it.
  double high = 0, low = 0;
  for (const TChartItem& item : legend) {
    high = std::max(high, item.value);
    low = std::min(low, item.value);
  }
  // One scale on both sides of the zero line (rule 5).
  const double scale = high > low ? g.height() / (high - low) : 0;
  const int zero_y = low < 0 ? g.y1 + static_cast<int>(std::lround(high * scale)) : g.y2;
  const auto count = static_cast<double>(legend.size());
  // n bars, n - 1 half gaps and two half margins make 1.5n + 0.5 bar widths. Three bars in 500
  // pixels are 100 wide and start at 50, 200 and 350.
  const double bar_w = count > 0 ? g.width() / (1.5 * count + 0.5) : 0;
  std::vector<TRect> drawn;
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const TChartItem& item = legend[i];
    const double from = g.x1 + bar_w / 2 + static_cast<double>(i) * 1.5 * bar_w;
    const int x1 = static_cast<int>(std::lround(from));
    const int x2 = static_cast<int>(std::lround(from + bar_w));
    const int reach = static_cast<int>(std::lround(std::fabs(item.value) * scale));
    // The smaller y always comes first, so y2 is the far end of a negative bar and y1 that of a
    // positive one; the captions below depend on this.
    const TRect bar = item.value < 0 ? TRect(x1, zero_y, x2, zero_y + reach) : TRect(x1, zero_y - reach, x2, zero_y);
    bar.draw_frame(*printer, item.pen, item.brush);
    drawn.push_back(bar);
  }
  const TPen before = printer->getpen();
  printer->setpen(border.value_or(TPen{}));
  // Drawn after the bars so that they do not cover it.
  printer->Line(g.x1, zero_y, g.x2, zero_y);
  printer->setpen(before);
  for (std::size_t i = 0; i < legend.size(); ++i) {
    const TRect& bar = drawn[i];
    const bool below = legend[i].value < 0;
    // Trimmed because the picture pads with blanks, which would push the centred text off the
    // bar's middle.
    const std::string text = rt::core::alltrim(XTRANSFORM(rt::core::Value::number(legend[i].value, 2), picture));
    printer->TextOutAt((bar.x1 + bar.x2) / 2, below ? bar.y2 : bar.y1, text, false, false, kAlignCenter,
                       below ? kAlignTop : kAlignBottom);
  }
}

}  // namespace docout
