// The memo editor: a text viewed or edited with word wrap in a rectangle of the
// screen, with a key filter of the program that is asked at start-up, when idle
// and about every key the editor does not know.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/widgets/memo_text.h"
#include "runtime/widgets/outcome.h"

namespace rt::widgets {

class MemoEditor;

//! Why the filter is called.
enum class MemoStatus : int {
  idle = 0,                 //!< no key is waiting
  unknown_key = 1,          //!< a key the editor does not know; the text is unchanged
  unknown_key_changed = 2,  //!< the same, after the text was changed
  init = 3,                 //!< once, before the first key
};

//! What the filter wants done.
struct MemoAnswer {
  enum class Kind : int {
    proceed,       //!< the editor's own meaning of the key (nothing for an unknown key)
    ignore,        //!< drop the key
    take_as_text,  //!< insert the key's character (or a line break for Enter), read-only or not
    perform,       //!< do what `key` does instead (Ctrl-Del -> Ctrl-Y)
    save,          //!< end, keeping the edited text
    abort,         //!< end, the text as it was
  };
  Kind kind = Kind::proceed;
  int key = 0;

  static MemoAnswer proceed() { return {}; }
  static MemoAnswer ignore() { return {Kind::ignore}; }
  static MemoAnswer take_as_text() { return {Kind::take_as_text}; }
  static MemoAnswer perform(int key) { return {Kind::perform, key}; }
  static MemoAnswer save() { return {Kind::save}; }
  static MemoAnswer abort() { return {Kind::abort}; }
};

using MemoFilter = std::function<MemoAnswer(MemoEditor&, MemoStatus, int key)>;

class MemoEditor {
 public:
  //! An editor over the rectangle (window-relative, edges included); words wrap
  //! at its width. Soft breaks in `text` are removed.
  MemoEditor(int top, int left, int bottom, int right, std::string text, bool editable = true);

  void set_filter(MemoFilter filter) { filter_ = std::move(filter); }
  void set_editable(bool on) { editable_ = on; }
  bool editable() const { return editable_; }
  //! Pair 1 of this colour string is the text's colour; empty: the screen's standard pair.
  void set_colour(std::string colour_set) { colour_ = std::move(colour_set); }
  //! Saving puts soft breaks where lines wrapped (on by default, as xBase saves).
  void set_soft_breaks(bool on) { soft_breaks_ = on; }
  void set_tab_width(int n) { tab_width_ = n > 0 ? n : 1; }

  //! Runs until the filter (or, without one, Ctrl-W or Esc) ends it; true when saved.
  bool run();
  //! One key, with the filter asked about keys the editor does not know.
  Outcome apply_key(int key);
  //! The editor's own meaning of a key; ignored when it has none.
  Outcome edit_key(int key);
  //! Draws the visible lines and puts the cursor.
  void display();

  //! The result: the edited text when saved or still running, the text as
  //! given after an abort, and the given text unchanged when nothing was edited.
  std::string text() const;
  bool changed() const { return changed_; }
  bool saved() const { return saved_; }
  bool ended() const { return ended_; }

  //! Cursor: hard line and byte in it (0-based), and its screen place.
  int line() const { return line_; }
  int column() const { return col_; }
  int screen_row() const;
  int screen_col() const;
  //! The first wrapped line shown.
  int top_line() const { return first_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  int width() const { return right_ - left_ + 1; }
  int height() const { return bottom_ - top_ + 1; }
  void relayout();
  int cursor_wrapped() const;  // index of the wrapped line holding the cursor
  void move_to_wrapped(int index, int visual_col);
  void insert_char(unsigned char c);
  void split_line();
  void delete_char();
  void back_space();
  void delete_wrapped_line();
  void delete_word_right();
  void word_left();
  void word_right();
  void end_with(bool save);
  bool answer(const MemoAnswer& a, int key, Outcome& out);

  int top_, left_, bottom_, right_;
  std::string original_;
  std::vector<std::string> lines_;
  std::vector<WrappedLine> wrapped_;
  MemoFilter filter_;
  bool editable_;
  std::string colour_;
  bool soft_breaks_ = true;
  int tab_width_ = 4;
  int line_ = 0, col_ = 0;
  int want_col_ = 0;  // the visual column Up and Down try to keep
  int first_ = 0;
  bool changed_ = false;
  bool saved_ = false;
  bool ended_ = false;
};

}  // namespace rt::widgets
