// A framed chart with a title and a legend, drawn into the flow of a printed page: the base
// lays out the areas and draws frame, title and legend; a subclass draws the chart itself.
//
//   Rule 1: sizes are millimetres where a caller gives them (x, width, height, y_margin) and
//           device pixels in the rectangles and the side margins, which draw() works out.
//   Rule 2: the printer's font, pen, brush and background mode come back on every way out of
//           draw(), an exception included; PosY ends below the chart only when it was drawn.
//   Rule 3: a width or height of 0 or less draws nothing and leaves the position. A chart
//           that does not fit between PosY and the bottom margin starts a new page first; one
//           taller than the client area is drawn at that height.
//   Rule 4: the legend lists its items top down, each a box one text height square and its
//           text one blank further, the next item 1.5 text heights lower; a legend without
//           items takes no room, and the graph keeps its right edge.
//   Rule 5: TBarChart draws one bar per item left to right in equal widths, half a bar apart
//           and half a bar from either side of the graph; the zero line lies at the graph's
//           bottom when no value is negative, else where the range puts it, and one pixel
//           stands for the same amount above and below it, so a bar of the largest absolute
//           value in an all-positive chart fills the graph's height.
//
//        draw(printer, x, width, height)
//          1 values, margins     2 keep font/pen/brush/mode     3 calc_graph
//          4 calc_legend (populate_legend)     5 frame     6 title
//          7 caption font, draw_content, draw_legend     8 PosY below, restore
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "docout/tgdi.h"
#include "runtime/core/value.h"

namespace docout {

class TPrinterBase;

//! One legend entry and, for a bar chart, one bar.
struct TChartItem {
  double value = 0;
  std::string legend;  //!< code page 852
  TPen pen;
  TBrush brush;

  void init(double item_value, std::string item_legend, const TPen& item_pen, const TBrush& item_brush);
  //! The legend, then ":" and in upper-case hexadecimal the brush colour (8 digits), brush
  //! style (2), hatch (2), pen colour (8), pen style (2) and pen width (2), each after a ":".
  std::string getid() const;
};

class TChart {
 public:
  virtual ~TChart() = default;

  std::string title;                 //!< code page 852; empty: no title band
  std::optional<TFont> titlefont;    //!< none: the printer's font
  std::optional<TPen> border;        //!< none: the frame has no outline
  std::optional<TBrush> background;  //!< none: the frame is not filled
  std::optional<TFont> captionfont;  //!< none: the printer's font (the one kept in step 2)
  std::optional<TFont> legendfont;   //!< none: the printer's font
  double y_margin = 0;               //!< mm above and below the graph; 0 or less: 10 % of height
  int left_margin = 0;               //!< pixels; set by draw() to 10 % of the width
  int right_margin = 0;              //!< likewise
  double x = 0, width = 0, height = 0;  //!< mm: the frame's left edge (from the page's) and size
  TPrinterBase* printer = nullptr;   //!< while draw() runs
  TRect full_rect, title_rect, graph_rect, legend_rect;
  std::vector<TChartItem> legend;

  //! Draws the chart at the printer's PosY (rules 1 to 3): `at` is "L", "R", "C", any other
  //! text (the left margin) or a number of millimetres from the page's left edge.
  void draw(TPrinterBase& on, const rt::core::Value& at, double width_mm, double height_mm);

  //! Step 3: the graph area inside the side and vertical margins of the frame.
  void calc_graph();
  //! Step 4: the legend filled and placed at the graph's right, the graph narrowed (rule 4).
  void calc_legend();
  //! The legend's items in the legend font (rule 4).
  void draw_legend();

 protected:
  //! Fills `legend`; nothing in the base.
  virtual void populate_legend() {}
  //! Draws the chart into `graph_rect`; nothing in the base.
  virtual void draw_content() {}
  //! A subclass's own margin adjustment; nothing in the base, and no step of draw() calls it.
  virtual void adjust_argin() {}

  //! The height of one line of `text` in the font selected now.
  int text_height() const;
};

//! Bars of the items' values (rule 5), each value written above its bar (below a negative
//! one) in the caption font through XTRANSFORM with `picture`.
class TBarChart : public TChart {
 public:
  std::vector<TChartItem> bars;
  std::string picture = "@E 999,999,999,999";

 protected:
  void populate_legend() override;
  void draw_content() override;
};

}  // namespace docout
