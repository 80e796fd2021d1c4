/*
 * Delivers key and mouse codes from one buffer, filled by stuffed keys and by the backend. inkey
 * and next_key go through fill, which asks the backend only while the buffer is empty and handles
 * resize and hangup itself. The event mask and the mouse position are applied when an event leaves
 * the buffer, not when it arrives. hung_up reads ahead and leaves a flag that fill acts on once
 * the buffered events are used up.
 */
#include "runtime/term/input.h"

#include <algorithm>

#include "runtime/core/error.h"
#include "runtime/term/screen.h"

namespace rt::term {
namespace {

constexpr int kMouseKinds = kEventAll & ~kEventKeyboard;

}  // namespace

Input::Input(Backend& backend, Screen& screen) : backend_(backend), screen_(screen) { update_mouse_reporting(); }

// ---- Waiting ------------------------------------------------------------------------

bool Input::wanted(const InputEvent& e) const {
  // A mouse code carried by an event of another kind is masked as a keyboard event.
  if (e.kind == InputEvent::Kind::mouse) return (event_kind(e.code) & mask_) != 0;
  return (mask_ & kEventKeyboard) != 0;
}

void Input::take_position(const InputEvent& e) {
  if (e.kind != InputEvent::Kind::mouse && !is_mouse_key(e.code)) return;
  // An event with a negative coordinate keeps the last known position.
  if (e.row >= 0 && e.col >= 0) {
    mouse_.row = e.row;
    mouse_.col = e.col;
  }
  switch (e.code) {
    case K_LBUTTONDOWN:
    case K_LDBLCLK:
      mouse_.left_down = true;
      break;
    case K_LBUTTONUP:
      mouse_.left_down = false;
      break;
    case K_MOUSEMOVE:
      if (e.kind == InputEvent::Kind::mouse) mouse_.left_down = e.left_down;
      break;
    default:
      break;
  }
}

void Input::handle_terminal_event(const InputEvent& e) {
  if (e.kind == InputEvent::Kind::resize) {
    screen_.invalidate();
    screen_.refresh();
    if (on_resize_) on_resize_(backend_.size());
    return;
  }
  // Whatever is not a resize counts as a hangup. The throw follows even when the handler returns,
  // so a wait cannot go on without a terminal.
  if (on_close_) on_close_();
  core::Error err;
  err.code = core::ErrorCode::read;
  err.subsystem = "TERM";
  err.description = "the terminal was closed";
  err.operation = "INKEY";
  throw core::RuntimeError(err);
}

bool Input::fill(const Deadline& deadline) {
  while (buffer_.empty()) {
    // hung_up has already taken the event from the backend, so the flag stands in for it. It is
    // not reset: each later wait on an empty buffer throws again.
    if (hangup_seen_) handle_terminal_event(InputEvent{InputEvent::Kind::hangup});
    const auto e = backend_.read_event(deadline.left());
    if (!e) return false;
    if (e->kind == InputEvent::Kind::resize || e->kind == InputEvent::Kind::hangup) {
      handle_terminal_event(*e);
      continue;
    }
    buffer_.push_back(*e);
  }
  return true;
}

int Input::inkey(std::chrono::milliseconds timeout) {
  // One deadline covers the whole call, so dropped events and resizes do not restart the time: 200
  // ms into a 500 ms wait, about 300 ms remain.
  const Deadline deadline(timeout);
  for (;;) {
    if (!fill(deadline)) return 0;
    const InputEvent e = buffer_.front();
    buffer_.pop_front();
    take_position(e);
    if (!wanted(e)) continue;
    last_key_ = e.code;
    return e.code;
  }
}

int Input::next_key() {
  const Deadline now(std::chrono::milliseconds(0));
  for (;;) {
    if (!fill(now)) return 0;
    const InputEvent& e = buffer_.front();
    if (wanted(e)) return e.code;
    // Unwanted events are used up even by this peek, so their position is taken here. The pop must
    // come last, because e refers to the front element.
    take_position(e);
    buffer_.pop_front();
  }
}

bool Input::hung_up() {
  while (!hangup_seen_) {
    const auto e = backend_.read_event(std::chrono::milliseconds(0));
    if (!e) break;
    if (e->kind == InputEvent::Kind::hangup) {
      hangup_seen_ = true;
    } else if (e->kind == InputEvent::Kind::resize) {
      handle_terminal_event(*e);
    } else {
      // Kept in order behind what is already buffered, for a later inkey.
      buffer_.push_back(*e);
    }
  }
  return hangup_seen_;
}

// ---- Key buffer ------------------------------------------------------------------------

void Input::push_back(int code) { buffer_.push_back(key_event(code)); }

void Input::push_back_text(std::string_view text) {
  for (char c : text) push_back(static_cast<unsigned char>(c));
}

// Several calls come out in reverse: pushing 1 and then 2 delivers 2 first.
void Input::push_front(int code) { buffer_.push_front(key_event(code)); }

void Input::clear() {
  buffer_.clear();
  // A hangup already noted in hangup_seen_ survives the clearing.
  backend_.discard_input();
}

// ---- Mouse ----------------------------------------------------------------------------

int Input::mouse_row() const { return mouse_.row - screen_.window_rect(screen_.window_current()).top; }
// Column 12 in a window whose left edge is 10 gives 2; a pointer further left than the window
// gives a negative number.
int Input::mouse_col() const { return mouse_.col - screen_.window_rect(screen_.window_current()).left; }

int Input::set_event_mask(int mask) {
  const int previous = mask_;
  // Events already buffered are judged by the new mask too.
  mask_ = mask;
  update_mouse_reporting();
  return previous;
}

void Input::set_mouse_input(bool on) {
  mouse_input_ = on;
  update_mouse_reporting();
}

void Input::update_mouse_reporting() { backend_.set_mouse(mouse_input_ && (mask_ & kMouseKinds) != 0); }

// ---- Key bindings ------------------------------------------------------------------------

KeyHandler Input::set_key(int key, KeyHandler handler) {
  KeyHandler previous;
  if (auto it = bindings_.find(key); it != bindings_.end()) {
    previous = std::move(it->second);
    // The old entry has to go first, since emplace does not replace an existing key.
    bindings_.erase(it);
  }
  if (handler) bindings_.emplace(key, std::move(handler));
  return previous;
}

// The pointer leads into the map, so it dangles once this key is rebound or removed.
const KeyHandler* Input::key_handler(int key) const {
  const auto it = bindings_.find(key);
  return it == bindings_.end() ? nullptr : &it->second;
}

bool Input::call_key(const KeyCall& call) {
  const auto it = bindings_.find(call.key);
  if (it == bindings_.end()) return false;
  // A copy: the handler may rebind its own key while it runs.
  const KeyHandler handler = it->second;
  handler(call);
  return true;
}

KeyBindings Input::set_bindings(KeyBindings table) {
  KeyBindings previous = std::move(bindings_);
  bindings_ = std::move(table);
  // Empty handlers are dropped because call_key runs whatever it finds, and calling an empty
  // std::function throws.
  for (auto it = bindings_.begin(); it != bindings_.end();) it = it->second ? std::next(it) : bindings_.erase(it);
  return previous;
}

void Input::on_close(std::function<void()> handler) {
  on_close_ = std::move(handler);
  // Until this call the curses backend does not catch SIGHUP, whose default action ends the
  // process without running the handler.
  backend_.watch_hangup();
}

}  // namespace rt::term
