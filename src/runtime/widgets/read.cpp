// The READ: a list of input fields edited one after the other, with WHEN and
// VALID, key bindings, and the moves between fields that the exit states ask for.
#include "runtime/widgets/read.h"

#include <algorithm>

#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace rt::widgets {

namespace {

// Runs a list of fields until one of them asks to end. After drawing them all, run alternates
// between reader, which feeds keys to one field until its exit_state is set and VALID agrees, and
// settle, which turns that exit_state into the next index or -1. A refused WHEN passes through
// settle too, which goes on in the direction kept in last_exit_. Nested runs form a chain, with
// g_active the innermost and outer_ the one to return to. After WHEN, VALID and key handlers
// killed_ is looked at and becomes an escape.
Read* g_active = nullptr;

bool is_jump(ExitState s) { return s == ExitState::accelerator || s == ExitState::mouse; }

}  // namespace

Read::Read(std::vector<Get>& gets) : gets_(gets) {}

Read* Read::active() { return g_active; }

Get* Read::current() {
  if (pos_ < 0 || pos_ >= static_cast<int>(gets_.size())) return nullptr;
  return &gets_[pos_];
}

std::string Read::read_var() const {
  if (pos_ < 0 || pos_ >= static_cast<int>(gets_.size())) return {};
  return gets_[pos_].read_var();
}

bool Read::run(int start) {
  if (gets_.empty()) return false;
  outer_ = g_active;
  g_active = this;
  // The destructor puts g_active and pos_ back even when a call into the program throws.
  struct Restore {
    Read* self;
    ~Restore() {
      g_active = self->outer_;
      self->pos_ = -1;
    }
  } restore{this};

  for (auto& g : gets_) display(g);
  // Forced, so that an exit_state left in the field from earlier is not taken for a move.
  int pos = settle(std::clamp(start, 0, static_cast<int>(gets_.size()) - 1), true);
  while (pos >= 0) {
    pos_ = pos;
    read_field(gets_[pos]);
    pos = settle(pos, false);
  }
  return updated_;
}

void Read::read_field(Get& g) { reader(g); }

void Read::reader(Get& g) {
  // For a mouse jump, mouse_key has already run VALID of the field left and WHEN of the target, so
  // neither is run again here or at the end of the loop.
  if (!is_jump(last_exit_) && !pre_validate(g)) return;
  g.set_focus();
  display(g);
  if (g.cannot_edit()) g.exit_state = ExitState::enter;
  for (;;) {
    while (g.exit_state == ExitState::none && !killed_) {
      apply_key(g, read_key());
      display(g);
    }
    // post_validate lets an escape pass, so a failing VALID cannot hold a killed READ.
    if (killed_) g.exit_state = ExitState::escape;
    if (is_jump(g.exit_state) || post_validate(g)) break;
    g.exit_state = ExitState::none;
    if (g.type() == core::Type::number) g.set_clear(true);  // retyping replaces the refused number
  }
  g.kill_focus();
  display(g);
}

int Read::read_key() {
  auto& screen = term::terminal().screen();
  screen.set_cursor(edit_settings().insert ? term::CursorShape::insert : term::CursorShape::normal);
  return term::terminal().input().inkey();
}

void Read::apply_key(Get& g, int key) {
  if (do_set_key(g, key)) return;
  if (key == term::K_LBUTTONDOWN || key == term::K_LDBLCLK) {
    mouse_key(g, key);
    return;
  }
  edit_key(g, key);
}

bool Read::do_set_key(Get& g, int key) {
  auto& input = term::terminal().input();
  if (!input.key_handler(key)) return false;
  // The edited value is stored first so that the handler finds it in the variable; afterwards the
  // buffer is read again, as the handler may have changed the variable.
  if (g.changed()) {
    g.assign();
    updated_ = true;
  }
  input.call_key(term::KeyCall{key, procedure_, line_, g.read_var()});
  if (killed_) {
    g.exit_state = ExitState::escape;
    return true;
  }
  if (g.has_focus()) g.update_buffer();
  return true;
}

void Read::mouse_key(Get& g, int key) {
  (void)key;
  const auto& input = term::terminal().input();
  const int row = input.mouse_row(), col = input.mouse_col();
  if (g.hit(row, col)) {
    g.set_cursor_col(col);
    return;
  }
  const int target = hit_test(row, col);
  if (target < 0 || target == pos_) return;
  // Both fields are asked before the jump. If either refuses, editing stays in this field, and the
  // refusal noted in the target is wiped.
  if (!post_validate(g)) return;
  if (!pre_validate(gets_[target])) {
    gets_[target].exit_state = ExitState::none;
    return;
  }
  next_ = target;
  g.exit_state = ExitState::mouse;
}

void Read::edit_key(Get& g, int key) {
  using namespace term;
  const bool moves = !g.password();  // a password field is left by Enter or Esc only
  auto& input = terminal().input();
  switch (key) {
    case K_UP:
    case K_SH_TAB:
      if (moves) g.exit_state = ExitState::up;
      return;
    case K_DOWN:
    case K_TAB:
      if (moves) g.exit_state = ExitState::down;
      return;
    case K_ENTER: g.exit_state = ExitState::enter; return;
    case K_ESC:
      if (edit_settings().escape) {
        g.undo();
        g.exit_state = ExitState::escape;
      }
      return;
    case K_PGUP:
    case K_PGDN:
    case K_F10:
    case K_CTRL_W:
      if (moves) g.exit_state = ExitState::write;
      return;
    case K_CTRL_HOME:
      if (moves) g.exit_state = ExitState::top;
      return;
    case K_INS: edit_settings().insert = !edit_settings().insert; return;
    case K_CTRL_U: g.undo(); return;
    case K_HOME: g.home(); return;
    case K_END: g.end(); return;
    case K_RIGHT: g.right(); return;
    case K_LEFT: g.left(); return;
    case K_CTRL_RIGHT: g.word_right(); return;
    case K_CTRL_LEFT: g.word_left(); return;
    case K_BS: g.back_space(); return;
    case K_DEL: g.del(); return;
    case K_CTRL_T: g.del_word_right(); return;
    case K_CTRL_BS: g.del_word_left(); return;
    case K_CTRL_Y: g.del_end(); return;
    case K_CTRL_C: input.set_clipboard(g.copy_text()); return;
    case K_CTRL_X:
      input.set_clipboard(g.copy_text());
      g.home();
      g.del_end();
      return;
    case K_CTRL_V:
      // A paste that fills the field neither rings nor leaves it; that happens for typed keys
      // only.
      for (const char c : std::string(input.clipboard())) g.type_char(static_cast<unsigned char>(c));
      return;
    default: break;
  }
  if (key < 32 || key > 255) return;
  g.type_char(static_cast<unsigned char>(key));
  if (!g.type_out()) return;
  if (edit_settings().bell) terminal().screen().tone(700, 1);
  if (!edit_settings().confirm) g.exit_state = ExitState::enter;
}

bool Read::pre_validate(Get& g) {
  const bool ok = g.check_when();
  if (killed_) {
    g.exit_state = ExitState::escape;
    return false;
  }
  if (!ok) {
    g.exit_state = ExitState::when_refused;
    display(g);
  }
  return ok;
}

bool Read::post_validate(Get& g) {
  if (g.exit_state == ExitState::escape) return true;
  // The order matters: a bad date is refused before it can reach the variable, the value is stored
  // before VALID so that VALID tests the new one, and the buffer is read again afterwards because
  // VALID may change the variable.
  if (g.bad_date()) {
    date_message();
    return false;
  }
  if (g.changed()) {
    g.assign();
    updated_ = true;
  }
  const bool ok = g.check_valid();
  g.checked = ok;
  if (g.has_focus()) g.update_buffer();
  display(g);
  if (killed_) g.exit_state = ExitState::escape;
  return ok;
}

int Read::settle(int pos, bool force) {
  const int count = static_cast<int>(gets_.size());
  ExitState state = force ? ExitState::none : gets_[pos].exit_state;
  if (state == ExitState::write || state == ExitState::escape) {
    last_exit_ = state;
    return -1;
  }
  if (state != ExitState::when_refused) {
    // This field was not refused by its WHEN, so it becomes the place to come back to, and both
    // end marks start afresh.
    last_pos_ = pos;
    bump_top_ = bump_bottom_ = false;
  } else {
    state = last_exit_ == ExitState::up ? ExitState::up : ExitState::down;
  }
  switch (state) {
    case ExitState::up: --pos; break;
    case ExitState::down:
    case ExitState::enter: ++pos; break;
    case ExitState::top:
      pos = 0;
      // From an end the direction turns inward, so that a refused first field leads on to the
      // second.
      state = ExitState::down;
      break;
    case ExitState::bottom:
      pos = count - 1;
      state = ExitState::up;
      break;
    case ExitState::accelerator:
    case ExitState::mouse:
      if (next_ >= 0 && next_ < count) pos = next_;
      break;
    default: break;
  }
  if (pos < 0) {
    // Running off the start returns to last_pos_ and turns downward; the other end mirrors this.
    // The marks stop it from going round for ever: with fields 0 to 2, Up from 1 and each WHEN
    // refusing, it tries 0, 1, 2, and then bump_top_ ends the READ.
    if (edit_settings().exit_at_ends || bump_bottom_) return -1;
    bump_top_ = true;
    pos = last_pos_;
    state = ExitState::down;
  } else if (pos >= count) {
    // Enter on the last field ends the READ, while Down there turns back unless exit_at_ends is
    // set.
    if (edit_settings().exit_at_ends || state == ExitState::enter || bump_top_) return -1;
    bump_bottom_ = true;
    pos = last_pos_;
    state = ExitState::up;
  }
  last_exit_ = state;
  gets_[pos].exit_state = state;
  return pos;
}

void Read::display(Get& g) { g.display(term::terminal().screen()); }

int Read::hit_test(int row, int col) const {
  for (int i = 0; i < static_cast<int>(gets_.size()); ++i)
    if (gets_[i].hit(row, col)) return i;
  return -1;
}

}  // namespace rt::widgets
