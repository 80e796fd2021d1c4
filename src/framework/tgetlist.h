// The form engine: one READ over a form's fields with caption hot keys, mouse
// jumps, list-box and check-box fields, reader blocks and the strict VALID check.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/listbox.h"
#include "runtime/widgets/get.h"
#include "runtime/widgets/read.h"

namespace framework {

//! A check box of a form field: a logical shown as "[X]" or "[ ]" with a caption after it.
class CheckBox {
 public:
  CheckBox(int row, int col, std::string caption = {}) : row(row), col(col), caption(std::move(caption)) {}

  //! The state; the field's variable takes it when the field is left.
  bool Buffer = false;
  bool HasFocus = false;
  int row, col;
  //! Shown after the box; "&" marks its hot letter.
  std::string caption;
  //! 1 without focus, 2 with focus, 3 the caption, 4 its hot letter.
  std::string ColorSpec = "W/N,W+/N,W/N,W+/N";

  void Select(bool on);
  void Toggle() { Select(!Buffer); }
  void SetFocus();
  void KillFocus();
  //! kHitDropText on the box or its caption, 0 elsewhere.
  int HitTest(int r, int c) const;
  void DISPLAY() const;
};

class bevant_HBGetList;

//! What a form field carries besides its variable, kept in the GET's cargo:
//! a reader that replaces the standard one, and the field's control.
struct FieldControl {
  //! Reads the field instead of the standard reader; list-box and check-box
  //! fields read through GUIREADER.
  std::function<void(rt::widgets::Get&, bevant_HBGetList&)> reader;
  std::shared_ptr<HBListBox> listbox;   //!< a list-box field
  std::shared_ptr<CheckBox> checkbox;   //!< a check-box field
};

//! The field's control part, nullptr for a plain field.
FieldControl* field_control(rt::widgets::Get& g);
const FieldControl* field_control(const rt::widgets::Get& g);
//! Makes the field a list-box (check-box) field read by GUIREADER.
void attach_listbox(rt::widgets::Get& g, std::shared_ptr<HBListBox> box);
void attach_checkbox(rt::widgets::Get& g, std::shared_ptr<CheckBox> box);

//! The engine of one READ. It runs rt::widgets::Read's loop and adds through
//! its steps: accelerators (Alt + the letter after "&" in a caption), mouse
//! jumps onto controls, the control reader, and the strict check at the end.
class bevant_HBGetList : public rt::widgets::Read {
 public:
  explicit bevant_HBGetList(std::vector<rt::widgets::Get>& gets);

  // ---- The procedural face of the running READ ---------------------------------------
  //! The field being read, nullptr outside the READ.
  rt::widgets::Get* GetActive() { return current(); }
  std::string ReadVar() const { return read_var(); }
  bool Updated() const { return updated(); }
  //! Sets lKillRead (when given) and returns the value before.
  bool KillRead(std::optional<bool> kill = std::nullopt);
  //! Strict mode: a READ that ends by anything but Esc first validates every
  //! field with a VALID that has not passed yet, and stays on the first that fails.
  void SetStrict(bool on) { StrictMode = on; }
  bool isStrict() const { return StrictMode; }

  // ---- Steps of the control reader (GUIREADER reaches them) ----------------------------
  void GUIReader(rt::widgets::Get& g);
  void GUIApplyKey(rt::widgets::Get& g, int key);
  bool GUIPreValidate(rt::widgets::Get& g);
  bool GUIPostValidate(rt::widgets::Get& g);
  //! Alt + letter or digit: jump to the next field whose caption has that hot
  //! letter (exit state 9). False when the key is no accelerator.
  bool Accelerator(rt::widgets::Get& g, int key);
  //! The field under the mouse, -1 when none; nHitcode keeps what of its control was hit.
  int HitTest(int row, int col);
  //! Validates every plain field with a VALID not yet passed; the first failing
  //! one (0-based), -1 when all pass.
  int AllCheck();

  //! What the mouse hit on the control of the field being jumped to (0 none).
  int nHitcode = 0;

 protected:
  void read_field(rt::widgets::Get& g) override;
  void apply_key(rt::widgets::Get& g, int key) override;
  void mouse_key(rt::widgets::Get& g, int key) override;
  int settle(int pos, bool force) override;
  void display(rt::widgets::Get& g) override;
  int hit_test(int row, int col) const override;

 private:
  //! The control's value as the variable takes it.
  rt::core::Value control_value(rt::widgets::Get& g) const;
  //! The control shows the variable's value.
  void select_from_var(rt::widgets::Get& g);
  void apply_hit(rt::widgets::Get& g);
  bool listbox_key(rt::widgets::Get& g, HBListBox& box, int key);
  bool checkbox_key(CheckBox& box, int key);
  //! The keys that leave a control field.
  void move_key(rt::widgets::Get& g, int key);
  void gui_mouse(rt::widgets::Get& g, int key);
  //! A numeric variable follows the list's selection at once.
  void follow_selection(rt::widgets::Get& g);

  //! Leaves field `g` for field `target` (exit state `how`) when `g` passes
  //! its VALID and the target its WHEN.
  void jump(rt::widgets::Get& g, int target, rt::widgets::ExitState how);

  bool StrictMode = false;
};

}  // namespace framework
