// The page device over cairo: PDF surface, fontconfig fonts, drawing, recording.
//
// Cairo, fontconfig and FreeType come with some twenty libraries of their own (pixman, PNG,
// X11 and XCB, expat, brotli, ...) that every start of the program and its tools would map and
// relocate, though most runs never open a device. They are loaded at the first device (rule 7)
// through a table of the functions this file calls, filled by the late-library loader it
// shares with the printer list over libcups (runtime/core/late_library.h). A module of our own
// drawing code, loaded as the small programs load their dialog (runtime/gui/message_box.h),
// would keep the calls as they were, but the drawing, woven through the device's state here,
// would be cut from it by a binary interface, and the build would carry one more module (or
// the package, the install check and the demo one more file). The table keeps the device one
// piece of code and the installation as it is; a call through it costs what a call through
// the program's own linkage table does.
#include "runtime/print/page_device.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/late_library.h"

namespace rt::print {

// The functions of cairo, fontconfig and FreeType this file calls, looked up at the first
// device (rule 1), each under its own name; null where the libraries or one of them are missing.
// Outside the anonymous namespace: the device's cairo state (PageDevice::Cairo) holds one.
struct Graphics : core::LibraryTable {
  // Each member takes its type from the library's own header through decltype, which is not
  // evaluated and so leaves no link-time reference to the function. The leading "::" is needed
  // because the member carries the same name as the global function.
  decltype(&::cairo_arc) cairo_arc = nullptr;
  decltype(&::cairo_arc_negative) cairo_arc_negative = nullptr;
  decltype(&::cairo_close_path) cairo_close_path = nullptr;
  decltype(&::cairo_create) cairo_create = nullptr;
  decltype(&::cairo_destroy) cairo_destroy = nullptr;
  decltype(&::cairo_fill) cairo_fill = nullptr;
  decltype(&::cairo_fill_preserve) cairo_fill_preserve = nullptr;
  decltype(&::cairo_font_face_destroy) cairo_font_face_destroy = nullptr;
  decltype(&::cairo_font_options_create) cairo_font_options_create = nullptr;
  decltype(&::cairo_font_options_destroy) cairo_font_options_destroy = nullptr;
  decltype(&::cairo_font_options_set_hint_metrics) cairo_font_options_set_hint_metrics = nullptr;
  decltype(&::cairo_font_options_set_hint_style) cairo_font_options_set_hint_style = nullptr;
  decltype(&::cairo_get_matrix) cairo_get_matrix = nullptr;
  decltype(&::cairo_glyph_free) cairo_glyph_free = nullptr;
  decltype(&::cairo_has_current_point) cairo_has_current_point = nullptr;
  decltype(&::cairo_image_surface_create) cairo_image_surface_create = nullptr;
  decltype(&::cairo_line_to) cairo_line_to = nullptr;
  decltype(&::cairo_matrix_init_scale) cairo_matrix_init_scale = nullptr;
  decltype(&::cairo_move_to) cairo_move_to = nullptr;
  decltype(&::cairo_new_path) cairo_new_path = nullptr;
  decltype(&::cairo_pattern_create_for_surface) cairo_pattern_create_for_surface = nullptr;
  decltype(&::cairo_pattern_destroy) cairo_pattern_destroy = nullptr;
  decltype(&::cairo_pattern_set_extend) cairo_pattern_set_extend = nullptr;
  decltype(&::cairo_pattern_set_filter) cairo_pattern_set_filter = nullptr;
  decltype(&::cairo_recording_surface_create) cairo_recording_surface_create = nullptr;
  decltype(&::cairo_rectangle) cairo_rectangle = nullptr;
  decltype(&::cairo_restore) cairo_restore = nullptr;
  decltype(&::cairo_save) cairo_save = nullptr;
  decltype(&::cairo_scale) cairo_scale = nullptr;
  decltype(&::cairo_scaled_font_create) cairo_scaled_font_create = nullptr;
  decltype(&::cairo_scaled_font_destroy) cairo_scaled_font_destroy = nullptr;
  decltype(&::cairo_scaled_font_reference) cairo_scaled_font_reference = nullptr;
  decltype(&::cairo_scaled_font_status) cairo_scaled_font_status = nullptr;
  decltype(&::cairo_scaled_font_text_extents) cairo_scaled_font_text_extents = nullptr;
  decltype(&::cairo_scaled_font_text_to_glyphs) cairo_scaled_font_text_to_glyphs = nullptr;
  decltype(&::cairo_set_dash) cairo_set_dash = nullptr;
  decltype(&::cairo_set_line_width) cairo_set_line_width = nullptr;
  decltype(&::cairo_set_scaled_font) cairo_set_scaled_font = nullptr;
  decltype(&::cairo_set_source) cairo_set_source = nullptr;
  decltype(&::cairo_set_source_rgb) cairo_set_source_rgb = nullptr;
  decltype(&::cairo_show_glyphs) cairo_show_glyphs = nullptr;
  decltype(&::cairo_show_page) cairo_show_page = nullptr;
  decltype(&::cairo_status_to_string) cairo_status_to_string = nullptr;
  decltype(&::cairo_stroke) cairo_stroke = nullptr;
  decltype(&::cairo_stroke_preserve) cairo_stroke_preserve = nullptr;
  decltype(&::cairo_surface_destroy) cairo_surface_destroy = nullptr;
  decltype(&::cairo_surface_finish) cairo_surface_finish = nullptr;
  decltype(&::cairo_surface_status) cairo_surface_status = nullptr;
  decltype(&::cairo_translate) cairo_translate = nullptr;
  decltype(&::cairo_pdf_surface_create_for_stream) cairo_pdf_surface_create_for_stream = nullptr;
  decltype(&::cairo_pdf_surface_set_metadata) cairo_pdf_surface_set_metadata = nullptr;
  decltype(&::cairo_pdf_surface_set_size) cairo_pdf_surface_set_size = nullptr;
  decltype(&::cairo_ft_font_face_create_for_pattern) cairo_ft_font_face_create_for_pattern = nullptr;
  decltype(&::cairo_ft_scaled_font_lock_face) cairo_ft_scaled_font_lock_face = nullptr;
  decltype(&::cairo_ft_scaled_font_unlock_face) cairo_ft_scaled_font_unlock_face = nullptr;
  decltype(&::FcCharSetHasChar) FcCharSetHasChar = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFontList) FcFontList = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
  decltype(&::FcFontSetDestroy) FcFontSetDestroy = nullptr;
  decltype(&::FcObjectSetBuild) FcObjectSetBuild = nullptr;
  decltype(&::FcObjectSetDestroy) FcObjectSetDestroy = nullptr;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternGetBool) FcPatternGetBool = nullptr;
  decltype(&::FcPatternGetCharSet) FcPatternGetCharSet = nullptr;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FT_Get_Sfnt_Table) FT_Get_Sfnt_Table = nullptr;

  // The names looked up must match the members filled. A function newly called in the code below
  // needs both a member above and a find line here, since a member that is not looked up stays
  // null and a call through it would crash.
  void bind(core::SymbolFinder& find) {
    find("cairo_arc", cairo_arc);
    find("cairo_arc_negative", cairo_arc_negative);
    find("cairo_close_path", cairo_close_path);
    find("cairo_create", cairo_create);
    find("cairo_destroy", cairo_destroy);
    find("cairo_fill", cairo_fill);
    find("cairo_fill_preserve", cairo_fill_preserve);
    find("cairo_font_face_destroy", cairo_font_face_destroy);
    find("cairo_font_options_create", cairo_font_options_create);
    find("cairo_font_options_destroy", cairo_font_options_destroy);
    find("cairo_font_options_set_hint_metrics", cairo_font_options_set_hint_metrics);
    find("cairo_font_options_set_hint_style", cairo_font_options_set_hint_style);
    find("cairo_get_matrix", cairo_get_matrix);
    find("cairo_glyph_free", cairo_glyph_free);
    find("cairo_has_current_point", cairo_has_current_point);
    find("cairo_image_surface_create", cairo_image_surface_create);
    find("cairo_line_to", cairo_line_to);
    find("cairo_matrix_init_scale", cairo_matrix_init_scale);
    find("cairo_move_to", cairo_move_to);
    find("cairo_new_path", cairo_new_path);
    find("cairo_pattern_create_for_surface", cairo_pattern_create_for_surface);
    find("cairo_pattern_destroy", cairo_pattern_destroy);
    find("cairo_pattern_set_extend", cairo_pattern_set_extend);
    find("cairo_pattern_set_filter", cairo_pattern_set_filter);
    find("cairo_recording_surface_create", cairo_recording_surface_create);
    find("cairo_rectangle", cairo_rectangle);
    find("cairo_restore", cairo_restore);
    find("cairo_save", cairo_save);
    find("cairo_scale", cairo_scale);
    find("cairo_scaled_font_create", cairo_scaled_font_create);
    find("cairo_scaled_font_destroy", cairo_scaled_font_destroy);
    find("cairo_scaled_font_reference", cairo_scaled_font_reference);
    find("cairo_scaled_font_status", cairo_scaled_font_status);
    find("cairo_scaled_font_text_extents", cairo_scaled_font_text_extents);
    find("cairo_scaled_font_text_to_glyphs", cairo_scaled_font_text_to_glyphs);
    find("cairo_set_dash", cairo_set_dash);
    find("cairo_set_line_width", cairo_set_line_width);
    find("cairo_set_scaled_font", cairo_set_scaled_font);
    find("cairo_set_source", cairo_set_source);
    find("cairo_set_source_rgb", cairo_set_source_rgb);
    find("cairo_show_glyphs", cairo_show_glyphs);
    find("cairo_show_page", cairo_show_page);
    find("cairo_status_to_string", cairo_status_to_string);
    find("cairo_stroke", cairo_stroke);
    find("cairo_stroke_preserve", cairo_stroke_preserve);
    find("cairo_surface_destroy", cairo_surface_destroy);
    find("cairo_surface_finish", cairo_surface_finish);
    find("cairo_surface_status", cairo_surface_status);
    find("cairo_translate", cairo_translate);
    find("cairo_pdf_surface_create_for_stream", cairo_pdf_surface_create_for_stream);
    find("cairo_pdf_surface_set_metadata", cairo_pdf_surface_set_metadata);
    find("cairo_pdf_surface_set_size", cairo_pdf_surface_set_size);
    find("cairo_ft_font_face_create_for_pattern", cairo_ft_font_face_create_for_pattern);
    find("cairo_ft_scaled_font_lock_face", cairo_ft_scaled_font_lock_face);
    find("cairo_ft_scaled_font_unlock_face", cairo_ft_scaled_font_unlock_face);
    find("FcCharSetHasChar", FcCharSetHasChar);
    find("FcConfigSubstitute", FcConfigSubstitute);
    find("FcDefaultSubstitute", FcDefaultSubstitute);
    find("FcFontList", FcFontList);
    find("FcFontMatch", FcFontMatch);
    find("FcFontSetDestroy", FcFontSetDestroy);
    find("FcObjectSetBuild", FcObjectSetBuild);
    find("FcObjectSetDestroy", FcObjectSetDestroy);
    find("FcPatternAddInteger", FcPatternAddInteger);
    find("FcPatternAddString", FcPatternAddString);
    find("FcPatternCreate", FcPatternCreate);
    find("FcPatternDestroy", FcPatternDestroy);
    find("FcPatternGetBool", FcPatternGetBool);
    find("FcPatternGetCharSet", FcPatternGetCharSet);
    find("FcPatternGetInteger", FcPatternGetInteger);
    find("FcPatternGetString", FcPatternGetString);
    find("FT_Get_Sfnt_Table", FT_Get_Sfnt_Table);
  }
};

namespace {

// One loader serves the whole program's devices, and the three libraries stand in it as one set.
// The numbers in the names tie each library to the binary interface that the headers above
// describe. The two Hungarian texts begin the failure messages: a library that cannot be loaded,
// and a function missing from one.
core::LateLibrary<Graphics> graphics_library({{"libcairo.so.2", "libfontconfig.so.1", "libfreetype.so.6"},
                                             "a PDF-rajzoló könyvtár nem tölthető be: ",
                                             "a PDF-rajzoló könyvtárakból hiányzik: "});

// Cairo's user space is points; one scale makes it device pixels.
constexpr double kPointsPerPixel = 72.0 / kPixelsPerInch;

// Needed where a size goes straight to the PDF surface, which counts in points and knows nothing
// of the context's scale. At 600 pixels per inch, 600 pixels give 72 points.
double pt(int pixels) { return pixels * kPointsPerPixel; }

// The lowest byte of a colour is red, the next green, the third blue, so 0x0000FF is pure red and
// 0xFF0000 pure blue. Each byte is divided by 255 because cairo takes channels from 0 to 1.
void set_rgb(const Graphics& lib, cairo_t* cr, std::uint32_t colour) {
  lib.cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                           ((colour >> 16) & 0xFF) / 255.0);
}

// The design figures, at an em of one pixel, of a face that gives none.
struct DesignFigures {
  double ascent;
  double descent;
  double average;
};
// With an em of 100 pixels these give an ascent of 90, a descent of 20, a line of 110 and an
// average character of 50 pixels.
constexpr DesignFigures kNoFigures{0.9, 0.2, 0.5};

// The em of a font in pixels: a negative height is the em, a positive one the cell (ascent +
// descent at an em of one pixel), none 12 points.
double em_of(const FontRequest& request, double cell) {
  // The sign of the height chooses its meaning. With a cell of 1.1, a height of -110 gives an em
  // of 110 pixels, while a height of 110 gives an em of 100, as the cell is then to fill the 110
  // pixels.
  if (request.height < 0) return -request.height;
  if (request.height > 0) return request.height / cell;
  return 100;  // 12 points at 600 pixels per inch
}

// The height is the sum of the two rounded parts and not a rounding of its own, so that a cell
// drawn from ascent to descent is exactly one line high. A positive requested width overrides the
// face's own average.
FontMetrics metrics_of(const FontRequest& request, double ascent, double descent, double average) {
  const double em = em_of(request, ascent + descent);
  FontMetrics metrics;
  metrics.ascent = static_cast<int>(std::lround(ascent * em));
  metrics.descent = static_cast<int>(std::lround(descent * em));
  metrics.height = metrics.ascent + metrics.descent;
  metrics.average_width = request.width > 0 ? request.width : static_cast<int>(std::lround(average * em));
  return metrics;
}

// "Arial New", the default face of the font objects, is no name fontconfig knows; without
// this it would fall to whatever sans face comes first.
std::string family_for(std::string_view face) {
  // The name is compared in upper case, so any spelling of the default name is caught, and an
  // empty name is treated the same way. Other names pass through unchanged for fontconfig to
  // match.
  const std::string up = core::upper(face);
  if (up.empty() || up == "ARIAL NEW") return "Liberation Sans";
  return std::string(face);
}

// The length is chosen by the size of the code point: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, else four. U+0151 gives C5 91: 0x151 >> 6 is 5, put onto C0, and the low six
// bits, 0x11, go onto 80.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes "?" like any unmappable character.
std::string utf16_to_utf8(std::u16string_view text, long* chars) {
  std::string out;
  long n = 0;
  // Both counters advance here, but a surrogate pair moves i once more in the body, so n counts
  // characters and not UTF-16 units. A fixed advance multiplied by n then gives such a pair one
  // cell.
  for (std::size_t i = 0; i < text.size(); ++i, ++n) {
    char32_t c = text[i];
    // The bounds test comes before the look at the next unit, so a high half at the end of the
    // text falls through to the unpaired case.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits above the base of 0x10000. D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    append_utf8(out, c);
  }
  // A caller that needs just the text may pass null for the count.
  if (chars != nullptr) *chars = n;
  return out;
}

long utf8_chars(const std::string& s) {
  long n = 0;
  // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters: C5
  // 91 is one.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// The cairo objects of a device: a 1 x 1 image context for measuring, the PDF surface and
// its context while a document is open, and the current font; none of them without the
// libraries (rule 7).
struct PageDevice::Cairo {
  // Taking this reference is what asks the loader for the libraries, and thus happens as a device
  // is made. When they are missing the pointers below stay null, and the drawing methods test them
  // before they call through the table.
  const Graphics& lib = graphics_library.get();
  cairo_surface_t* measure_surface = nullptr;
  cairo_t* measure = nullptr;
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  // This pointer owns one reference of its own, and the entry in made_fonts owns another. Changing
  // the current font therefore gives up one reference and leaves the remembered font alive.
  cairo_scaled_font_t* font = nullptr;
  double underline_offset = 0;  // below the baseline, pixels
  double underline_thickness = 1;
  // Below zero while no output file is open. The PDF surface may exist all the same, and its bytes
  // are then dropped by write.
  int fd = -1;
  int write_errno = 0;

  // The fonts made so far on this device, by what decides their outlines and size: finding a
  // face through fontconfig costs far more than drawing with it, and a printed list changes
  // between a few fonts on every cell.
  struct MadeFont {
    cairo_scaled_font_t* font = nullptr;
    double underline_offset = 0;
    double underline_thickness = 1;
    std::string face;
    FontMetrics metrics;
  };
  using FontKey = std::tuple<std::string, int, int, bool, bool>;  // face, height, width, bold, italic
  std::map<FontKey, MadeFont> made_fonts;

  Cairo() {
    if (!lib) return;
    measure_surface = lib.cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    measure = lib.cairo_create(measure_surface);
    // The scale is the same as the one a PDF context gets. A scaled font is bound to the matrix it
    // was made with, so fonts made against this context fit the document's context too, and
    // measured and drawn widths agree.
    lib.cairo_scale(measure, kPointsPerPixel, kPointsPerPixel);
  }
  ~Cairo() {
    // The document goes first, because finishing the surface still writes through this object. The
    // fonts follow, with one release for the current font and one for each remembered entry.
    close_document();
    if (font != nullptr) lib.cairo_scaled_font_destroy(font);
    for (auto& [key, made] : made_fonts) lib.cairo_scaled_font_destroy(made.font);
    if (measure == nullptr) return;
    lib.cairo_destroy(measure);
    lib.cairo_surface_destroy(measure_surface);
  }
  // The open PDF surface holds this object's address as its write closure, and the destructor
  // releases raw references. A copy would release them a second time.
  Cairo(const Cairo&) = delete;
  Cairo& operator=(const Cairo&) = delete;

  // Writes the PDF's bytes whole; a failed write is remembered and told at end_doc.
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Cairo*>(closure);
    if (self->fd < 0) return CAIRO_STATUS_SUCCESS;  // no file could be made; told at end_doc
    // A write may take just part of the bytes, so the loop goes on with the rest. An interrupted
    // call is repeated; a call that takes nothing without setting an error is counted as a full
    // disk, so the loop cannot run forever.
    while (length > 0) {
      const ssize_t n = ::write(self->fd, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        self->write_errno = n < 0 ? errno : ENOSPC;
        return CAIRO_STATUS_WRITE_ERROR;
      }
      data += n;
      length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
  }

  // Finishes the surface (the PDF's last bytes go out) and closes the file; the cairo status
  // or the write error, empty when all went out.
  std::string close_document() {
    // The order matters: the context lets go of the surface, finishing the surface sends the last
    // bytes through write, and only then may the file be closed. Pointers and descriptor are reset
    // on the way, so a second call finds nothing to do and returns an empty text.
    std::string error;
    if (cr != nullptr) lib.cairo_destroy(cr);
    cr = nullptr;
    if (pdf != nullptr) {
      lib.cairo_surface_finish(pdf);
      if (lib.cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS)
        error = write_errno != 0 ? std::strerror(write_errno)
                                 : lib.cairo_status_to_string(lib.cairo_surface_status(pdf));
      lib.cairo_surface_destroy(pdf);
      pdf = nullptr;
    }
    if (fd >= 0) {
      // Syncing before the close brings out disk errors that write has not seen, before the file
      // is renamed or handed over. EINVAL is passed over, as it means that the target does not
      // support syncing. The first error found is kept.
      if (error.empty() && ::fsync(fd) != 0 && errno != EINVAL) error = std::strerror(errno);
      if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
      fd = -1;
    }
    // Cleared last, as the error text above is made from it; the next document must not inherit
    // it.
    write_errno = 0;
    return error;
  }
};

std::unique_ptr<PageDevice> PageDevice::open(std::string_view printer, const PageSetup& setup, Output output) {
  // An empty name asks for the default printer. When no printer is found the caller gets null and
  // not a device that fails later.
  std::optional<PrinterInfo> info = printer.empty() ? find_printer(default_printer()) : find_printer(printer);
  if (!info) return nullptr;
  // Worked out as a statement of its own because the next one moves the printer's data out of
  // info.
  const PrintableOffsets offsets = printable_offsets(*info);
  return std::unique_ptr<PageDevice>(new PageDevice(std::move(*info), offsets, setup, output));
}

PageDevice::PageDevice(PrinterInfo printer, PrintableOffsets offsets, const PageSetup& setup, Output output)
    : printer_(std::move(printer)), offsets_(offsets), setup_(setup), output_(output), cairo_(std::make_unique<Cairo>()) {
  FontRequest initial;
  // The same em of 100 pixels that a request without a height gets, so that measuring works before
  // a caller has chosen a font.
  initial.height = -100;
  create_font(initial);
  // Drops the entry the first font may have made, so that a recording begins with what the caller
  // does.
  ops_.clear();
}

PageDevice::~PageDevice() {
  // A document still open when the device goes is aborted: its temporary file is deleted, and
  // nothing reaches the target or the printer.
  if (in_doc_) end_doc(true);
}

std::unique_ptr<PageDevice> PageDevice::measuring_twin() const {
  // The twin has cairo objects of its own and no output, so text can be laid out on it without
  // moving this device's state or marking its page as drawn. It takes over the printer, the
  // margins, the page setup and the font, but not colours, pen or brush.
  auto twin = std::unique_ptr<PageDevice>(new PageDevice(printer_, offsets_, setup_, Output::kNone));
  twin->create_font(font_);
  twin->ops_.clear();
  return twin;
}

void PageDevice::note(std::string what, std::vector<long> args, std::string text) {
  // With recording off nothing is kept. Callers note an operation even where there is no cairo
  // context, so a recording comes out complete on a device without output.
  if (recording_) ops_.push_back({std::move(what), std::move(args), std::move(text)});
}

// An open page keeps the size it was started with, so a change of the setup shows from the next
// page on. With no page open the setup answers.
int PageDevice::page_width() const { return page_open_ ? page_w_ : page_size_pixels(setup_).first; }
int PageDevice::page_height() const { return page_open_ ? page_h_ : page_size_pixels(setup_).second; }

int PageDevice::device_caps(int index) const {
  const int w = page_width();
  const int h = page_height();
  // The printable area is taken as symmetric: CUPS gives the default media's margins.
  const int printable_w = w - 2 * offsets_.left;
  // Sizes in pixels come from this area, and the sizes in millimetres are derived from it. At 600
  // pixels per inch, a page 4960 wide with a left margin of 100 leaves 4760 pixels, and 4760 *
  // 25.4 / 600 rounds to 202 millimetres.
  const int printable_h = h - 2 * offsets_.top;
  switch (index) {
    case kTechnology: return 2;  // a raster printer
    case kHorzSize: return static_cast<int>(std::lround(printable_w * 25.4 / kPixelsPerInch));
    case kVertSize: return static_cast<int>(std::lround(printable_h * 25.4 / kPixelsPerInch));
    case kHorzRes: return printable_w;
    case kVertRes: return printable_h;
    case kBitsPixel: return 24;
    case kPlanes: return 1;
    case kNumColors: return -1;  // more than a palette holds
    case kRasterCaps: return 0;  // no bitmap stretching: bitmaps are not drawn
    case kLogPixelsX:
    case kLogPixelsY: return kPixelsPerInch;
    case kPhysicalWidth: return w;
    case kPhysicalHeight: return h;
    case kPhysicalOffsetX: return offsets_.left;
    case kPhysicalOffsetY: return offsets_.top;
    // An index not handled above answers 0, not an error.
    default: return 0;
  }
}

// ---- Document and pages ----------------------------------------------------------------------

bool PageDevice::start_doc(std::string_view name_852, const std::filesystem::path& output) {
  const Graphics& lib = cairo_->lib;
  if (in_doc_) return false;
  // A PDF printer has nowhere to write without a path. A device without output does not need one,
  // so the test is limited to real documents. Both refusals come before any state is touched.
  if (output_ == Output::kDocument && printer_.is_pdf && output.empty()) return false;
  doc_title_ = core::cp852_to_utf8(name_852);
  // These three are left over from the document before. An old error would make end_doc refuse a
  // good document, and an old temporary name would be deleted by discard_output.
  open_error_.clear();
  target_.clear();
  temp_.clear();
  // Rule 7: without the libraries nothing is written; end_doc refuses with the loader's words.
  if (output_ == Output::kDocument && !lib) open_error_ = lib.failure;
  if (output_ == Output::kDocument && lib) {
    // Rule 1: the temporary file lies beside the target so that the rename cannot cross file
    // systems; a CUPS document waits in the temporary folder until it is handed over.
    // A PDF gets the rights any new file of the user gets (the umask applies at its create);
    // a print job stays its user's own, as the print system reads it as that user.
    std::string prefix;
    unsigned mode = 0600;
    if (printer_.is_pdf) {
      // Made absolute now, so that a change of the working directory while the document is open
      // does not send the rename elsewhere.
      target_ = std::filesystem::absolute(output);
      // For "/home/x/list.pdf" the prefix is "/home/x/.list.pdf.", and the leading dot keeps the
      // unfinished file out of ordinary directory listings.
      prefix = (target_.parent_path() / ("." + target_.filename().string() + ".")).string();
      mode = 0666;
    } else {
      std::error_code ec;
      std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
      if (ec) tmp = "/tmp";
      prefix = (tmp / "vorn-job-").string();
    }
    std::string name;
    cairo_->fd = core::fs::create_unique(prefix, mode, name);
    // A failure here does not stop the document. The error is put into words at once, before
    // another call can change errno, and kept for end_doc; the program lays out its pages as usual
    // meanwhile. temp_ is set on success alone, so there is nothing to delete otherwise.
    if (cairo_->fd < 0)
      open_error_ = std::strerror(errno);
    else
      temp_ = name;
    const auto [w, h] = page_size_pixels(setup_);
    // The closure is the Cairo object itself, which stays at one address for as long as the device
    // owns it.
    cairo_->pdf = lib.cairo_pdf_surface_create_for_stream(&Cairo::write, cairo_.get(), pt(w), pt(h));
    lib.cairo_pdf_surface_set_metadata(cairo_->pdf, CAIRO_PDF_METADATA_TITLE, doc_title_.c_str());
    lib.cairo_pdf_surface_set_metadata(cairo_->pdf, CAIRO_PDF_METADATA_CREATOR, "Vorn");
    cairo_->cr = lib.cairo_create(cairo_->pdf);
    // From here on the drawing code passes pixel coordinates unchanged, and cairo turns them into
    // points.
    lib.cairo_scale(cairo_->cr, kPointsPerPixel, kPointsPerPixel);
  }
  // The document is open even if its file could not be made. No page is open yet, and both drawn
  // flags start at false, so a document ended right away counts as empty.
  in_doc_ = true;
  page_open_ = false;
  page_drawn_ = false;
  drawn_ = false;
  pages_ = 0;
  note("start_doc", {}, doc_title_);
  return true;
}

void PageDevice::discard_output() {
  // Closing comes first so that no bytes are still to be written when the file is deleted. Its
  // error is of no interest for a file that is thrown away. The method also serves after a
  // successful job, where the closing finds nothing left to do and just the temporary file goes.
  cairo_->close_document();
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
  temp_.clear();
}

DocOutcome PageDevice::end_doc(bool abort) {
  DocOutcome outcome;
  if (!in_doc_) {
    outcome.reason = "no document is open";
    return outcome;
  }
  // A document on which nothing was drawn is treated like an aborted one, so no empty file or job
  // comes out of it.
  const bool nothing = !drawn_;
  // A last page that was drawn on but not ended is put out here, while a started page left blank
  // is not. This has to come before in_doc_ is cleared, because end_page refuses to work without
  // an open document.
  if (!abort && !nothing && page_drawn_) end_page();
  in_doc_ = false;
  page_open_ = false;
  note("end_doc", {abort || nothing ? 1L : 0L});
  outcome.target = printer_.is_pdf ? target_.string() : printer_.name;
  // A device without output reports a drawn document as delivered, so the caller's way through the
  // program is the same as with a real one.
  if (abort || nothing || output_ == Output::kNone) {
    discard_output();
    outcome.aborted = abort || nothing;
    outcome.delivered = !outcome.aborted;
    return outcome;
  }
  // The surface has to be finished and the file closed before the rename or the print job, as the
  // end of the PDF is written only then.
  std::string error = cairo_->close_document();
  // When no file could be made, write accepted and dropped the bytes and the closing found no
  // error. The reason kept by start_doc is what stops the document here.
  if (error.empty()) error = open_error_;
  if (!error.empty()) {
    discard_output();
    outcome.reason = error;
    return outcome;
  }
  if (printer_.is_pdf) {
    std::error_code ec;
    // The rename puts the complete file in place of an earlier one in a single step. If it fails,
    // the earlier file is untouched and just the temporary one is removed.
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
      discard_output();
      outcome.reason = ec.message();
      return outcome;
    }
    // The file now lives under its target name, so the old name is forgotten and no later discard
    // tries to delete it.
    temp_.clear();
    outcome.delivered = true;
    return outcome;
  }
  // The print system receives the path of the finished file. The file is removed as soon as this
  // call returns, whether the job was accepted or not; outcome takes over the reason and the job
  // number.
  const JobOutcome job = submit_job(printer_, temp_, doc_title_, setup_);
  discard_output();
  outcome.delivered = job.accepted;
  outcome.reason = job.reason;
  outcome.job_id = job.job_id;
  return outcome;
}

bool PageDevice::start_page() {
  const Graphics& lib = cairo_->lib;
  if (page_open_) return false;
  const auto [w, h] = page_size_pixels(setup_);
  page_w_ = w;
  page_h_ = h;
  // Cairo wants the size of a page set before anything is drawn on it, so a change of paper or
  // orientation takes effect here and not in the middle of a page.
  if (cairo_->pdf != nullptr) lib.cairo_pdf_surface_set_size(cairo_->pdf, pt(w), pt(h));
  // Without an open document the page stays closed and the caller gets false.
  page_open_ = in_doc_;
  page_drawn_ = false;
  note("start_page", {w, h});
  return in_doc_;
}

bool PageDevice::end_page() {
  const Graphics& lib = cairo_->lib;
  // Ending a page that was never started would put a blank sheet out.
  if (!in_doc_ || (!page_open_ && !page_drawn_)) return false;
  if (cairo_->cr != nullptr) lib.cairo_show_page(cairo_->cr);
  page_open_ = false;
  // Drawing may go on without a new start_page. It sets the flag again through mark_drawn, and
  // that is enough for the next end_page or end_doc to put the page out.
  page_drawn_ = false;
  ++pages_;
  note("end_page", {pages_});
  return true;
}

// The first flag belongs to the page and is cleared at its start and end; the second belongs to
// the document and decides in end_doc whether there is anything to deliver. Drawing methods call
// this before they look for a cairo context, so devices without one keep the same account.
void PageDevice::mark_drawn() {
  page_drawn_ = true;
  drawn_ = true;
}

// ---- Fonts ---------------------------------------------------------------------------------

bool PageDevice::create_font(const FontRequest& request) {
  const Graphics& lib = cairo_->lib;
  // The face goes in as requested and not as found, so that a repeated request is met without
  // asking fontconfig, even where another family was substituted.
  const Cairo::FontKey key{request.face, request.height, request.width, request.weight >= 600, request.italic};
  if (const auto made = cairo_->made_fonts.find(key); made != cairo_->made_fonts.end()) {
    // Giving up the old font first does no harm even when it is the same one, because the entry in
    // made_fonts still holds its own reference.
    if (cairo_->font != nullptr) lib.cairo_scaled_font_destroy(cairo_->font);
    cairo_->font = lib.cairo_scaled_font_reference(made->second.font);
    cairo_->underline_offset = made->second.underline_offset;
    cairo_->underline_thickness = made->second.underline_thickness;
    // The whole request is taken over, since underline and character set are not part of the key
    // and may differ from the request that first made the font.
    font_ = request;
    face_name_ = made->second.face;
    metrics_ = made->second.metrics;
    note("font", {request.height, request.width, request.weight, request.italic, request.underline, request.charset},
         face_name_);
    return true;
  }
  const std::string family = family_for(request.face);
  if (!lib) {
    // Rule 7: the figures of a face that gives none, so that a layout runs to end_doc.
    font_ = request;
    face_name_ = family;
    metrics_ = metrics_of(request, kNoFigures.ascent, kNoFigures.descent, kNoFigures.average);
    note("font", {request.height, request.width, request.weight, request.italic, request.underline, request.charset},
         face_name_);
    return true;
  }
  FcPattern* pattern = lib.FcPatternCreate();
  lib.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // The same limit as in the key: 600 and above asks for a bold face, anything less for a regular
  // one.
  lib.FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  lib.FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Fontconfig expects the user's substitution rules and then its own defaults to be applied to a
  // pattern before matching. Without them the match would ignore the configured aliases.
  lib.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  lib.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = lib.FcFontMatch(nullptr, pattern, &result);
  lib.FcPatternDestroy(pattern);
  // Failing here or at the status test below leaves the former font, its metrics and its face name
  // in force.
  if (match == nullptr) return false;
  FcChar8* found = nullptr;
  std::string face_name = family;
  // The match is the nearest font installed, which may be of another family, so the name is read
  // back from it. The text belongs to the match and is copied before the match is destroyed.
  if (lib.FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch) face_name = reinterpret_cast<char*>(found);
  cairo_font_face_t* face = lib.cairo_ft_font_face_create_for_pattern(match);
  lib.FcPatternDestroy(match);

  cairo_font_options_t* options = lib.cairo_font_options_create();
  // Hinting would round outlines and advances to whole pixels of a device. With both kinds off,
  // widths grow evenly with the size and text measures the same here as it comes out in the PDF.
  lib.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  lib.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_matrix_t ctm;
  lib.cairo_get_matrix(cairo_->measure, &ctm);

  // The font's own design figures at an em of one pixel: the Windows cell (win ascent and
  // descent) and the average width, so that heights and widths come out as a printer
  // driver gives them.
  auto make = [&](double sx, double sy) {
    cairo_matrix_t fm;
    lib.cairo_matrix_init_scale(&fm, sx, sy);
    return lib.cairo_scaled_font_create(face, &fm, &ctm, options);
  };
  // These starting values stay in use where the face cannot be locked or does not state a figure.
  double ascent = kNoFigures.ascent, descent = kNoFigures.descent, average = kNoFigures.average;
  double ul_pos = -0.1, ul_thick = 0.05;
  {
    // The size of this font is of no account: it serves to reach the FreeType face, whose figures
    // are in design units. It is thrown away once they are read.
    cairo_scaled_font_t* unit = make(1, 1);
    if (FT_Face ft = lib.cairo_ft_scaled_font_lock_face(unit); ft != nullptr) {
      // Design units divided by the units of the em give fractions of an em: 1854 in an em of 2048
      // is about 0.905. The fallback avoids a division by zero for faces that state no em.
      const double upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
      // The table belongs to the face, so it is read before the unlock and not freed.
      const auto* os2 = static_cast<const TT_OS2*>(lib.FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent / upem;
        descent = os2->usWinDescent / upem;
        if (os2->xAvgCharWidth > 0) average = os2->xAvgCharWidth / upem;
      } else {
        ascent = ft->ascender / upem;
        // FreeType gives the descender as a negative number below the baseline, while the metrics
        // here count it as a positive depth. The average width keeps its starting value on this
        // branch.
        descent = -ft->descender / upem;
      }
      ul_pos = ft->underline_position / upem;
      ul_thick = ft->underline_thickness / upem;
      lib.cairo_ft_scaled_font_unlock_face(unit);
    }
    lib.cairo_scaled_font_destroy(unit);
  }
  const double em = em_of(request, ascent + descent);
  double sx = em;
  // A requested width stretches the font sideways only. With an average of 0.5, a width of 60
  // gives a horizontal em of 120, so an average character comes out 60 pixels wide while the
  // height stays as asked.
  if (request.width > 0) sx = request.width / average;
  cairo_scaled_font_t* scaled = make(sx, em);
  // The scaled font holds its own references to what it needs, so the face and the options can go
  // now, before the status decides which way the method leaves.
  lib.cairo_font_face_destroy(face);
  lib.cairo_font_options_destroy(options);
  // Cairo reports a failure through an object in an error state and not through null, so the
  // status has to be asked.
  if (lib.cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    lib.cairo_scaled_font_destroy(scaled);
    return false;
  }
  if (cairo_->font != nullptr) lib.cairo_scaled_font_destroy(cairo_->font);
  cairo_->font = scaled;
  cairo_->underline_offset = -ul_pos * em;
  cairo_->underline_thickness = std::max(1.0, ul_thick * em);
  font_ = request;
  face_name_ = face_name;
  metrics_ = metrics_of(request, ascent, descent, average);
  // The extra reference belongs to the map and is released by the destructor of Cairo. Entries are
  // not dropped earlier, so a device keeps the fonts it has made for as long as it lives.
  cairo_->made_fonts[key] = {lib.cairo_scaled_font_reference(scaled), cairo_->underline_offset,
                             cairo_->underline_thickness, face_name_, metrics_};
  note("font", {request.height, request.width, request.weight, request.italic, request.underline, request.charset},
       face_name_);
  return true;
}

std::vector<FontEntry> PageDevice::fonts() const {
  const Graphics& lib = cairo_->lib;
  std::vector<FontEntry> list;
  if (!lib) return list;
  // An empty pattern matches every installed font, and the object set limits what is returned to
  // the four properties read below.
  FcPattern* pattern = lib.FcPatternCreate();
  FcObjectSet* objects = lib.FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_SCALABLE, FC_CHARSET, nullptr);
  FcFontSet* set = lib.FcFontList(nullptr, pattern, objects);
  std::set<std::string> seen;
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (lib.FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    FontEntry entry;
    entry.face = reinterpret_cast<char*>(family);
    // Regular, bold and italic faces of one family come as separate fonts. The first one met
    // stands for the family, and the others are skipped.
    if (!seen.insert(entry.face).second) continue;
    int spacing = 0;
    // A font that states no spacing counts as proportional; monospaced and character-cell fonts
    // both pass the comparison.
    entry.fixed_pitch =
        lib.FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    // Counts as scalable unless the font says otherwise, as the variable keeps this value when the
    // property is missing.
    FcBool scalable = FcTrue;
    lib.FcPatternGetBool(set->fonts[i], FC_SCALABLE, 0, &scalable);
    entry.scalable = scalable != FcFalse;
    FcCharSet* chars = nullptr;
    // The test character is U+0151, the Hungarian letter o with double acute. A face that has it
    // is listed with character set 238, another with 0.
    entry.charset = lib.FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch &&
                            lib.FcCharSetHasChar(chars, 0x0151) ? 238 : 0;
    list.push_back(std::move(entry));
  }
  // The family names and character sets read in the loop belong to this set, so it is freed after
  // the entries have taken their copies.
  if (set != nullptr) lib.FcFontSetDestroy(set);
  lib.FcObjectSetDestroy(objects);
  lib.FcPatternDestroy(pattern);
  return list;
}

// ---- Text ----------------------------------------------------------------------------------

std::string PageDevice::to_utf8(std::string_view bytes) const {
  // The character set of the current font decides how bytes are read: code page 852 for the OEM
  // set, code page 1250 for any other. Text must therefore be converted after its font has been
  // chosen.
  return font_.charset == kOemCharset ? core::cp852_to_utf8(bytes) : core::cp1250_to_utf8(bytes);
}

void PageDevice::set_text_color(std::uint32_t text, std::uint32_t background) {
  text_color_ = text;
  bk_color_ = background;
  note("text_color", {static_cast<long>(text), static_cast<long>(background)});
}

void PageDevice::set_bk_mode(int mode) {
  bk_mode_ = mode;
  note("bk_mode", {mode});
}

int PageDevice::measure_utf8(const std::string& utf8) const {
  const Graphics& lib = cairo_->lib;
  // Rule 7: without the libraries every character is of the average width.
  if (cairo_->font == nullptr) return static_cast<int>(utf8_chars(utf8) * metrics_.average_width);
  cairo_text_extents_t ext;
  lib.cairo_scaled_font_text_extents(cairo_->font, utf8.c_str(), &ext);
  // The advance is taken and not the inked width, so blanks at either end count and pieces of text
  // set side by side do not overlap.
  return static_cast<int>(std::lround(ext.x_advance));
}

int PageDevice::draw_utf8(int x, int y, const std::string& utf8, int align, int fixed_advance, long chars) {
  const Graphics& lib = cairo_->lib;
  // A fixed advance takes the place of the font's own widths: five characters at 60 make 300
  // pixels. The alignment, the background and the underline below follow from this width.
  const int width = fixed_advance > 0 ? static_cast<int>(chars * fixed_advance) : measure_utf8(utf8);
  // Each mask takes out a field of two bits, which is then compared as a whole. For x = 1000 and a
  // width of 300, right alignment starts at 700 and centring at 850; anything else starts at x.
  const int horizontal = align & 6;
  const int vertical = align & 24;
  double left = x;
  if (horizontal == kAlignRight) left = x - width;
  if (horizontal == kAlignCenter) left = x - width / 2.0;
  // Unless told otherwise, y is the top of the cell. With an ascent of 90 and a descent of 20, y =
  // 200 puts the baseline at 290, bottom alignment at 180 and baseline alignment at 200.
  double baseline = y + metrics_.ascent;
  if (vertical == kAlignBottom) baseline = y - metrics_.descent;
  if (vertical == kAlignBaseline) baseline = y;
  // The drawn box's left edge and baseline go with the arguments, so alignment can be checked.
  note("text", {x, y, align, width, std::lround(left), std::lround(baseline)}, utf8);
  if (utf8.empty()) return width;  // an empty text puts nothing on the page
  mark_drawn();
  cairo_t* cr = cairo_->cr;
  if (cr == nullptr) return width;
  // The background covers the whole cell over the measured width, and has to be painted before the
  // glyphs.
  if (bk_mode_ == kOpaque) {
    set_rgb(lib, cr, bk_color_);
    lib.cairo_rectangle(cr, left, baseline - metrics_.ascent, width, metrics_.height);
    lib.cairo_fill(cr);
  }
  set_rgb(lib, cr, text_color_);
  lib.cairo_set_scaled_font(cr, cairo_->font);
  // A null pointer with a count of zero lets cairo allocate the array, which is why it is given
  // back with cairo_glyph_free.
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (lib.cairo_scaled_font_text_to_glyphs(cairo_->font, left, baseline, utf8.c_str(), static_cast<int>(utf8.size()),
                                       &glyphs, &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
    // Cairo has placed the glyphs by their own advances, and here they are moved onto an even
    // grid: with left = 100 and an advance of 60, the third glyph stands at 220. The vertical
    // positions stay.
    if (fixed_advance > 0)
      for (int i = 0; i < count; ++i) glyphs[i].x = left + static_cast<double>(i) * fixed_advance;
    lib.cairo_show_glyphs(cr, glyphs, count);
    lib.cairo_glyph_free(glyphs);
  }
  // The line is drawn by hand, as the font request's underline is no property of the scaled font.
  // It runs over the full advance width, blanks included.
  if (font_.underline) {
    lib.cairo_set_line_width(cr, cairo_->underline_thickness);
    lib.cairo_move_to(cr, left, baseline + cairo_->underline_offset);
    lib.cairo_line_to(cr, left + width, baseline + cairo_->underline_offset);
    lib.cairo_stroke(cr);
  }
  return width;
}

int PageDevice::text_out(int x, int y, std::string_view bytes, int align, int fixed_advance) {
  // Both code pages have one byte to a character, so the number of bytes is the number of
  // characters that a fixed advance needs.
  return draw_utf8(x, y, to_utf8(bytes), align, fixed_advance, static_cast<long>(bytes.size()));
}

int PageDevice::text_out_w(int x, int y, std::u16string_view text, int align, int fixed_advance) {
  long chars = 0;
  const std::string utf8 = utf16_to_utf8(text, &chars);
  return draw_utf8(x, y, utf8, align, fixed_advance, chars);
}

int PageDevice::text_width(std::string_view bytes) const { return measure_utf8(to_utf8(bytes)); }

int PageDevice::text_width_w(std::u16string_view text) const { return measure_utf8(utf16_to_utf8(text, nullptr)); }

int PageDevice::draw_text(int x1, int y1, int x2, int y2, std::string_view bytes) {
  const int box_w = x2 - x1;
  // The height is a divisor further down, so it must not be zero.
  const int line_h = std::max(1, metrics_.height);
  const std::string ellipsis = "...";
  // Words split on blanks; lines filled greedily; a word wider than the box stands alone.
  std::vector<std::string> words;
  for (std::size_t i = 0; i < bytes.size();) {
    while (i < bytes.size() && bytes[i] == ' ') ++i;
    std::size_t j = i;
    while (j < bytes.size() && bytes[j] != ' ') ++j;
    // The text is cut into words while still in its code page, where a blank is one byte, and
    // converted word by word. Runs of blanks vanish here, and single blanks come back when words
    // are joined.
    if (j > i) words.push_back(to_utf8(bytes.substr(i, j - i)));
    i = j;
  }
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    // The joined line is measured anew and not added up from its words, so the test uses the very
    // text that will be drawn.
    if (!lines.empty() && measure_utf8(lines.back() + " " + word) <= box_w)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  // A box 250 pixels high with lines of 110 holds two. A box lower than one line still shows one.
  const std::size_t fit = static_cast<std::size_t>(std::max(1, (y2 - y1) / line_h));
  // Noted before the resize, because afterwards nothing shows that lines were dropped.
  const bool cut = lines.size() > fit;
  if (cut) lines.resize(fit);
  // The ellipsis closes a line that is cut or wider than the box, whole characters taken off.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // The last line kept gets the ellipsis even when it fits by itself, as a sign that text
    // follows which is not shown.
    const bool closes = cut && i + 1 == lines.size();
    if (!closes && measure_utf8(line) <= box_w) continue;
    std::string shown = line;
    while (!shown.empty() && measure_utf8(shown + ellipsis) > box_w) {
      shown.pop_back();
      while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    }
    line = shown + ellipsis;
  }
  note("draw_text", {x1, y1, x2, y2, static_cast<long>(lines.size()) * line_h}, std::string(to_utf8(bytes)));
  // The lines go through draw_utf8, which would note each of them. Recording is paused so that the
  // call stands in the list as the one entry made above, and is then put back as it was.
  const bool was_recording = recording_;
  recording_ = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int w = measure_utf8(lines[i]);
    // Each line is centred by itself: a line of 300 in a box of 1000 starts 350 pixels from the
    // left edge. The lines begin at the top of the box and follow one another by the line height.
    draw_utf8(x1 + (box_w - w) / 2, y1 + static_cast<int>(i) * line_h, lines[i], kAlignLeft | kAlignTop, 0,
              utf8_chars(lines[i]));
  }
  recording_ = was_recording;
  return static_cast<int>(lines.size()) * line_h;
}

// ---- Pens, brushes and shapes --------------------------------------------------------------

void PageDevice::set_pen(const Pen& pen) {
  // Kept and not applied: cairo's source, line width and dashes are set from it each time a shape
  // is drawn, since text and fills use the same context in between.
  pen_ = pen;
  note("pen", {pen.style, pen.width, static_cast<long>(pen.color)});
}

void PageDevice::set_brush(const Brush& brush) {
  brush_ = brush;
  note("brush", {brush.style, static_cast<long>(brush.color), brush.hatch});
}

namespace {

void apply_pen(const Graphics& lib, cairo_t* cr, const Pen& pen) {
  set_rgb(lib, cr, pen.color);
  // A width of zero still draws a line of one pixel.
  const double w = std::max(1, pen.width);
  lib.cairo_set_line_width(cr, w);
  // The lengths are in pixels and do not grow with the pen's width. At 600 pixels per inch, 24
  // pixels are about one millimetre.
  static const double dash[] = {24, 8};
  static const double dot[] = {4, 4};
  static const double dash_dot[] = {24, 8, 4, 8};
  static const double dash_dot_dot[] = {24, 8, 4, 8, 4, 8};
  switch (pen.style) {
    case 1: lib.cairo_set_dash(cr, dash, 2, 0); break;
    case 2: lib.cairo_set_dash(cr, dot, 2, 0); break;
    case 3: lib.cairo_set_dash(cr, dash_dot, 4, 0); break;
    case 4: lib.cairo_set_dash(cr, dash_dot_dot, 6, 0); break;
    // The dashes stay in the context from one shape to the next, so a solid pen has to clear them.
    default: lib.cairo_set_dash(cr, nullptr, 0, 0); break;
  }
}

// Style 5 is the pen that leaves a shape without an outline.
bool pen_draws(const Pen& pen) { return pen.style != 5; }

// A hatch is a repeating tile of lines about a millimetre apart.
void apply_brush(const Graphics& lib, cairo_t* cr, const Brush& brush) {
  if (brush.style != 2) {
    set_rgb(lib, cr, brush.color);
    return;
  }
  constexpr double kTile = 24;
  const cairo_rectangle_t extent{0, 0, kTile, kTile};  // a repeat needs a bounded tile
  // The content has an alpha channel, so the room between the hatch lines stays transparent and
  // what was drawn before shows through.
  cairo_surface_t* tile = lib.cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extent);
  cairo_t* t = lib.cairo_create(tile);
  set_rgb(lib, t, brush.color);
  lib.cairo_set_line_width(t, 2);
  auto line = [&](double ax, double ay, double bx, double by) {
    lib.cairo_move_to(t, ax, ay);
    lib.cairo_line_to(t, bx, by);
  };
  // Hatches 0 and 1 are one horizontal and one vertical line through the middle of the tile, 2 and
  // 3 the falling and the rising diagonal. 4 combines the first two and 5 the diagonals. The lines
  // run from edge to edge, so neighbouring tiles join into unbroken lines.
  const int h = brush.hatch;
  if (h == 0 || h == 4) line(0, kTile / 2, kTile, kTile / 2);
  if (h == 1 || h == 4) line(kTile / 2, 0, kTile / 2, kTile);
  if (h == 2 || h == 5) line(0, 0, kTile, kTile);
  if (h == 3 || h == 5) line(0, kTile, kTile, 0);
  lib.cairo_stroke(t);
  lib.cairo_destroy(t);
  cairo_pattern_t* pattern = lib.cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, and further down the context holds one to the
  // pattern, so each can be released here as soon as it has been passed on.
  lib.cairo_surface_destroy(tile);
  lib.cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  lib.cairo_pattern_set_filter(pattern, CAIRO_FILTER_FAST);
  lib.cairo_set_source(cr, pattern);
  lib.cairo_pattern_destroy(pattern);
}

// Style 1 is the brush that leaves the inside of a shape empty.
bool brush_fills(const Brush& brush) { return brush.style != 1; }

}  // namespace

void PageDevice::fill_and_stroke_current_path(bool fill) {
  const Graphics& lib = cairo_->lib;
  cairo_t* cr = cairo_->cr;
  // The fill comes first, so that the inner half of the outline lies over it. Both steps keep the
  // path, which is dropped at the end so that it does not join the next shape. Callers make sure
  // that a cairo context exists.
  if (fill && brush_fills(brush_)) {
    apply_brush(lib, cr, brush_);
    lib.cairo_fill_preserve(cr);
  }
  if (pen_draws(pen_)) {
    apply_pen(lib, cr, pen_);
    lib.cairo_stroke_preserve(cr);
  }
  lib.cairo_new_path(cr);
}

void PageDevice::move_to(int x, int y) {
  const Graphics& lib = cairo_->lib;
  // The device keeps the current position itself, so it is right on devices without a cairo
  // context and outlives the paths that cairo throws away after each shape.
  cur_x_ = x;
  cur_y_ = y;
  note("move_to", {x, y});
  if (in_path_ && cairo_->cr != nullptr) lib.cairo_move_to(cairo_->cr, x, y);
}

void PageDevice::line_to(int x, int y) {
  const Graphics& lib = cairo_->lib;
  note("line_to", {cur_x_, cur_y_, x, y});
  mark_drawn();
  if (cairo_t* cr = cairo_->cr; cr != nullptr) {
    if (in_path_) {
      // A shape drawn between begin_path and here empties cairo's path and its current point with
      // it. The line then starts from the position the device has kept.
      if (!lib.cairo_has_current_point(cr)) lib.cairo_move_to(cr, cur_x_, cur_y_);
      lib.cairo_line_to(cr, x, y);
    } else {
      // Outside a path bracket each line is a shape of its own, stroked at once with the current
      // pen and not filled.
      lib.cairo_new_path(cr);
      lib.cairo_move_to(cr, cur_x_, cur_y_);
      lib.cairo_line_to(cr, x, y);
      fill_and_stroke_current_path(false);
    }
  }
  cur_x_ = x;
  cur_y_ = y;
}

void PageDevice::rectangle(int x1, int y1, int x2, int y2, int corner_width, int corner_height) {
  const Graphics& lib = cairo_->lib;
  note("rectangle", {x1, y1, x2, y2, corner_width, corner_height});
  mark_drawn();
  cairo_t* cr = cairo_->cr;
  if (cr == nullptr) return;
  lib.cairo_new_path(cr);
  if (corner_width > 0 && corner_height > 0) {
    // The corner sizes are the full width and height of the corner's ellipse, so half of each is a
    // radius, held to half the box. A corner width of 40 in a box 60 wide gives min(20, 30) = 20.
    const double rx = std::min(corner_width / 2.0, (x2 - x1) / 2.0);
    const double ry = std::min(corner_height / 2.0, (y2 - y1) / 2.0);
    auto corner = [&](double cx, double cy, double from) {
      // The scale turns a unit circle into an elliptical quarter. It is undone before the outline
      // is stroked, as otherwise the pen would be stretched along with the corner.
      lib.cairo_save(cr);
      lib.cairo_translate(cr, cx, cy);
      lib.cairo_scale(cr, rx, ry);
      lib.cairo_arc(cr, 0, 0, 1, from, from + std::numbers::pi / 2);
      lib.cairo_restore(cr);
    };
    // The corners go clockwise from the top right. Cairo joins the end of one arc to the start of
    // the next with a straight line, which makes the sides; closing the path adds the last one.
    corner(x2 - rx, y1 + ry, -std::numbers::pi / 2);
    corner(x2 - rx, y2 - ry, 0);
    corner(x1 + rx, y2 - ry, std::numbers::pi / 2);
    corner(x1 + rx, y1 + ry, std::numbers::pi);
    lib.cairo_close_path(cr);
  } else {
    lib.cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  }
  fill_and_stroke_current_path(true);
}

namespace {

// The path of an ellipse arc in the box, in cairo's clockwise-positive angles.
void ellipse_path(const Graphics& lib, cairo_t* cr, int x1, int y1, int x2, int y2, double from, double to,
                  bool counterclockwise) {
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  // Half a pixel is the least radius, since scaling by zero would put the cairo context into an
  // error state and stop all further drawing on it. Absolute values let the corners of the box be
  // given in either order.
  const double rx = std::max(0.5, std::abs(x2 - x1) / 2.0), ry = std::max(0.5, std::abs(y2 - y1) / 2.0);
  lib.cairo_save(cr);
  lib.cairo_translate(cr, cx, cy);
  lib.cairo_scale(cr, rx, ry);
  if (counterclockwise)
    lib.cairo_arc_negative(cr, 0, 0, 1, from, to);
  else
    lib.cairo_arc(cr, 0, 0, 1, from, to);
  lib.cairo_restore(cr);
}

}  // namespace

void PageDevice::ellipse(int x1, int y1, int x2, int y2) {
  const Graphics& lib = cairo_->lib;
  note("ellipse", {x1, y1, x2, y2});
  mark_drawn();
  cairo_t* cr = cairo_->cr;
  if (cr == nullptr) return;
  lib.cairo_new_path(cr);
  ellipse_path(lib, cr, x1, y1, x2, y2, 0, 2 * std::numbers::pi, false);
  lib.cairo_close_path(cr);
  fill_and_stroke_current_path(true);
}

void PageDevice::arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const Graphics& lib = cairo_->lib;
  note("arc", {x1, y1, x2, y2, x3, y3, x4, y4});
  mark_drawn();
  cairo_t* cr = cairo_->cr;
  if (cr == nullptr) return;
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
  const double rx = std::max(0.5, std::abs(x2 - x1) / 2.0), ry = std::max(0.5, std::abs(y2 - y1) / 2.0);
  // The two points give directions from the centre and need not lie on the ellipse. Dividing by
  // the radii moves them into the unit circle that ellipse_path draws. In the box 0, 0, 200, 100
  // the point (200, 50) gives 0 and (100, 0) gives -pi/2, the top.
  const double from = std::atan2((y3 - cy) / ry, (x3 - cx) / rx);
  double to = std::atan2((y4 - cy) / ry, (x4 - cx) / rx);
  // Equal points mean the whole ellipse. Equal angles would give an arc of no length, so the end
  // is set one full turn further on, counterclockwise.
  if (x3 == x4 && y3 == y4) to = from - 2 * std::numbers::pi;
  lib.cairo_new_path(cr);
  ellipse_path(lib, cr, x1, y1, x2, y2, from, to, true);
  fill_and_stroke_current_path(false);
}

void PageDevice::angle_arc(int x, int y, int radius, double start, double sweep) {
  const Graphics& lib = cairo_->lib;
  const double a0 = start * std::numbers::pi / 180;
  const double a1 = (start + sweep) * std::numbers::pi / 180;
  // Angles count counterclockwise from the right, so the sine is subtracted from y. With centre
  // (100, 100), radius 50, start 0 and sweep 90 the arc ends at (100, 50).
  const int end_x = static_cast<int>(std::lround(x + radius * std::cos(a1)));
  const int end_y = static_cast<int>(std::lround(y - radius * std::sin(a1)));
  note("angle_arc", {x, y, radius, std::lround(start), std::lround(sweep)});
  mark_drawn();
  if (cairo_t* cr = cairo_->cr; cr != nullptr) {
    // The figure begins with a line from the current position to the start of the arc. Outside a
    // path bracket it starts a new path; inside one it continues the path there is.
    if (!in_path_) {
      lib.cairo_new_path(cr);
      lib.cairo_move_to(cr, cur_x_, cur_y_);
    } else if (!lib.cairo_has_current_point(cr)) {
      lib.cairo_move_to(cr, cur_x_, cur_y_);
    }
    // y grows downwards: counterclockwise on paper is the negative direction in cairo.
    lib.cairo_line_to(cr, x + radius * std::cos(a0), y - radius * std::sin(a0));
    if (sweep >= 0)
      lib.cairo_arc_negative(cr, x, y, radius, -a0, -a1);
    else
      lib.cairo_arc(cr, x, y, radius, -a0, -a1);
    if (!in_path_) fill_and_stroke_current_path(false);
  }
  // The position moves to the end of the arc, with or without a cairo context, so that a following
  // line_to goes on from there.
  cur_x_ = end_x;
  cur_y_ = end_y;
}

void PageDevice::fill_rect(int x1, int y1, int x2, int y2, const Brush& brush) {
  const Graphics& lib = cairo_->lib;
  note("fill_rect", {x1, y1, x2, y2, static_cast<long>(brush.color), brush.style, brush.hatch});
  mark_drawn();
  cairo_t* cr = cairo_->cr;
  // Uses the brush it is given and leaves the device's own brush and pen alone, so no outline is
  // drawn. The rectangle counts as drawn even when the brush fills nothing.
  if (cr == nullptr || !brush_fills(brush)) return;
  lib.cairo_new_path(cr);
  lib.cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
  apply_brush(lib, cr, brush);
  lib.cairo_fill(cr);
}

void PageDevice::begin_path() {
  const Graphics& lib = cairo_->lib;
  in_path_ = true;
  note("begin_path", {});
  if (cairo_->cr != nullptr) {
    lib.cairo_new_path(cairo_->cr);
    // Gives the path its starting point, so that a first line_to without a move_to begins at the
    // current position.
    lib.cairo_move_to(cairo_->cr, cur_x_, cur_y_);
  }
}

void PageDevice::end_path() {
  // Ends the collecting only. Cairo's path stays in the context, where stroke_and_fill_path finds
  // it.
  in_path_ = false;
  note("end_path", {});
}

void PageDevice::stroke_and_fill_path() {
  const Graphics& lib = cairo_->lib;
  note("stroke_and_fill_path", {});
  mark_drawn();
  in_path_ = false;
  if (cairo_->cr != nullptr) {
    // Closing joins the end of the last figure to its start, so the outline is complete as well as
    // the fill. The path is used up by this call.
    lib.cairo_close_path(cairo_->cr);
    fill_and_stroke_current_path(true);
  }
}

namespace detail {

// The loader is local to this file, so other code can change its list of library names only
// through this function.
void use_graphics_libraries(std::vector<std::string> sonames) { graphics_library.use(std::move(sonames)); }

}  // namespace detail

}  // namespace rt::print
