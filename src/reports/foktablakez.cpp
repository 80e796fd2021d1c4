// The engine of the report tables: rows and cells written by the lists, read back by the
// viewer and the back-ends (see the header for the rules).
#include "reports/foktablakez.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "framework/browse_helpers.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_key.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/widgets/memo_text.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padl;
using rt::core::padr;
using rt::core::rtrim;
using rt::core::rtrim_view;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

constexpr int kCodeWidth = 8;
constexpr int kRowIdWidth = 10;
constexpr double kSameValue = 0.00005;  // half of ERTEK's last decimal

WorkArea& area(std::string_view alias) {
  WorkArea* a = rt::dbf::workspace().find(alias);
  if (!a) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, std::string(alias));
  return *a;
}

rt::dbf::AreaIndex& index_of(WorkArea& a) { return framework::area_index(a); }

std::string text_field(WorkArea& a, std::string_view field) {
  const Value v = a.get(field);
  return v.is_text() ? v.as_text() : std::string();
}

//! The character of a per-column string for column n (1-based); blank past its end.
char column_char(std::string_view s, int n) {
  return n >= 1 && static_cast<std::size_t>(n) <= s.size() ? s[n - 1] : ' ';
}

//! The n-th group of `size` characters (1-based); "" past the end.
std::string_view column_group(std::string_view s, int n, int size) {
  const std::size_t from = static_cast<std::size_t>(n - 1) * size;
  if (n < 1 || from >= s.size()) return {};
  return s.substr(from, size);
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int group_number(std::string_view group) {
  const std::string t = alltrim(group);
  return all_digits(t) ? std::stoi(t) : 0;
}

bool numeric_type(char t) { return t == 'N' || t == 'M' || t == 'Z'; }
bool free_text_type(char t) { return t == 'S' || t == 'C' || t == 'E'; }

//! A key part padded to its width; a field's bytes of that width are already what it holds
//! (only blanks are trimmed), so they are taken as they are: the cell writer pads two a cell.
std::string pad_key(std::string_view text, int width) {
  if (text.size() == static_cast<std::size_t>(width)) return std::string(text);
  return padr(rtrim_view(text), width);
}
std::string pad_code(std::string_view code) { return pad_key(code, kCodeWidth); }
std::string pad_row(std::string_view row_id) { return pad_key(row_id, kRowIdWidth); }

//! "yyyy.mm.dd" of a day; "" for the empty date.
std::string dotted_date(rt::core::DayNumber day) {
  if (day == 0) return {};
  const auto d = rt::core::ymd(day);
  if (d.year >= 0 && d.year <= 9999 && d.month >= 0 && d.month <= 99 && d.day >= 0 && d.day <= 99) {
    // Every date cell of a list comes here: its ten bytes set in place, no strings joined.
    std::string out = "0000.00.00";
    const auto put = [&out](std::size_t end, int n) {
      for (std::size_t i = end; n != 0; n /= 10) out[--i] = static_cast<char>('0' + n % 10);
    };
    put(4, d.year);
    put(7, d.month);
    put(10, d.day);
    return out;
  }
  return padl(std::to_string(d.year), 4, '0') + "." + padl(std::to_string(d.month), 2, '0') + "." +
         padl(std::to_string(d.day), 2, '0');
}

//! The day of a "yyyy.mm.dd" text (any separators); the empty date when it is not one.
rt::core::DayNumber dotted_day(std::string_view text) {
  const std::string t = alltrim(text);
  if (t.size() < 10) return 0;
  const std::string y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
  if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return 0;
  const int yy = std::stoi(y), mm = std::stoi(m), dd = std::stoi(d);
  if (mm < 1 || mm > 12 || dd < 1 || dd > rt::core::days_in_month(yy, mm)) return 0;
  return rt::core::date_from_ymd(yy, mm, dd);
}

//! Puts a work area's record and order back on every way out. An order still active is left
//! as it is: setting it again makes a new one, whose index cursor stands nowhere, so the next
//! step from a record would seek it again.
class KeepPlace {
 public:
  explicit KeepPlace(WorkArea& a) : area_(a), index_(index_of(a)), order_(index_.order_number()), recno_(a.recno()) {}
  ~KeepPlace() {
    if (index_.order_number() != order_) index_.set_order(order_);
    area_.go_to(recno_);
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  WorkArea& area_;
  rt::dbf::AreaIndex& index_;
  std::uint32_t order_;
  std::uint32_t recno_;
};

//! The copies have a single tag each, except tabla; whatever it is named, it is the first.
bool seek_first_tag(WorkArea& a, std::string_view key, bool exact = true) {
  rt::dbf::AreaIndex& index = index_of(a);
  if (index.order_number() != 1) index.set_order(std::uint32_t{1});
  return index.seek(key, exact) && !a.eof();
}

// The tabla copies that refused a row past kMaxRows, by file.
std::set<std::string>& full_lists() {
  static std::set<std::string> lists;
  return lists;
}
std::string list_key(WorkArea& area) { return area.table().path().string(); }

// The cell records each cellak copy has deleted and may take back, by file. Only ADATBEIR
// deletes cells, so while this is 0 a new cell is appended without looking for one.
std::map<std::string, std::size_t>& removed_cells() {
  static std::map<std::string, std::size_t> counts;
  return counts;
}

//! The current row's id, or "" at the end of tabla.
std::string current_row_id(WorkArea& tabla) { return tabla.eof() ? std::string() : text_field(tabla, "SORAZ"); }

// ---- What the cell writer reads for every cell (header rule 6) ----

//! Whether two short names (an alias, a field name) are the same bytes: asked a few times for
//! every cell, where a call out to the library's compare costs more than the compare itself.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

//! An area found by its alias once and taken again while the workspace has opened and closed
//! nothing since (its generation stands still), else looked for again by number and alias.
class AreaSlot {
 public:
  explicit constexpr AreaSlot(std::string_view alias) : alias_(alias) {}
  WorkArea& get() {
    rt::dbf::Workspace& ws = rt::dbf::workspace();
    if (area_ != nullptr && generation_ == ws.generation()) return *area_;
    WorkArea* a = ws.area(number_);
    if (a == nullptr || !same_name(a->alias(), alias_)) {
      a = &area(alias_);
      number_ = a->number();
    }
    area_ = a;
    generation_ = ws.generation();
    return *a;
  }

 private:
  std::string_view alias_;
  int number_ = 0;
  WorkArea* area_ = nullptr;
  std::uint64_t generation_ = 0;
};

//! A text field read in place from the record buffer, its position and type found by name
//! once per open of the table (Table::serial: the structure never changes under it); reads
//! what text_field reads.
class FieldSlot {
 public:
  explicit constexpr FieldSlot(std::string_view name) : name_(name) {}
  //! The field's position in the area's table, -1 when it has none (as field_pos()).
  int position(WorkArea& a) {
    const std::uint64_t serial = a.table().serial();
    if (serial != serial_) {
      pos_ = a.field_pos(name_);
      character_ = pos_ >= 0 && a.structure().field(static_cast<std::size_t>(pos_)).type == 'C';
      serial_ = serial;
    }
    return pos_;
  }
  //! Valid until the area's record changes or this slot reads again.
  std::string_view text(WorkArea& a) {
    const int pos = position(a);
    if (character_) return a.raw(pos);
    return other_text(a, pos);
  }

 private:
  //! A memo, read by the position found; no such field throws as text_field does. Apart from
  //! text(), whose character fields are every cell's key.
  [[gnu::noinline]] std::string_view other_text(WorkArea& a, int pos) {
    if (pos < 0) {
      other_ = text_field(a, name_);
      return other_;
    }
    const Value v = a.get(pos);
    other_ = v.is_text() ? v.as_text() : std::string();
    return other_;
  }

  std::string_view name_;
  int pos_ = -1;
  bool character_ = false;
  std::uint64_t serial_ = 0;
  std::string other_;
};

AreaSlot tablafej_area("TABLAFEJ"), tabla_area("TABLA"), cellak_area("CELLAK");
FieldSlot header_code("TABLA"), header_types("TIPUS"), header_lengths("HOSSZ"), header_decimals("TIZEDES");
FieldSlot row_code("TABLA"), row_id_field("SORAZ"), row_order("SORREND"), row_types("TIPUS"), row_lengths("HOSSZ"),
    row_decimals("TIZEDES"), row_info("SORINFO"), row_cell_info("CELLAINFO"), row_borders("CELLAKERET"), row_marks("JELLEMZO");
FieldSlot cell_code("TABLA"), cell_row("SORAZ"), cell_column("CELLA"), cell_text("SZ"), cell_amount("ERTEK");

//! The type letter of a column of the current tabla row: the row's, else the header's (as
//! CELLAPARAM gives it).
char current_column_type(WorkArea& fej, WorkArea& tabla, int n) {
  const char t = tabla.eof() ? ' ' : column_char(row_types.text(tabla), n);
  return t != ' ' ? t : column_char(header_types.text(fej), n);
}

//! Which cells the row the writer works on may hold: the cells of `key` (report code and row
//! id) in the cellak copy `table`. Set by one prefix seek when the writer comes to a row; a
//! column whose bit is clear has no cell there, so its cell is written without a seek of its
//! own. Each cell the writer adds sets its bit; a bit is never cleared while the row lasts.
//! Trusted only in an exclusive open, while the copy's record count is the one the writer
//! last saw (nothing else has added a record), and never across a new list or a fill's end.
struct RowCells {
  const rt::dbf::Table* table = nullptr;
  std::uint32_t records = 0;
  std::string key;
  std::uint32_t maybe = 0;
};

RowCells& row_cells() {
  static RowCells cells;
  return cells;
}

void forget_row_cells() { row_cells() = RowCells{}; }

//! A value as the text a text column stores.
std::string as_cell_text(const Value& v, char type) {
  if (v.is_text()) return rtrim(v.as_text());
  if (v.is_date()) return dotted_date(v.as_date());
  if (v.is_number()) return alltrim(rt::core::str_default(v.as_number(), v.decimals()));
  if (v.is_logical()) return v.as_bool() ? "T" : "F";
  (void)type;
  return {};
}

double as_cell_number(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_text()) return rt::core::val(v.as_text()).value;
  return 0;
}

std::string one_line(std::string_view memo) { return framework::SZMEMO(memo); }

//! The per-column strings of the current tabla row and of the header, read once for a row:
//! what CELLAPARAM gives each column (the row's letter, else the header's; the row's length
//! group, else the header's; the row's decimals digit).
class RowStrings {
 public:
  RowStrings(WorkArea& fej, WorkArea& tabla)
      : row_(!tabla.eof()),
        row_types_(row_ ? text_field(tabla, "TIPUS") : std::string()),
        row_lengths_(row_ ? text_field(tabla, "HOSSZ") : std::string()),
        row_decimals_(row_ ? text_field(tabla, "TIZEDES") : std::string()),
        header_types_(text_field(fej, "TIPUS")),
        header_lengths_(text_field(fej, "HOSSZ")) {}

  ColumnParam param(int n) const {
    ColumnParam p;
    p.type = row_ ? column_char(row_types_, n) : ' ';
    if (p.type == ' ') p.type = column_char(header_types_, n);
    std::string_view length = column_group(row_lengths_, n, 3);
    if (alltrim(length).empty()) length = column_group(header_lengths_, n, 3);
    p.length = group_number(length);
    if (row_) {
      const char d = column_char(row_decimals_, n);
      p.decimals = d >= '0' && d <= '9' ? d - '0' : 0;
    }
    return p;
  }

 private:
  bool row_;
  std::string row_types_, row_lengths_, row_decimals_, header_types_, header_lengths_;
};

//! The value of the cell cellak stands on, read as a column of `type` (CELLAADAT's reading).
Value stored_value(WorkArea& cellak, char type, bool trim) {
  switch (type) {
    case 'S':
    case 'C': {
      const std::string_view sz = cell_text.text(cellak);
      return Value(trim ? alltrim(sz) : one_line(sz));
    }
    case 'E': return Value(alltrim(cell_text.text(cellak)));
    case 'K':
    case 'A': return Value(one_line(cell_text.text(cellak)));
    case 'N':
    case 'M':
    case 'Z': {
      const int pos = cell_amount.position(cellak);
      return pos >= 0 ? cellak.get(pos) : cellak.get("ERTEK");
    }
    case 'D': return Value::date(dotted_day(cell_text.text(cellak)));
    case 'R': {
      const std::string line = one_line(cell_text.text(cellak));
      return Value(alltrim(rt::core::left(line, 4)).empty() ? std::string() : alltrim(line));
    }
    default: return Value("");
  }
}

}  // namespace

// ---- Columns ---------------------------------------------------------------------------

Column::Column(int number) : number_(number >= 1 && number <= kMaxColumns ? number : 0) {}

Column::Column(char letter) {
  const char up = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  const auto pos = kColumnLetters.find(up);
  number_ = pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

Column::Column(std::string_view letter) : Column(alltrim(letter).size() == 1 ? alltrim(letter)[0] : '?') {}

char Column::letter() const { return valid() ? kColumnLetters[number_ - 1] : ' '; }

Value OSZLOP(const Value& column, char want) {
  const char w = static_cast<char>(want >= 'a' && want <= 'z' ? want - 32 : want);
  if (w == 'N') {
    if (column.is_number()) return column;
    return Value::number(Column(column.is_text() ? std::string_view(column.as_text()) : "").number());
  }
  if (w == 'C') {
    if (column.is_text()) return column;
    const Column c(column.is_number() ? static_cast<int>(column.as_number()) : 0);
    return c.valid() ? Value(std::string(1, c.letter())) : Value("");
  }
  return column;
}

// ---- Readers -----------------------------------------------------------------------------

std::vector<int> TABLAMERET(std::optional<std::string_view> code) {
  WorkArea& fej = area("TABLAFEJ");
  std::optional<KeepPlace> keep;
  if (code) {
    keep.emplace(fej);
    seek_first_tag(fej, pad_code(*code));
  }
  const std::string meret = text_field(fej, "MERET");  // the groups below are views into it
  std::vector<int> widths;
  for (int n = 1; n <= kMaxColumns; ++n) {
    const std::string_view group = column_group(meret, n, 3);
    if (group.size() != 3 || !all_digits(group)) break;
    const int w = group_number(group);
    if (w == 0) break;
    widths.push_back(w);
  }
  return widths;
}

TableParams TABLAPARAMETER() {
  WorkArea& fej = area("TABLAFEJ");
  return {alltrim(text_field(fej, "TIPUS")), alltrim(text_field(fej, "HOSSZ")), text_field(fej, "TIZEDES"),
          TABLAMERET()};
}

ColumnParam CELLAPARAM(Column column) {
  WorkArea& fej = area("TABLAFEJ");
  WorkArea& tabla = area("TABLA");
  return RowStrings(fej, tabla).param(column.number());
}

Value INITERT(char type) {
  if (numeric_type(type)) return Value::number(0);
  if (type == 'D') return Value::date(0);
  return Value("");
}

Value CELLAADAT(Column column, bool trim) {
  WorkArea& tabla = area("TABLA");
  const ColumnParam p = CELLAPARAM(column);
  if (!column.valid() || tabla.eof()) return INITERT(p.type);
  WorkArea& cellak = area("CELLAK");
  KeepPlace keep(cellak);
  const std::string key =
      pad_code(text_field(tabla, "TABLA")) + pad_row(text_field(tabla, "SORAZ")) + std::string(1, column.letter());
  if (!seek_first_tag(cellak, key)) return INITERT(p.type);
  return stored_value(cellak, p.type, trim);
}

namespace {

//! Columns 1 to n of the current tabla row as CELLAPARAM gives them, each with its type's
//! empty value.
RowRead blank_row(WorkArea& fej, WorkArea& tabla, std::size_t n) {
  RowRead row;
  row.params.reserve(n);
  row.values.reserve(n);
  const RowStrings strings(fej, tabla);
  for (std::size_t i = 0; i < n; ++i) {
    row.params.push_back(strings.param(Column(static_cast<int>(i) + 1).number()));
    row.values.push_back(INITERT(row.params.back().type));
  }
  return row;
}

//! blank_row of a row that is not the end of tabla, kept for the next row whose per-column
//! strings and the header's are the same bytes, as most rows of a list are: reading and
//! parsing them for every row was a third of read_row.
RowRead kept_blank_row(WorkArea& fej, WorkArea& tabla, std::size_t n) {
  struct Kept {
    std::array<std::string, 5> strings;
    std::size_t columns = 0;
    RowRead row;
  };
  thread_local std::optional<Kept> kept;
  const std::array<std::string_view, 5> now = {row_types.text(tabla), row_lengths.text(tabla), row_decimals.text(tabla),
                                               header_types.text(fej), header_lengths.text(fej)};
  bool same = kept && kept->columns == n;
  for (std::size_t i = 0; same && i < now.size(); ++i) same = kept->strings[i] == now[i];
  if (!same) {
    Kept made;
    for (std::size_t i = 0; i < now.size(); ++i) made.strings[i] = std::string(now[i]);
    made.columns = n;
    made.row = blank_row(fej, tabla, n);
    kept = std::move(made);
  }
  return kept->row;
}

//! The cell record where read_row's last pass ended (0: none): the first cell of the next row
//! in the cell tag, which is where a list's next row starts when its rows are read in order.
thread_local std::uint32_t next_row_cell = 0;

bool in_row(WorkArea& cellak, std::string_view code, std::string_view row_id) {
  return cell_code.text(cellak) == code && cell_row.text(cellak) == row_id;
}

//! Puts cellak on the first visible cell of the row `code` + `row_id` without a seek when
//! next_row_cell is that cell: a visible cell of the row whose predecessor in the cell tag
//! (the step back passes hidden records, as the seek does) is none or of another row is the
//! record the row's seek lands on. The steps go from where the tag's cursor stands, so they
//! cost less than the seek's descent; anything else (rows out of order, a written or another
//! copy) fails a check and the caller seeks. While the cell index has a change open (a fill's
//! batch of cells, its deferred keys) its counter stands still, so a cursor cannot tell that
//! its page changed under it: then the caller seeks too.
bool at_first_cell(WorkArea& cellak, std::string_view code, std::string_view row_id) {
  if (next_row_cell == 0) return false;
  rt::dbf::AreaIndex& index = index_of(cellak);
  // The counter is odd from a change's mark to its end (cdx_file.h, begin_change).
  if (!index.index().opened() || index.index().file().change_counter() % 2 != 0) return false;
  if (index.order_number() != 1 && !index.set_order(std::uint32_t{1})) return false;
  cellak.go_to(next_row_cell);
  if (cellak.eof() || !cellak.visible_record() || !in_row(cellak, code, row_id)) return false;
  cellak.skip(-1);
  if (cellak.bof()) return true;  // nothing visible before it: the area stands on it again
  if (in_row(cellak, code, row_id)) return false;
  cellak.skip(1);
  return !cellak.eof() && cellak.recno() == next_row_cell;
}

//! The cell cellak stands on into `row`, when it is the first of its column in the row
//! (`taken`: the columns met so far): a cell counts where CELLAADAT's exact seek would land.
void take_cell(WorkArea& cellak, RowRead& row, std::size_t n, bool trim, std::uint32_t& taken) {
  const std::string_view letter = rtrim_view(cell_column.text(cellak));
  const std::size_t at = letter.size() == 1 ? kColumnLetters.find(letter[0]) : std::string_view::npos;
  if (at != std::string_view::npos && at < n && (taken & (1u << at)) == 0) {
    taken |= 1u << at;
    row.values[at] = stored_value(cellak, row.params[at].type, trim);
  }
}

}  // namespace

RowRead read_row(int columns, bool trim) {
  // The areas through their slots, as the writers find them: a search of the workspace by
  // alias for each of three areas was a twentieth of a row's read.
  WorkArea& fej = tablafej_area.get();
  WorkArea& tabla = tabla_area.get();
  const std::size_t n = static_cast<std::size_t>(std::max(0, columns));
  if (tabla.eof() || n == 0) return blank_row(fej, tabla, n);
  RowRead row = kept_blank_row(fej, tabla, n);
  WorkArea& cellak = cellak_area.get();
  KeepPlace keep(cellak);
  const std::string key = pad_code(row_code.text(tabla)) + pad_row(row_id_field.text(tabla));
  // The cell tag's key is TABLA + SORAZ + CELLA side by side, so the key of the record
  // cellak stands on is read from its buffer. The row's cells follow one another in the tag;
  // a cell counts where CELLAADAT's exact seek would land: the first visible record of its key.
  const std::string_view code = std::string_view(key).substr(0, kCodeWidth);
  const std::string_view row_id = std::string_view(key).substr(kCodeWidth);
  if (!at_first_cell(cellak, code, row_id) && !seek_first_tag(cellak, key, false)) return row;
  std::uint32_t taken = 0;
  do {
    take_cell(cellak, row, n, trim, taken);
    cellak.skip(1);
  } while (!cellak.eof() && in_row(cellak, code, row_id));
  next_row_cell = cellak.eof() ? 0 : cellak.recno();
  return row;
}

namespace {

//! A row's place in tag "sorrend" (TABLA+STRZERO(SORREND,6)) of a row whose SORREND is a whole
//! number of six digits at most, else nothing (STRZERO of anything else is not worked out here).
std::optional<std::string> list_order_key(WorkArea& tabla) {
  const int pos = row_order.position(tabla);
  if (pos < 0) return std::nullopt;
  const Value v = tabla.get(pos);
  if (!v.is_number()) return std::nullopt;
  const double n = v.as_number();
  if (!(n >= 0 && n <= 999999) || n != std::floor(n)) return std::nullopt;
  return std::string(row_code.text(tabla)) + padl(std::to_string(static_cast<long>(n)), 6, '0');
}

}  // namespace

bool read_rows_as_written(int columns, bool trim, const std::function<void(const RowRead&)>& each) {
  WorkArea& fej = tablafej_area.get();
  WorkArea& tabla = tabla_area.get();
  WorkArea& cellak = cellak_area.get();
  const std::size_t n = static_cast<std::size_t>(std::max(0, columns));
  if (n == 0) return false;
  const rt::dbf::KeyOrder order;  // the collation of character keys
  KeepPlace keep_rows(tabla);
  KeepPlace keep_cells(cellak);
  if (!index_of(tabla).set_order(std::uint32_t{0}) || !index_of(cellak).set_order(std::uint32_t{0})) return false;
  // The cell tag's key is the three fields side by side, compared part by part: each has its
  // fixed width, so that is the order of the whole key.
  const int code_at = cell_code.position(cellak), row_at = cell_row.position(cellak),
            letter_at = cell_column.position(cellak);
  const auto text_of_width = [&](int pos, std::size_t width) {
    return pos >= 0 && cellak.structure().field(static_cast<std::size_t>(pos)).type == 'C' &&
           cellak.raw(pos).size() == width;
  };
  if (!text_of_width(code_at, kCodeWidth) || !text_of_width(row_at, kRowIdWidth) || !text_of_width(letter_at, 1))
    return false;
  // Parts equal as bytes are equal in the collation, which maps each byte to a weight of its own.
  const auto compare = [&order](std::string_view a, std::string_view b) { return a == b ? 0 : order.compare(a, b); };
  std::string last_place, last_row;
  std::array<char, kCodeWidth + kRowIdWidth + 1> last_cell{};
  const std::string_view last_code(last_cell.data(), kCodeWidth), last_id(last_cell.data() + kCodeWidth, kRowIdWidth),
      last_letter(last_cell.data() + kCodeWidth + kRowIdWidth, 1);
  bool first_row = true, first_cell = true;
  std::string_view cell_code_now, cell_id_now, cell_letter_now;
  const auto cell_in_order = [&]() {
    cell_code_now = cellak.raw(code_at);
    cell_id_now = cellak.raw(row_at);
    cell_letter_now = cellak.raw(letter_at);
    if (first_cell) return true;
    int c = compare(cell_code_now, last_code);
    if (c == 0) c = compare(cell_id_now, last_id);
    if (c == 0) c = compare(cell_letter_now, last_letter);
    return c >= 0;
  };
  const auto step_cell = [&]() {
    std::copy(cell_code_now.begin(), cell_code_now.end(), last_cell.begin());
    std::copy(cell_id_now.begin(), cell_id_now.end(), last_cell.begin() + kCodeWidth);
    last_cell.back() = cell_letter_now[0];
    first_cell = false;
    cellak.skip(1);
  };
  cellak.go_top();
  for (tabla.go_top(); !tabla.eof(); tabla.skip(1)) {
    // The row's place in the list's order, and its cells' key, each after the last row's.
    const std::optional<std::string> place = list_order_key(tabla);
    if (!place || (!first_row && order.compare(*place, last_place) < 0)) return false;
    const std::string key = pad_code(row_code.text(tabla)) + pad_row(row_id_field.text(tabla));
    if (!first_row && order.compare(key, last_row) <= 0) return false;
    last_place = *place;
    last_row = key;
    first_row = false;
    const std::string_view code = std::string_view(key).substr(0, kCodeWidth);
    const std::string_view row_id = std::string_view(key).substr(kCodeWidth);
    RowRead row = kept_blank_row(fej, tabla, n);
    std::uint32_t taken = 0;
    for (; !cellak.eof(); step_cell()) {
      if (!cell_in_order()) return false;
      if (cell_code_now == code && cell_id_now == row_id) {
        take_cell(cellak, row, n, trim, taken);
        continue;
      }
      const int c = compare(cell_code_now, code);
      if (c > 0 || (c == 0 && compare(cell_id_now, row_id) > 0)) break;  // a later row's: it waits for it
    }
    each(row);
  }
  // The cells after the last row's belong to no row read, unless one of them is out of order.
  for (; !cellak.eof(); step_cell())
    if (!cell_in_order()) return false;
  return true;
}

std::string KICSEREL(std::string_view placeholder, std::string_view text, std::string_view value) {
  if (placeholder.empty()) return std::string(text);
  std::string out = rt::core::strtran(text, placeholder, value);
  const std::string up = rt::core::upper(placeholder);
  return up == placeholder ? out : rt::core::strtran(out, up, value);
}

std::string ME_CS(int unit, int form) {
  switch (unit) {
    case 1: return form == 1 ? "1000" : form == 2 ? "ezer" : "E";
    case 2: return form == 1 || form == 2 ? "Millió"_852 : "M";
    case 3: return "Száz"_852;
    default: return {};
  }
}

std::string DNEM_CS(std::string_view currency, int form) {
  const std::string code = alltrim(currency);
  return form == 2 && rt::core::upper(code) == "HUF" ? "Ft" : code;
}

std::string FEJCSERE(std::string_view text) {
  WorkArea& fej = area("TABLAFEJ");
  const int unit = static_cast<int>(fej.get("MEGYSEG").is_number() ? fej.get("MEGYSEG").as_number() : 0);
  std::string out = KICSEREL("<MEGYSEG>", text, ME_CS(unit, 1));
  return KICSEREL("<DNEM>", out, DNEM_CS(text_field(fej, "DNEM"), 1));
}

std::string TNEV(std::string_view cell_code) {
  WorkArea& fej = area("TABLAFEJ");
  WorkArea& tabfej = area("TABFEJ");
  std::string caption;
  {
    KeepPlace keep(tabfej);
    if (!seek_first_tag(tabfej, pad_code(text_field(fej, "TABLA")) + padr(cell_code, 2))) return {};
    caption = alltrim(one_line(text_field(tabfej, "NEV")));
    if (caption.empty()) {
      const Value kod = tabfej.get("MEZOKOD");
      if (kod.is_number() && kod.as_number() != 0) caption = alltrim(services::KIV(static_cast<int>(kod.as_number())));
    }
  }
  return FEJCSERE(caption);
}

namespace {

//! The number of a row id that is only digits (blanks around it aside), at most ten of them.
std::optional<long long> row_number(std::string_view row_id) {
  const std::string_view t = rt::core::ltrim_view(rtrim_view(row_id));
  if (t.empty() || t.size() > 10) return std::nullopt;
  long long n = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

bool ELVVONAL(std::string_view row_id) { return row_number(row_id) == 9999998; }

bool OSSZ_SOR(std::string_view row_id) {
  const std::optional<long long> n = row_number(row_id);
  return n == 9999998 || n == 9999999;
}

bool is_rule_row(WorkArea& tabla) { return ELVVONAL(row_id_field.text(tabla)); }

Value HASHADAT(const Value& map, const Value& key, std::optional<int> element, const Value& fallback) {
  if (!map.is_hash()) return fallback;
  const rt::core::Hash& h = map.as_hash();
  const Value* found = nullptr;
  if (key.is_number()) {
    const double pos = key.as_number();
    if (pos >= 1 && pos <= static_cast<double>(h.size())) found = &h.entries()[static_cast<std::size_t>(pos) - 1].second;
  } else if (key.is_text()) {
    found = h.find(key.as_text());
  }
  if (!found) return fallback;
  if (!element) return *found;
  if (!found->is_array() || *element < 1 || static_cast<std::size_t>(*element) > found->size()) return fallback;
  return found->at(static_cast<std::size_t>(*element));  // Value::at counts from 1
}

namespace {

//! The digit template of a number: grouped by three from the right, then the decimals.
std::string number_template(int length, int decimals) {
  std::string t;
  if (length < 4) {
    t = std::string(std::max(length, 0), '9');
  } else {
    t = std::string(length % 3, '9');
    for (int g = 0; g < length / 3; ++g) t += (t.empty() ? "" : ",") + std::string("999");
  }
  if (decimals > 0) t += "." + std::string(decimals, '9');
  return t;
}

bool code_table_upper(std::string_view code_table) {
  WorkArea* kodtfej = rt::dbf::workspace().find("KODTFEJ");
  if (!kodtfej || alltrim(code_table).empty()) return false;
  KeepPlace keep(*kodtfej);
  rt::dbf::AreaIndex& index = index_of(*kodtfej);
  if (!index.set_order("tabla")) return false;
  if (!index.seek(padr(rt::core::upper(alltrim(code_table)), 8), true) || kodtfej->eof()) return false;
  const Value v = kodtfej->get("UPPERC");
  return v.is_logical() && v.as_bool();
}

}  // namespace

std::string PIC_FORM(int width, char type, int length, int decimals, int mode, std::string_view code_table) {
  const bool input = mode == 0;
  const std::string cut = std::to_string(std::max(0, std::min(length, width)));
  switch (type) {
    case 'S':
    case 'C':
    case 'E': return input ? "@S" + cut : std::string(std::max(width, 0), 'X');
    case 'N':
    case 'M':
    case 'Z': {
      const std::string t = number_template(length, decimals);
      if (input) return "@RK " + t;
      return "@RK " + std::string(std::max(0, width - static_cast<int>(t.size())), '9') + t;
    }
    case 'D': return input ? "9999.99.99" : "@R 9999.99.99";
    case 'R': return "@R 9999.99";
    case 'K':
      if (input) return std::string("@") + (code_table_upper(code_table) ? "!" : "") + "S" + cut;
      return std::string(std::max(width, 0), 'X');
    case 'A': return "@R 99999999-9-99";
    default: return {};
  }
}

// ---- Headings ------------------------------------------------------------------------------

namespace {

//! A caption wrapped into at most two lines of `width`, each trimmed.
std::pair<std::string, std::string> wrap_two(const std::string& caption, int width) {
  if (static_cast<int>(caption.size()) <= width) return {caption, {}};
  std::size_t cut = caption.rfind(' ', static_cast<std::size_t>(width));
  if (cut == std::string::npos || cut == 0) cut = static_cast<std::size_t>(width);
  return {alltrim(caption.substr(0, cut)), alltrim(caption.substr(cut))};
}

//! Captions of the columns on two lines; single-line captions sit on the lower line when any
//! caption needed two.
void column_captions(const std::vector<int>& widths, std::array<std::string, kMaxColumns>& upper,
                     std::array<std::string, kMaxColumns>& lower) {
  bool wrapped = false;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string caption = TNEV("2" + std::string(1, kColumnLetters[i]));
    if (caption.empty()) continue;
    const auto [first, second] = wrap_two(caption, widths[i]);
    upper[i] = framework::KOZEP(first, widths[i]);
    if (!second.empty()) {
      lower[i] = framework::KOZEP(second, widths[i]);
      wrapped = true;
    }
  }
  if (!wrapped) return;
  for (std::size_t i = 0; i < widths.size(); ++i)
    if (!upper[i].empty() && lower[i].empty()) std::swap(upper[i], lower[i]);
}

}  // namespace

HeadingLines FEJCELLAK() {
  WorkArea& fej = area("TABLAFEJ");
  const std::vector<int> widths = TABLAMERET();
  HeadingLines lines;
  std::vector<std::string> spans;
  for (char k : kColumnLetters) spans.push_back(alltrim(text_field(fej, std::string("FEJSOR1") + k)));
  const bool any_span = std::any_of(spans.begin(), spans.end(), [](const std::string& s) { return !s.empty(); });
  if (!any_span) {
    column_captions(widths, lines.line1, lines.line2);
    return lines;
  }
  column_captions(widths, lines.line2, lines.line3);
  // Each span caption is centred over the columns it lists and placed at the first of them,
  // so a report whose spans do not start at column A still lines up.
  std::vector<int> offsets{0};
  for (int w : widths) offsets.push_back(offsets.back() + w);
  std::string band(static_cast<std::size_t>(offsets.back()), ' ');
  for (std::size_t k = 0; k < spans.size(); ++k) {
    if (spans[k].empty()) continue;
    int first = kMaxColumns + 1, span_width = 0;
    for (char letter : spans[k]) {
      const Column c(letter);
      if (!c.valid() || c.number() > static_cast<int>(widths.size())) continue;
      first = std::min(first, c.number());
      span_width += widths[c.number() - 1];
    }
    if (span_width == 0) continue;
    const std::string text = framework::KOZEP(TNEV("1" + std::string(1, kColumnLetters[k])), span_width);
    band.replace(static_cast<std::size_t>(offsets[first - 1]),
                 std::min(text.size(), band.size() - static_cast<std::size_t>(offsets[first - 1])), text);
  }
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string slice = band.substr(static_cast<std::size_t>(offsets[i]), static_cast<std::size_t>(widths[i]));
    if (!alltrim(slice).empty()) lines.line1[i] = slice;
  }
  return lines;
}

void TABLAFEJE(HeadingMap& map) {
  const std::string code = alltrim(text_field(area("TABLAFEJ"), "TABLA"));
  const HeadingLines lines = FEJCELLAK();
  const std::array<const std::array<std::string, kMaxColumns>*, 3> all{&lines.line1, &lines.line2, &lines.line3};
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < kMaxColumns; ++i)
      if (!alltrim((*all[l])[i]).empty())
        map[code + "FEJ" + std::to_string(l + 1) + kColumnLetters[i]] = (*all[l])[i];
}

std::vector<std::string> FEJLTOMB(const HeadingMap& map, int columns) {
  const std::string code = alltrim(text_field(area("TABLAFEJ"), "TABLA"));
  std::vector<std::string> rows;
  for (int l = 1; l <= 3; ++l) {
    const std::string row = code + "FEJ" + std::to_string(l);
    for (int i = 0; i < std::min(columns, kMaxColumns); ++i)
      if (map.count(row + kColumnLetters[i])) {
        rows.push_back(row);
        break;
      }
  }
  if (!rows.empty()) rows.push_back(code + std::string(kSeparatorRow));
  return rows;
}

// ---- Writers -----------------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, 4> kReportAliases{"TABLAFEJ", "TABFEJ", "TABLA", "CELLAK"};

}  // namespace

void begin_fill() {
  forget_row_cells();
  for (std::string_view alias : kReportAliases)
    if (WorkArea* a = rt::dbf::workspace().find(alias); a != nullptr && a->table().exclusive()) {
      framework::hold_index_keys(*a);
      a->table().gather_memos();
    }
}

void end_fill() {
  forget_row_cells();
  for (std::string_view alias : kReportAliases)
    if (WorkArea* a = rt::dbf::workspace().find(alias); a != nullptr) framework::write_held_keys(*a);
}

bool list_full() {
  if (full_lists().empty()) return false;  // every list but one cut at kMaxRows
  WorkArea* tabla = rt::dbf::workspace().find("TABLA");
  return tabla && full_lists().count(list_key(*tabla)) != 0;
}

std::string list_full_message() {
  return "A lista túl hosszú, csak az első 999 999 sora látható."_852;
}

void TABLASOR(const RowSpec& row) {
  WorkArea& fej = tablafej_area.get();
  WorkArea& tabla = tabla_area.get();
  long last = 0;
  if (!tabla.eof()) {
    const int order = row_order.position(tabla);
    last = static_cast<long>((order >= 0 ? tabla.get(order) : tabla.get("SORREND")).as_number());
  } else if (tabla.record_count() > 0) {
    rt::dbf::AreaIndex& index = index_of(tabla);
    const std::uint32_t order = index.order_number();
    index.set_order("sorrend");
    tabla.go_bottom();
    last = tabla.eof() ? 0 : static_cast<long>(tabla.get("SORREND").as_number());
    index.set_order(order);
  }
  if (last == 0) {
    // A new list in a file name an earlier list used starts with nothing of that one's.
    full_lists().erase(list_key(tabla));
    removed_cells().erase(list_key(area("CELLAK")));
    forget_row_cells();
  }
  const bool rule = row.types && *row.types == kRuleRow;
  if (rule && last == 0) return;
  if (last >= kMaxRows) {
    full_lists().insert(list_key(tabla));
    return;
  }
  const long number = last + 1;
  const std::string id = rule ? std::string(kRuleRowId) : padl(std::to_string(number), kRowIdWidth, '0');
  // The row's fields set straight into the record the area builds (a field the copy lacks is
  // left out); the header's strings are taken from its record as they stand.
  std::string& record = tabla.new_record();
  const auto text = [&](FieldSlot& f, std::string_view v) {
    if (const int p = f.position(tabla); p >= 0) tabla.store_text(record, p, v);
  };
  const auto amount = [&](FieldSlot& f, double v) {
    if (const int p = f.position(tabla); p >= 0) tabla.store(record, p, Value::number(v));
  };
  text(row_code, header_code.text(fej));
  text(row_id_field, id);
  amount(row_order, static_cast<double>(number));
  text(row_types, row.types && !rule ? std::string_view(*row.types) : header_types.text(fej));
  text(row_lengths, row.lengths ? std::string_view(*row.lengths) : header_lengths.text(fej));
  text(row_decimals, row.decimals ? std::string_view(*row.decimals) : header_decimals.text(fej));
  amount(row_info, row.row_info);
  text(row_cell_info, row.cell_info);
  text(row_borders, row.borders);
  text(row_marks, row.marks);
  tabla.append_new_record();
  tabla.unlock();
}

void ADATBEIR(Column column, const Value& value, const CellTarget& target) {
  if (!column.valid()) return;
  WorkArea& fej = tablafej_area.get();
  WorkArea& tabla = tabla_area.get();
  if (!target.row_id && list_full()) return;
  const std::string code = pad_code(target.code ? *target.code : header_code.text(fej));
  const std::string row_id = pad_row(target.row_id ? *target.row_id : tabla.eof() ? std::string_view() : row_id_field.text(tabla));
  if (rtrim_view(row_id).empty()) return;
  char type = target.type;
  if (type == 0) {
    // A row id not given is the current row's own, so only the code is compared then.
    const bool current = !tabla.eof() && pad_code(row_code.text(tabla)) == code &&
                         (!target.row_id || pad_row(row_id_field.text(tabla)) == row_id);
    if (current) {
      type = current_column_type(fej, tabla, column.number());
    } else {
      KeepPlace keep(tabla);
      rt::dbf::AreaIndex& index = index_of(tabla);
      index.set_order("egyediaz");
      index.seek(code + row_id, true);
      type = CELLAPARAM(column).type;
    }
  }
  type = static_cast<char>(type >= 'a' && type <= 'z' ? type - 32 : type);

  framework::KeepSelection selection;
  WorkArea& cellak = cellak_area.get();
  rt::dbf::workspace().select(cellak.number());
  // The row's key and a cell's key (the row's and the letter) in one buffer kept from cell to
  // cell: 19 bytes are past a string's own room, and this is every cell of every list.
  static std::string key;
  key.reserve(code.size() + row_id.size() + 1);  // room for the letter: row_key stays valid
  key.assign(code).append(row_id);
  const std::string_view row_key(key.data(), code.size() + row_id.size());
  const auto cell_key = [&] {
    key.resize(row_key.size());
    key.push_back(column.letter());
    return std::string_view(key);
  };
  const std::uint32_t bit = 1u << column.number();
  RowCells& known = row_cells();
  const bool trusted = cellak.table().exclusive() && known.table == &cellak.table() &&
                       known.records == cellak.table().record_count();
  bool found = false;
  if (trusted && known.key == row_key) {
    found = (known.maybe & bit) != 0 && seek_first_tag(cellak, cell_key());
  } else if (cellak.table().exclusive()) {
    const bool any = seek_first_tag(cellak, row_key, false);
    known.table = &cellak.table();
    known.records = cellak.table().record_count();
    known.key.assign(row_key);
    known.maybe = any ? ~0u : 0u;
    found = any && seek_first_tag(cellak, cell_key());
  } else {
    found = seek_first_tag(cellak, cell_key());
  }
  // After a write: the count the hint was right at, and the cell of its row now there.
  const auto wrote_cell = [&] {
    if (known.table != &cellak.table()) return;
    known.records = cellak.table().record_count();
    if (known.key == row_key) known.maybe |= bit;
  };

  // What the cell would hold: the amount of a number column, else its text; the type's empty
  // value holds nothing worth a record, found with the text, not apart from it.
  const bool number = numeric_type(type);
  double amount = 0;
  std::string text;
  bool empty = value.is_nil();
  if (!empty && number) {
    amount = as_cell_number(value);
    empty = amount == 0;
  } else if (!empty && type == 'D') {
    const rt::core::DayNumber day = value.is_date() ? value.as_date() : dotted_day(as_cell_text(value, type));
    empty = day == 0;
    text = dotted_date(day);
  } else if (!empty) {
    text = as_cell_text(value, type);
    empty = rtrim_view(text).empty();
  }

  if (empty) {
    if (!found) return;
    static constexpr std::array<std::string_view, 4> kSideTexts{"SZA", "SZN", "SZI", "SZM"};
    const bool side_texts = free_text_type(type) && std::any_of(kSideTexts.begin(), kSideTexts.end(), [&](auto f) {
                              return !alltrim(text_field(cellak, f)).empty();
                            });
    if (side_texts) {
      framework::REC_LOCK();
      cellak.put("SZ", Value(""));
      cellak.unlock();
    } else {
      framework::RECTORL();
      ++removed_cells()[list_key(cellak)];
    }
    wrote_cell();
    return;
  }

  if (found) {
    const bool same = number ? std::fabs(cellak.get("ERTEK").as_number() - amount) < kSameValue
                             : rtrim(text_field(cellak, "SZ")) == text;
    if (same) return;
    framework::REC_LOCK();
    if (number)
      cellak.put("ERTEK", Value::number(amount, 4));
    else
      cellak.put("SZ", Value(text));
    cellak.unlock();
    wrote_cell();
    return;
  }
  auto& removed = removed_cells();
  if (const auto reusable = removed.empty() ? removed.end() : removed.find(list_key(cellak)); reusable != removed.end()) {
    // A removed cell's record is taken back before the table grows.
    if (--reusable->second == 0) removed.erase(reusable);
    framework::ADD_REC();
    framework::REC_LOCK();
    cellak.put("TABLA", Value(code));
    cellak.put("SORAZ", Value(row_id));
    cellak.put("CELLA", Value(std::string(1, column.letter())));
    if (number)
      cellak.put("ERTEK", Value::number(amount, 4));
    else
      cellak.put("SZ", Value(text));
    cellak.unlock();
    wrote_cell();
    return;
  }
  // A new cell goes to disk whole, with its key, in one write; its fields are set straight
  // into the record the area builds, no list of values made for them.
  std::string& record = cellak.new_record();
  cellak.store_text(record, cell_code.position(cellak), code);
  cellak.store_text(record, cell_row.position(cellak), row_id);
  const char letter = column.letter();
  cellak.store_text(record, cell_column.position(cellak), std::string_view(&letter, 1));
  if (number)
    cellak.store(record, cell_amount.position(cellak), Value::number(amount, 4));
  else
    cellak.store_text(record, cell_text.position(cellak), text);
  cellak.append_new_record();
  cellak.unlock();
  wrote_cell();
}

// ---- Cells on screen -----------------------------------------------------------------------

namespace {

std::string fit(std::string_view s, int width) { return padr(rt::core::left(s, width), width); }
std::string fit_right(std::string_view s, int width) {
  const std::string t = rtrim(s);
  return static_cast<int>(t.size()) >= width ? t.substr(0, static_cast<std::size_t>(width)) : padl(t, width);
}

bool fixed_column(WorkArea& tabla, Column column) {
  return !rt::core::contains(std::string(1, column.letter()), text_field(tabla, "OSZLOP"));
}

}  // namespace

char cell_mark(Column column) {
  WorkArea& tabla = area("TABLA");
  if (tabla.eof() || !fixed_column(tabla, column)) return ' ';
  return column_char(text_field(tabla, "JELLEMZO"), column.number());
}

std::string cell_screen_text(Column column, int width) {
  WorkArea& tabla = area("TABLA");
  if (width <= 0) return {};
  const std::string id = current_row_id(tabla);
  if (ELVVONAL(id) || alltrim(id).rfind("999998", 0) == 0) return rt::core::replicate("─"_852, width);
  const ColumnParam p = CELLAPARAM(column);
  const Value v = CELLAADAT(column);
  switch (p.type) {
    case 'S':
    case 'C':
    case 'K':
    case 'A': {
      const std::string t = v.is_text() ? v.as_text() : std::string();
      if (alltrim(t).empty()) {
        const char mark = cell_mark(column);
        return mark == ' ' ? std::string(static_cast<std::size_t>(width), ' ')
                           : framework::KOZEP(std::string(1, mark), width);
      }
      if (p.type == 'S') return fit_right(t, width);
      if (p.type == 'A') return fit_right(rt::core::transform(Value(alltrim(t)), PIC_FORM(width, 'A', p.length, 0, 1)), width);
      return fit(t, width);
    }
    case 'N':
    case 'M':
    case 'Z': {
      const double n = v.is_number() ? v.as_number() : 0;
      if (p.type == 'Z' && n == 0) return std::string(static_cast<std::size_t>(width), ' ');
      const std::string shown = rt::core::transform(Value::number(n, p.decimals), PIC_FORM(width, p.type, p.length, p.decimals, 1));
      return fit_right(alltrim(shown), width);
    }
    case 'D': {
      const rt::core::DayNumber day = v.is_date() ? v.as_date() : 0;
      return day == 0 ? std::string(static_cast<std::size_t>(width), ' ') : fit_right(dotted_date(day), width);
    }
    case 'R': {
      const std::string t = v.is_text() ? alltrim(v.as_text()) : std::string();
      if (t.empty()) return std::string(static_cast<std::size_t>(width), ' ');
      return fit_right(rt::core::left(t, 4) + "." + rt::core::substr(t, 5, 2), width);
    }
    case 'E': {
      const std::string t = v.is_text() ? one_line(v.as_text()) : std::string();
      if (t.empty()) return std::string(static_cast<std::size_t>(width), ' ');
      if (static_cast<int>(t.size()) < width) return padr(t, width);
      return rt::core::left(t, std::max(0, width - 3)) + std::string(static_cast<std::size_t>(std::min(width, 3)), '.');
    }
    default: return fit(v.is_text() ? v.as_text() : v.to_display(), width);
  }
}

std::pair<int, int> cell_colours(Column column) {
  WorkArea& tabla = area("TABLA");
  if (tabla.eof()) return {1, 2};
  const std::string id = alltrim(text_field(tabla, "SORAZ"));
  if (id == "URESTABLA") return {1, 1};
  const std::string letter(1, column.letter());
  const bool computed = rt::core::contains(letter, text_field(tabla, "SZAMOLT"));
  if (rt::core::contains(letter, text_field(tabla, "OSZLOP")) && !computed) return {6, 2};
  if (computed) return {5, 2};
  if (id == "9999999" && column_char(text_field(area("TABLAFEJ"), "OSSZESEN"), column.number()) == 'I') return {5, 2};
  return {1, 2};
}


// ---- Cells on paper and in documents --------------------------------------------------------

std::string memo_paragraphs(std::string_view memo) {
  std::string out;
  out.reserve(memo.size());
  for (std::size_t i = 0; i < memo.size(); ++i) {
    const char c = memo[i];
    if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') {
      out += kParagraphMark;
      ++i;
    } else if (c == '\n' && (i == 0 || memo[i - 1] != rt::widgets::kSoftBreak[0])) {
      out += kParagraphMark;
    } else {
      out += c;
    }
  }
  return out;
}

std::string printed_year_month(const Value& v) {
  const std::string t = v.is_text() ? rt::core::alltrim(v.as_text()) : std::string();
  return t.empty() ? std::string() : rt::core::left(t, 4) + "." + rt::core::substr(t, 5, 2);
}

namespace {

//! The picture a number cell is printed with: PIC_FORM's display picture with blanks for the
//! thousands commas, parsed. For a number type PIC_FORM depends on its arguments alone, so each
//! is made once; a list's columns share a handful.
const rt::core::Picture& printed_number_picture(int width, char type, int length, int decimals) {
  thread_local std::map<std::tuple<int, char, int, int>, rt::core::Picture> made;
  const auto [at, inserted] = made.try_emplace({width, type, length, decimals});
  if (inserted) {
    std::string picture = PIC_FORM(width, type, length, decimals, 1);
    std::replace(picture.begin(), picture.end(), ',', ' ');
    at->second = rt::core::parse_picture(picture);
  }
  return at->second;
}

//! A cell's value `v` of column parameters `p` as printed_cell shows it; `row9` tells that the
//! current row is a SORINFO 9 row.
PrintedCell shown_cell(const Value& v, const ColumnParam& p, Column column, int screen_width, bool row9_texts, bool row9) {
  if (std::string_view("SCKAE").find(p.type) != std::string_view::npos) {
    const std::string t = v.is_text() ? v.as_text() : std::string();
    if (alltrim(t).empty()) {
      const char mark = cell_mark(column);
      return {mark == ' ' ? std::string() : std::string(1, mark), 6};
    }
    if (!row9_texts && row9) return {{}, p.type == 'S' ? 2 : 0};
    if (p.type == 'S') return {alltrim(t), 2};
    if (p.type == 'A') return {alltrim(rt::core::transform(Value(alltrim(t)), PIC_FORM(screen_width, 'A', p.length, 0, 1))), 0};
    if (p.type == 'E') return {memo_paragraphs(t), 0};
    return {alltrim(t), 0};
  }
  switch (p.type) {
    case 'N':
    case 'M':
    case 'Z': {
      const double n = v.is_number() ? v.as_number() : 0;
      if (p.type == 'Z' && n == 0) return {{}, 2};
      const Value shown = Value::number(n, p.decimals);
      return {alltrim(rt::core::transform_number(shown.as_number(), shown.decimals(),
                                                 printed_number_picture(screen_width, p.type, p.length, p.decimals))),
              2};
    }
    case 'D': {
      const rt::core::DayNumber day = v.is_date() ? v.as_date() : 0;
      return {day == 0 ? std::string() : rt::core::date_to_display(day), 2};
    }
    case 'R': return {printed_year_month(v), 2};
    default: return {v.is_text() ? alltrim(v.as_text()) : v.to_display(), 0};
  }
}

//! The current tabla row is a SORINFO 9 row (a shaded band on paper).
bool row9_row() {
  rt::dbf::WorkArea* tabla = rt::dbf::workspace().find("TABLA");
  return tabla != nullptr && tabla->get("SORINFO").is_number() && static_cast<int>(tabla->get("SORINFO").as_number()) == 9;
}

}  // namespace

PrintedCell printed_cell(Column column, int screen_width, bool row9_texts) {
  const ColumnParam p = CELLAPARAM(column);
  const Value v = CELLAADAT(column);
  return shown_cell(v, p, column, screen_width, row9_texts, !row9_texts && row9_row());
}

std::vector<PrintedCell> printed_row(const std::vector<int>& screen_widths, bool row9_texts) {
  return printed_row(read_row(static_cast<int>(screen_widths.size())), screen_widths, row9_texts);
}

std::vector<PrintedCell> printed_row(const RowRead& row, const std::vector<int>& screen_widths, bool row9_texts) {
  const bool row9 = !row9_texts && row9_row();
  std::vector<PrintedCell> cells;
  cells.reserve(screen_widths.size());
  for (std::size_t i = 0; i < screen_widths.size(); ++i)
    cells.push_back(shown_cell(row.values[i], row.params[i], Column(static_cast<int>(i) + 1), screen_widths[i], row9_texts, row9));
  return cells;
}

}  // namespace reports
