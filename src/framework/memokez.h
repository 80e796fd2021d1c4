// The memo window: long texts (help, notes, remarks, letter texts) shown or edited
// in a framed window with the bottom bar, and the key filters of its editor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/window.h"
#include "runtime/widgets/memo_editor.h"

namespace framework {

//! What the memo window does with its text, and which bar it shows.
enum class MemoMode : int {
  draw = -1,         //!< draw the text and return at once; it stays on screen
  view = 0,          //!< view; the window shrinks to the text; "[Kilépés(Esc)]"
  view_bar = 2,      //!< view with one extra bar row
  view_opt_out = 25, //!< as view_bar, with "[&Ez az információ ne jelenjen meg többet]" (Alt-E)
  edit = 4,          //!< edit; Ins, Del, Ctrl-Del, F10 save, Esc leave without saving
  edit_hint = 5,     //!< edit with a hint row on inserting the balance date
};

//! The window's rectangle in the current window's coordinates, frame included.
struct MemoArea {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};
//! A window of `width` columns (0: 70) centred across the current window.
MemoArea centred_memo_area(int top, int bottom, int width = 0);

//! MEMO's arguments after the text; every member has the default the program relies on.
struct MemoSpec {
  //! None: {MAXROW() - 15, 5, MAXROW() - 4, MAXCOL() - 5} of the current window.
  std::optional<MemoArea> area;
  MemoMode mode = MemoMode::view;
  //! Colour of the window; with this default the frame is "N/W" and the title "W/N*".
  std::string colour = "N/W,N/G,N";
  bool framed = true;
  //! Every occurrence of each text in the window shown in its colour while the editor waits.
  std::vector<Recolouring> marks;
  std::string title;
};

//! Shows (or lets the user edit) `text` in a framed window with the mode's bar.
//! Returns 1 when the user ended with F10, Alt-W or the opt-out key, 0 when
//! with Esc; `text` then holds the editor's result (as it was after Esc).
//! The draw mode returns the result of the call before it.
int MEMO(std::string& text, const MemoSpec& geometry = {});

//! The editor's key filter while MEMO runs: bar clicks become keys, the marks
//! are drawn again when the editor waits, typed characters and Enter are text
//! (also in a viewing mode, where they change nothing that is kept), F10 and
//! Alt-W save, Esc leaves, Ctrl-Del deletes the line.
rt::widgets::MemoAnswer MEMOFG(rt::widgets::MemoEditor& editor, rt::widgets::MemoStatus status, int key);

//! Turns a mouse event on the open memo window's bar into the item's key:
//! a release or double click on an item chooses it, a move over an item with
//! the button up focuses it; a keyboard key passes unchanged.
void MEMOESEMENY(int& key);

//! A plain key filter of the same kind: F10 and Alt-W end keeping the text
//! and set `KILEP` true, Esc ends discarding it and sets `KILEP` false.
rt::widgets::MemoAnswer ALAPMEMOFG(bool& KILEP, rt::widgets::MemoStatus status, int key);

}  // namespace framework
