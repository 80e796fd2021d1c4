// The input field (GET): one variable edited through its picture in a buffer,
// with cursor, insert and overstrike, number and date editing, undo and display.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/picture.h"
#include "runtime/core/value.h"

namespace rt::term {
class Screen;
}

namespace rt::widgets {

//! How a field was left; the READ moves by it. The numbers are the ones the
//! program's form engine compares against.
enum class ExitState : int {
  none = 0,         //!< stay (the start; a failed VALID)
  up = 1,           //!< to the previous field
  down = 2,         //!< to the next field
  top = 3,          //!< to the first field
  bottom = 4,       //!< to the last field
  enter = 5,        //!< Enter, a field that cannot be edited, a full field without confirm
  write = 6,        //!< end the READ keeping the values
  escape = 7,       //!< end the READ (the field's edit undone)
  when_refused = 8, //!< WHEN said no: repeat the last movement
  accelerator = 9,  //!< jump to the field of a caption's hot key
  mouse = 10,       //!< jump to the field clicked
};

//! The settings every input field shares, as the SET commands hold them.
struct EditSettings {
  bool insert = false;        //!< insert mode (Ins toggles it)
  bool confirm = true;        //!< a full field waits for Enter instead of leaving
  bool bell = false;          //!< ring when a field becomes full
  bool escape = true;         //!< Esc ends the READ
  bool exit_at_ends = false;  //!< Up on the first and Down on the last field end the READ
};
EditSettings& edit_settings();

class Get {
 public:
  using Getter = std::function<core::Value()>;
  using Setter = std::function<void(const core::Value&)>;
  //! WHEN and VALID: true lets the cursor in (or out).
  using Check = std::function<bool(Get&)>;

  //! A field at (row, col) of the current window over a variable reached
  //! through `get` and `set`; `name` is the variable's name as the program
  //! wrote it (the F3 picker is chosen by it).
  Get(int row, int col, Getter get, Setter set, std::string name, std::string picture = {});

  // ---- What the field is -------------------------------------------------------
  int row() const { return row_; }
  int col() const { return col_; }
  void set_position(int row, int col) { row_ = row, col_ = col; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  //! Array subscripts of the variable (1-based), for "NAME[1][2]".
  void set_subscripts(std::vector<int> subscripts) { subscripts_ = std::move(subscripts); }
  const std::vector<int>& subscripts() const { return subscripts_; }
  //! The name the READ publishes: upper-cased, with its subscripts ("TETEL[2][1]").
  std::string read_var() const;
  const std::string& picture() const { return picture_text_; }
  void set_picture(std::string picture);

  void set_when(Check when) { when_ = std::move(when); }
  void set_valid(Check valid) { valid_ = std::move(valid); }
  //! Runs WHEN (true without one).
  bool check_when() { return !when_ || when_(*this); }
  //! Runs VALID (true without one).
  bool check_valid() { return !valid_ || valid_(*this); }
  bool has_valid() const { return static_cast<bool>(valid_); }

  //! "unselected,selected" colour pairs; empty takes pairs 5 and 2 of the screen's setting.
  void set_colour(std::string colour_set) { colour_ = std::move(colour_set); }
  const std::string& colour() const { return colour_; }
  //! A hidden field shows '*' for each character typed.
  void set_password(bool on) { password_ = on; }
  bool password() const { return password_; }
  //! The caption beside the field; "&" marks its hot letter (the form engine reads it).
  std::string caption;
  int caption_row = 0;
  int caption_col = 0;
  //! Free slot of the program (a list-box control, a field number ...).
  std::any cargo;
  //! The result of the last VALID (the form engine's strict check reads it).
  bool checked = false;

  // ---- The variable ------------------------------------------------------------
  core::Value var_get() const { return get_(); }
  void var_put(const core::Value& v) { set_(v); }

  // ---- Focus and buffer ---------------------------------------------------------
  //! Reads the variable into the buffer and puts the cursor on the first
  //! editable place; a number field (and "@K") clears itself on the first
  //! character typed.
  void set_focus();
  //! Leaves the field; the buffer shows the value again in its display form.
  void kill_focus();
  bool has_focus() const { return focus_; }
  const std::string& buffer() const { return buffer_; }
  //! Cursor: 0-based place in the buffer.
  int pos() const { return pos_; }
  //! Type of the variable when the field took focus (text, number, date, logical).
  core::Type type() const { return type_; }
  //! The buffer was edited since the field took focus (or since undo).
  bool changed() const { return changed_; }
  //! The cursor went past the last place (a full field), or the field has no
  //! place to edit at all.
  bool type_out() const { return type_out_; }
  //! The field has nothing to edit (no buffer or no editable place).
  bool cannot_edit() const { return slots_.empty(); }
  //! The first character typed clears the field ("@K", numbers; again after a failed VALID).
  void set_clear(bool on) { clear_ = on; }
  bool clear_pending() const { return clear_; }

  ExitState exit_state = ExitState::none;

  //! The value the buffer holds (the picture's literals removed, numbers read back).
  core::Value buffer_value() const;
  //! A date field whose text is not blank and is no date.
  bool bad_date() const;
  //! Stores the buffer's value in the variable.
  void assign();
  //! Buffer and variable back to the value the field had when it took focus.
  void undo();
  //! Reads the variable again (after a VALID or a key handler changed it).
  void update_buffer();

  // ---- Editing (each acts on the buffer at the cursor) ---------------------------
  //! A typed character: by insert mode, the picture and the kind of field.
  void type_char(unsigned char c);
  void insert(unsigned char c);
  void overstrike(unsigned char c);
  void left();
  void right();
  void home();
  void end();  //!< after the last character that is not blank
  void word_left();
  void word_right();
  void back_space();
  void del();
  void del_word_left();
  void del_word_right();
  void del_end();
  //! Numbers: the integer part to the right, the cursor behind the decimal point.
  void to_dec_pos();
  //! Numbers: the minus sign on or off.
  void toggle_sign();
  //! The text Ctrl-C copies: the field's value as shown, without blanks around it.
  std::string copy_text() const;
  //! Puts the cursor at a screen column of the field (a mouse click).
  void set_cursor_col(int screen_col);

  // ---- Display -------------------------------------------------------------------
  //! The characters the field shows: scrolled for "@S", '*' for a password.
  std::string display_text() const;
  //! Screen column of the cursor.
  int cursor_col() const;
  //! The screen cell (row, col) lies on the field.
  bool hit(int row, int col) const;
  //! Draws the field (selected colour with focus) and puts the cursor.
  void display(term::Screen& screen) const;

 private:
  void build_buffer(const core::Value& v);
  void find_slots();
  int slot_index() const;  // slot of the cursor, -1 when none
  //! The last slot of the section holding slot k (numbers: integer and
  //! decimal parts shift separately, so the point never moves).
  int section_end(int k) const;
  int section_begin(int k) const;
  bool accepts(int k, unsigned char c) const;
  unsigned char store(int k, unsigned char c) const;
  void clear_buffer();
  int visible_offset() const;
  void advance(int k);
  void edited() { changed_ = true; }

  int row_, col_;
  Getter get_;
  Setter set_;
  std::string name_;
  std::vector<int> subscripts_;
  std::string picture_text_;
  core::Picture pic_;
  Check when_, valid_;
  std::string colour_;
  bool password_ = false;

  bool focus_ = false;
  core::Type type_ = core::Type::nil;
  core::Value original_;
  int decimals_ = 0;         // numbers: decimals of the edit mask
  std::string mask_;         // the template the buffer is edited through
  std::string buffer_;
  std::vector<int> slots_;   // editable places of the buffer, ascending
  int point_ = -1;           // numbers: place of the decimal point in the buffer
  int pos_ = 0;
  mutable int offset_ = 0;   // first buffer place shown ("@S"), follows the cursor
  bool changed_ = false;
  bool type_out_ = false;
  bool clear_ = false;
};

}  // namespace rt::widgets
