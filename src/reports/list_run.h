// One list from start to end, as every list lives: its list lines and language set, its four
// report tables made from the templates and open under the engine's aliases while it lives,
// and deleted on every way out.
//
//   Rule 1: the report tables have an owner of their own ("<list>.LISTA"), so closing the
//           tables a list walks never closes them.
//   Rule 2: `tablafej` stands on the report's row whenever the rows are being filled.
//   Rule 3: a list whose dialogue already cleared the list lines and asked the language
//           (the ledger lists ask it at their own point of the dialogue) makes its run with
//           Begin::kTablesOnly; the middle stage of such a list never asks anything.
//   Rule 4: the area selected when the run began is selected again when it ends, on every way
//           out. The report tables open selected and each closes under the selection it finds,
//           which is the last of them; without this the caller would be left on an empty area
//           (a list run from inside a browse or an editor would lose the caller's table).
#pragma once

#include <string>
#include <string_view>

#include "framework/procedfok.h"

namespace reports {

class ListRun {
 public:
  enum class Begin {
    kClearAndAskLanguage,  //!< clear the list lines and ask the list language first
    kTablesOnly,           //!< the caller did both (rule 3)
  };
  ListRun(std::string_view list, std::string_view code, Begin begin = Begin::kClearAndAskLanguage);
  ~ListRun();
  ListRun(const ListRun&) = delete;
  ListRun& operator=(const ListRun&) = delete;

  //! The list viewer on the filled tables.
  void show();
  //! The report id and the name prefix of the four tables.
  const std::string& code() const { return code_; }
  const std::string& prefix() const { return prefix_; }

 private:
  void open();

  // Declared first, so it is undone last: after the destructor has closed the tables (rule 4).
  framework::KeepSelection selection_;
  std::string owner_;
  std::string code_;
  std::string prefix_;
};

//! Gives the list's title rows ("XX", "NY") of the current report, in the list's own copy of
//! the headings, the caption `caption`: for lists whose title depends on what they list.
void title_caption(int caption);
//! The same with a text of the list's own (a designed table's name), in place of a caption.
void title_text(std::string_view text);
//! Gives the heading cell `cell` ("2B", "XX" ...) of the current report, in the list's own
//! copy of the headings, the caption `caption`, or the text `text` in place of its caption: for
//! columns that the list names as it runs (months, quarters, a version's own heads); a cell the
//! report lacks is left out.
void heading_caption(std::string_view cell, int caption);
void heading_text(std::string_view cell, std::string_view text);

//! Opens the four report tables of `prefix` exclusive under the engine's aliases for `owner`,
//! with tablafej on the row of report `code` (rule 2).
void open_report_tables(std::string_view owner, std::string_view prefix, std::string_view code);

}  // namespace reports
