// Printed and PDF output of lists and of the manual.
#include "reports/fokwnyomt.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "docout/getfolder.h"
#include "docout/tprinter.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "reports/foktablakez.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/error.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/memo_text.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

using docout::TPrinterBase;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;
using namespace rt::core::literals;

namespace {

// The colours of printed documents.
constexpr std::uint32_t kBlack = 0;
// Colours are packed with red in the lowest byte and blue in the highest: kRed is 255, and
// kDarkBlue is 139 * 65536 = 9109504. A web-style RRGGBB value has to be turned round before it is
// added here.
constexpr std::uint32_t kWhite = 16777215;
constexpr std::uint32_t kDarkBlue = 9109504;
constexpr std::uint32_t kLightGrey = 15066597;
constexpr std::uint32_t kSilver = 11119017;
constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kGreyGreen = 9419919;

constexpr const char* kFace = "Times New Roman";
constexpr int kOem = 255;
constexpr int kNormal = 400;
constexpr int kBold = 700;

void font(TPrinterBase& p, double points, int weight) {
  p.SetFont(std::string(kFace), points, Value(), weight, false, false, kOem, true);
}

docout::TFont grid_font(int weight = kNormal) { return docout::TFont(kFace, 10, {0, 0}, weight, false, false, kOem, true); }

// Never gives back a null: an alias that is not open raises the no_alias error, so callers use the
// reference unchecked. The grid callbacks look the area up again by this name at each call.
WorkArea& alias_area(const char* alias) {
  WorkArea* a = rt::dbf::workspace().find(alias);
  if (a == nullptr) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, alias);
  return *a;
}

// A field that holds no text reads as an empty string. Nothing is trimmed here: CELLAINFO and
// CELLAKERET are read by character position, so leading blanks in them count.
std::string text_value(WorkArea& a, const char* field) {
  const Value v = a.get(field);
  return v.is_text() ? v.as_text() : std::string();
}

// Counts from 1 and answers a blank outside the string, so a marking field shorter than the column
// count leaves the remaining columns unmarked: nth_letter("45", 3) is ' '.
char nth_letter(std::string_view s, int n) {
  return n >= 1 && n <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(n - 1)] : ' ';
}

// The company's name as the page heading shows it: the open partner record's, else the one
// the program opened the company with.
std::string heading_company_name() {
  // Only a PARTNER area standing on a record counts. Once it does, its NEV is used even when
  // blank; the stored company name is for a closed or empty area.
  if (WorkArea* partner = rt::dbf::workspace().find("PARTNER"); partner != nullptr && !partner->eof())
    return alltrim(text_value(*partner, "NEV"));
  return alltrim(framework::ui_state().company_name);
}

std::string str3(int n) { return rt::core::padl(std::to_string(n), 3); }

// Rule 1: the PDF printer's folder comes from the folder kept for printed lists. The folder
// chooser answers in UTF-8; the printer takes its texts in 852.
void bind_pdf_folder() {
  docout::SETPDFPATH(Value::block([](std::span<const Value>) -> Value {
    return Value(rt::core::utf8_to_cp852(docout::MAPPAVALASZT("ms_pdf")));
  }));
}

// The start of every document: margins (top and bottom, left and right), page heading and
// footing, 10 pt, the first page.
void first_page(TPrinterBase& p, double vertical, double horizontal, const TPrinterBase::PageCallback& header,
                const TPrinterBase::PageCallback& footer) {
  // Margins, callbacks and font are set before StartPage, because the first page's heading is
  // drawn with them. The page number goes back to 0 right before it, so the count starts afresh
  // with each document.
  p.SetMargin(vertical, horizontal, vertical, horizontal);
  p.pageHeader = header;
  p.pageFooter = footer;
  font(p, 10, kNormal);
  p.pageNumber = 0;
  p.StartPage();
}

// Rule 3: the end of every document; whether it was delivered.
bool finish(TPrinterBase& p) {
  // LastOutcome is read only after EndDoc has closed the document. There are three ends: delivered
  // gives a notice and true, aborted gives false in silence, and the rest show the target with the
  // reason, if there is one, and give false.
  p.EndDoc();
  const rt::print::DocOutcome& outcome = p.LastOutcome;
  if (outcome.delivered) {
    framework::W_UZENET(19, "Nyomtatásra elküldve."_852, "zold", {}, std::nullopt, "");
    return true;
  }
  if (outcome.aborted) return false;
  std::string why = "A dokumentum nem került nyomtatásra: "_852 + rt::core::utf8_to_cp852(outcome.target);
  if (!outcome.reason.empty()) why += ";" + rt::core::utf8_to_cp852(outcome.reason);
  framework::W_UZENET(why);
  return false;
}

// ---- The grid of a list ------------------------------------------------------------------------

bool rule_row(WorkArea& tabla) { return is_rule_row(tabla); }

// A value that is not a number counts as 0, which no case of the spacing switches matches, so such
// a row prints as a plain one.
int sorinfo_of(WorkArea& tabla) {
  const Value v = tabla.get("SORINFO");
  return v.is_number() ? static_cast<int>(v.as_number()) : 0;
}


// The lines of a text parted at its line feeds.
std::vector<std::string> lines_of(std::string_view text) {
  // Starts with one line, so an empty text gives one empty line, and "a\n" gives "a" and an empty
  // one.
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// What a value is measured as: the printed form with room to spare, as the widths of the
// widest values of the lists were found to need.
std::string measured_text(const ColumnParam& p, const Value& v) {
  // The added letters are padding for the measurement and are never printed. A date is measured in
  // its eight-digit form plus one "w"; an empty date leaves just the "w".
  switch (p.type) {
    case 'N':
    case 'M':
    case 'Z': return services::ERTEK_STRING(v, " ") + "ww";
    case 'D': return (v.is_date() && v.as_date() != 0 ? rt::core::dtos(v.as_date()) : std::string()) + "w";
    case 'R': return printed_year_month(v) + "W";
    default: break;
  }
  std::string t = v.is_text() ? v.as_text() : v.to_display();
  // A memo is as wide as its widest line as the editor wrapped it.
  std::string widest;
  // Both kinds of break become a bare line feed, so lines_of can part them. The widest line is
  // picked by its number of characters; only that one is then measured in the font.
  const std::string lines = rt::core::strtran(rt::core::strtran(t, "\r\n", "\n"), rt::widgets::kSoftBreak, "\n");
  for (const std::string& line : lines_of(lines))
    if (line.size() > widest.size()) widest = line;
  return alltrim(widest) + "w";
}

// The types whose columns keep their measured width even when the list is wider than the page; see
// fixwidth in TABLA.
bool numeric_or_date(char type) { return std::string_view("NMZRD").find(type) != std::string_view::npos; }

// Step 6: the widths the columns need, each the widest of its heading and its values.
std::vector<int> measure_widths(TPrinterBase& p, WorkArea& tabla, const std::vector<std::string>& lower,
                                int columns) {
  // Measures on p.work when the printer has one, else on the printer itself. The font changes on
  // that same object, so it is saved here and put back before returning.
  TPrinterBase& m = p.work ? *p.work : p;
  const docout::TFont before = m.GetFont();
  std::vector<int> widths(static_cast<std::size_t>(columns), 0);
  const auto widen = [&widths](int i, int w) { widths[static_cast<std::size_t>(i)] = std::max(widths[static_cast<std::size_t>(i)], w); };
  // Bold texts are measured after the normal ones, so the font changes twice, not per cell.
  std::vector<std::pair<int, std::string>> bold;
  // Only the lower headings take part in the measuring. A span caption stands over several columns
  // and does not widen any of them.
  for (int i = 0; i < columns; ++i) bold.emplace_back(i, lower[static_cast<std::size_t>(i)]);
  std::optional<framework::BusyNote> busy;
  busy.emplace();
  m.SetFont2(grid_font());
  // Taken while the normal grid font is set and added once to each finished width, so a column
  // without any text still gets room. With a character width of 20, a widest text of 300 gives a
  // column of 340.
  const int two_chars = 2 * m.GetCharWidth();
  for (tabla.go_top(); !tabla.eof(); tabla.skip(1)) {
    framework::TURELMET_TICK();
    const std::string info = text_value(tabla, "CELLAINFO");
    const RowRead row = read_row(columns);
    for (int i = 0; i < columns; ++i) {
      std::string t = measured_text(row.params[static_cast<std::size_t>(i)], row.values[static_cast<std::size_t>(i)]);
      const char c = nth_letter(info, i + 1);
      // The same test picks the bold font in TABLA's cell callback. The two must stay alike, or
      // bold texts would be measured in the narrower normal font and no longer fit their column.
      if (c == '4' || c == '5')
        bold.emplace_back(i, std::move(t));
      else
        widen(i, m.GetTextWidth(t));
    }
  }
  m.SetFont2(grid_font(kBold));
  for (const auto& [i, t] : bold) widen(i, m.GetTextWidth(t));
  m.SetFont2(before);
  busy.reset();
  for (int& w : widths) w += two_chars;
  return widths;
}

// CELLAKERET: extra borders of one cell, three characters per column.
void cell_borders(TPrinterBase& p, const docout::TRect& r, std::string_view group, bool grid_lines) {
  // The group reads side, colour, width. F is all four sides, 1 is top and left, 2 is top and
  // right, and T, L, R or B is that side alone. So "1B2" draws the top and left lines in dark blue
  // with a width of 12. A blank side draws nothing, an unknown or missing colour is black, and a
  // missing digit counts as 0.
  const char sides = group.size() > 0 ? group[0] : ' ';
  if (sides == ' ') return;
  std::uint32_t colour = kBlack;
  switch (group.size() > 1 ? group[1] : 'F') {
    case 'R': colour = kRed; break;
    case 'G': colour = kGreyGreen; break;
    case 'B': colour = kDarkBlue; break;
    default: break;
  }
  const char digit = group.size() > 2 ? group[2] : '0';
  const int d = digit >= '0' && digit <= '9' ? digit - '0' : 0;
  // Digits 0 to 4 give widths 10 to 14, while 5 to 9 are taken as they are; a higher digit is
  // therefore not always a thicker line: 4 gives 14, but 5 gives 5.
  const int width = d < 5 ? 10 + d : d;
  const auto has = [sides](char side) {
    if (sides == 'F') return true;
    if (sides == '1') return side == 'T' || side == 'L';
    if (sides == '2') return side == 'T' || side == 'R';
    return sides == side;
  };
  // With grid lines on, the bottom border and the lower ends of the side lines stop 10 units short
  // of the cell's edge, which keeps them off the grid's own line there.
  const int bottom = grid_lines ? r.bottom() - 10 : r.bottom();
  const docout::TPen before = p.getpen();
  p.setpen(0, width, colour);
  if (has('T')) p.Line(r.left(), r.top(), r.right(), r.top());
  if (has('L')) p.Line(r.left(), r.top(), r.left(), bottom);
  if (has('R')) p.Line(r.right(), r.top(), r.right(), bottom);
  if (has('B')) p.Line(r.left(), bottom, r.right(), bottom);
  p.setpen(before);
}

}  // namespace

// ---- Toner saving ------------------------------------------------------------------------------

bool toner_saving() {
  // Answers false when the table is missing, has no record or holds no logical value in the field;
  // only the first record is looked at. The file is tested first, so a missing table does not
  // become an open error.
  const rt::core::fs::Path folder = framework::data_state().PATH1;
  if (!rt::core::fs::file_exists(folder / "razon.dbf")) return false;
  framework::OwnerScope tables("FOKWNYOMT.TAKAREKOS");
  WorkArea& razon = tables.open("razon", folder);
  razon.go_top();
  if (razon.eof()) return false;
  const Value v = razon.get("TAKAREKOS");
  return v.is_logical() && v.as_bool();
}

// ---- Lists ---------------------------------------------------------------------------------

void TABLAHEADER(TPrinterBase& p, bool) {
  // The three heading lines come from the shared list state, so they have to be filled before the
  // first page starts; WTABLANYOMT sees to HEADER1 just before first_page. The colours are set
  // outright because a page can turn while the grid has shaded ones in use.
  services::ListaState& lines = services::lista_state();
  p.SetColor(kBlack, kWhite);
  p.SetPos(p.LeftMargin, p.TopMargin);
  font(p, 10, kBold);
  p.TextOut(heading_company_name(), true);
  p.TextOut(lines.HEADER1, true);
  font(p, 10, kNormal);
  p.TextOut(lines.HEADER2, true);
  p.TextOut(lines.HEADER3, true);
  p.NewLine();
}

void TABLAFOOTER(TPrinterBase& p, bool) {
  // Text stands on PosY; the footer's first line goes below the body's last one.
  p.NewLine();
  font(p, 9, kNormal);
  // Kept once for both texts, so the company name at the left and the date with the page number at
  // the right stand on one line. Alignment 2 makes ClientRight the end of the text, not its start.
  const int y = p.PosY;
  p.TextOutAt(p.LeftMargin, y, heading_company_name());
  const int now = rt::core::seconds_of_day();
  const std::string right = rt::core::date_to_display(rt::core::today()) + " (" + rt::core::time_hhmm(now) + ")" +
                            "     lapszám:"_852 + str3(p.pageNumber);
  p.TextOutAt(p.ClientRight(), y, right, true, true, 2);
  font(p, 8, kNormal);
  p.NewLine();
  p.SetColor(kSilver);
  p.TextOutAt(p.ClientRight(), p.PosY, "[Vorn program]", false, false, 2);
  p.SetColor(kBlack);
}

// Soft breaks (character 141 and a line feed) are removed, so a paragraph wrapped by the editor
// flows anew in the given width; measured_text does the opposite and keeps them as line ends. A
// blank paragraph costs half a character height, and another half follows the whole text. An empty
// text returns at once and leaves PosY alone.
void WMEMO(TPrinterBase& p, std::string_view text, int left, int width, int alignment) {
  if (text.empty()) return;
  std::string all = rt::core::strtran(text, std::string{static_cast<char>(141), '\n'}, "");
  all = rt::core::strtran(all, "\r\n", "\n");
  const int half = p.GetCharHeight() / 2;
  for (const std::string& paragraph : lines_of(all)) {
    if (alltrim(paragraph).empty()) {
      p.PosY += half;
      continue;
    }
    p.ParagraphOut(paragraph, left, width, alignment, true);
  }
  p.PosY += half;
}

// Prints the report now open under the TABLA and TABLAFEJ aliases, from the current position of
// the page. Parameters, headings and alignment come from the TABLAFEJ row; the rows come from
// TABLA in "sorrend" order without the rule rows. The selection is put back and the filter
// cleared, but the order and the record position of TABLA stay changed, so a caller that needs
// them must save them itself, as WTABLANYOMT does.
void TABLA(TPrinterBase& p, bool toner) {
  const TableParams params = TABLAPARAMETER();
  WorkArea& tabla = alias_area("TABLA");
  framework::KeepSelection keep;
  rt::dbf::workspace().select(tabla.number());
  rt::dbf::AreaIndex& index = framework::area_index(tabla);
  index.set_order("sorrend");
  index.set_filter([](WorkArea& a) { return !rule_row(a); }, "!ELVVONAL(SORAZ)");
  // Clears the filter on every way out, the early returns and errors included. Being declared
  // after keep, it runs before the selection is put back.
  struct Unfilter {
    rt::dbf::AreaIndex& index;
    ~Unfilter() { index.clear_filter(); }
  } unfilter{index};
  tabla.go_top();
  if (tabla.eof()) return;

  // The smaller of the two sizes, so that an index below it is valid in both. A report without
  // columns prints no grid at all.
  const int columns = static_cast<int>(std::min(params.widths.size(), params.types.size()));
  if (columns == 0) return;
  WorkArea& fej = alias_area("TABLAFEJ");
  font(p, 10, kNormal);
  docout::TGrid grid(p);
  grid.gridVisible = fej.get("KERET").is_logical() && fej.get("KERET").as_bool();
  grid.align = 4;
  grid.YPadding = true;
  grid.font = grid_font();
  // Only a blank FRAMESTYLE gets this frame; with text in the field the grid keeps the settings it
  // was made with.
  if (alltrim(text_value(fej, "FRAMESTYLE")).empty()) {
    grid.frameStyle = 15;
    grid.innerLine = docout::TPen{0, 5, 8421504};
    grid.outerLine = docout::TPen{0, 5, kBlack};
  }
  // One colour pair serves the headings, the rows with SORINFO 9 and the cells marked '5'. Saving
  // toner turns all of them into black on white, so there the bold type is what still marks a '5'
  // cell.
  const docout::CellColors shaded = toner ? docout::CellColors{kBlack, kWhite} : docout::CellColors{kDarkBlue, kLightGrey};

  // Step 4: spacing and page breaks by the row's SORINFO.
  grid.beforeRow = [](docout::TGrid& g, int row, TPrinterBase& prn) {
    if (row < 1) return;
    switch (sorinfo_of(alias_area("TABLA"))) {
      case 1: g.forcedNewPage = true; break;
      case 2:
      case 4: prn.PosY += prn.LineHeight / 3; break;
      case 9: prn.PosY += prn.LineHeight / 10; break;
      default: break;
    }
  };
  grid.afterRow = [](docout::TGrid&, int row, TPrinterBase& prn) {
    if (row < 1) return;
    switch (sorinfo_of(alias_area("TABLA"))) {
      case 3:
      case 4: prn.PosY += prn.LineHeight / 3; break;
      case 9: prn.PosY += prn.LineHeight / 10; break;
      default: break;
    }
  };

  // Step 5: a heading pair per column; a span caption over the columns its field lists.
  std::vector<Value> upper(static_cast<std::size_t>(columns), Value(""));
  std::vector<std::string> lower(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const char letter = Column(i + 1).letter();
    lower[static_cast<std::size_t>(i)] = TNEV(std::string("2") + letter);
    const std::string listed = alltrim(text_value(fej, (std::string("FEJSOR1") + letter).c_str()));
    bool first = true;
    for (const char l : listed) {
      const int at = Column(std::string_view(&l, 1)).number();
      // Letters outside the printed columns are skipped before the caption is used up, so it goes
      // to the first listed column that really prints.
      if (at < 1 || at > columns) continue;
      upper[static_cast<std::size_t>(at - 1)] = first ? Value(TNEV(std::string("1") + letter)) : Value();
      first = false;
    }
  }
  const int pairs = std::min(columns, static_cast<int>(params.types.size()));
  // When neither heading line has a text in any column, no column gets a header.
  bool any_heading = false;
  for (int i = 0; i < pairs; ++i)
    any_heading = any_heading || !lower[static_cast<std::size_t>(i)].empty() ||
                  (upper[static_cast<std::size_t>(i)].is_text() && !upper[static_cast<std::size_t>(i)].as_text().empty());

  // Step 6: widths.
  const std::string alignment = rt::core::upper(alltrim(text_value(fej, "IGAZITAS")));
  std::vector<int> widths;
  bool fits = false;
  // With "J" the widths stay empty: the columns then take their screen widths in characters and
  // the grid keeps alignment 4. Any other value has the columns measured.
  if (alignment != "J") {
    widths = measure_widths(p, tabla, lower, columns);
    for (int i = 0; i < columns; ++i) {
      const char type = nth_letter(params.types, i + 1);
      if (type != 'N' && type != 'Z') continue;
      // Amount columns of screen width 18 are all made as wide as the widest of them, so they look
      // alike: 300, 340 and 320 become 340 each. Writing into the vector during the loop is
      // harmless, since the largest value stays the same.
      if (params.widths[static_cast<std::size_t>(i)] != 18) continue;
      int widest = 0;
      for (int j = 0; j < columns; ++j)
        if ((nth_letter(params.types, j + 1) == 'N' || nth_letter(params.types, j + 1) == 'Z') && params.widths[static_cast<std::size_t>(j)] == 18)
          widest = std::max(widest, widths[static_cast<std::size_t>(j)]);
      widths[static_cast<std::size_t>(i)] = widest;
    }
    int sum = 0;
    for (int w : widths) sum += w;
    // A list that fits is placed left, right or centred by IGAZITAS, and its columns are all
    // fixed. One that does not fit keeps alignment 4, and only its number and date columns are
    // fixed, so the text columns give up width and wrap.
    fits = sum <= p.ClientWidth();
    if (fits) grid.align = alignment == "L" ? 0 : alignment == "R" ? 2 : 6;
  }

  // Step 7: the columns. The grid asks for a row's cells column by column; the row is read
  // once, at its first column, and kept while the grid stays on it (nothing writes the
  // report's tables while it prints).
  struct ShownRow {
    // The row last read, shared by the callbacks of all columns. The test for empty cells covers
    // the first call; after that a changed record number brings the next read. With five columns a
    // row is read once, not five times.
    std::uint32_t recno = 0;
    std::vector<PrintedCell> cells;
  };
  const auto shown_row = std::make_shared<ShownRow>();
  // Cut to the printed columns and copied into each callback.
  const std::vector<int> screen_widths(params.widths.begin(), params.widths.begin() + columns);
  for (int i = 0; i < columns; ++i) {
    const Column column(i + 1);
    const int screen_width = params.widths[static_cast<std::size_t>(i)];
    const char type = nth_letter(params.types, i + 1);
    docout::TGridColumn& c = grid.addColumn([column, shown_row, screen_widths](docout::TGridColumn& cell, int, int, docout::TGrid&) {
      const std::uint32_t recno = alias_area("TABLA").recno();
      if (shown_row->cells.empty() || shown_row->recno != recno) {
        shown_row->cells = printed_row(screen_widths, false);
        shown_row->recno = recno;
      }
      const PrintedCell& shown = shown_row->cells[static_cast<std::size_t>(column.number() - 1)];
      cell.align = shown.align;
      const char info = nth_letter(text_value(alias_area("TABLA"), "CELLAINFO"), column.number());
      cell.font = grid_font(info == '4' || info == '5' ? kBold : kNormal);
      return Value(shown.text);
    });
    c.multiline = true;
    if (widths.empty()) {
      // A column of screen width 0 still gets the width of one character.
      c.width = std::max(1, screen_width) * p.GetCharWidth();
    } else {
      c.width = widths[static_cast<std::size_t>(i)];
      c.fixwidth = fits || numeric_or_date(type);
    }
    // SORINFO 9 shades the whole row, a '5' in CELLAINFO only its own cell; a '4' makes the cell
    // bold without shading.
    c.colorblock = [column, shaded](docout::TGridColumn&, int, int, docout::TGrid&, const Value&) -> std::optional<docout::CellColors> {
      WorkArea& t = alias_area("TABLA");
      if (sorinfo_of(t) == 9 || nth_letter(text_value(t, "CELLAINFO"), column.number()) == '5') return shaded;
      return docout::CellColors{kBlack, kWhite};
    };
    c.afterDraw = [column](docout::TGrid& g, int, TPrinterBase& prn, const docout::TRect& r, int, docout::TGridColumn&) {
      const std::string groups = text_value(alias_area("TABLA"), "CELLAKERET");
      // Column 3 starts at offset 6. A field that ends earlier gives the later columns no extra
      // borders, and a group cut short is completed by the defaults in cell_borders.
      const std::size_t at = static_cast<std::size_t>(column.number() - 1) * 3;
      if (at < groups.size()) cell_borders(prn, r, std::string_view(groups).substr(at, 3), g.gridVisible);
    };
    if (any_heading && i < pairs) {
      c.header->text = Value::array({upper[static_cast<std::size_t>(i)], Value(lower[static_cast<std::size_t>(i)])});
      c.header->font = grid_font();
      c.header->colorblock = [shaded](docout::TGridColumn&, int, int, docout::TGrid&, const Value&) {
        return std::optional<docout::CellColors>(shaded);
      };
    }
  }

  // Step 9: the grid walks the filtered rows.
  grid.goTopBlock = [](docout::TGrid&, TPrinterBase&) { alias_area("TABLA").go_top(); };
  // The filter set above makes these moves pass over the rule rows. The answer is whether a row is
  // there; a step of 0 asks that without moving.
  grid.skipBlock = [](int step, docout::TGrid&, TPrinterBase&) {
    WorkArea& t = alias_area("TABLA");
    if (step != 0) t.skip(step);
    return !t.eof();
  };
  p.PrintGrid(grid);
}

// Prints the list whose tables are open. Giving up the choice of a printer returns before the list
// state and TABLA are touched.
void WTABLANYOMT() {
  framework::KeepSelection keep;
  WorkArea& fej = alias_area("TABLAFEJ");
  const std::string code = alltrim(text_value(fej, "TABLA"));
  const std::string document = alltrim(services::NYOMTSORNEV(code));
  bind_pdf_folder();
  const bool landscape = fej.get("LANDSCAPE").is_logical() && fej.get("LANDSCAPE").as_bool();
  std::unique_ptr<docout::TPrinter> p = docout::TPrinter::New(std::nullopt, document, 1, landscape);
  if (!p) return;
  const bool toner = toner_saving();
  services::ListaState& lines = services::lista_state();
  // Filled before first_page, since TABLAHEADER already prints it on the first page. A heading set
  // by the caller is kept.
  if (lines.HEADER1.empty()) lines.HEADER1 = TNEV("NY");
  first_page(*p, 12, 12, TABLAHEADER, TABLAFOOTER);
  {
    // Rule 4: the list's tabla is where the viewer left it.
    framework::DBTAROL("FOKWNYOMT", "tabla");
    // Declared right after the save, so the position of tabla comes back even when printing fails
    // part way.
    struct Restore {
      ~Restore() { framework::DBVISSZA("FOKWNYOMT", "tabla"); }
    } restore;
    TABLA(*p, toner);
  }
  WMEMO(*p, lines.LISTAVEGE, p->LeftMargin, p->ClientWidth(), 4);
  finish(*p);
}

// ---- The manual ------------------------------------------------------------------------------

void FKONYVHEADER(TPrinterBase& p, bool) {
  p.SetColor(kDarkBlue);
  p.SetPos(p.LeftMargin, p.TopMargin);
  font(p, 12, kBold);
  // Kept before the title is printed, so that the page number lands on the title's line wherever
  // TextOut leaves PosY.
  const int y = p.PosY;
  p.TextOut("Felhasználói kézikönyv"_852);
  font(p, 10, kNormal);
  p.TextOutAt(p.ClientRight(), y, "Oldal:" + str3(p.pageNumber), false, false, 2);
  p.SetColor(kBlack);
  p.setpen(0, 1, kBlack);
  p.Line(p.LeftMargin, p.PosY, p.ClientRight(), p.PosY);
  p.NewLine();
  p.NewLine();
}

// Leaves the 8 pt font set. The heading of the next page ends in 10 pt normal again, so a chapter
// that runs over the page goes on in the right size.
void FKONYVFOOTER(TPrinterBase& p, bool) {
  p.NewLine();
  font(p, 8, kNormal);
  p.SetColor(kSilver);
  p.TextOutAt(p.ClientRight(), p.PosY, "[Vorn program]", false, false, 2);
  p.SetColor(kBlack);
}

void WFKONYV(std::string document) {
  framework::KeepSelection keep;
  const std::string colour = framework::SZIN(framework::MSZIN(1));
  // Without the browser's chapters open, the manual is read where the browser reads it, before
  // a printer is asked for: no manual, nothing to print.
  std::optional<framework::OwnerScope> own;
  // own stays empty when KONYV is already open, so tables are closed at the end only if they were
  // opened here.
  WorkArea* konyv = rt::dbf::workspace().find("KONYV");
  if (konyv == nullptr) {
    own.emplace("FOKWNYOMT.WFKONYV");
    konyv = services::open_manual(*own, "KONYV");
  }
  if (konyv == nullptr) {
    framework::SZIN(colour);
    return;
  }
  bind_pdf_folder();
  std::unique_ptr<docout::TPrinter> p = docout::TPrinter::New(std::nullopt, document, 1, false);
  if (!p) {
    framework::SZIN(colour);
    return;
  }
  first_page(*p, 15, 20, FKONYVHEADER, FKONYVFOOTER);
  for (konyv->go_top(); !konyv->eof(); konyv->skip(1)) {
    // Each chapter starts one and a half character heights lower: 60 units for a height of 40. A
    // chapter with an empty SZOVEG prints its heading alone, since WMEMO returns at once.
    p->PosY += p->GetCharHeight() * 3 / 2;
    font(*p, 10, kBold);
    p->SetColor(kDarkBlue);
    p->TextOutAt(p->LeftMargin, p->PosY,
                 alltrim(text_value(*konyv, "KOD")) + " " + alltrim(text_value(*konyv, "NEV")));
    p->SetColor(kBlack);
    p->NewLine();
    font(*p, 10, kNormal);
    WMEMO(*p, text_value(*konyv, "SZOVEG"), p->LeftMargin, p->ClientWidth(), 4);
  }
  finish(*p);
}

}  // namespace reports

// ---- The balance letters ---------------------------------------------------------------------

namespace reports {
namespace {

// The flevel row of a letter version, else the shipped "*" one; false when neither exists. A
// blank version is a version like any other: a blank FLEV finds the row of blank code.
bool letter_version(WorkArea& flevel, std::string_view version) {
  // The result is also the position: flevel is left on the row found, and letter_data reads its
  // texts from there. The whole table is searched for the wanted code first and only then for "*",
  // so the order of the rows does not matter. The comparison minds upper and lower case.
  const std::string wanted = alltrim(version);
  for (const std::string& kod : {wanted, std::string("*")})
    for (flevel.go_top(); !flevel.eof(); flevel.skip(1))
      if (alltrim(text_value(flevel, "KOD")) == kod) return true;
  return false;
}

// Leaves vsz on the partner's row, which letter_data then reads. The code is padded to ten
// characters, so "a12" seeks "A12" and seven blanks and does not stop at a longer code with the
// same beginning.
bool vsz_seek(WorkArea& vsz, std::string_view code) {
  rt::dbf::AreaIndex& index = framework::area_index(vsz);
  index.set_order("kod");
  return index.seek(rt::core::upper(rt::core::padr(alltrim(code), 10)), true) && !vsz.eof();
}

std::string with_date(std::string_view text, rt::core::DayNumber day) {
  return rt::core::strtran(text, "<fordulonap>", rt::core::date_to_display(day));
}

void line_if_set(TPrinterBase& p, const std::string& text) {
  if (!text.empty()) p.TextOut(text, true);
}

// Sixteen digits give two groups of eight with a dash between them, twenty-four give three.
// Shorter accounts leave dashes and blanks of the unused groups at the end; they can alternate, so
// the loop takes off both.
std::string masked_account(std::string_view account) {
  std::string shown = alltrim(rt::core::transform(Value(alltrim(account)), "@R XXXXXXXX-XXXXXXXX-XXXXXXXX"));
  while (!shown.empty() && (shown.back() == '-' || shown.back() == ' ')) shown.pop_back();
  return shown;
}

std::string trimmed(WorkArea& area, const char* field) { return alltrim(text_value(area, field)); }

// Rule 5: the postcode and town line and the street line stand in every address block, empty
// or not, so that the blocks below them keep their place on the letter.
void sender_block(TPrinterBase& p, const LetterSender& s) {
  font(p, 11, kBold);
  p.TextOut(s.name, true);
  font(p, 10, kNormal);
  line_if_set(p, s.country);
  p.TextOut(s.town, true);
  p.TextOut(s.street, true);
  line_if_set(p, s.account);
  line_if_set(p, s.tax);
  line_if_set(p, s.contact);
  if (!s.phone.empty()) p.TextOut("Tel.: " + s.phone, true);
  p.NewLine();
  p.NewLine();
}

void addressee_block(TPrinterBase& p, const LetterAddressee& a) {
  font(p, 11, kBold);
  p.TextOut(a.name, true);
  font(p, 10, kNormal);
  line_if_set(p, a.country);
  p.TextOut(a.town, true);
  p.TextOut(a.street, true);
  if (!a.to.empty()) {
    font(p, 11, kBold);
    p.TextOut(a.to, true);
    font(p, 10, kNormal);
  }
  for (int i = 0; i < 3; ++i) p.NewLine();
}

}  // namespace

// A report made only of rule rows counts as empty, in keeping with the filter of TABLA. It moves
// the record position, which does not disturb TABLA, as that starts from the top itself.
bool report_has_rows() {
  WorkArea& tabla = alias_area("TABLA");
  for (tabla.go_top(); !tabla.eof(); tabla.skip(1))
    if (!rule_row(tabla)) return true;
  return false;
}

void FLEVELHEADER(TPrinterBase& p, bool) {
  font(p, 10, kNormal);
  p.TextOutAt(p.LeftMargin + p.ClientWidth() / 2, p.PosY, str3(p.pageNumber), false, false, 6);
  for (int i = 0; i < 3; ++i) p.NewLine();
}

std::string missing_partner_message(const std::vector<std::string>& codes) {
  std::string joined;
  for (const std::string& code : codes) joined += (joined.empty() ? "" : ", ") + code;
  return "Nem készült levél, a partner hiányzik a törzsből: "_852 + joined;
}

namespace {

// Without an open TABLAFEJ the tables count as closed already, so a second call does nothing.
void close_letter_tables(const LetterReport& report) {
  if (rt::dbf::workspace().find("TABLAFEJ") == nullptr) return;
  for (std::string_view alias : {"tablafej", "tabfej", "tabla", "cellak"}) framework::DBCLOSE(report.owner, alias);
}

// Rule 7: the letter runs under way (each_letter inside each_letter counts once more) and the
// kept report their last close left open.
struct LetterParking {
  // Above 0 only while each_letter is at work; close_letter_report parks a report only then.
  int runs = 0;
  // At most one report, with its tables still open under their aliases.
  std::optional<LetterReport> parked;
};

LetterParking& parking() {
  static LetterParking p;
  return p;
}

// The parked report closed now, if any.
void close_parked() {
  // Taken out and emptied before the closing, so an error there does not leave the report parked
  // to be closed again. The reset is needed because an optional that was moved from still holds a
  // value.
  std::optional<LetterReport> parked = std::move(parking().parked);
  parking().parked.reset();
  if (parked) close_letter_tables(*parked);
}

// One letter run: parking from here on; at its end the parked report is closed.
class ParkingScope {
 public:
  ParkingScope() { ++parking().runs; }
  ~ParkingScope() {
    // Only the outermost run closes the parked report: an inner one takes the count from 2 to 1
    // and returns. The closing is guarded because an error leaving a destructor would end the
    // program.
    if (--parking().runs > 0) return;
    try {
      close_parked();
    } catch (...) {  // on the way out of a failed run: the maker's end deletes the tables anyway
    }
  }
  ParkingScope(const ParkingScope&) = delete;
  ParkingScope& operator=(const ParkingScope&) = delete;
};

}  // namespace

// Goes through the marked entries and calls write for each partner found; the codes not found come
// back in their order. The number handed over is the place in CEGEK from 1, skipped entries
// included: with the second of three unmarked, write gets 1 and 3. When write is called, VSZ
// already stands on the partner's row.
std::vector<std::string> each_letter(const LetterRun& run,
                                     const std::function<void(int, const LetterPartner&, const LetterData&)>& write) {
  const ParkingScope parking_scope;
  std::vector<std::string> missing;
  for (std::size_t entry = 0; entry < run.CEGEK.size(); ++entry) {
    const LetterPartner& who = run.CEGEK[entry];
    if (alltrim(who.mark).empty()) continue;
    const LetterData d = letter_data(run, who);
    if (!d.partner_found) {
      missing.push_back(alltrim(who.code));
      continue;
    }
    write(static_cast<int>(entry) + 1, who, d);
  }
  return missing;
}

void close_letter_report(const LetterReport& report) {
  // A report that is not kept goes to the general closing at once. A kept one is parked during a
  // run, so that the next letter's maker can take its open tables over through
  // reclaim_parked_letter_report; outside a run its tables are closed here.
  if (!report.kept) return framework::LISTATABLAZARAS(report.owner, report.prefix);
  if (parking().runs > 0 && rt::dbf::workspace().find("TABLAFEJ") != nullptr) {
    close_parked();  // none while the maker reclaims before each open; kept for safety
    parking().parked = report;
    return;
  }
  close_letter_tables(report);
}

// True hands the open tables to the caller, who must then close them through close_letter_report.
// On false nothing is parked any more: a report that did not match has been closed.
bool reclaim_parked_letter_report(std::string_view prefix) {
  if (!parking().parked) return false;
  // The tables under the aliases must still be the parked report's: the name of the open
  // tablafej copy is the prefix and its suffix, in whatever case.
  WorkArea* fej = rt::dbf::workspace().find("TABLAFEJ");
  // The file name without folder and extension, in upper case; empty when no TABLAFEJ is open,
  // which then fails the comparison.
  const std::string stem =
      fej == nullptr ? std::string() : rt::core::upper(std::filesystem::path(fej->table().filename()).stem().string());
  const bool ours = parking().parked->prefix == prefix &&
                    stem == rt::core::upper(std::string(prefix) + std::string(services::kReportSuffixes[0]));
  if (!ours) {
    close_parked();
    return false;
  }
  parking().parked.reset();
  return true;
}

// Gathers all texts of one letter: PARTNER gives the sender, VSZ the addressee and FLEVEL the
// wording, and all three must be open. The partner is sought first, because the letter version is
// read from the row found. For a missing partner the addressee stays empty and partner_found is
// false.
LetterData letter_data(const LetterRun& run, const LetterPartner& who) {
  WorkArea& partner = alias_area("PARTNER");
  WorkArea& vsz = alias_area("VSZ");
  WorkArea& flevel = alias_area("FLEVEL");
  LetterData d;
  d.partner_found = vsz_seek(vsz, who.code);
  letter_version(flevel, d.partner_found ? text_value(vsz, "FLEV") : std::string());
  // The outer trim takes away the joining blank when the postcode or the town is missing, so the
  // line does not start or end with it.
  auto town = [](WorkArea& a) { return alltrim(trimmed(a, "IRSZ") + " " + trimmed(a, "VAROS")); };
  d.sender = {.name = trimmed(partner, "NEV"),
              .country = trimmed(partner, "ORSZAG"),
              .town = town(partner),
              .street = trimmed(partner, "UTCA"),
              .account = trimmed(partner, "BANK2").empty()
                             ? std::string()
                             : alltrim(trimmed(partner, "BANK1") + " " + masked_account(text_value(partner, "BANK2"))),
              .tax = trimmed(partner, "ADOIG"),
              .contact = trimmed(partner, "UZ_NEV"),
              .phone = trimmed(partner, "TEL1")};
  if (d.partner_found) {
    d.addressee = {.name = trimmed(vsz, "NEV"), .country = trimmed(vsz, "ORSZAG"), .town = town(vsz),
                   .street = trimmed(vsz, "UTCA"), .to = trimmed(vsz, "CIMZETT")};
    // When CIMZETT only repeats the name, it is emptied so that addressee_block does not print the
    // same line twice.
    if (d.addressee.to == d.addressee.name) d.addressee.to.clear();
  }
  d.title = alltrim(trimmed(flevel, "M3") + " " + trimmed(flevel, "M4"));
  d.before_balance = with_date(text_value(flevel, "M5"), run._FORDULONAP);
  d.no_invoices = with_date(text_value(flevel, "M9"), run._FORDULONAP);
  d.with_invoices = with_date(text_value(flevel, "M10"), run._FORDULONAP);
  d.letter_date = rt::core::date_to_display(run._LEVDAT);
  d.closing = text_value(flevel, "M11");
  return d;
}

// Prints all letters of the run as one document, and the answer is whether that was delivered;
// false also when no printer was chosen. The makers of the two reports come with the run and may
// be unset; the letter then goes without that table.
bool W_FLEVEL(const LetterRun& run, std::optional<std::string> printer) {
  framework::KeepSelection keep;
  bind_pdf_folder();
  std::unique_ptr<docout::TPrinter> p = docout::TPrinter::New(std::move(printer), services::NYOMTSORNEV("FLEVEL"), 1, false);
  if (!p) return false;
  const bool toner = toner_saving();
  first_page(*p, 15, 20, FLEVELHEADER, {});
  const int width = p->ClientWidth();
  // first_page has already begun the first letter's page; only the later letters open a new
  // section.
  bool first = true;
  const std::vector<std::string> missing = each_letter(run, [&](int number, const LetterPartner& who, const LetterData& d) {
    // Every letter is a section of its own: its pages count from 1.
    if (!first) p->NewSect();
    first = false;
    sender_block(*p, d.sender);
    addressee_block(*p, d.addressee);
    font(*p, 11, kBold);
    p->TextOut(d.title);
    font(*p, 10, kNormal);
    if (who.currency) {
      p->NewLine();
      WMEMO(*p, d.before_balance, p->LeftMargin, width, 4);
      p->NewLine();
      if (run.CEGEGYENLEGTABLA) {
        const LetterReport balance = run.CEGEGYENLEGTABLA(number);
        TABLA(*p, toner);
        // The balance must be closed or parked before the invoices are made: both reports use the
        // same aliases, and TABLA prints whatever is open under them.
        close_letter_report(balance);
      }
    }
    std::optional<LetterReport> invoices;
    // Without a maker of invoices the letter takes the wording for no invoices. With one, the
    // report is opened before the text, as its rows decide which wording is printed, and stays
    // open until its table is out on the next page.
    bool has_invoices = false;
    if (run.CEGSZAMLAI) {
      invoices = run.CEGSZAMLAI(number);
      has_invoices = report_has_rows();
    }
    p->NewLine();
    WMEMO(*p, has_invoices ? d.with_invoices : d.no_invoices, p->LeftMargin, width, 4);
    for (int i = 0; i < 3; ++i) p->NewLine();
    // The date at the left, the signature line of 35 mm at the right margin, its caption under it.
    p->NewLine();
    font(*p, 10, kNormal);
    p->TextOutAt(p->LeftMargin, p->PosY, d.letter_date, false, false);
    const int line_width = p->mm2x(35);
    // The signature line is drawn a little under the top of the line just left: with PosY 1000 and
    // LineHeight 40 it is at 1000 - 40 + 4 = 964.
    const int y = p->PosY - p->LineHeight + p->LineHeight / 10;
    p->setpen(0, 1, kBlack);
    p->Line(p->ClientRight() - line_width, y, p->ClientRight(), y);
    p->NewLine();
    // The caption is centred in a box of the same left edge and width as the line, so a long one
    // wraps beneath it.
    p->ParagraphOut(d.closing, p->ClientRight() - line_width, line_width, 6);
    p->NewLine();
    if (has_invoices) {
      p->NewPage();
      TABLA(*p, toner);
    }
    // Also reached when the report had no rows, so an opened one never stays behind for the next
    // letter.
    if (invoices) close_letter_report(*invoices);
  });
  // The document is ended first, so the missing partners are named after the notice about
  // printing, and also when printing failed or was aborted.
  const bool delivered = finish(*p);
  if (!missing.empty()) framework::W_UZENET(missing_partner_message(missing));
  return delivered;
}

}  // namespace reports
