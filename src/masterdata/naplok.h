// The company's journals (`naplo`): the journal screen and form, the subdivision of a main
// journal into sub-journals with the move of its postings and templates, and the journal picker
// with the arguments each of its callers gives it.
//
//   Rule 1: a journal code is its kind letter and "00" (main journal) or "01" to "99" (sub-
//           journal). A kind with more than one journal is subdivided: its main journal takes
//           no postings, so a subdivision moves everything of the main journal to the first
//           sub-journal it makes.
//   Rule 2: a subdivision takes the new sub-journal's row before it moves a line, so every
//           posting and template always names an existing journal. The moves go one record
//           lock at a time and are not undone when interrupted: what moved stays moved.
//   Rule 3: a kind whose sub-journals "01" to "99" are all taken is refused with a message
//           before anything is written.
//   Rule 4: every function here selects the work area again that was selected on entry; the
//           checks and the picker give `naplo` back the order and record its caller left it on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace masterdata {

// ---- Journal codes --------------------------------------------------------------------------

//! Whether the journal code names a main journal (its number is "00").
bool main_journal(std::string_view code);
//! Whether the kind (the code's first letter) has more than one journal.
bool kind_subdivided(std::string_view code);

// ---- The data side of the screens ------------------------------------------------------------

//! The check of a new main journal's kind letter: not empty and no journal letter + "00"
//! exists. Refuses without a message (the letter field simply does not accept it).
bool ELL5(std::string_view letter);

//! Why the journal `code` may not be subdivided (the message), none when it may.
std::optional<std::string> subdivision_refusal(std::string_view code);
//! The warning shown before a subdivision (lines joined by CR LF): "" when the journal has
//! neither postings nor templates.
std::string subdivision_warning(std::string_view code);
//! The code of the next sub-journal of the kind of `code`: the first free of "01" to "99";
//! none when all are taken.
std::optional<std::string> free_subjournal(std::string_view code);
//! Moves the postings (`tetel`), templates (`gazdesem`) and template splits (`g_tart`,
//! `g_kov`) of the journal `from` to the journal `to` (rule 2).
void move_journal_content(std::string_view from, std::string_view to);

//! Why the journal at the current `naplo` row may not be deleted (the message), none when
//! it may.
std::optional<std::string> deletion_refusal(std::string_view code);

// ---- Screens ---------------------------------------------------------------------------------

//! The journal screen of the company menu.
void NAPLO();
//! The journal form: 1 a new main journal, 2 renames the current `naplo` row, 3 names the
//! sub-journal just made at the current row. The new kind letter (1), the journal code (2 and
//! 3), "" when 1 or 3 ended with Esc.
std::string NAPMOD(int mode);
//! Subdivides the main journal at the current `naplo` row; true when a sub-journal was made.
bool ALABONTAS();

// ---- The journal picker ----------------------------------------------------------------------

//! The journal picker: `kinds` the allowed kind letters (none: all); `window_mode` 1, 2 or
//! another; `select_mode` "" any journal, "A" no subdivided main journal, "F" main journals
//! only; it starts on `preset`. The chosen code, "" on Esc.
std::string NAPLOVAL(const std::optional<std::string>& kinds, int window_mode, std::string_view select_mode = {},
                     std::string_view preset = {});

//! Who asks for a journal. Each caller picks with its own arguments (journal_picker_call).
enum class JournalPicking {
  posting_browse,
  general_journal_list,
  posting_templates,
  posting_search,
  journal_move_target,
  cash_settlement,
  exchange_difference_bank_cash,
  exchange_difference_sales,
  exchange_difference_purchase,
  closing_and_opening,
  journal_field,
};

//! The picker's arguments of one caller.
struct JournalPickerCall {
  std::optional<std::string> kinds;  //!< none: every kind
  int window_mode = 1;
  std::string select_mode;
};
JournalPickerCall journal_picker_call(JournalPicking caller);
//! NAPLOVAL with the caller's arguments; the cash settlement passes its last cash journal.
std::string NAPLOVAL(JournalPicking caller, std::string_view preset = {});

//! What Enter on a journal of the picker does: take it, or stay, with a message or silently.
struct JournalChoice {
  bool take = false;
  std::string message;  //!< why it stays; "" when the key is simply ignored
};
JournalChoice journal_choice(std::string_view code, const std::optional<std::string>& kinds,
                             std::string_view select_mode);

}  // namespace masterdata
