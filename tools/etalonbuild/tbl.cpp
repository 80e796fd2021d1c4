/*
 * Turns the text of a table source or of the tag catalogue into checked structures, and turns
 * single cells into field values. Text is cut into trimmed, counted lines until "[rows]"; from
 * there the rest goes to a CSV reader, which keeps its own line count because a record may span
 * lines. Parsing checks structure only and leaves cells as UTF-8 strings. Whether a cell fits its
 * field comes out when cell_value is called with that field and the row's line. Faults leave as
 * TblError with file and line, and the first one ends the parse.
 */
#include "tbl.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "csv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/numfmt.h"

namespace etalon {

using rt::dbf::Field;

TblError::TblError(const std::filesystem::path& file, std::size_t line, const std::string& what)
    : std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + what) {}

namespace {

// Dropping '\r' here lets files with CR LF line ends compare equal to "[rows]" and the like. The
// result is a view into the caller's text and lives no longer than it.
std::string_view trim_blanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The lines of a text, blanks around them trimmed, counted from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& content) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    content = trim_blanks(text_.substr(pos_, end - pos_));
    // When the last line has no line break, end is the text's size and pos_ lands one past it.
    // That is why next and rest compare pos_ with the size before using it. A text ending in a
    // line break gives no extra empty line.
    pos_ = end + 1;
    ++line_;
    return true;
  }
  std::size_t line() const { return line_; }
  //! What follows the last line read.
  std::string_view rest() const { return pos_ < text_.size() ? text_.substr(pos_) : std::string_view(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0, line_ = 0;
};

// Runs of blanks count as one separator and no empty word is produced, so callers can check the
// number of parts directly.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// A width or a count of decimals: digits only, so "8x" or "-1" is refused, not half-read.
bool small_number(std::string_view s, std::uint32_t& out) {
  // Five digits give at most 99999, so the sum below cannot overflow 32 bits.
  if (s.empty() || s.size() > 5) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

// Binary mode keeps CR LF as written; the blank-line test in parse_rows and the memo conversion in
// cell_value both look for the '\r'.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw TblError(file, 0, "cannot be read");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw TblError(file, 0, "cannot be read");
  return text;
}

// Reads one line such as "KOD C 8 0". The file's own slips are checked first, then the engine's
// rules for a new field, so a field that comes back has passed both.
Field parse_field_line(std::string_view line, const std::filesystem::path& file, std::size_t at) {
  const auto parts = words(line);
  if (parts.size() != 4) throw TblError(file, at, "a field line is NAME TYPE WIDTH DECIMALS, not \"" + std::string(line) + "\"");
  Field f;
  f.name = std::string(parts[0]);
  std::uint32_t decimals = 0;
  if (parts[1].size() != 1 || std::string_view("CNLM").find(parts[1][0]) == std::string_view::npos)
    throw TblError(file, at, "field " + f.name + ": type must be C, N, L or M, not \"" + std::string(parts[1]) + "\"");
  f.type = parts[1][0];
  if (!small_number(parts[2], f.width) || !small_number(parts[3], decimals) || decimals > 255)
    throw TblError(file, at, "field " + f.name + ": width and decimals must be whole numbers");
  f.decimals = static_cast<std::uint8_t>(decimals);
  if (rt::core::upper(f.name) != f.name) throw TblError(file, at, "field " + f.name + ": name must be upper case");
  try {
    rt::dbf::check_new_field(f);
  } catch (const rt::core::RuntimeError& e) {
    // The engine's error knows nothing of the source file, so its description is rethrown with
    // file and line.
    throw TblError(file, at, e.error().description);
  }
  return f;
}

// The [rows] section: a CSV header naming fields, then one record per CSV row.
void parse_rows(std::string_view text, std::size_t first_line, TableSource& t) {
  std::istringstream in{std::string(text)};
  std::size_t line = first_line, counted = 0;
  // The line a row starts on: count the line breaks consumed since the previous row.
  const auto line_now = [&]() {
    const auto offset = static_cast<std::size_t>(in.tellg());
    line += static_cast<std::size_t>(std::count(text.begin() + counted, text.begin() + offset, '\n'));
    counted = offset;
    return line;
  };
  const auto read_row = [&](std::vector<std::string>& row, std::size_t at) {
    try {
      return dbftool::read_csv_row(in, row);
    } catch (const std::runtime_error& e) {
      throw TblError(t.file, at, e.what());
    }
  };

  std::vector<std::string> header;
  const std::size_t header_line = line_now();
  if (!read_row(header, header_line)) throw TblError(t.file, header_line, "[rows] needs a line naming its fields");
  for (const std::string& name : header) {
    const auto it = std::find_if(t.fields.begin(), t.fields.end(), [&](const Field& f) { return f.name == name; });
    if (it == t.fields.end()) throw TblError(t.file, header_line, "[rows] names \"" + name + "\", which is no field");
    const auto column = static_cast<std::size_t>(it - t.fields.begin());
    if (std::find(t.columns.begin(), t.columns.end(), column) != t.columns.end())
      throw TblError(t.file, header_line, "[rows] names " + name + " twice");
    // Columns follow the header's order, not the table's: cell i of a row belongs to
    // fields[columns[i]]. A field the header leaves out simply has no column.
    t.columns.push_back(column);
  }
  for (;;) {
    TableSource::Row row;
    // The end must be tested before line_now: once the stream has run out, tellg gives -1, which
    // would become a huge offset into text.
    if (in.peek() == std::char_traits<char>::eof()) break;
    row.line = line_now();
    // A blank line would read as one empty cell: refuse it rather than guess a blank record.
    if (text[counted] == '\n' || text.substr(counted, 2) == "\r\n")
      throw TblError(t.file, row.line, "blank line inside [rows]");
    read_row(row.cells, row.line);
    // A short row is refused, not padded, so a lost comma cannot shift values into the wrong
    // fields unnoticed.
    if (row.cells.size() != t.columns.size())
      throw TblError(t.file, row.line, "row has " + std::to_string(row.cells.size()) + " cells, the header names " +
                                           std::to_string(t.columns.size()) + " fields");
    t.rows.push_back(std::move(row));
  }
}

}  // namespace

TableSource parse_tbl(std::string_view text, const std::filesystem::path& file) {
  TableSource t;
  t.file = file;
  t.name = rt::core::lower(file.stem().string());
  // A leading UTF-8 byte order mark would stick to the first line and keep it from matching
  // "[fields]" or '#'.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  enum class Section { none, fields } section = Section::none;
  LineReader lines(text);
  std::string_view content;
  while (lines.next(content)) {
    const std::size_t line = lines.line();
    if (content.empty() || content.front() == '#') continue;
    if (content == "[fields]") {
      if (section != Section::none) throw TblError(file, line, "a second [fields] section");
      section = Section::fields;
    } else if (content == "[rows]") {
      if (section != Section::fields) throw TblError(file, line, "[rows] before [fields]");
      if (t.fields.empty()) throw TblError(file, line, "[fields] lists no field");
      parse_rows(lines.rest(), line + 1, t);
      return t;
    } else if (content.front() == '[') {
      throw TblError(file, line, "unknown section " + std::string(content));
    } else if (section == Section::none) {
      throw TblError(file, line, "text before [fields]");
    } else {
      Field f = parse_field_line(content, file, line);
      for (const Field& other : t.fields)
        if (other.name == f.name) throw TblError(file, line, "field " + f.name + " listed twice");
      t.fields.push_back(std::move(f));
    }
  }
  if (section == Section::none) throw TblError(file, lines.line(), "no [fields] section");
  // Reaching the end without "[rows]" is valid: the table then has fields but no columns and no
  // rows.
  if (t.fields.empty()) throw TblError(file, lines.line(), "[fields] lists no field");
  return t;
}

TableSource read_tbl(const std::filesystem::path& file) { return parse_tbl(read_text(file), file); }

TableSource parse_rows_only(std::string_view text, const std::filesystem::path& file, const TableSource& layout) {
  TableSource t;
  t.file = file;
  t.name = rt::core::lower(file.stem().string());
  // parse_rows looks header names up in t.fields, so the layout's fields must be in place before
  // it runs.
  t.fields = layout.fields;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  LineReader lines(text);
  std::string_view content;
  while (lines.next(content)) {
    const std::size_t line = lines.line();
    if (content.empty() || content.front() == '#') continue;
    if (content == "[rows]") {
      parse_rows(lines.rest(), line + 1, t);
      return t;
    }
    if (content == "[fields]") throw TblError(file, line, "the fields are those of " + layout.file.string() + ": no [fields] here");
    // The first line that is neither blank nor a comment decides: it is "[rows]" or the parse
    // fails.
    throw TblError(file, line, "text before [rows]");
  }
  throw TblError(file, lines.line(), "no [rows] section");
}

TableSource read_rows_only(const std::filesystem::path& file, const TableSource& layout) {
  return parse_rows_only(read_text(file), file, layout);
}

namespace {

bool lower_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The rules between the lines: the program's catalogue is generated table by table from them.
void check_against_earlier(const CatalogueTag& t, const std::vector<CatalogueTag>& earlier,
                           const std::filesystem::path& file) {
  // Lines are added one by one, so the last entry shows whether this line carries on its table's
  // block. If it does not, any earlier line of the same table means the block was interrupted.
  const bool continues = !earlier.empty() && earlier.back().table == t.table;
  for (const CatalogueTag& e : earlier) {
    if (e.table != t.table) continue;
    if (!continues)
      throw TblError(file, t.line, "table " + t.table + " has tags at line " + std::to_string(e.line) +
                                       " already: a table's lines stand together");
    if (e.folder != t.folder)
      throw TblError(file, t.line, "table " + t.table + " is in folder " + e.folder + " at line " +
                                       std::to_string(e.line));
    // Comparing the cut names also catches equal ones. "partner_code_a" and "partner_code_b" both
    // shorten to "partner_co" and are refused.
    if (e.tag.substr(0, 10) == t.tag.substr(0, 10))
      throw TblError(file, t.line, "tag " + t.tag + " of " + t.table + " repeats line " + std::to_string(e.line) +
                                       " (an index keeps 10 characters of a name)");
  }
}

}  // namespace

std::vector<CatalogueTag> parse_catalogue(std::string_view text, const std::filesystem::path& file) {
  std::vector<CatalogueTag> out;
  LineReader lines(text);
  std::string_view content;
  while (lines.next(content)) {
    const std::size_t line = lines.line();
    if (content.empty() || content.front() == '#') continue;
    const std::size_t bar1 = content.find('|');
    const std::size_t bar2 = bar1 == std::string_view::npos ? bar1 : content.find('|', bar1 + 1);
    // Exactly two bars are required, so neither expression can contain one. The second bar stays
    // even when no condition follows: "partner program kod | KOD |" gives an empty for_expr, while
    // an empty key is refused.
    if (bar2 == std::string_view::npos || content.find('|', bar2 + 1) != std::string_view::npos)
      throw TblError(file, line, "a tag line is <table> <folder> <tag> | <key> | <for>");
    const auto head = words(content.substr(0, bar1));
    if (head.size() != 3) throw TblError(file, line, "a tag line starts with <table> <folder> <tag>");
    CatalogueTag t{line, std::string(head[0]), std::string(head[1]), std::string(head[2]),
                   std::string(trim_blanks(content.substr(bar1 + 1, bar2 - bar1 - 1))),
                   std::string(trim_blanks(content.substr(bar2 + 1)))};
    if (t.key.empty()) throw TblError(file, line, "tag " + t.tag + " has no key");
    if (!lower_name(t.table) || !lower_name(t.tag))
      throw TblError(file, line, "table and tag names are lower-case letters, digits and _");
    const bool known_folder = t.folder == kUncatalogued ||
                              std::any_of(std::begin(kCatalogueFolders), std::end(kCatalogueFolders),
                                          [&](const char* f) { return t.folder == f; });
    if (!known_folder) throw TblError(file, line, "no folder " + t.folder + " (company, etalon, konyv, program, none)");
    // Must run before the push, or the line would be found to repeat itself.
    check_against_earlier(t, out, file);
    out.push_back(std::move(t));
  }
  return out;
}

std::vector<CatalogueTag> read_catalogue(const std::filesystem::path& file) {
  return parse_catalogue(read_text(file), file);
}

rt::core::Value cell_value(const Field& f, const std::string& cell, const std::filesystem::path& file,
                           std::size_t line) {
  using rt::core::Value;
  const auto bad = [&](const std::string& why) {
    return TblError(file, line, "field " + f.name + ": \"" + cell + "\" " + why);
  };
  // Empty means blank for every type, so a zero or a false has to be written out as "0" or "F".
  if (cell.empty()) return Value();
  switch (f.type) {
    case 'C':
    case 'M': {
      std::string text = rt::core::utf8_to_cp852(cell);
      // The conversion turns what 852 lacks into '?' or a look-alike: only a round trip shows it.
      if (rt::core::cp852_to_utf8(text) != cell) throw bad("has a character that code page 852 lacks");
      // Measured after conversion, because the width counts code page 852 bytes: "é" is two bytes
      // in UTF-8 but one here, and fits a field of width 1.
      if (f.type == 'C' && text.size() > f.width)
        throw bad("is " + std::to_string(text.size()) + " characters, longer than the field's " +
                  std::to_string(f.width));
      // A line break inside a memo's cell is the memo's hard line break, which memo texts keep
      // as CR LF; the source files have plain line ends.
      if (f.type == 'M') {
        std::string memo;
        for (std::size_t i = 0; i < text.size(); ++i) {
          // The look back at the previous character keeps a cell that already has CR LF from
          // getting a second CR.
          if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) memo += '\r';
          memo += text[i];
        }
        text = std::move(memo);
      }
      return Value(std::move(text));
    }
    case 'N': {
      // Counts digits on each side of the point. "-12.50" gives 2 and 2; ".5", "5.", "+5" and
      // "1.2.3" are refused.
      std::size_t i = cell[0] == '-' ? 1 : 0, digits = 0, decimals = 0;
      bool point = false;
      for (; i < cell.size(); ++i) {
        if (cell[i] == '.' && !point && digits > 0) {
          point = true;
        } else if (cell[i] >= '0' && cell[i] <= '9') {
          ++(point ? decimals : digits);
        } else {
          throw bad("is not a number (digits with an optional sign and decimal point)");
        }
      }
      if (digits == 0 || (point && decimals == 0)) throw bad("is not a number (digits with an optional sign and decimal point)");
      // Extra decimals are refused so that no shipped figure is rounded silently.
      if (decimals > f.decimals) throw bad("has more decimals than the field's " + std::to_string(f.decimals));
      const double value = rt::core::val(cell).value;
      const int width = static_cast<int>(f.width);
      // A trial formatting decides the fit, with '*' in the result taken as overflow. Sign and
      // point take up width too: "-100" needs four characters.
      if (rt::core::format_field_number(value, width, f.decimals).find('*') != std::string::npos)
        throw bad("does not fit the field's width " + std::to_string(f.width) + "." + std::to_string(f.decimals));
      // The value carries the field's decimals, not the cell's: "5" in a field with 2 decimals is
      // stored as a number with 2.
      return Value::number(value, f.decimals);
    }
    case 'L':
      if (cell == "T") return Value(true);
      if (cell == "F") return Value(false);
      throw bad("is not a logical (T or F)");
  }
  // parse_field_line admits only C, N, L and M, so this is reached only by a Field made some other
  // way.
  throw bad(std::string("has a type the build cannot load: ") + f.type);
}

}  // namespace etalon
