// The engine of the report tables every list is made of: the writers that add rows and cells,
// and the readers that give back cell values, column parameters, headings and pictures.
//
// A list works on four private copies open under the aliases tablafej (its one layout row,
// the current record), tabfej (heading captions), tabla (rows) and cellak (cells).
//
//   Rule 1: a missing cell is the empty value of its column type, a missing heading cell the
//           empty text; nothing here reports an error to the user.
//   Rule 2: the columns are the 3-digit groups of MERET before the first zero (or blank, or
//           not three digits) group, at most 15; every other per-column string is read
//           through that count, and a string shorter than the columns reads blanks.
//   Rule 3: a list holds at most kMaxRows rows (SORREND has six digits). TABLASOR beyond that
//           adds nothing and marks the list full; from then on ADATBEIR aimed at the current
//           row writes nothing, so the last row keeps its own cells.
//   Rule 4: every writer and reader leaves the selected work area and the record and order of
//           tabla as it found them, except that TABLASOR leaves its new row current.
//   Rule 5: the four tables of a list are its own, open exclusively (list_run.h); while they
//           fill, their index keys are kept in memory (runtime/dbf/index_table.h, deferred keys)
//           and each tag is written once, in one sorted pass, when the fill ends: at end_fill(),
//           before the viewer, or when the tables close. Rows and cells go to the tables in
//           batches (table.h rule 5). The seeks of the writers and readers find what the fill
//           wrote; a fill killed half way leaves tables whose index is marked unfinished, and
//           the workstation's next list makes its tables afresh.
//   Rule 6: the cell writer costs little per cell: it finds its areas and fields by name once
//           and reads them in place from the record buffers after that (always the record as it
//           is now, never a copy that could be stale), and when it comes to a row it asks the
//           cell tag once whether the row has any cell; while it has none but those the writer
//           added since, a new cell of it is appended without a seek. Only the writer adds
//           cells, so that knowledge holds until the next list or the fill's end; it is not
//           trusted when the copy is open shared or another write changed its record count.
//           A new row or cell is set field by field into the record the area builds for its
//           append (WorkArea::new_record), no value or key string made for it.
//   Rule 7: the cell tag is ordered by row, then column, so the readers that take a whole row
//           (read_row, printed_row: the documents and their measuring passes) seek the row
//           once and skip while its key holds, instead of one seek a cell; a cell counts where
//           CELLAADAT's exact seek would land, the first visible record of its key, so both
//           give the same values. Rows read in turn spare the seek: the next row starts where
//           the last one's cells ended when the tag shows that record to be its first cell.
//   Rule 8: a fill appends its rows in list order and each row's cells in column order, so
//           the copies' records stand in the order of their tags: a reader of the whole list
//           (read_rows_as_written) walks both in record order, one step a record, without the
//           tags. It proves the order on every record it passes (the rows' places in tag
//           "sorrend", their keys rising, the cells' keys never falling, equal keys in record
//           order as in the tree) and gives up at the first that breaks it; invisible records
//           are passed in both walks alike.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/value.h"

namespace rt::dbf {
class WorkArea;
}

namespace reports {

// ---- Columns ---------------------------------------------------------------------------

inline constexpr std::string_view kColumnLetters = "ABCDEFGHIJKLMNO";
inline constexpr int kMaxColumns = 15;
//! The most rows a list holds (rule 3).
inline constexpr long kMaxRows = 999999;
//! The row id every rule row shares.
inline constexpr std::string_view kRuleRowId = "9999998";
//! The row type that asks TABLASOR for a rule row.
inline constexpr std::string_view kRuleRow = "vonal";

//! A column given as a letter ("A" to "O", any case) or a number 1 to 15. Anything else is
//! column 0, which no operation reads or writes.
class Column {
 public:
  Column(int number);
  Column(char letter);
  Column(std::string_view letter);
  Column(const char* letter) : Column(std::string_view(letter)) {}

  int number() const { return number_; }
  //! "A" to "O"; a blank for column 0.
  char letter() const;
  bool valid() const { return number_ >= 1 && number_ <= kMaxColumns; }

 private:
  int number_ = 0;
};

//! OSZLOP(): `want` 'N' gives the position of a letter, 'C' the letter of a number; a value
//! that already has the wanted type comes back as it is.
rt::core::Value OSZLOP(const rt::core::Value& column, char want);

// ---- Writers -----------------------------------------------------------------------------

//! The arguments of TABLASOR; what is left out takes the header's strings, row info 0 and
//! empty strings.
struct RowSpec {
  std::optional<std::string> types;     //!< kRuleRow for a rule row
  std::optional<std::string> lengths;
  std::optional<std::string> decimals;
  int row_info = 0;                     //!< SORINFO
  std::string cell_info;                //!< CELLAINFO
  std::string borders;                  //!< CELLAKERET
  std::string marks;                    //!< JELLEMZO
};

//! Rule 5: the open report tables keep their keys in memory from now on (every list's fill,
//! begun where its tables are opened); end_fill() writes each tag once. Tables missing or open
//! shared go on as before.
void begin_fill();
void end_fill();

//! Appends a row to the report of the current tablafej row and leaves it current. A rule row
//! on an empty table adds nothing; past kMaxRows nothing is added and the list is full.
void TABLASOR(const RowSpec& row = {});

//! Where ADATBEIR writes when not into the current row of the current report.
struct CellTarget {
  std::optional<std::string> code;    //!< report code; the header's when left out
  std::optional<std::string> row_id;  //!< SORAZ; the current tabla row's when left out
  char type = 0;                      //!< the row's letter for the column when 0
};

//! Writes one cell. The type's empty value (or NIL) removes the cell; a value already stored
//! writes nothing.
void ADATBEIR(Column column, const rt::core::Value& value, const CellTarget& target = {});

//! True when the list of the open tabla copy reached kMaxRows and refused a row (rule 3).
bool list_full();
//! Shown once before the viewer of a list that was cut at kMaxRows.
std::string list_full_message();

// ---- Readers -----------------------------------------------------------------------------

//! The value of a cell of the current tabla row. `trim` trims "S" and "C" texts on both sides.
rt::core::Value CELLAADAT(Column column, bool trim = false);

//! One column of the current row: its type letter (the row's, else the header's), its
//! length (the row's group, else the header's) and decimals (the row's digit, else 0).
struct ColumnParam {
  char type = ' ';
  int length = 0;
  int decimals = 0;
};
ColumnParam CELLAPARAM(Column column);

//! Columns 1 to `columns` of the current tabla row, each as CELLAPARAM and CELLAADAT (with the
//! same `trim`) give it, read in one ordered pass (rule 7).
struct RowRead {
  std::vector<ColumnParam> params;
  std::vector<rt::core::Value> values;
};
RowRead read_row(int columns, bool trim = false);

//! Every row of the open tabla copy in list order, each with read_row's reading of it, handed
//! to `each` while tabla stands on it, for a reader of the whole list (rule 8). False when the
//! copies are not in their tags' order as written, which a fill leaves them in only as far as
//! its writes went in that order: the rows `each` was given then are to be dropped and the
//! list read through its tags. The areas' orders and records are put back (rule 4).
bool read_rows_as_written(int columns, bool trim, const std::function<void(const RowRead&)>& each);

//! The header's column strings and the screen widths.
struct TableParams {
  std::string types;      //!< TIPUS trimmed
  std::string lengths;    //!< HOSSZ trimmed
  std::string decimals;   //!< TIZEDES
  std::vector<int> widths;
};
TableParams TABLAPARAMETER();

//! The screen widths of the current report (rule 2), or of the report `code`, after which
//! tablafej stands where it stood.
std::vector<int> TABLAMERET(std::optional<std::string_view> code = std::nullopt);

//! A heading text of the current report ("1A", "2C", "XX", "NY"): NEV as one line, else the
//! caption of MEZOKOD; placeholders replaced. "" when the heading cell is missing.
std::string TNEV(std::string_view cell_code);
//! "<MEGYSEG>" and "<DNEM>" replaced by the header's unit and currency.
std::string FEJCSERE(std::string_view text);
//! Every occurrence of `placeholder`, as given and upper-cased, replaced by `value`.
std::string KICSEREL(std::string_view placeholder, std::string_view text, std::string_view value);
//! The name of a value unit 0 to 3 in form 1, 2 or another.
std::string ME_CS(int unit, int form);
//! The currency code; form 2 names "HUF" "Ft".
std::string DNEM_CS(std::string_view currency, int form);
//! A rule row's id (numeric value 9999998).
bool ELVVONAL(std::string_view row_id);
//! A total row's (9999999) or a rule row's id.
bool OSSZ_SOR(std::string_view row_id);
//! ELVVONAL of the SORAZ of the row a tabla copy stands on, read in place: the documents'
//! filter that leaves the rule rows out asks it for every row they step over.
bool is_rule_row(rt::dbf::WorkArea& tabla);
//! The empty value of a column type: 0 for "N", "M", "Z", the empty date for "D", else "".
rt::core::Value INITERT(char type);
//! Reads an insertion-ordered map: a numeric key is a position 1..size, any other a key;
//! with `element` (1-based) that element of the stored array. Missing: `fallback`.
rt::core::Value HASHADAT(const rt::core::Value& map, const rt::core::Value& key,
                         std::optional<int> element = std::nullopt,
                         const rt::core::Value& fallback = rt::core::Value());

//! Input (mode 0) or display (mode 1) picture of a cell of screen width `width`. "K" columns
//! read the code table `code_table`'s UPPERC in the open kodtfej.
std::string PIC_FORM(int width, char type, int length, int decimals, int mode,
                     std::string_view code_table = {});

// ---- Headings ------------------------------------------------------------------------------

//! The three heading lines of every column: a text exactly its column's width, or "" where the
//! column has nothing on that line.
struct HeadingLines {
  std::array<std::string, kMaxColumns> line1, line2, line3;
};
HeadingLines FEJCELLAK();

//! The viewer's heading cell map: trimmed code + "FEJ1".."FEJ3" + letter -> text.
using HeadingMap = std::unordered_map<std::string, std::string>;
//! Puts the non-empty heading texts of the current report into `map`.
void TABLAFEJE(HeadingMap& map);
//! The heading rows, in order: trimmed code + "FEJ1", "FEJ2", "FEJ3" (each only when a column
//! has a text on it) and, when there is any, the separator row trimmed code + "900000".
std::vector<std::string> FEJLTOMB(const HeadingMap& map, int columns);
//! The separator row's key suffix.
inline constexpr std::string_view kSeparatorRow = "900000";

// ---- Cells on screen -----------------------------------------------------------------------

//! The JELLEMZO mark an empty text cell of the current tabla row shows when its column is
//! fixed (not listed in OSZLOP); a blank otherwise.
char cell_mark(Column column);
//! What a column shows of the current tabla row in `width` cells.
std::string cell_screen_text(Column column, int width);
//! The colour pair numbers {standard, selected} of a cell of the current tabla row.
std::pair<int, int> cell_colours(Column column);

// ---- Cells on paper and in documents --------------------------------------------------------

//! The paragraph mark printed_cell puts for a hard line break of an "E" memo.
inline constexpr char kParagraphMark = 28;

//! An "E" memo as documents take it: each hard line break (CR LF, or a line feed that no
//! soft-break byte leads) becomes kParagraphMark; the editor's soft breaks stay, for the
//! printed grid to re-flow and for a document to drop.
std::string memo_paragraphs(std::string_view memo);

//! An "R" value (yyyymm) as printed: "yyyy.mm", nothing when empty.
std::string printed_year_month(const rt::core::Value& value);

//! The text of a cell of the current tabla row as the printed grid and the RTF document show
//! it, and where it stands: align 0 left, 2 right, 6 centred (the JELLEMZO mark of an empty
//! fixed text cell). Numbers take blanks as thousands separators; a "Z" 0 and an empty date
//! show nothing. The printed grid leaves the texts of a SORINFO 9 row out (it draws that
//! row as a shaded band); `row9_texts` keeps them.
struct PrintedCell {
  std::string text;
  int align = 0;
};
PrintedCell printed_cell(Column column, int screen_width, bool row9_texts);
//! printed_cell of columns 1 to screen_widths.size() of the current tabla row, their widths
//! in order, read in one pass (rule 7); what a document's writer takes row by row.
std::vector<PrintedCell> printed_row(const std::vector<int>& screen_widths, bool row9_texts);
//! The same of a row read_row gave for the current tabla row (with at least as many columns).
std::vector<PrintedCell> printed_row(const RowRead& row, const std::vector<int>& screen_widths, bool row9_texts);

}  // namespace reports
