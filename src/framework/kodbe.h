// Code fields: the check of a code against the shipped code tables with its name beside
// the field, the F3 picker chosen by the field's name, drop-down lists of a code table and
// the incremental key search every picker browse uses.
//
// Rule 1: a field's name (upper-cased) chooses its code table and picker from one table of
//         data (kodbe.cpp); a name that is not in it makes F3 do nothing.
// Rule 2: pickers live in higher subsystems and are reached through the entry points below.
//         Until a subsystem installs its picker, F3 on its fields does nothing and KODGET on
//         its list simply fails.
// Rule 3: every seek in the code tables upper-cases the code-table name and pads it to 8,
//         because the tables are keyed that way and callers write "in" as well as "IN".
// Rule 4: KODBE_VSZ (a logical) and KODBE_ESEM (the template mode) are named values that a
//         form publishes (rt::core::NameScope) for its READ; the pickers get them from there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/entry_points.h"
#include "runtime/core/value.h"
#include "runtime/term/input.h"

namespace rt::dbf {
class WorkArea;
}
namespace rt::widgets {
class Browse;
class Get;
}  // namespace rt::widgets

namespace framework {

enum class KeyOutcome : unsigned char;

// ---- The pickers (filled by their subsystems) --------------------------------------------

//! What a picker gives: the chosen code, none when the user left with Esc.
using PickedCode = std::optional<std::string>;

//! The generic code-table picker: (table, top, bottom, alignment, code to start on).
extern EntryPoint<PickedCode(const std::string& table, int top, int bottom, const std::string& alignment,
                             const std::string& preset)>
    KODKIV;
//! The account picker: (top, bottom, alignment, account to start on).
extern EntryPoint<PickedCode(int mode, int top, const std::string& alignment, const std::string& preset)>
    KODKIV_SZAMLA;
//! The partner picker: (mode, KODBE_VSZ, partner code to start on).
extern EntryPoint<PickedCode(int mode, bool vsz, const std::string& preset)> PARTNERVALASZT;
//! The posting-template picker: (KODBE_ESEM, mode, template code to start on).
extern EntryPoint<PickedCode(const rt::core::Value& template_mode, int mode, const std::string& preset)>
    KODKIV_ESEM;
//! The journal picker: (mode, filter); it starts on its own current journal.
extern EntryPoint<PickedCode(int mode, const std::string& filter)> NAPLOVAL;
//! The reference lookup; it starts on its own.
extern EntryPoint<PickedCode()> HIVATKOZASOK;
//! The currency, project-number and payment-method pickers: (mode, code to start on).
extern EntryPoint<PickedCode(int mode, const std::string& preset)> KODKIV_DNEM;
extern EntryPoint<PickedCode(int mode, const std::string& preset)> KODKIV_TEMASZAM;
extern EntryPoint<PickedCode(int mode, const std::string& preset)> KODKIV_FIZMOD;

// ---- F3 ----------------------------------------------------------------------------------

//! The code list a field name picks, "" when the name is not a code field.
std::string kodbe_list(std::string_view field_name);

//! The F3 dispatcher. `list` empty: the list comes from the field name `read_var`, and a
//! name that is not a code field does nothing. `value` null: the start value is the content
//! of the variable `read_var` names (the field being read, or a named value), and a chosen
//! code is written back there. A chosen code is also stored into `value` when given.
void KODBE(std::string_view read_var, rt::core::Value* value = nullptr, std::string_view list = {});
//! KODBE as the key handler of F3 in a form (the field being read chooses the picker).
void KODBE(const rt::term::KeyCall& call);
//! Binds F3 to KODBE (true) or unbinds it (false).
void bind_kodbe_f3(bool on);

// ---- The code check ---------------------------------------------------------------------

//! Where KODGET writes the code's name: width 0 as wide as the name field of the table.
struct CodeNamePlace {
  int row = 0;
  int col = 0;
  int width = 0;
};

//! The VALID of a code field. mode "I": a code is required; "N": an empty code passes.
//! A valid code's name (or blanks for an empty code) goes to `place`; an invalid code opens
//! the list's picker at once, whose choice lands in `code`, so that the next Enter passes.
bool KODGET(std::string_view mode, const std::optional<CodeNamePlace>& place, rt::core::Value& code,
            std::string_view list);
//! The same over the field being validated: a picked code is written into it.
bool KODGET(std::string_view mode, const std::optional<CodeNamePlace>& place, rt::widgets::Get& field,
            std::string_view list);

// ---- Drop-down lists of a code table ---------------------------------------------------

//! One row of a code drop-down: the code and its name, each cut to its display width.
using CodePair = std::pair<std::string, std::string>;

//! Prepares a drop-down list of the code table `list`: when `items` is empty it gets every
//! name (withdrawn rows included) in display order, and `pairs` the codes with them. Then
//! `index` is the 1-based row of `current_code` (1 when none), `bottom` the last row of the
//! open list and `right` its last column.
void LB_FELT(std::string_view list, std::vector<std::string>& items, std::vector<CodePair>& pairs,
             std::string_view current_code, int& index, int top, int left, int& bottom, int& right);
//! The VALID of such a list: `code` becomes the chosen row's code, `changed` turns true when
//! that differs from the code before. Always passes.
bool LB_KOD(int index, std::string& code, const std::vector<CodePair>& pairs, bool& changed);

// ---- Incremental key search of a picker browse -------------------------------------------

//! How the search field under a browse looks.
struct KeySearchLook {
  std::optional<int> row;  //!< none: the row below the browse
  std::string text_colour = "W+/R";
  std::string line_colour = "W/B";
  unsigned char line_char = 0xC4;  //!< "─"
};

//! Draws the search field under the key column of the browse: a line one wider than the
//! column, the text on it; "" shows "||", "|" only the line.
void KULCSKIIR(rt::widgets::Browse& b, std::string_view text, const KeySearchLook& look = {});
//! Extends the search text by `key` (upper-cased) and moves a table browse over `area` (in
//! its active order) to the first key that starts with `seek_prefix` + text. A key that
//! finds nothing keeps both the text and the record; a key outside 32..255 does nothing;
//! no key searches again with the text as it is.
void KULCSKERES(rt::widgets::Browse& b, rt::dbf::WorkArea& area, std::string& text, std::optional<int> key,
                std::string_view seek_prefix = {}, const KeySearchLook& look = {});
//! The same over an array browse: `column` holds the searched text of every row; the first
//! row that starts with the text (or, failing that, does so upper-cased) becomes current.
void KULCSKERES(rt::widgets::Browse& b, std::string& text, std::optional<int> key,
                const std::vector<std::string>& column, const KeySearchLook& look = {});

//! The search keys of a table browse's loop (run_browse), for its key handler: Backspace
//! drops the last character of `text` (the record stays), a character key (32..255)
//! extends it (KULCSKERES); both are handled and redraw the field. A click on another row clears the text and stays
//! ignored, so that the loop moves there; every other key is ignored.
KeyOutcome key_search_key(rt::widgets::Browse& b, rt::dbf::WorkArea& area, std::string& text, int key,
                          std::string_view seek_prefix = {}, const KeySearchLook& look = {});

//! Puts the search field under another key column (1-based), as a switch of the order
//! does: the old field becomes bare line and the text is cleared.
void move_key_search(rt::widgets::Browse& b, int key_column, std::string& text, const KeySearchLook& look = {});

//! Repositions a browse. Table (over `area`): from record `from` to record `to`, which comes
//! to the top row when it can, and the cargo's position and count follow. Array (`area`
//! null): moves row by row until the cargo's position is `to`.
void MAKESTABLE(rt::widgets::Browse& b, long long from, long long to, rt::dbf::WorkArea* area);

}  // namespace framework
