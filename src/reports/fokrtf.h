// RTF documents a word processor opens and prints: a list's report tables, the user manual and
// the balance letters, each a head of stored template lines followed by its body.
//
//   Rule 1: every datum written (placeholder values, captions, cells, names, memo texts) has
//           "\", "{" and "}" escaped, so no value can close the document or start a control
//           word; template lines and the program's own control words are written as they are.
//   Rule 2: every line is converted from 852 to Windows-1250, each byte from 0x80 up written
//           as \'hh, and ended with CR LF; lines are split before escaping, so no escape spans
//           a line end. A line of ASCII alone is the same after that, so the lines of the
//           program's control words (a table row's definition, built once for its layout) go
//           out as they are.
//   Rule 3: the document is written beside its target and renamed onto it only when complete
//           (rt::core::fs::ReplacingFile); an older document of the name stays until then, and
//           a failed one leaves nothing behind.
//   Rule 4: a page break never follows a table row directly: an empty paragraph comes first,
//           since word processors drop a break written between two rows.
//   Rule 5: column edges strictly increase; without a proportional column nothing is divided.
//   Rule 6: the templates a document needs are checked before any file is made.
//   Rule 7: the selected work area, the place of tabla and the screen are as they were.
//   Rule 8: a datum that starts a paragraph or a cell with a letter from 0x80 up is led in by a
//           formatting group without text, since unrtf writes such a letter ahead of the cell
//           or paragraph it opens; word processors show nothing of the group.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/files.h"

namespace reports {

struct LetterRun;

//! The code RTFNYOMT takes for the user manual and for the balance letters.
inline constexpr std::string_view kManualDocument = "felhasznaloi_kezikonyv";
inline constexpr std::string_view kLetterDocument = "flevel";

// ---- Column edges -----------------------------------------------------------------------------

//! One column as the edges see it.
struct RtfColumn {
  char type = 'C';
  int screen_width = 0;
};

//! The right edge of every column in twips, and the row alignment letter.
struct RtfEdges {
  std::vector<int> edges;
  char alignment = 'c';
};

//! The column edges of a table on a page of 14600 (landscape) or 9200 twips. `igazitas` is the
//! header's IGAZITAS; `measure` gives every column's measured length in characters and is
//! asked only when the natural widths do not fit and IGAZITAS is not "J".
RtfEdges rtf_column_edges(const std::vector<RtfColumn>& columns, bool landscape, std::string_view igazitas,
                          const std::function<std::vector<int>()>& measure);

// ---- Writing ------------------------------------------------------------------------------------

//! Rule 1: "\", "{" and "}" of a datum escaped.
std::string rtf_escape(std::string_view text);

//! The state of one document being written.
struct RtfDocument {
  rt::core::fs::ReplacingFile* file = nullptr;
  bool toner_saving = false;
  //! CELLAELOKESZIT's buffer: the lines of one template as stored.
  std::vector<std::string> cell_lines;
  //! RTFIR's line being converted, kept to spare an allocation a line.
  std::string line;
};

//! Writes one line (rule 2).
void RTFIR(RtfDocument& doc, std::string_view line);
//! A text paragraph group: the opening, the text in lines of at most 80 characters with hard
//! breaks as "\par ", then "\par }". An empty text writes nothing.
void RTFMEMO(RtfDocument& doc, std::string_view text, std::string_view opening);
//! A page break.
void RTF_LAPDOB(RtfDocument& doc);
//! The lines of template (group, form) trimmed, with the placeholders filled.
void RTF_CSEREL(RtfDocument& doc, int form, int group);
//! The buffer of CELLABAIR and CELLAATIR: the lines of a template as stored.
void CELLAELOKESZIT(RtfDocument& doc, int form, int group);
//! Replaces "<name>" in the first buffered line holding it by the value (escaped, trimmed,
//! through `picture` when one is given).
void CELLABAIR(RtfDocument& doc, std::string_view name, std::string_view picture, std::string_view value);
//! Writes the buffer.
void CELLAATIR(RtfDocument& doc);
//! The current report tables as an RTF table; nothing without a report code.
void RTF_TABLNY(RtfDocument& doc);
//! The chapters of the open konyv area, else of the manual folder.
void KEZIKONYVDOK(RtfDocument& doc);
//! The letters of `run`'s marked partners, a section each; answers the codes of the partners
//! no longer in vsz, which get none.
std::vector<std::string> RTF_FLEVEL(RtfDocument& doc, const LetterRun& run);

//! How a document came out.
struct RtfOutcome {
  enum class Status { written, no_template, not_opened, not_written };
  Status status = Status::written;
  //! "Hiányzó RTF sablon: ..." for no_template; the system's reason otherwise (852).
  std::string reason;
  //! Letters: the partners that got none, being no longer in vsz (852 codes).
  std::vector<std::string> missing_partners;
  bool ok() const { return status == Status::written; }
};

//! Writes the document of `code` (a report code with its tables open, kManualDocument, or
//! kLetterDocument with `letters`) into `target`, without any screen.
RtfOutcome write_rtf_document(std::string_view code, const rt::core::fs::Path& target,
                              const LetterRun* letters = nullptr);

// ---- Screens ------------------------------------------------------------------------------------

//! The folder documents go to: PATH0 + "/RTF", and "/" + the company code while one is open.
rt::core::fs::Path rtf_folder();
//! Asks the document name and answers the target path; nothing when cancelled.
std::optional<rt::core::fs::Path> MEGNYIT(std::string_view code, const rt::core::fs::Path& folder);
//! Tells the user where the document lies.
void DOKSIKI(const rt::core::fs::Path& folder, std::string_view name);

//! F2 of the list viewer and of the manual preview: the document of `code`, named by the user
//! (installed as services::RTFNYOMT).
void RTFNYOMT(std::string code);
//! The balance letters of `run` as a document.
void RTFNYOMT(std::string_view code, const LetterRun& run);

}  // namespace reports
