// RTF documents from templates: lists, the user manual and the balance letters.
#include "reports/fokrtf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "framework/getsys.h"
#include "framework/iconv.h"
#include "framework/inifile.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/partner.h"
#include "reports/foktablakez.h"
#include "reports/fokwnyomt.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/memo_text.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

namespace fs = rt::core::fs;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;
using namespace rt::core::literals;

namespace {

constexpr int kPortraitTwips = 9200;
constexpr int kLandscapeTwips = 14600;
constexpr int kNumberTwips = 1400;
constexpr int kDateTwips = 1000;
constexpr int kNarrowTwips = 200;
constexpr int kTwipsPerChar = 120;
constexpr int kTwipsPerShortChar = 200;
//! The longest text line RTFMEMO writes.
constexpr std::size_t kMemoLine = 80;

// The document heads and bodies (group, form).
struct Template {
  int group;
  int form;
};
constexpr Template kListHead{0, 555};
constexpr Template kLandscapeHead{0, 666};
constexpr Template kLetterHead{0, 777};
constexpr Template kManualHead{0, 556};
constexpr Template kChapterHead{16, 1};
constexpr Template kLetterClosing{32, 1};
constexpr Template kSignature{32, 2};

WorkArea* find_area(const char* alias) { return rt::dbf::workspace().find(alias); }

std::string text_of(WorkArea& a, const char* field) {
  const Value v = a.get(field);
  return v.is_text() ? v.as_text() : std::string();
}

bool logical_of(WorkArea& a, const char* field) {
  const Value v = a.get(field);
  return v.is_logical() && v.as_bool();
}

char nth(std::string_view s, int n) {
  return n >= 1 && n <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(n - 1)] : ' ';
}

bool fixed_width(const RtfColumn& c) {
  switch (c.type) {
    case 'N':
    case 'M':
    case 'Z':
    case 'R':
    case 'D': return true;
    case 'S':
    case 'C': return c.screen_width == 1;
    default: return false;
  }
}

int fixed_twips(const RtfColumn& c) {
  switch (c.type) {
    case 'N':
    case 'M':
    case 'Z': return kNumberTwips;
    case 'R':
    case 'D': return kDateTwips;
    default: return kNarrowTwips;
  }
}

// ---- Company -----------------------------------------------------------------------------------

// The register row of the open company, nullptr when none is open.
WorkArea* open_company() {
  if (!framework::ui_state().CEG) return nullptr;
  WorkArea* partner = find_area("PARTNER");
  return partner != nullptr && !partner->eof() ? partner : nullptr;
}

std::string company_name() {
  if (WorkArea* partner = open_company()) return alltrim(text_of(*partner, "NEV"));
  return framework::ui_state().CEG ? alltrim(framework::ui_state().company_name) : std::string();
}

// ---- Templates ---------------------------------------------------------------------------------

std::string template_key(int group, int form) {
  return rt::core::str(group, 5) + rt::core::str(form, 5);
}

// The stored lines of a template, as stored; empty when it has none.
std::vector<std::string> template_lines(int group, int form) {
  std::vector<std::string> lines;
  const fs::Path etalon = framework::program_folder() / "etalon";
  if (!fs::file_exists(etalon / "rtf_form.dbf")) return lines;
  framework::OwnerScope tables("FOKRTF.RTF_FORM");
  WorkArea& rtf_form = tables.open("rtf_form", etalon);
  rt::dbf::AreaIndex& index = framework::area_index(rtf_form);
  index.set_order("rtfform");
  const std::string key = template_key(group, form);
  if (!index.seek(key, false)) return lines;
  for (; !rtf_form.eof(); rtf_form.skip(1)) {
    const std::string here = template_key(static_cast<int>(rtf_form.get("RTFKOD").as_number()),
                                          static_cast<int>(rtf_form.get("FORMKOD").as_number()));
    if (here != key) break;
    lines.push_back(text_of(rtf_form, "SOR"));
  }
  return lines;
}

// The templates a document of `code` needs.
std::vector<Template> needed_templates(std::string_view code, bool landscape) {
  if (code == kLetterDocument) return {kLetterHead, kLetterClosing, kSignature};
  if (code == kManualDocument) return {kManualHead, kChapterHead};
  return {landscape ? kLandscapeHead : kListHead};
}

// Rule 6: the first needed template without lines, as the message names it.
std::optional<std::string> missing_template(const std::vector<Template>& needed) {
  for (const Template& t : needed)
    if (template_lines(t.group, t.form).empty())
      return "Hiányzó RTF sablon: "_852 + std::to_string(t.group) + "/" + std::to_string(t.form);
  return std::nullopt;
}

// Rule 8: unrtf writes a letter given as \'hh ahead of the cell or aligned paragraph that the
// letter opens (it opens them on their first plain character), so "Árvíz" first in a cell
// reads as "Á" before the cell and "rvíz" in it. A formatting group without text makes it open
// them first; a word processor shows nothing of it.
constexpr std::string_view kLeadIn = "{\\b\\b0}";

bool needs_lead_in(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// An escaped datum that starts a paragraph or a cell, with the lead-in it needs.
std::string led_in(std::string escaped) {
  if (!escaped.empty() && needs_lead_in(escaped.front())) escaped.insert(0, kLeadIn);
  return escaped;
}

// The placeholder values of every template line, escaped (rule 1).
struct Placeholders {
  std::string konyvfej;
};

std::string filled(std::string_view line, const Placeholders& values) {
  const services::ListaState& lists = services::lista_state();
  const int now = rt::core::seconds_of_day();
  const std::string made = rt::core::date_to_display(rt::core::today()) + " (" + rt::core::time_hhmm(now) + ")";
  std::string out = alltrim(line);
  if (out.find('<') == std::string::npos) return out;
  const std::pair<std::string_view, std::string> values_of[] = {
      {"<ROVIDNEV>", company_name()}, {"<KESZULT>", made},         {"<HEADER1>", lists.HEADER1},
      {"<HEADER2>", lists.HEADER2},   {"<HEADER3>", lists.HEADER3}, {"<KONYVFEJ>", values.konyvfej}};
  for (const auto& [placeholder, value] : values_of) out = KICSEREL(placeholder, out, led_in(rtf_escape(alltrim(value))));
  return out;
}

void write_template(RtfDocument& doc, Template t, const Placeholders& values = {}) {
  for (const std::string& line : template_lines(t.group, t.form)) RTFIR(doc, filled(line, values));
}

// ---- Text ----------------------------------------------------------------------------------------

// A memo with its hard breaks as kParagraphMark and its soft ones gone.
std::string hard_breaks_only(std::string_view memo) {
  std::string marked = memo_paragraphs(memo);
  std::string out;
  out.reserve(marked.size());
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] == rt::widgets::kSoftBreak[0] && i + 1 < marked.size() && marked[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (marked[i] == '\r' || marked[i] == '\n') continue;
    out += marked[i];
  }
  return out;
}

// An escaped text with its paragraph marks as "\par ", each paragraph led in (rule 8); the
// text itself starts one unless it continues the line before.
std::string with_par(std::string_view text, bool starts_paragraph = true) {
  std::string out;
  out.reserve(text.size() + 16);
  bool at_start = starts_paragraph;
  for (const char c : rtf_escape(text)) {
    if (c == kParagraphMark) {
      out += "\\par ";
      at_start = true;
      continue;
    }
    if (at_start && needs_lead_in(c)) out += kLeadIn;
    at_start = false;
    out += c;
  }
  return out;
}

// RTFMEMO's lines: at most kMemoLine characters of text each, broken between words; a longer
// word stands whole on a line of its own, since a cut would put a blank into it.
std::vector<std::string> memo_lines(std::string_view text) {
  std::vector<std::string> lines(1);
  std::size_t length = 0;  // characters of text on the current line, paragraph marks aside
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == kParagraphMark) {
      lines.back() += kParagraphMark;
      length = 0;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != kParagraphMark) ++end;
    while (end < text.size() && text[end] == ' ') ++end;
    const std::string_view word = text.substr(i, end - i);
    const std::size_t visible = rt::core::rtrim(word).size();
    if (length > 0 && length + visible > kMemoLine) {
      lines.emplace_back();
      length = 0;
    }
    lines.back() += word;
    length += word.size();
    i = end;
  }
  return lines;
}

// ---- Tables --------------------------------------------------------------------------------------

const char* border_word(std::string_view name, bool bottom) {
  if (name == "dot") return "brdrdot\\brdrw10";
  if (name == "s") return "brdrs\\brdrw10";
  if (name == "w45") return "brdrs\\brdrw45";
  if (bottom && name == "db") return "brdrdb\\brdrw10";
  return "brdrnone";
}

// One cell definition.
struct CellDef {
  std::string_view vertical;  // "" for the heading rows
  bool framed = false;
  std::string_view top, left, bottom, right;
  bool shaded = false;
  int edge = 0;
};

// The lines of the program's own control words, ASCII only, each ended as RTFIR ends it: RTFIR
// would write them as they are, so a block of them is built once and written whole.
void add_line(std::string& block, std::string_view line) {
  block += line;
  block += "\r\n";
}

void write_block(RtfDocument& doc, std::string_view block) {
  if (doc.file != nullptr) doc.file->write(block);
}

// One cell definition's lines appended to `block`.
void CELLA(std::string& block, const CellDef& c) {
  if (c.framed) {
    block += c.vertical;
    block += "\\clbrdrt\\";
    add_line(block, border_word(c.top, false));
    block += "\\clbrdrl\\";
    add_line(block, border_word(c.left, false));
    block += "\\clbrdrb\\";
    add_line(block, border_word(c.bottom, true));
    block += "\\clbrdrr\\";
    add_line(block, border_word(c.right, false));
  } else if (!c.vertical.empty()) {
    add_line(block, c.vertical);
  }
  if (c.shaded) add_line(block, "\\clshdng1500");
  block += "\\cellx";
  add_line(block, std::to_string(c.edge));
}

// The table being written.
struct TableRun {
  std::string code;
  std::vector<RtfColumn> columns;
  std::vector<int> screen_widths;  //!< of the columns, in order, as printed_row takes them
  RtfEdges edges;
  bool framed = false;
  //! The span row's cells: right edge and caption; empty without spans.
  std::vector<std::pair<int, std::string>> spans;
  std::vector<std::string> captions;
  bool headings = false;
  //! A data row's definition (the row's opening and its cells' definitions) by its layout:
  //! bit 15 a first row that is not the last, bits 0 to 14 the shaded columns. Most rows of
  //! a table share one layout, so each is built once.
  std::map<std::uint32_t, std::string> row_definitions;
  //! The rows the measuring pass read, in the walk's order, kept for the writing pass of a
  //! small table (kKeptRows); `kept_next` is the next one the walk comes to.
  std::vector<std::pair<std::uint32_t, RowRead>> kept_rows;
  std::size_t kept_next = 0;
  //! The cell line being built.
  std::string line;
};

// Rows of the span groups: a group spans exactly its letters, a stretch of columns outside
// every group gets an empty cell, and letters beyond the columns are ignored, so the span row
// has the caption row's edges.
std::vector<std::pair<int, std::string>> span_cells(WorkArea& fej, const TableRun& t) {
  const int n = static_cast<int>(t.columns.size());
  std::vector<int> group_of(static_cast<std::size_t>(n), -1);
  std::vector<std::string> group_caption;
  for (int g = 0; g < kMaxColumns; ++g) {
    const char letter = Column(g + 1).letter();
    const std::string listed = alltrim(text_of(fej, (std::string("FEJSOR1") + letter).c_str()));
    if (listed.empty()) break;
    for (const char l : listed) {
      const int at = Column(std::string_view(&l, 1)).number();
      if (at >= 1 && at <= n) group_of[static_cast<std::size_t>(at - 1)] = g;
    }
    group_caption.push_back(TNEV(std::string("1") + letter));
  }
  std::vector<std::pair<int, std::string>> cells;
  if (group_caption.empty()) return cells;
  for (int i = 0; i < n; ++i) {
    const int g = group_of[static_cast<std::size_t>(i)];
    const int edge = t.edges.edges[static_cast<std::size_t>(i)];
    if (i > 0 && g == group_of[static_cast<std::size_t>(i - 1)]) {
      cells.back().first = edge;
      continue;
    }
    cells.emplace_back(edge, g < 0 ? std::string() : group_caption[static_cast<std::size_t>(g)]);
  }
  return cells;
}

void heading_row(RtfDocument& doc, const TableRun& t, const std::vector<std::pair<int, std::string>>& cells,
                 bool caption_row) {
  std::string block;
  block += "\\trowd \\trq";
  block += t.edges.alignment;
  add_line(block, "\\trgaph70\\trleft-70\\trhdr\\fs16");
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool first = i == 0;
    const bool last = i + 1 == cells.size();
    CELLA(block, CellDef{.framed = t.framed,
                         .top = "none",
                         .left = first ? "none" : "s",
                         .bottom = caption_row ? "w45" : "none",
                         .right = last ? "none" : "s",
                         .shaded = !doc.toner_saving,
                         .edge = cells[i].first});
  }
  write_block(doc, block);
  const std::string spacing = caption_row ? (t.spans.empty() ? "\\sb120\\sa120" : "\\sa120") : "\\sb120";
  for (const auto& cell : cells)
    RTFIR(doc, "\\pard \\keepn \\qc " + spacing + " \\intbl \\b0 \\f121 \\fs16 {" + led_in(rtf_escape(cell.second)) + "\\cell}");
  RTFIR(doc, "\\pard \\keepn \\qc \\intbl \\row");
}

void heading_rows(RtfDocument& doc, const TableRun& t) {
  if (!t.headings) return;
  if (!t.spans.empty()) heading_row(doc, t, t.spans, false);
  std::vector<std::pair<int, std::string>> cells;
  for (std::size_t i = 0; i < t.columns.size(); ++i) cells.emplace_back(t.edges.edges[i], t.captions[i]);
  heading_row(doc, t, cells, true);
}

int row_info_of(WorkArea& tabla) {
  const Value v = tabla.get("SORINFO");
  return v.is_number() ? static_cast<int>(v.as_number()) : 0;
}

// A data row's definition for its layout (TableRun::row_definitions), built at its first use.
const std::string& row_definition(RtfDocument& doc, TableRun& t, std::string_view info, bool first, bool last) {
  const int n = static_cast<int>(t.columns.size());
  std::uint32_t layout = !last && first ? 1u << 15 : 0;
  if (!doc.toner_saving)
    for (int i = 0; i < n; ++i)
      if (nth(info, i + 1) == '5') layout |= 1u << i;
  std::string& block = t.row_definitions[layout];
  if (!block.empty()) return block;
  block += "\\trowd \\trq";
  block += t.edges.alignment;
  add_line(block, "\\trgaph70\\trleft-70");
  for (int i = 0; i < n; ++i) {
    std::string_view top = "dot", bottom = "none";
    if (!last && first) {
      top = "w45";
      bottom = "dot";
    }
    CELLA(block, CellDef{.vertical = "\\clvertalb",
                         .framed = t.framed,
                         .top = top,
                         .left = i == 0 ? "none" : "s",
                         .bottom = bottom,
                         .right = i + 1 == n ? "none" : "s",
                         .shaded = (layout & (1u << i)) != 0,
                         .edge = t.edges.edges[static_cast<std::size_t>(i)]});
  }
  return block;
}

// The bytes a data cell's text cannot carry as they are: the escaped ones, the line breaks,
// the paragraph mark and the soft break's first byte.
constexpr std::array<bool, 256> kCellSpecial = [] {
  std::array<bool, 256> special{};
  for (const char c : std::string_view("\r\n\\{}\x1c")) special[static_cast<unsigned char>(c)] = true;
  special[static_cast<unsigned char>(rt::widgets::kSoftBreak[0])] = true;
  return special;
}();

// Whether a cell's text holds none of kCellSpecial: one look-up a byte, where find_first_of
// calls memchr on the set for every byte of the text (near three per cent of a list's document).
bool plain_cell_text(std::string_view text) {
  static_assert(kParagraphMark == '\x1c');
  for (const char c : text)
    if (kCellSpecial[static_cast<unsigned char>(c)]) return false;
  return true;
}

// Appends a cell's text as a data cell shows it: escaped, paragraph marks as "\par ", soft
// breaks gone, led in (rule 8). Most texts hold none of the bytes any of that concerns and go
// as they are.
void append_cell_text(std::string& line, std::string_view text) {
  if (!plain_cell_text(text)) {
    line += with_par(hard_breaks_only(text));
    return;
  }
  if (!text.empty() && needs_lead_in(text.front())) line += kLeadIn;
  line += text;
}

// The row the measuring pass kept for the walk's current row, or nullptr.
const RowRead* kept_row(TableRun& t, std::uint32_t recno) {
  if (t.kept_next >= t.kept_rows.size() || t.kept_rows[t.kept_next].first != recno) return nullptr;
  return &t.kept_rows[t.kept_next++].second;
}

void data_row(RtfDocument& doc, TableRun& t, WorkArea& tabla, bool first, bool last) {
  const std::string info = text_of(tabla, "CELLAINFO");
  const int n = static_cast<int>(t.columns.size());
  write_block(doc, row_definition(doc, t, info, first, last));
  const int row_info = row_info_of(tabla);
  const std::string_view before = row_info == 2 || row_info == 4 ? "\\sb120" : "\\sb60";
  const std::string_view after = row_info == 3 || row_info == 4 ? "\\sa120" : "";
  const RowRead* kept = kept_row(t, tabla.recno());
  const std::vector<PrintedCell> cells =
      kept != nullptr ? printed_row(*kept, t.screen_widths, true) : printed_row(t.screen_widths, true);
  std::string& line = t.line;
  for (int i = 0; i < n; ++i) {
    const PrintedCell& cell = cells[static_cast<std::size_t>(i)];
    const char c = nth(info, i + 1);
    line.assign("\\pard \\intbl");
    line += cell.align == 2 ? "\\qr" : cell.align == 6 ? "\\qc" : "\\ql";
    line += before;
    line += after;
    line += c == '4' || c == '5' ? "\\b" : "\\b0";
    line += "\\f121\\fs16 ";
    append_cell_text(line, cell.text);
    line += "\\cell";
    RTFIR(doc, line);
  }
  RTFIR(doc, "\\pard \\intbl \\row");
}

// Rule 4: after a table row an empty paragraph, then the break.
void break_after_row(RtfDocument& doc) {
  RTFIR(doc, "\\pard\\plain\\fs10\\par");
  RTF_LAPDOB(doc);
}

// The measured length of every column: the longest of its caption and its values.
// The rows of a table up to this many are kept from the measuring pass for the writing pass
// (a letter's tables, a short list); a longer table reads its rows again, as keeping them all
// would hold the whole list in memory.
constexpr std::size_t kKeptRows = 2000;

std::vector<int> measured_lengths(WorkArea& tabla, TableRun& t) {
  std::vector<int> lengths(t.columns.size(), 0);
  for (std::size_t i = 0; i < t.columns.size(); ++i) lengths[i] = static_cast<int>(t.captions[i].size());
  bool keep = true;
  for (tabla.go_top(); !tabla.eof(); tabla.skip(1)) {
    framework::TURELMET_TICK();
    if (keep && t.kept_rows.size() == kKeptRows) {
      keep = false;
      t.kept_rows = {};
    }
    RowRead fresh;
    if (!keep) fresh = read_row(static_cast<int>(t.columns.size()));
    const RowRead& row =
        keep ? t.kept_rows.emplace_back(tabla.recno(), read_row(static_cast<int>(t.columns.size()))).second : fresh;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const RtfColumn& c = t.columns[i];
      if (fixed_width(c)) continue;
      const Value& v = row.values[i];
      std::size_t length = 0;
      if (v.is_number()) {
        length = alltrim(rt::core::str(v.as_number(), 20, row.params[i].decimals)).size() + 2;
      } else if (v.is_date()) {
        length = rt::core::date_to_display(v.as_date()).size();
      } else {
        std::string text = v.is_text() ? rt::core::rtrim(v.as_text()) : v.to_display();
        if (c.type == 'E') text = rt::core::left(text, static_cast<std::size_t>(std::max(0, c.screen_width)));
        length = text.size();
      }
      lengths[i] = std::max(lengths[i], static_cast<int>(length));
    }
  }
  return lengths;
}

std::string report_code() {
  WorkArea* fej = find_area("TABLAFEJ");
  return fej == nullptr || fej->eof() ? std::string() : alltrim(text_of(*fej, "TABLA"));
}

bool landscape_report() {
  WorkArea* fej = find_area("TABLAFEJ");
  return fej != nullptr && !fej->eof() && logical_of(*fej, "LANDSCAPE");
}

// The caption of the report's "NY" heading row, KIV of its MEZOKOD.
std::string ny_caption(const std::string& code) {
  WorkArea* tabfej = find_area("TABFEJ");
  if (tabfej == nullptr) return {};
  const std::uint32_t recno = tabfej->recno();
  std::string caption;
  if (framework::area_index(*tabfej).seek(rt::core::padr(code, 8) + "NY", true)) {
    const Value kod = tabfej->get("MEZOKOD");
    if (kod.is_number() && kod.as_number() != 0) caption = alltrim(services::KIV(static_cast<int>(kod.as_number())));
  }
  tabfej->go_to(recno);
  return caption;
}

}  // namespace

// ---- Column edges --------------------------------------------------------------------------------

RtfEdges rtf_column_edges(const std::vector<RtfColumn>& columns, bool landscape, std::string_view igazitas,
                          const std::function<std::vector<int>()>& measure) {
  const int page = landscape ? kLandscapeTwips : kPortraitTwips;
  const std::string justify = rt::core::upper(alltrim(igazitas));
  RtfEdges out;
  out.alignment = justify == "L" ? 'l' : justify == "R" ? 'r' : 'c';
  // Step 1: fixed widths off the page; the rest is proportional.
  std::vector<int> widths(columns.size(), 0);
  int remaining = page;
  int proportional_chars = 0;
  int natural_total = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const RtfColumn& c = columns[i];
    if (fixed_width(c)) {
      widths[i] = fixed_twips(c);
      remaining -= widths[i];
      natural_total += widths[i];
    } else {
      proportional_chars += std::max(0, c.screen_width);
      natural_total += std::max(0, c.screen_width) * kTwipsPerChar;
    }
  }
  // Step 2: the proportional share; rule 5: nothing to divide without proportional columns,
  // and no room left gives them their natural width.
  const auto natural = [&] {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (!fixed_width(columns[i])) widths[i] = std::max(0, columns[i].screen_width) * kTwipsPerChar;
  };
  if (proportional_chars > 0 && remaining > 0) {
    const double ratio = std::round(static_cast<double>(remaining) / proportional_chars * 10000.0) / 10000.0;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (!fixed_width(columns[i])) widths[i] = static_cast<int>(std::lround(columns[i].screen_width * ratio));
  } else {
    natural();
  }
  // Step 3: natural, measured or the step-2 widths.
  if (justify != "J" && proportional_chars > 0) {
    if (natural_total <= page) {
      natural();
    } else if (measure) {
      const std::vector<int> lengths = measure();
      std::vector<int> measured = widths;
      int total = 0;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!fixed_width(columns[i])) {
          const int length = i < lengths.size() ? lengths[i] : 0;
          measured[i] = length * (length <= 2 ? kTwipsPerShortChar : kTwipsPerChar);
        }
        total += measured[i];
      }
      if (total > page)
        out.alignment = 'c';
      else
        widths = measured;
    }
  }
  // Step 4, rule 5: running sums that always grow.
  int edge = 0;
  for (const int w : widths) {
    edge += std::max(1, w);
    out.edges.push_back(edge);
  }
  return out;
}

// ---- Writing -------------------------------------------------------------------------------------

std::string rtf_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

namespace {

// Code page 852 to 1250 a byte at a time, as OEMTOANSI converts a line: both are single-byte
// code pages, so a byte's conversion does not depend on its neighbours. 0 marks a byte whose
// conversion is not one byte (none in the system's tables); a line holding one goes through
// OEMTOANSI whole.
const std::array<unsigned char, 256>& ansi_bytes() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 0x80; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string one = framework::OEMTOANSI(std::string(1, static_cast<char>(b)));
      t[static_cast<std::size_t>(b)] = one.size() == 1 && one[0] != 0 ? static_cast<unsigned char>(one[0]) : 0;
    }
    return t;
  }();
  return table;
}

const std::array<unsigned char, 256>& same_bytes() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 0x100; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    return t;
  }();
  return table;
}

// Appends `bytes` each mapped through `map`, a result from 0x80 up as \'hh (rule 2).
void append_rtf_bytes(std::string& out, std::string_view bytes, const std::array<unsigned char, 256>& map) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const unsigned char b = map[static_cast<unsigned char>(c)];
    if (b < 0x80) {
      out += static_cast<char>(b);
      continue;
    }
    out += "\\'";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

}  // namespace

void RTFIR(RtfDocument& doc, std::string_view line) {
  if (doc.file == nullptr) return;
  // Most lines are control words only; ASCII is the same in both code pages and needs no
  // \'hh, so such a line goes out as it is.
  const auto high = std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (high == line.end()) {
    doc.file->write(line);
    doc.file->write("\r\n");
    return;
  }
  const std::array<unsigned char, 256>& ansi = ansi_bytes();
  const std::string_view rest = line.substr(static_cast<std::size_t>(high - line.begin()));
  std::string& out = doc.line;
  out.clear();
  if (std::any_of(rest.begin(), rest.end(), [&](char c) { return ansi[static_cast<unsigned char>(c)] == 0; })) {
    append_rtf_bytes(out, framework::OEMTOANSI(line), same_bytes());
  } else {
    out.append(line.begin(), high);
    append_rtf_bytes(out, rest, ansi);
  }
  out += "\r\n";
  doc.file->write(out);
}

void RTFMEMO(RtfDocument& doc, std::string_view text, std::string_view opening) {
  if (text.empty()) return;
  RTFIR(doc, opening);
  bool first = true;
  for (const std::string& line : memo_lines(hard_breaks_only(text))) {
    std::string shown = with_par(rt::core::rtrim(line), first);
    if (!first) shown.insert(0, 1, ' ');
    first = false;
    RTFIR(doc, shown);
  }
  RTFIR(doc, "\\par }");
}

void RTF_LAPDOB(RtfDocument& doc) { RTFIR(doc, "\\pard \\fs10\\ql\\page\\par"); }

void RTF_CSEREL(RtfDocument& doc, int form, int group) { write_template(doc, Template{group, form}); }

void CELLAELOKESZIT(RtfDocument& doc, int form, int group) { doc.cell_lines = template_lines(group, form); }

namespace {

// "<name>" in the first buffered line holding it replaced by RTF text as it is.
void put_in_cell(RtfDocument& doc, std::string_view name, std::string_view rtf) {
  const std::string placeholder = "<" + std::string(name) + ">";
  for (std::string& line : doc.cell_lines) {
    const std::size_t at = line.find(placeholder);
    if (at == std::string::npos) continue;
    line.replace(at, placeholder.size(), rtf);
    return;
  }
}

}  // namespace

void CELLABAIR(RtfDocument& doc, std::string_view name, std::string_view picture, std::string_view value) {
  std::string shown = picture.empty() ? alltrim(value) : alltrim(rt::core::transform(Value(std::string(value)), picture));
  put_in_cell(doc, name, led_in(rtf_escape(shown)));
}

void CELLAATIR(RtfDocument& doc) {
  for (const std::string& line : doc.cell_lines) RTFIR(doc, rt::core::rtrim(line));
}

void RTF_TABLNY(RtfDocument& doc) {
  const std::string code = report_code();
  if (code.empty()) return;
  WorkArea* tabla_area = find_area("TABLA");
  WorkArea* fej = find_area("TABLAFEJ");
  if (tabla_area == nullptr || fej == nullptr) return;
  WorkArea& tabla = *tabla_area;
  framework::KeepSelection keep;
  framework::DBTAROL("FOKRTF", "tabla");
  struct Restore {
    ~Restore() { framework::DBVISSZA("FOKRTF", "tabla"); }
  } restore;
  rt::dbf::workspace().select(tabla.number());

  // Steps 1 and 2.
  TableRun t;
  t.code = code;
  const TableParams params = TABLAPARAMETER();
  const int n = static_cast<int>(std::min(params.widths.size(), params.types.size()));
  for (int i = 0; i < n; ++i) {
    t.columns.push_back({nth(params.types, i + 1), params.widths[static_cast<std::size_t>(i)]});
    t.screen_widths.push_back(t.columns.back().screen_width);
  }
  t.framed = logical_of(*fej, "KERET");
  rt::dbf::AreaIndex& index = framework::area_index(tabla);
  index.set_order("sorrend");
  index.set_filter([](WorkArea& a) { return !is_rule_row(a); }, "!ELVVONAL(SORAZ)");
  tabla.go_top();
  if (n == 0) return;

  // Step 3: edges, headings, rows.
  bool any_caption = false;
  for (int i = 0; i < n; ++i) {
    const char letter = Column(i + 1).letter();
    t.captions.push_back(TNEV(std::string("2") + letter));
    any_caption = any_caption || !t.captions.back().empty() || !TNEV(std::string("1") + letter).empty();
  }
  t.edges = rtf_column_edges(t.columns, logical_of(*fej, "LANDSCAPE"), text_of(*fej, "IGAZITAS"),
                             [&] { return measured_lengths(tabla, t); });
  t.headings = any_caption;
  if (t.headings) t.spans = span_cells(*fej, t);
  heading_rows(doc, t);

  tabla.go_bottom();
  const std::uint32_t last = tabla.eof() ? 0 : tabla.recno();
  tabla.go_top();
  const std::uint32_t first = tabla.eof() ? 0 : tabla.recno();
  for (; !tabla.eof(); tabla.skip(1)) {
    framework::TURELMET_TICK();
    // A break before the first row would leave an empty first page.
    if (row_info_of(tabla) == 1 && tabla.recno() != first) {
      break_after_row(doc);
      heading_rows(doc, t);
    }
    data_row(doc, t, tabla, tabla.recno() == first, tabla.recno() == last);
  }
  RTFIR(doc, "\\pard \\par");
}

void KEZIKONYVDOK(RtfDocument& doc) {
  framework::KeepSelection keep;
  std::optional<framework::OwnerScope> own;
  WorkArea* konyv = find_area("KONYV");
  if (konyv == nullptr) {
    own.emplace("FOKRTF.KEZIKONYVDOK");
    konyv = services::open_manual(*own, "KONYV");
  }
  if (konyv == nullptr) return;
  const std::uint32_t recno = konyv->recno();
  for (konyv->go_top(); !konyv->eof(); konyv->skip(1)) {
    const Placeholders chapter{rt::core::rtrim(text_of(*konyv, "KOD")) + " " + text_of(*konyv, "NEV")};
    write_template(doc, kChapterHead, chapter);
    RTFMEMO(doc, text_of(*konyv, "SZOVEG"), "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0");
  }
  konyv->go_to(recno);
}

namespace {

constexpr std::string_view kLetterText = "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0\\par";

// One line of an address block: the escaped datum and the paragraph mark.
void address_line(RtfDocument& doc, std::string_view prefix, std::string_view datum) {
  RTFIR(doc, std::string(prefix) + led_in(rtf_escape(datum)) + "\\par");
}

// The closing in the signature cell: its hard breaks as "\line ", so a closing of two lines
// does not run together.
std::string signature_text(std::string_view closing) {
  std::string out;
  std::string part;
  const std::string marked = hard_breaks_only(closing);
  auto flush = [&] {
    if (!out.empty()) out += "\\line ";
    out += rtf_escape(alltrim(part));
    part.clear();
  };
  for (const char c : marked) {
    if (c == kParagraphMark)
      flush();
    else
      part += c;
  }
  flush();
  return led_in(out);
}

// Whether the open letter report has rows; with `write` it goes out through RTF_TABLNY then.
bool letter_table(RtfDocument& doc, bool write) {
  const bool rows = report_has_rows();
  if (rows && write) RTF_TABLNY(doc);
  return rows;
}

}  // namespace

std::vector<std::string> RTF_FLEVEL(RtfDocument& doc, const LetterRun& run) {
  framework::KeepSelection keep;
  bool first = true;
  return each_letter(run, [&](int number, const LetterPartner& who, const LetterData& d) {
    // Step 1: every letter counts its pages from 1.
    if (!first) RTFIR(doc, "\\sectd\\pgnrestart");
    first = false;
    // Step 2: the sender.
    address_line(doc, "\\pard \\plain \\f121\\fs22\\b ", d.sender.name);
    if (!d.sender.country.empty()) address_line(doc, "\\f121\\fs20\\b0 ", d.sender.country);
    address_line(doc, "\\f121\\fs20\\b0 ", d.sender.town);
    address_line(doc, "", d.sender.street);
    for (const std::string* line : {&d.sender.account, &d.sender.tax, &d.sender.contact, &d.sender.phone})
      if (!line->empty()) address_line(doc, "", *line);
    RTFIR(doc, "\\par");
    RTFIR(doc, "\\par");
    // Step 3: the addressee.
    address_line(doc, "\\pard \\plain \\f121\\fs22\\b ", d.addressee.name);
    if (!d.addressee.country.empty()) address_line(doc, "\\f121\\fs20\\b0 ", d.addressee.country);
    address_line(doc, "\\f121\\fs20\\b0 ", d.addressee.town);
    address_line(doc, "", d.addressee.street);
    if (!d.addressee.to.empty()) address_line(doc, "\\sb120\\fs22\\b ", d.addressee.to);
    RTFIR(doc, "\\pard\\plain\\b0");
    // Step 4: the title; the blank ends the control word before the text.
    RTFIR(doc, "\\pard\\plain\\f121\\fs24\\sb240\\b " + led_in(rtf_escape(d.title)) + "\\par");
    // Step 5: the balance part of a partner of one currency.
    if (who.currency) {
      RTFMEMO(doc, d.before_balance, kLetterText);
      RTFIR(doc, "\\pard\\plain\\par\\");
      if (run.CEGEGYENLEGTABLA) {
        const LetterReport balance = run.CEGEGYENLEGTABLA(number);
        letter_table(doc, true);
        close_letter_report(balance);
      }
    }
    // Step 6: the invoices' text.
    std::optional<LetterReport> invoices;
    bool has_invoices = false;
    if (run.CEGSZAMLAI) {
      invoices = run.CEGSZAMLAI(number);
      has_invoices = letter_table(doc, false);
    }
    RTFMEMO(doc, has_invoices ? d.with_invoices : d.no_invoices, kLetterText);
    // Step 7: the date and the signature.
    RTFMEMO(doc, d.letter_date, "{\\pard \\ql \\sb360\\sa360\\f121\\fs22 \\b0\\par");
    write_template(doc, kLetterClosing);
    CELLAELOKESZIT(doc, kSignature.form, kSignature.group);
    put_in_cell(doc, "1", signature_text(d.closing));
    CELLAATIR(doc);
    // Step 8: the invoice table on a page of its own (rule 4: the signature is a table row).
    if (has_invoices) {
      break_after_row(doc);
      RTF_TABLNY(doc);
    }
    if (invoices) close_letter_report(*invoices);
    // Step 9.
    RTFIR(doc, "\\sect");
  });
}

RtfOutcome write_rtf_document(std::string_view code, const fs::Path& target, const LetterRun* letters) {
  using Status = RtfOutcome::Status;
  const bool manual = code == kManualDocument;
  const bool letter = code == kLetterDocument;
  if (letter && letters == nullptr) return {Status::not_opened, {}};
  const bool landscape = !manual && !letter && landscape_report();
  if (std::optional<std::string> missing = missing_template(needed_templates(code, landscape)))
    return {Status::no_template, *missing};
  const fs::Path full = std::filesystem::absolute(target);
  if (!fs::make_dir(full.parent_path())) return {Status::not_opened, {}};
  fs::ReplacingFile file(full);
  if (!file.ok()) return {Status::not_opened, rt::core::utf8_to_cp852(file.error())};
  RtfDocument doc{.file = &file, .toner_saving = !manual && toner_saving()};
  std::vector<std::string> missing;
  if (letter) {
    write_template(doc, kLetterHead);
    missing = RTF_FLEVEL(doc, *letters);
  } else if (manual) {
    write_template(doc, kManualHead);
    KEZIKONYVDOK(doc);
  } else if (!letter) {
    services::ListaState& lines = services::lista_state();
    if (lines.HEADER1.empty()) lines.HEADER1 = ny_caption(std::string(code));
    write_template(doc, landscape ? kLandscapeHead : kListHead);
    RTF_TABLNY(doc);
    RTFMEMO(doc, lines.LISTAVEGE, "{\\pard \\qj \\sb120 \\f121\\fs22 \\b0\\par");
  }
  RTFIR(doc, "}");
  if (!file.commit()) return {Status::not_written, rt::core::utf8_to_cp852(file.error())};
  return {.missing_partners = missing};
}

// ---- Screens -------------------------------------------------------------------------------------

fs::Path rtf_folder() {
  fs::Path folder = framework::program_folder() / "RTF";
  if (WorkArea* partner = open_company()) folder = masterdata::company_rtf_folder(text_of(*partner, "KOD"));
  return fs::resolve(folder);
}


namespace {

// A name the field takes: not empty, none of FIELL's characters and no control character,
// since a blank name would make ".RTF" and a control character no name a reader can open.
bool document_name_ok(std::string_view name) {
  const std::string trimmed = alltrim(name);
  if (trimmed.empty() || !services::FIELL(trimmed)) return false;
  return std::none_of(trimmed.begin(), trimmed.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// The file name of a document in the folder (852 name, 1250 on disk).
fs::Path document_path(const fs::Path& folder, std::string_view name) {
  return folder / (rt::core::cp852_to_1250(alltrim(name)) + ".RTF");
}

}  // namespace

std::optional<fs::Path> MEGNYIT(std::string_view code, const fs::Path& folder) {
  Value name(rt::core::padr(rt::core::left(services::NYOMTSORNEV(code), 40), 40));
  framework::ScopedWindow window(framework::WindowSpec{.top = 30,
                                                      .left = 10,
                                                      .height = 5,
                                                      .width = 80,
                                                      .title = "Módosíthatja a dokumentum nevét:"_852,
                                                      .colour = framework::MSZIN(1)});
  framework::Menu bar{{"[Kilépés(Esc)]"_852, rt::term::K_ESC, true, false, -1},
                      {"Kerülje a speciális és ékezetes karakterek használatát!"_852, framework::MenuKey(), true, false, -2}};
  for (;;) {
    framework::MENUSOR(bar);
    framework::Form form;
    form.field(2, 4, "A dokumentum neve:"_852, name).valid([](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      return document_name_ok(v.is_text() ? v.as_text() : std::string());
    });
    framework::GENERAL_READ(form.gets(), &bar);
    if (rt::term::input().last_key() == rt::term::K_ESC) {
      if (framework::W_KERDES(22, "Megszakítja a nyomtatást?"_852, "IN") == framework::MenuKey("I")) return std::nullopt;
      continue;
    }
    if (!document_name_ok(name.as_text())) continue;
    const fs::Path target = document_path(folder, name.as_text());
    // Whether it exists is asked of the case-blind file layer: "x.rtf" counts.
    if (fs::find_existing(target)) {
      if (framework::W_KERDES(22, "Ilyen nevű file már létezik;Felülírja?"_852, "IN") != framework::MenuKey("I")) {
        framework::W_UZENET("Nyomtatás megszakítva."_852);
        return std::nullopt;
      }
    }
    return target;
  }
}

void DOKSIKI(const fs::Path& folder, std::string_view name) {
  std::string text = "A dokumentum neve: "_852 + alltrim(name) + ".RTF\r\n";
  text += "Megtalálható     : "_852 + rt::core::cp1250_to_852(folder.string()) + " mappában.\r\n"_852;
  text += "\r\n";
  text += "Nyomtatáshoz:"_852 + "\r\n";
  text += "A dokumentum a Word használatával nyomtatható."_852 + "\r\n";
  text += "Felhívom a figyelmét, hogy ha a Word használatával módosít "_852 +
          "dokumentumban, a változás nem kerül átvezetésre a rendszer adatbázisában."_852;
  framework::MEMO(text, framework::MemoSpec{.area = framework::MemoArea{29, 5, 39, 95},
                                            .mode = framework::MemoMode::view,
                                            .colour = "N+/W ,N+/W "});
}

namespace {

// Steps 1 to 5 of a document with its screens around the writer.
void rtf_with_screens(std::string_view code, const LetterRun* letters) {
  framework::KeepSelection keep;
  rt::term::Screen& screen = rt::term::screen();
  const rt::term::SavedRegion whole = screen.save_region(0, 0, screen.max_row(), screen.max_col());
  const std::string colour = screen.colour();
  struct Restore {
    rt::term::Screen& screen;
    const rt::term::SavedRegion& whole;
    std::string colour;
    ~Restore() {
      screen.restore_region(whole);
      framework::SZIN(colour);
    }
  } restore{screen, whole, colour};

  const fs::Path folder = rtf_folder();
  if (!fs::make_dir(folder)) {
    framework::W_UZENET(".RTF file megnyitási hiba."_852);
    return;
  }
  const std::optional<fs::Path> target = MEGNYIT(code, folder);
  if (!target) return;
  RtfOutcome outcome;
  {
    framework::BusyNote busy("Türelmet kérek, dokumentum összeállítása."_852);
    outcome = write_rtf_document(code, *target, letters);
  }
  const std::string name = rt::core::cp1250_to_852(target->stem().string());
  switch (outcome.status) {
    case RtfOutcome::Status::written:
      DOKSIKI(folder, name);
      if (!outcome.missing_partners.empty()) framework::W_UZENET(missing_partner_message(outcome.missing_partners));
      return;
    case RtfOutcome::Status::no_template: framework::W_UZENET(outcome.reason); return;
    case RtfOutcome::Status::not_opened: framework::W_UZENET(".RTF file megnyitási hiba."_852); return;
    case RtfOutcome::Status::not_written:
      framework::W_UZENET("A dokumentum nem készült el: "_852 + rt::core::cp1250_to_852(target->string()) + ";" +
                          outcome.reason);
      return;
  }
}

}  // namespace

void RTFNYOMT(std::string code) { rtf_with_screens(code, nullptr); }

void RTFNYOMT(std::string_view code, const LetterRun& run) { rtf_with_screens(code, &run); }

}  // namespace reports
