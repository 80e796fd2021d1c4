// The shared code tables of the etalon folder (`kodtfej`, `kodtabla`): the lookups of a
// code's name that screens and checks use, and the picker F3 opens on a code field.
//
//   Rule 1: a code table is the rows of `kodtabla` whose TABLA is its name; every list over
//           one runs scoped to the name padded to 8, so the rows of other tables never show.
//   Rule 2: the shape of a table's list (columns, widths, order, headings) is read from its
//           `kodtfej` row; nothing about a table is known to the code but its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "runtime/core/value.h"

namespace masterdata {

//! The trimmed name of `code` in the code table `table`, withdrawn rows included. A code
//! that is not text gives ""; a code that is not in the table gives "", or none when
//! `none_when_missing`. The work area selected before is selected again.
std::optional<std::string> KODNEV(std::string_view table, const rt::core::Value& code,
                                  bool none_when_missing = false);

//! Every trimmed name `code` has in `table`, in the order the table ships them: a postcode
//! that serves several towns is a row for each town. Empty when the code is not there.
std::vector<std::string> code_names(std::string_view table, std::string_view code);

//! How one code table is shown, from its `kodtfej` row.
struct CodeTableLook {
  std::string kind;  //!< "OAOB", "OBOA", "OA", "OB" or "SORREND"
  int code_width = 0;
  int name_width = 0;
  std::string code_heading;
  std::string name_heading;
};
//! The look of `table`; none when `kodtfej` has no such table.
std::optional<CodeTableLook> code_table_look(std::string_view table);
//! The scope of a code table's rows: its name upper-cased and padded to 8.
std::string code_table_key(std::string_view table);

//! The code-table picker: the list from row `top` to `bottom` (0: row 34), alignment "B" or
//! "K", starting on `preset` (the first row when it is not a code of the table). The chosen
//! code cut to the code width; none on Esc and for a table `kodtfej` lacks ("Nem létező
//! tábla." is shown).
framework::PickedCode KODKIV(std::string_view table, int top, int bottom, std::string_view alignment,
                             std::string_view preset = {});

//! A drop-down list of a shipped code table as a form field: the field holds the chosen
//! row's index, `chosen_code` turns it back into the code.
struct CodeList {
  std::vector<std::string> names;
  std::vector<framework::CodePair> pairs;
  rt::core::Value index;
};
//! Adds the list of code table `table` at (row, col) of `form`, standing on `current`; the
//! field, for its WHEN.
framework::Form::Field add_code_list(framework::Form& form, CodeList& list, std::string_view table, const std::string& current, int row,
                   int col);
//! The code of the row `index` chose; `before` when it chose none.
std::string chosen_code(const CodeList& list, const rt::core::Value& index, std::string before);

}  // namespace masterdata
