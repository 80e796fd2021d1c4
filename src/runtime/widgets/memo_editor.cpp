// The memo editor: a text viewed or edited with word wrap in a rectangle of the
// screen, with a key filter of the program that is asked at start-up, when idle
// and about every key the editor does not know.
#include "runtime/widgets/memo_editor.h"

#include <algorithm>

#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/get.h"

namespace rt::widgets {

// Keeps the text as hard lines plus a table of wrapped slices, and the cursor as a hard line and a
// byte offset in it. A key goes from run through apply_key to edit_key; what that ignores is
// offered to the filter, whose reply is carried out by answer. Edits change the hard lines and the
// cursor only, so relayout has to follow before the slices are used again for a screen place or
// for drawing. Even an empty text has one hard line, so the current line can be indexed without a
// check.
MemoEditor::MemoEditor(int top, int left, int bottom, int right, std::string text, bool editable)
    : top_(top), left_(left), bottom_(bottom), right_(right), original_(std::move(text)), editable_(editable) {
  lines_ = hard_lines(original_);
  if (lines_.empty()) lines_.emplace_back();
  relayout();
}

// ---- Layout -----------------------------------------------------------------------

void MemoEditor::relayout() {
  wrapped_ = wrap_lines(lines_, width());
  const int c = cursor_wrapped();
  if (c < first_) first_ = c;
  if (c >= first_ + height()) first_ = c - height() + 1;
  first_ = std::max(first_, 0);
}

int MemoEditor::cursor_wrapped() const {
  int found = 0;
  for (int i = 0; i < static_cast<int>(wrapped_.size()); ++i) {
    if (wrapped_[i].hard > line_) break;
    // The last slice that begins at or before the cursor wins: "abc def" at width 4 gives [0,4)
    // and [4,7), and offset 4 belongs to the second.
    if (wrapped_[i].hard == line_ && wrapped_[i].begin <= col_) found = i;
  }
  return found;
}

void MemoEditor::move_to_wrapped(int index, int visual_col) {
  index = std::clamp(index, 0, static_cast<int>(wrapped_.size()) - 1);
  const WrappedLine& w = wrapped_[index];
  const bool last_of_line = index + 1 >= static_cast<int>(wrapped_.size()) || wrapped_[index + 1].hard != w.hard;
  // Where the hard line continues, w.end is already the start of the next slice and would show a
  // row too low, so the limit is one less. Only the last slice lets the cursor stand behind its
  // text.
  const int limit = last_of_line ? w.end : std::max(w.begin, w.end - 1);
  line_ = w.hard;
  col_ = std::min(w.begin + visual_col, limit);
  relayout();
}

int MemoEditor::screen_row() const { return top_ + cursor_wrapped() - first_; }

int MemoEditor::screen_col() const {
  // Blanks kept at a wrap, or a cursor behind a full last slice, can lie past the right edge; the
  // cursor then shows in the last column.
  return left_ + std::min(col_ - wrapped_[cursor_wrapped()].begin, width() - 1);
}

// ---- Editing ------------------------------------------------------------------------

void MemoEditor::insert_char(unsigned char c) {
  std::string& s = lines_[line_];
  // At the end of the line there is nothing to overwrite, so overstrike appends as well.
  if (edit_settings().insert || col_ >= static_cast<int>(s.size()))
    s.insert(s.begin() + col_, static_cast<char>(c));
  else
    s[col_] = static_cast<char>(c);
  ++col_;
  changed_ = true;
}

void MemoEditor::split_line() {
  std::string tail = lines_[line_].substr(col_);
  lines_[line_].resize(col_);
  lines_.insert(lines_.begin() + line_ + 1, std::move(tail));
  ++line_;
  col_ = 0;
  changed_ = true;
}

void MemoEditor::delete_char() {
  std::string& s = lines_[line_];
  if (col_ < static_cast<int>(s.size())) {
    s.erase(col_, 1);
  } else if (line_ + 1 < static_cast<int>(lines_.size())) {
    s += lines_[line_ + 1];
    lines_.erase(lines_.begin() + line_ + 1);
  } else {
    return;
  }
  changed_ = true;
}

void MemoEditor::back_space() {
  if (col_ == 0 && line_ == 0) return;
  if (col_ > 0) {
    --col_;
  } else {
    --line_;
    // From the end of the line above, delete_char removes the break between the two: "ab" and "cd"
    // become "abcd" with the cursor at 2.
    col_ = static_cast<int>(lines_[line_].size());
  }
  delete_char();
}

void MemoEditor::delete_wrapped_line() {
  const WrappedLine w = wrapped_[cursor_wrapped()];
  std::string& s = lines_[line_];
  if (w.begin == 0 && w.end == static_cast<int>(s.size())) {
    // The whole hard line goes, with its line break.
    if (lines_.size() == 1) {
      s.clear();
    } else {
      lines_.erase(lines_.begin() + line_);
      line_ = std::min(line_, static_cast<int>(lines_.size()) - 1);
    }
    col_ = 0;
  } else {
    // Only the slice under the cursor goes, the rest of its hard line stays: "abc def" at width 4
    // with the cursor on the first row leaves "def".
    s.erase(w.begin, w.end - w.begin);
    col_ = std::min(w.begin, static_cast<int>(s.size()));
  }
  changed_ = true;
}

void MemoEditor::delete_word_right() {
  std::string& s = lines_[line_];
  int end = col_;
  const int size = static_cast<int>(s.size());
  while (end < size && s[end] != ' ') ++end;
  while (end < size && s[end] == ' ') ++end;
  if (end == col_) {
    delete_char();  // at the end of the line: the next line joins
    return;
  }
  s.erase(col_, end - col_);
  changed_ = true;
}

void MemoEditor::word_right() {
  const std::string& s = lines_[line_];
  const int size = static_cast<int>(s.size());
  if (col_ >= size) {
    if (line_ + 1 < static_cast<int>(lines_.size())) ++line_, col_ = 0;
    return;
  }
  while (col_ < size && s[col_] != ' ') ++col_;
  while (col_ < size && s[col_] == ' ') ++col_;
}

void MemoEditor::word_left() {
  if (col_ == 0) {
    if (line_ > 0) --line_, col_ = static_cast<int>(lines_[line_].size());
    return;
  }
  const std::string& s = lines_[line_];
  // This step takes the cursor off the start of a word, so that a repeated press reaches the word
  // before: in "one two", offset 4 goes to 0.
  --col_;
  while (col_ > 0 && s[col_] == ' ') --col_;
  while (col_ > 0 && s[col_ - 1] != ' ') --col_;
}

void MemoEditor::end_with(bool save) {
  ended_ = true;
  saved_ = save;
}

// ---- Keys ------------------------------------------------------------------------------

Outcome MemoEditor::edit_key(int key) {
  using namespace term;
  const Outcome done = Outcome::handled | Outcome::redraw;
  const int c = cursor_wrapped();
  const int last = static_cast<int>(lines_.size()) - 1;
  switch (key) {
    // The vertical moves return at once and leave want_col_ alone, so passing a short line does
    // not lose the column.
    case K_UP: move_to_wrapped(c - 1, want_col_); return done;
    case K_DOWN: move_to_wrapped(c + 1, want_col_); return done;
    case K_PGUP:
      // The window moves by a page like the cursor, which keeps its screen row: with height 10,
      // first_ 20 and cursor 25 become 10 and 15.
      first_ = std::max(0, first_ - height());
      move_to_wrapped(c - height(), want_col_);
      return done;
    case K_PGDN:
      first_ = std::min(first_ + height(), std::max(0, static_cast<int>(wrapped_.size()) - height()));
      move_to_wrapped(c + height(), want_col_);
      return done;
    case K_CTRL_PGUP:
    case K_CTRL_HOME:
      line_ = col_ = 0;
      break;
    case K_CTRL_PGDN:
    case K_CTRL_END:
      line_ = last;
      col_ = static_cast<int>(lines_[last].size());
      break;
    case K_LEFT:
      if (col_ > 0)
        --col_;
      else if (line_ > 0)
        --line_, col_ = static_cast<int>(lines_[line_].size());
      break;
    case K_RIGHT:
      if (col_ < static_cast<int>(lines_[line_].size()))
        ++col_;
      else if (line_ < last)
        ++line_, col_ = 0;
      break;
    case K_HOME: col_ = wrapped_[c].begin; break;
    case K_END: {
      const bool last_of_line = c + 1 >= static_cast<int>(wrapped_.size()) || wrapped_[c + 1].hard != line_;
      const std::string_view slice =
          std::string_view(lines_[line_]).substr(wrapped_[c].begin, wrapped_[c].end - wrapped_[c].begin);
      // Where the hard line continues, the blanks at the wrap are left out: End on the slice "abc
      // " gives offset 3. On the last slice blanks count as text.
      col_ = wrapped_[c].begin + static_cast<int>(last_of_line ? slice.size() : core::rtrim_view(slice).size());
      break;
    }
    case K_CTRL_LEFT: word_left(); break;
    case K_CTRL_RIGHT: word_right(); break;
    default: {
      // In a read-only text the editing keys come back as ignored, which is how they reach the
      // filter.
      if (!editable_) return Outcome::ignored;
      switch (key) {
        case K_ENTER: split_line(); break;
        case K_BS: back_space(); break;
        case K_DEL: delete_char(); break;
        case K_CTRL_Y: delete_wrapped_line(); break;
        case K_CTRL_T: delete_word_right(); break;
        case K_INS: edit_settings().insert = !edit_settings().insert; break;
        case K_TAB:
          // At least one blank goes in, up to the next multiple of tab_width_ in the hard line:
          // with width 4, offsets 4 and 5 both lead to 8.
          do insert_char(' ');
          while (col_ % tab_width_ != 0);
          break;
        default:
          if (key < 32 || key > 255) return Outcome::ignored;
          insert_char(static_cast<unsigned char>(key));
          break;
      }
    }
  }
  relayout();
  want_col_ = col_ - wrapped_[cursor_wrapped()].begin;
  return done;
}

bool MemoEditor::answer(const MemoAnswer& a, int key, Outcome& out) {
  switch (a.kind) {
    case MemoAnswer::Kind::proceed: return false;
    case MemoAnswer::Kind::ignore: out = Outcome::handled; return true;
    case MemoAnswer::Kind::take_as_text:
      // The filter's word overrides read-only: it asked for the character.
      if (key == term::K_ENTER) {
        split_line();
      } else if (key >= 32 && key <= 255) {
        insert_char(static_cast<unsigned char>(key));
      } else {
        out = Outcome::handled;
        return true;
      }
      relayout();
      out = Outcome::handled | Outcome::redraw;
      return true;
    case MemoAnswer::Kind::perform:
      if (a.key == term::K_ESC || a.key == term::K_CTRL_W) {
        end_with(a.key == term::K_CTRL_W);
        out = Outcome::handled | Outcome::close;
        return true;
      }
      // Calling edit_key and not apply_key keeps the filter from being asked about its own reply.
      out = edit_key(a.key);
      return true;
    case MemoAnswer::Kind::save:
    case MemoAnswer::Kind::abort:
      end_with(a.kind == MemoAnswer::Kind::save);
      out = Outcome::handled | Outcome::close;
      return true;
  }
  return false;
}

Outcome MemoEditor::apply_key(int key) {
  Outcome out = edit_key(key);
  if (out != Outcome::ignored) return out;
  // With a filter, Esc and Ctrl-W do not end the editor by themselves: they arrive as unknown
  // keys, and the filter has to reply with an ending.
  if (filter_) {
    answer(filter_(*this, changed_ ? MemoStatus::unknown_key_changed : MemoStatus::unknown_key, key), key, out);
    return out;
  }
  if (key == term::K_ESC || key == term::K_CTRL_W) {
    end_with(key == term::K_CTRL_W);
    return Outcome::handled | Outcome::close;
  }
  return Outcome::ignored;
}

bool MemoEditor::run() {
  auto& input = term::terminal().input();
  display();
  Outcome out = Outcome::ignored;
  if (filter_) answer(filter_(*this, MemoStatus::init, 0), 0, out);
  while (!ended_) {
    // The idle call comes at most once before each key taken, and no further key is read when it
    // ended the editor.
    if (filter_ && input.next_key() == 0) {
      out = Outcome::ignored;
      answer(filter_(*this, MemoStatus::idle, 0), 0, out);
      if (ended_) break;
      if (has(out, Outcome::redraw)) display();
    }
    out = apply_key(input.inkey());
    if (has(out, Outcome::redraw)) display();
    else term::terminal().screen().set_pos(screen_row(), screen_col());
  }
  return saved_;
}

void MemoEditor::display() {
  auto& screen = term::terminal().screen();
  const term::Attr attr = colour_.empty() ? screen.colour_pair(1) : term::parse_colour_string(colour_).pair(1);
  term::DispBatch batch(screen);
  for (int r = 0; r < height(); ++r) {
    const int index = first_ + r;
    std::string_view text;
    if (index < static_cast<int>(wrapped_.size())) {
      const WrappedLine& w = wrapped_[index];
      text = std::string_view(lines_[w.hard]).substr(w.begin, w.end - w.begin);
    }
    screen.say(top_ + r, left_, core::padr(text, width()), attr);
  }
  screen.set_pos(screen_row(), screen_col());
}

std::string MemoEditor::text() const {
  // An unedited text is not rebuilt, because joining could alter it: "a" LF "b" LF would come back
  // with CR LF between the lines and without the final break.
  if (!changed_ || (ended_ && !saved_)) return original_;
  return join_lines(lines_, width(), soft_breaks_);
}

}  // namespace rt::widgets
