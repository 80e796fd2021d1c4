// The custom-filter list: the entries of one custom filter (`szurok`, `tetszuro`) posted in a
// period, in up to 13 columns the user chooses and the filter keeps (`szurok.MEZO`).
//
// Three stages: the dialogue (filter, period, columns), szurolist_entries() and
// szurolist_rows() without a screen, the viewer.
//
//   Rule 1: a column is a letter of the field table "A" to "M" (filter_fields()). A stored or
//           given column string keeps each of its valid letters once, in order; anything else
//           (lower case, other letters, repeats) is dropped, never looked up.
//   Rule 2: the columns are stored (store_columns) only when, under the record lock, the
//           filter's row still holds its code: a filter deleted meanwhile whose row another
//           filter took is never overwritten. They are stored also when the list turns out
//           empty.
//   Rule 3: the collection reads only the filter's membership rows (`tetszuro` tag "kod") and
//           seeks each entry by id (`tetel` tag "tazon"); a membership naming a missing entry is
//           skipped, an entry that is a member twice is listed once, and an entry posted outside
//           the period is left out. The entries are ordered by the value of the first column
//           (numbers as numbers, dates as dates, texts by the collation), equal values by id.
//   Rule 4: the list's own copy of the layout is rebuilt from the columns: types, widths,
//           screen widths and decimals concatenated, portrait under 6 columns, and one heading
//           row "2" + the column letter per column with the field's caption.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace ledger {

//! One field of the filter list's field table.
struct FilterField {
  char letter;
  const char* dialogue;  //!< the text of the column dialogue (UTF-8)
  char type;             //!< report column type: "D", "C" or "N"
  int width;             //!< HOSSZ
  int screen_width;      //!< MERET
  int decimals;          //!< TIZEDES
  int caption;           //!< the caption code of the printed column head
};
//! The field table, "A" to "M" in order.
const std::vector<FilterField>& filter_fields();

//! The valid letters of a column string (rule 1).
std::string valid_columns(std::string_view letters);

//! MEZOERTEK: what `what` ("tip", "hossz", "meret", "tiz", "ert", "mk") gives of field `field`,
//! a letter or the number n of the n-th letter of `columns`. "ert" reads the current TETEL row.
//! A field outside the table gives NIL.
rt::core::Value MEZOERTEK(std::string_view field, std::string_view what, std::string_view columns = {});

//! The answers of the filter list.
struct FilterListAnswers {
  std::string code;     //!< szurok.KOD
  std::string from;     //!< period by posting date, yyyymmdd
  std::string to;
  std::string columns;  //!< valid letters, at least one
};

//! The filter's name (trimmed) and stored columns (valid letters); found false when no row
//! holds the code.
struct FilterRow {
  bool found = false;
  std::string name;
  std::string columns;
};
FilterRow filter_row(std::string_view code);

//! Stores the columns in the filter's row (rule 2); false when it was not stored.
bool store_columns(std::string_view code, std::string_view columns);

//! The collection (rule 3): the ids of the entries to list, in list order; empty ends the list
//! with "Üres lista.".
std::vector<std::string> szurolist_entries(const FilterListAnswers& answers);

//! Fills the open "SZUROLST" tables (rule 4), HEADER2 and HEADER3 with the entries `ids`.
void szurolist_rows(const FilterListAnswers& answers, const std::vector<std::string>& ids);

//! The message that ends an empty filter list (852).
std::string empty_filter_list_message();

//! "7 - Egyéni szűrőkre lekérdezés" of the lists menu.
void SZUROLIST();

}  // namespace ledger
