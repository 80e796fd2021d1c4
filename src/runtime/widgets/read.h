// The READ: a list of input fields edited one after the other, with WHEN and
// VALID, key bindings, and the moves between fields that the exit states ask for.
#pragma once

#include <string>
#include <vector>

#include "runtime/widgets/get.h"

namespace rt::widgets {

//! One READ over the caller's fields. Every step is a virtual method, so a
//! form engine adds its own keys (accelerators, F10), controls (list boxes)
//! and mouse handling by overriding a step and calling the base for the rest:
//!
//!   run ─► settle ─► read_field ─► reader ─┬► pre_validate (WHEN)
//!                                          ├► read_key ─► apply_key ─┬► do_set_key (SETKEY)
//!                                          │                         ├► mouse_key
//!                                          │                         └► edit_key
//!                                          └► post_validate (VALID)
class Read {
 public:
  //! The fields stay the caller's; the READ edits them in place.
  explicit Read(std::vector<Get>& gets);
  virtual ~Read() = default;
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  //! Runs the READ from field `start` (0-based) until an exit state ends it;
  //! true when a field's value was changed (READ's "updated").
  bool run(int start = 0);

  //! The READ running now (the innermost), nullptr when none.
  static Read* active();

  // ---- State the fields and the key handlers see -------------------------------
  std::vector<Get>& gets() { return gets_; }
  //! Index of the current field, -1 outside run.
  int position() const { return pos_; }
  Get* current();
  //! The name of the current field's variable ("NEV", "TETEL[2][1]"), "" when none.
  std::string read_var() const;
  bool updated() const { return updated_; }
  void set_updated(bool on) { updated_ = on; }
  //! Ends the READ as Esc does, at the next check (READKILL).
  void kill() { killed_ = true; }
  bool killed() const { return killed_; }
  //! The procedure and line the READ was called from; key handlers get them.
  void set_caller(std::string procedure, int line) { procedure_ = std::move(procedure), line_ = line; }
  //! Target of a jump (exit states 9 and 10), 0-based.
  void set_next(int index) { next_ = index; }
  int next() const { return next_; }
  ExitState last_exit() const { return last_exit_; }

 protected:
  // ---- Steps a form engine may override ------------------------------------------
  //! Reads one field; the default is the standard reader.
  virtual void read_field(Get& g);
  //! The standard reader: WHEN, keys until an exit state, VALID.
  virtual void reader(Get& g);
  //! Waits for the next key (the cursor shown).
  virtual int read_key();
  //! One key for the current field: a key binding first, a mouse event, then the edit keys.
  virtual void apply_key(Get& g, int key);
  //! Runs the SETKEY binding of `key`; false when the key has none. A changed
  //! buffer is stored first; the field is read back afterwards.
  virtual bool do_set_key(Get& g, int key);
  //! Mouse press or double click: on the field moves the cursor, on another
  //! field jumps there (exit state 10) when this one passes VALID and that one WHEN.
  virtual void mouse_key(Get& g, int key);
  //! The movement and editing keys of a plain field.
  virtual void edit_key(Get& g, int key);
  //! WHEN; a refused field is displayed and gets exit state 8 (7 when killed).
  virtual bool pre_validate(Get& g);
  //! VALID: a bad date fails, a changed buffer is stored, then the VALID block.
  virtual bool post_validate(Get& g);
  //! The field to read next after field `pos`, by its exit state (or staying
  //! with `force`); -1 ends the READ.
  virtual int settle(int pos, bool force);
  //! Draws a field.
  virtual void display(Get& g);
  //! The field at a window position, -1 when none.
  virtual int hit_test(int row, int col) const;
  //! The message of an invalid date; nothing by default (the program keeps
  //! the scoreboard off).
  virtual void date_message() {}

  // The READ's own state, open to a form engine's settle and readers.
  std::vector<Get>& gets_;
  int pos_ = -1;
  int last_pos_ = 0;         //!< the field last left by a move (WHEN refusals repeat from it)
  int next_ = -1;            //!< target of a jump
  bool updated_ = false;
  bool killed_ = false;
  bool bump_top_ = false;    //!< ran off the first field
  bool bump_bottom_ = false; //!< ran off the last field
  ExitState last_exit_ = ExitState::none;
  std::string procedure_;
  int line_ = 0;

 private:
  Read* outer_ = nullptr;
};

}  // namespace rt::widgets
