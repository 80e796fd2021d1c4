// The page device: what a printer device context is to the printing classes, over cairo.
// Every page is drawn into a PDF surface; the PDF is the output file of the PDF printer and,
// for a CUPS queue, the document handed over when it is complete.
//
// Units are device pixels at kPixelsPerInch (600) on every printer; colours are Windows
// colour numbers (blue x 65536 + green x 256 + red); text arrives as 8-bit bytes in the
// font's character set (255 = OEM = code page 852, anything else Windows-1250) or as UTF-16.
//
//        open()                start_doc()               start_page()
//   [closed] ----> [ready] ---------------> [document] <------------> [page]
//                     ^                        |        end_page()
//                     +------- end_doc() ------+
//
//   Rule 1: a PDF is written into a temporary file beside its target and renamed onto it
//           only when the document ends complete; an aborted document, one with nothing
//           drawn, or one whose writing failed leaves no file, and an older file of the
//           target's name stays untouched until then. It gets the rights the umask gives any
//           new file; a CUPS job's file in the temporary folder is its user's alone. The
//           process's umask is never changed.
//   Rule 2: a CUPS job is submitted only at end_doc, never for an aborted document.
//   Rule 3: end_doc says whether the PDF was written or the queue accepted the job, and why
//           not when it was not; nothing in between throws.
//   Rule 4: fonts come from fontconfig with hinting off, so a measuring device (Output::kNone)
//           on the same printer gives exactly the widths that are drawn; text is converted to
//           UTF-8 only here, and a byte the code page cannot map becomes "?".
//   Rule 5: a page's size and orientation are taken from the set-up at start_page; a set-up
//           changed later applies from the next page.
//   Rule 6: with recording on, every operation is appended to recorded() with its arguments
//           in pixels, whatever the output; tests read it.
//   Rule 7: cairo, fontconfig and FreeType are loaded when the first device is made, not when
//           the program starts. Without them a device still opens and lays out (a font has the
//           figures of a face that gives none, every character its average width), nothing is
//           drawn, and end_doc refuses the document with the loader's words.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/print/paper.h"
#include "runtime/print/printers.h"

namespace rt::print {

//! Text alignment codes: one horizontal plus one vertical.
enum TextAlign : int { kAlignLeft = 0, kAlignRight = 2, kAlignCenter = 6, kAlignTop = 0, kAlignBottom = 8, kAlignBaseline = 24 };
//! Background modes of text output.
enum BkMode : int { kTransparent = 1, kOpaque = 2 };
//! The OEM character set: bytes are code page 852.
inline constexpr int kOemCharset = 255;

//! Device capability numbers that get_device_caps answers.
enum DeviceCap : int {
  kTechnology = 2, kHorzSize = 4, kVertSize = 6, kHorzRes = 8, kVertRes = 10, kBitsPixel = 12, kPlanes = 14,
  kNumColors = 24, kRasterCaps = 38, kLogPixelsX = 88, kLogPixelsY = 90, kPhysicalWidth = 110,
  kPhysicalHeight = 111, kPhysicalOffsetX = 112, kPhysicalOffsetY = 113,
};

struct FontRequest {
  std::string face;     //!< as asked ("Times New Roman"); empty: "Arial New"
  int height = 0;       //!< pixels: negative = em height, positive = cell height, 0 = 12 points
  int width = 0;        //!< average character width in pixels; 0: the font's own
  int weight = 400;     //!< 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  int charset = 1;      //!< kOemCharset: bytes are 852; else Windows-1250
};

struct FontMetrics {
  int height = 0;         //!< ascent + descent
  int ascent = 0;
  int descent = 0;
  int average_width = 0;
};

struct FontEntry {
  std::string face;
  bool fixed_pitch = false;
  bool scalable = true;
  int charset = 0;  //!< 238 when the face has the Hungarian letters, else 0
};

struct Pen {
  int style = 0;            //!< 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
  int width = 0;            //!< pixels; 0 draws one pixel wide
  std::uint32_t color = 0;
};

struct Brush {
  int style = 0;                   //!< 0 solid, 1 hollow, 2 hatched
  std::uint32_t color = 0xFFFFFF;
  int hatch = 0;                   //!< 0 horizontal, 1 vertical, 2 and 3 diagonal, 4 cross, 5 diagonal cross
  bool operator==(const Brush&) const = default;
};

//! One recorded operation (rule 6): its name, its numbers in pixels, its text in UTF-8.
//! Text: {x, y, align, width, left edge drawn, baseline drawn}.
struct Op {
  std::string what;
  std::vector<long> args;
  std::string text;
};

//! How a document ended (rule 3).
struct DocOutcome {
  bool delivered = false;  //!< the PDF was written / the queue accepted the job
  bool aborted = false;    //!< nothing was sent on purpose (abort, nothing drawn)
  std::string target;      //!< the file written or the printer's name (UTF-8)
  std::string reason;      //!< why not delivered (UTF-8); empty when delivered or aborted
  int job_id = 0;          //!< the CUPS job, when a queue accepted it
};

enum class Output {
  kDocument,  //!< the printer's output: a PDF file or a CUPS job
  kNone,      //!< measuring only: nothing is drawn anywhere
};

class PageDevice {
 public:
  //! A device for a printer of printers(); nullptr when it does not exist.
  static std::unique_ptr<PageDevice> open(std::string_view printer, const PageSetup& setup,
                                          Output output = Output::kDocument);
  //! Aborts an open document (rule 1).
  ~PageDevice();
  PageDevice(const PageDevice&) = delete;
  PageDevice& operator=(const PageDevice&) = delete;

  //! A device without output on the same printer, set-up and font.
  std::unique_ptr<PageDevice> measuring_twin() const;

  const PrinterInfo& printer() const { return printer_; }
  Output output() const { return output_; }

  // ---- Page set-up (rule 5) ----------------------------------------------------------------
  void set_page_setup(const PageSetup& setup) { setup_ = setup; }
  const PageSetup& page_setup() const { return setup_; }
  //! Physical size of the page in progress, else of the next page.
  int page_width() const;
  int page_height() const;
  PrintableOffsets offsets() const { return offsets_; }
  int device_caps(int index) const;

  // ---- Recording (rule 6) ------------------------------------------------------------------
  void record(bool on) { recording_ = on; }
  const std::vector<Op>& recorded() const { return ops_; }
  void clear_recorded() { ops_.clear(); }

  // ---- Document and pages ------------------------------------------------------------------
  //! Starts a document named `name_852`; `output` is the PDF file (PDF printer only, required).
  bool start_doc(std::string_view name_852, const std::filesystem::path& output);
  DocOutcome end_doc(bool abort);
  bool in_document() const { return in_doc_; }
  bool start_page();
  bool end_page();
  //! Pages ended in this document.
  int pages() const { return pages_; }
  //! Something was drawn since start_doc; on the page in progress.
  bool drawn() const { return drawn_; }
  bool page_drawn() const { return page_drawn_; }

  // ---- Fonts and text ----------------------------------------------------------------------
  bool create_font(const FontRequest& request);
  //! The face fontconfig actually found for the last font (UTF-8).
  const std::string& font_face() const { return face_name_; }
  const FontRequest& font_request() const { return font_; }
  const FontMetrics& font_metrics() const { return metrics_; }
  std::vector<FontEntry> fonts() const;

  void set_text_color(std::uint32_t text, std::uint32_t background);
  void set_bk_mode(int mode);
  int bk_mode() const { return bk_mode_; }
  std::uint32_t bk_color() const { return bk_color_; }

  //! Draws at {x, y} with `align`; `fixed_advance` > 0 sets every character at that step.
  //! Returns the width drawn.
  int text_out(int x, int y, std::string_view bytes, int align, int fixed_advance = 0);
  int text_out_w(int x, int y, std::u16string_view text, int align, int fixed_advance = 0);
  int text_width(std::string_view bytes) const;
  int text_width_w(std::u16string_view text) const;
  //! Text word-wrapped and centred in the rectangle, ellipsis when it does not fit; its height.
  int draw_text(int x1, int y1, int x2, int y2, std::string_view bytes);

  // ---- Pens, brushes and drawing -----------------------------------------------------------
  void set_pen(const Pen& pen);
  const Pen& pen() const { return pen_; }
  void set_brush(const Brush& brush);
  const Brush& brush() const { return brush_; }
  void move_to(int x, int y);
  void line_to(int x, int y);
  void rectangle(int x1, int y1, int x2, int y2, int corner_width = 0, int corner_height = 0);
  void ellipse(int x1, int y1, int x2, int y2);
  //! The arc of the ellipse in the box, counterclockwise from the ray to {x3, y3} to the ray
  //! to {x4, y4}; the same point twice gives the whole ellipse.
  void arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  //! A line from the current position to the arc's start, then the arc; degrees,
  //! counterclockwise positive.
  void angle_arc(int x, int y, int radius, double start, double sweep);
  void fill_rect(int x1, int y1, int x2, int y2, const Brush& brush);
  void begin_path();
  void end_path();
  void stroke_and_fill_path();

 private:
  struct Cairo;
  PageDevice(PrinterInfo printer, PrintableOffsets offsets, const PageSetup& setup, Output output);
  void note(std::string what, std::vector<long> args, std::string text = {});
  std::string to_utf8(std::string_view bytes) const;
  int draw_utf8(int x, int y, const std::string& utf8, int align, int fixed_advance, long chars);
  int measure_utf8(const std::string& utf8) const;
  void mark_drawn();
  void fill_and_stroke_current_path(bool fill);
  void discard_output();

  PrinterInfo printer_;
  PrintableOffsets offsets_;
  PageSetup setup_;
  Output output_;
  std::unique_ptr<Cairo> cairo_;

  bool recording_ = false;
  std::vector<Op> ops_;

  bool in_doc_ = false;
  bool page_open_ = false;
  bool page_drawn_ = false;
  bool drawn_ = false;
  int pages_ = 0;
  int page_w_ = 0;  //!< size of the page in progress
  int page_h_ = 0;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string doc_title_;
  std::string open_error_;  //!< why the output file could not be made, told at end_doc

  FontRequest font_;
  std::string face_name_;
  FontMetrics metrics_;
  std::uint32_t text_color_ = 0;
  std::uint32_t bk_color_ = 0xFFFFFF;
  int bk_mode_ = kOpaque;
  Pen pen_;
  Brush brush_;
  int cur_x_ = 0;
  int cur_y_ = 0;
  bool in_path_ = false;
};

namespace detail {
//! The libraries the next device loads (by default cairo's, fontconfig's and FreeType's);
//! devices made before keep theirs. For tests of a system without them.
void use_graphics_libraries(std::vector<std::string> sonames);
}  // namespace detail

}  // namespace rt::print
