// The form engine: one READ over a form's fields with caption hot keys, mouse
// jumps, list-box and check-box fields, reader blocks and the strict VALID check.
#include "framework/tgetlist.h"

#include <algorithm>
#include <any>
#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace framework {

using rt::core::Value;
using rt::widgets::ExitState;
using rt::widgets::Get;

namespace {

using rt::term::input;
using rt::term::screen;


bool is_jump(ExitState s) { return s == ExitState::accelerator || s == ExitState::mouse; }
bool is_scroll_code(int code) { return code <= kScrollThumbDrag && code >= kScrollBlockInc; }

//! The letter or digit of an Alt key, 0 for any other key.
char accelerator_letter(int key) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (rt::term::alt_key(c) == key) return c;
  for (char c = '0'; c <= '9'; ++c)
    if (rt::term::alt_key(c) == key) return c;
  return 0;
}

//! The upper-cased character after "&" in a caption, 0 when it has none.
unsigned char hot_letter(std::string_view caption) {
  const auto amp = caption.find('&');
  if (amp == std::string_view::npos || amp + 1 >= caption.size()) return 0;
  return rt::core::upper_char(static_cast<unsigned char>(caption[amp + 1]));
}

}  // namespace

// ---- Check box ------------------------------------------------------------------------------

void CheckBox::Select(bool on) {
  Buffer = on;
  DISPLAY();
}

void CheckBox::SetFocus() {
  HasFocus = true;
  DISPLAY();
  // The cursor waits on the mark, where a typed letter acts.
  screen().set_pos(row, col + 1);
  screen().set_cursor(rt::term::CursorShape::normal);
}

void CheckBox::KillFocus() {
  HasFocus = false;
  DISPLAY();
}

int CheckBox::HitTest(int r, int c) const {
  const int width = 3 + (caption.empty() ? 0 : 1 + static_cast<int>(caption_text(caption).size()));
  return r == row && c >= col && c < col + width ? kHitDropText : 0;
}

void CheckBox::DISPLAY() const {
  const auto colour_set = rt::term::parse_colour_string(ColorSpec);
  auto& s = screen();
  s.say(row, col, Buffer ? "[X]" : "[ ]", colour_set.pair(HasFocus ? 2 : 1));
  if (!caption.empty()) say_caption(row, col + 4, caption, colour_set.pair(3), colour_set.pair(4));
}

// ---- Field controls ---------------------------------------------------------------------------

FieldControl* field_control(Get& g) { return std::any_cast<FieldControl>(&g.cargo); }
const FieldControl* field_control(const Get& g) { return std::any_cast<FieldControl>(&g.cargo); }

void attach_listbox(Get& g, std::shared_ptr<HBListBox> box) {
  g.cargo = FieldControl{[](Get& field, bevant_HBGetList& read) { read.GUIReader(field); }, std::move(box), nullptr};
}

void attach_checkbox(Get& g, std::shared_ptr<CheckBox> box) {
  g.cargo = FieldControl{[](Get& field, bevant_HBGetList& read) { read.GUIReader(field); }, nullptr, std::move(box)};
}

// ---- The engine ----------------------------------------------------------------------------------

bevant_HBGetList::bevant_HBGetList(std::vector<Get>& gets) : Read(gets) {}

bool bevant_HBGetList::KillRead(std::optional<bool> kill) {
  const bool before = killed_;
  if (kill) killed_ = *kill;
  return before;
}

void bevant_HBGetList::read_field(Get& g) {
  FieldControl* fc = field_control(g);
  if (fc && fc->reader) fc->reader(g, *this);
  else Read::read_field(g);
}

void bevant_HBGetList::apply_key(Get& g, int key) {
  if (do_set_key(g, key)) return;
  if (Accelerator(g, key)) return;
  Read::apply_key(g, key);
}

bool bevant_HBGetList::Accelerator(Get& g, int key) {
  const char letter = accelerator_letter(key);
  if (letter == 0) return false;
  const int count = static_cast<int>(gets_.size());
  for (int k = 1; k < count; ++k) {
    const int i = (pos_ + k) % count;
    const FieldControl* fc = field_control(gets_[i]);
    std::string caption = gets_[i].caption;
    if (fc && fc->listbox && !fc->listbox->caption().empty()) caption = fc->listbox->caption();
    if (fc && fc->checkbox && !fc->checkbox->caption.empty()) caption = fc->checkbox->caption;
    if (hot_letter(caption) == static_cast<unsigned char>(letter)) {
      nHitcode = 0;
      jump(g, i, ExitState::accelerator);
      return true;
    }
  }
  return false;
}

void bevant_HBGetList::jump(Get& g, int target, ExitState how) {
  const bool control = field_control(g) && (field_control(g)->listbox || field_control(g)->checkbox);
  if (!(control ? GUIPostValidate(g) : post_validate(g))) return;
  Get& t = gets_[target];
  const bool t_control = field_control(t) && (field_control(t)->listbox || field_control(t)->checkbox);
  if (!(t_control ? GUIPreValidate(t) : pre_validate(t))) {
    t.exit_state = ExitState::none;
    return;
  }
  next_ = target;
  g.exit_state = how;
}

void bevant_HBGetList::mouse_key(Get& g, int key) {
  Read::mouse_key(g, key);
  if (g.exit_state == ExitState::mouse) HitTest(input().mouse_row(), input().mouse_col());
}

int bevant_HBGetList::hit_test(int row, int col) const {
  for (int i = 0; i < static_cast<int>(gets_.size()); ++i) {
    const FieldControl* fc = field_control(gets_[i]);
    if (fc && fc->listbox ? fc->listbox->HitTest(row, col) != 0
        : fc && fc->checkbox ? fc->checkbox->HitTest(row, col) != 0
                             : gets_[i].hit(row, col))
      return i;
  }
  return -1;
}

int bevant_HBGetList::HitTest(int row, int col) {
  const int i = hit_test(row, col);
  nHitcode = 0;
  if (i >= 0) {
    const FieldControl* fc = field_control(gets_[i]);
    if (fc && fc->listbox) nHitcode = fc->listbox->HitTest(row, col);
    if (fc && fc->checkbox) nHitcode = fc->checkbox->HitTest(row, col);
  }
  return i;
}

int bevant_HBGetList::AllCheck() {
  for (int i = 0; i < static_cast<int>(gets_.size()); ++i) {
    Get& g = gets_[i];
    const FieldControl* fc = field_control(g);
    if ((fc && (fc->listbox || fc->checkbox)) || !g.has_valid() || g.checked) continue;
    g.checked = g.check_valid();
    if (!g.checked) return i;
  }
  return -1;
}

int bevant_HBGetList::settle(int pos, bool force) {
  const int next = Read::settle(pos, force);
  if (next >= 0 || force || !StrictMode || killed_ || gets_[pos].exit_state == ExitState::escape) return next;
  const int bad = AllCheck();
  if (bad < 0) return next;
  last_exit_ = ExitState::none;
  gets_[bad].exit_state = ExitState::none;
  return bad;
}

void bevant_HBGetList::display(Get& g) {
  if (const FieldControl* fc = field_control(g)) {
    if (fc->listbox) return fc->listbox->DISPLAY();
    if (fc->checkbox) return fc->checkbox->DISPLAY();
  }
  Read::display(g);
  if (!g.caption.empty()) {
    auto& s = screen();
    say_caption(g.caption_row, g.caption_col, g.caption, s.colour_pair(1), s.colour_pair(2));
  }
}

// ---- The control reader ------------------------------------------------------------------------------

Value bevant_HBGetList::control_value(Get& g) const {
  const FieldControl* fc = field_control(g);
  if (fc->checkbox) return Value(fc->checkbox->Buffer);
  const HBListBox& box = *fc->listbox;
  if (g.var_get().is_number()) return Value::number(box.Value);
  return Value(box.TextValue);
}

void bevant_HBGetList::select_from_var(Get& g) {
  const FieldControl* fc = field_control(g);
  const Value v = g.var_get();
  if (fc->checkbox) {
    fc->checkbox->Select(v.is_logical() && v.as_bool());
    return;
  }
  HBListBox& box = *fc->listbox;
  if (v.is_number()) {
    box.Buffer = Value::number(box.Value);
    box.SELECT(static_cast<int>(v.as_number()));
  } else if (v.is_text()) {
    box.Buffer = Value(box.TextValue);
    box.SELECT(std::string_view(v.as_text()));
  }
}

void bevant_HBGetList::follow_selection(Get& g) {
  if (g.var_get().is_number()) g.var_put(Value::number(field_control(g)->listbox->Value));
}

bool bevant_HBGetList::GUIPreValidate(Get& g) {
  const Value before = g.var_get();
  const bool ok = pre_validate(g);
  if (!(g.var_get() == before)) select_from_var(g);
  return ok;
}

bool bevant_HBGetList::GUIPostValidate(Get& g) {
  if (g.exit_state == ExitState::escape) return true;
  const FieldControl* fc = field_control(g);
  const Value before = g.var_get();
  const Value now = control_value(g);
  g.var_put(now);
  const bool changed = fc->listbox ? fc->listbox->changed() : !(before == now);
  if (changed) updated_ = true;
  const bool ok = g.check_valid();
  g.checked = ok;
  select_from_var(g);
  if (killed_) g.exit_state = ExitState::escape;
  return ok;
}

void bevant_HBGetList::GUIReader(Get& g) {
  FieldControl* fc = field_control(g);
  if (!fc || (!fc->listbox && !fc->checkbox)) {
    Read::reader(g);
    return;
  }
  const bool jumped = is_jump(last_exit_);
  g.exit_state = ExitState::none;
  if (!jumped && !GUIPreValidate(g)) {
    nHitcode = 0;
    return;
  }
  select_from_var(g);
  if (fc->listbox && fc->listbox->TypeOut()) {
    g.exit_state = ExitState::enter;
    return;
  }
  if (fc->listbox) fc->listbox->SetFocus();
  else fc->checkbox->SetFocus();
  apply_hit(g);
  for (;;) {
    while (g.exit_state == ExitState::none && !killed_) GUIApplyKey(g, input().inkey());
    if (killed_) g.exit_state = ExitState::escape;
    if (is_jump(g.exit_state) || GUIPostValidate(g)) break;
    g.exit_state = ExitState::none;
  }
  g.var_put(control_value(g));
  if (fc->listbox) fc->listbox->KillFocus();
  else fc->checkbox->KillFocus();
}

void bevant_HBGetList::apply_hit(Get& g) {
  const int code = std::exchange(nHitcode, 0);
  if (code == 0) return;
  const FieldControl* fc = field_control(g);
  if (fc->checkbox) return;
  HBListBox& box = *fc->listbox;
  if (code > 0) box.SELECT(code);
  else if (code == kHitCaption || code == kHitDropText) box.SELECT(box.Value);
  else if (code == kHitDropButton && !box.ISOPEN) box.Open();
  else if (is_scroll_code(code)) box.Scroll(code);
  follow_selection(g);
}

void bevant_HBGetList::GUIApplyKey(Get& g, int key) {
  const FieldControl* fc = field_control(g);
  // As a plain field stores its edited buffer, the control hands its choice
  // to the variable before a key handler (the F3 picker) reads it.
  if (input().key_handler(key)) {
    const Value handed = control_value(g);
    g.var_put(handed);
    do_set_key(g, key);
    if (g.exit_state == ExitState::none && !(g.var_get() == handed)) select_from_var(g);
    return;
  }
  if (Accelerator(g, key)) return;
  if (key == rt::term::K_LBUTTONDOWN || key == rt::term::K_LDBLCLK) {
    gui_mouse(g, key);
    return;
  }
  if (fc->listbox && listbox_key(g, *fc->listbox, key)) return;
  if (fc->checkbox && checkbox_key(*fc->checkbox, key)) return;
  move_key(g, key);
}

bool bevant_HBGetList::listbox_key(Get& g, HBListBox& box, int key) {
  using namespace rt::term;
  const int count = box.ItemCount();
  if (box.ISOPEN) {
    const int page = box.nBottom() - box.nTop() - 2;
    int target = -1;
    switch (key) {
      case K_PGDN: target = std::clamp(box.Value + page, 1, count); break;
      case K_PGUP: target = std::clamp(box.Value - page, 1, count); break;
      case K_HOME: target = 1; break;
      case K_END: target = count; break;
      case K_UP:
      case K_MWFORWARD: box.PrevItem(); follow_selection(g); return true;
      case K_DOWN:
      case K_MWBACKWARD: box.NextItem(); follow_selection(g); return true;
      case K_ESC:
        if (!box.lDropDown()) break;
        box.CLOSE();
        box.DISPLAY();
        return true;
      default: break;
    }
    if (target > 0) {
      box.ClearSearch();
      box.SELECT(target);
      follow_selection(g);
      return true;
    }
  } else if (box.lDropDown() && (key == K_SPACE || key == K_CTRL_DOWN || key == K_ALT_DOWN)) {
    box.Open();
    return true;
  }
  if (key == K_BS) {
    box.FindText("");
    return true;
  }
  if (key < 32 || key > 255) return false;
  const int found = box.FindText(std::string(1, static_cast<char>(key)), 0, false);
  if (found > 0) {
    if (box.lDropDown() && !box.ISOPEN) box.Open(true);
    box.SELECT(found);
    follow_selection(g);
  }
  return true;
}

bool bevant_HBGetList::checkbox_key(CheckBox& box, int key) {
  switch (key) {
    case rt::term::K_SPACE: box.Toggle(); return true;
    case 'i': case 'I': case 'y': case 'Y': case 'j': case 'J':
    case 'o': case 'O': case 'x': case 'X': case rt::term::K_INS: box.Select(true); return true;
    case 'n': case 'N': case rt::term::K_DEL: box.Select(false); return true;
    default: return false;
  }
}

void bevant_HBGetList::move_key(Get& g, int key) {
  using namespace rt::term;
  switch (key) {
    case K_UP:
    case K_SH_TAB: g.exit_state = ExitState::up; return;
    case K_DOWN:
    case K_TAB: g.exit_state = ExitState::down; return;
    case K_ENTER: g.exit_state = ExitState::enter; return;
    case K_ESC:
      if (rt::widgets::edit_settings().escape) g.exit_state = ExitState::escape;
      return;
    case K_PGUP:
    case K_PGDN:
    case K_F10:
    case K_CTRL_W: g.exit_state = ExitState::write; return;
    case K_CTRL_HOME: g.exit_state = ExitState::top; return;
    default: return;
  }
}

void bevant_HBGetList::gui_mouse(Get& g, int key) {
  (void)key;
  const int row = input().mouse_row(), col = input().mouse_col();
  const FieldControl* fc = field_control(g);
  const int code = fc->listbox ? fc->listbox->HitTest(row, col) : fc->checkbox->HitTest(row, col);
  if (code == 0) {
    const int target = hit_test(row, col);
    if (target < 0 || target == pos_) return;
    jump(g, target, ExitState::mouse);
    if (g.exit_state == ExitState::mouse) HitTest(row, col);
    return;
  }
  if (fc->checkbox) {
    fc->checkbox->Toggle();
    return;
  }
  HBListBox& box = *fc->listbox;
  if (code > 0 && box.ISOPEN) {
    box.ClearSearch();
    box.SELECT(code);
    follow_selection(g);
  } else if ((code == kHitDropText || code == kHitDropButton) && !box.ISOPEN) {
    box.Open();
  } else if (is_scroll_code(code)) {
    box.Scroll(code);
  } else if (box.lDropDown() && box.ISOPEN) {
    box.CLOSE();
    box.DISPLAY();
  }
}

}  // namespace framework
