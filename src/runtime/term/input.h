// Keyboard and mouse input of the program: the key buffer with stuffing, waiting
// for a key, the mouse position, key bindings (SETKEY) and the clipboard.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "runtime/term/backend.h"
#include "runtime/term/keys.h"

namespace rt::term {

class Screen;

//! What a key binding's handler is told: the key, and where the program was
//! waiting (the caller's procedure, line and the input field's variable; the
//! waiting code fills what it knows, the rest stays empty).
struct KeyCall {
  int key = 0;
  std::string procedure;
  int line = 0;
  std::string variable;
};

using KeyHandler = std::function<void(const KeyCall&)>;
//! The whole binding table, for saving and restoring it.
using KeyBindings = std::map<int, KeyHandler>;

//! Mouse state as the last delivered event left it.
struct MouseState {
  int row = 0;  //!< screen coordinates
  int col = 0;
  bool left_down = false;
};

class Input {
 public:
  static constexpr std::chrono::milliseconds kForever = Backend::kForever;

  //! Reads from `backend`; `screen` gives the current window for mouse positions.
  Input(Backend& backend, Screen& screen);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- Waiting for input ----------------------------------------------------
  //! The next key or mouse code: from the key buffer first, else from the
  //! backend, waiting at most `timeout` (0: no wait). 0 when the time ran out.
  //! Refreshes nothing: the caller's screen is already flushed (Screen flushes
  //! every change outside disp_begin/disp_end). Events outside the event mask
  //! are dropped (a mouse event still moves the mouse position). Key bindings
  //! are not run here: the waiting code decides (call_key).
  int inkey(std::chrono::milliseconds timeout = kForever);
  //! The code that inkey would return next, without taking it or waiting; 0 when none.
  int next_key();
  //! Whether the terminal has gone away (hung up, or its input ended), looked at without
  //! waiting. What was typed meanwhile stays in the buffer, and the close handler is not
  //! run here: the next wait for input runs it. For loops that wait on something else.
  bool hung_up();
  //! The code inkey returned last (0 before the first).
  int last_key() const { return last_key_; }

  // ---- Key buffer -------------------------------------------------------------
  void push_back(int code);
  //! Each byte of 852 text as a key.
  void push_back_text(std::string_view text);
  void push_front(int code);
  //! Empties the buffer, also of keys typed ahead but not yet read from the backend.
  void clear();
  std::size_t pending() const { return buffer_.size(); }

  // ---- Mouse -----------------------------------------------------------------
  //! Position relative to the current window (may lie outside it).
  int mouse_row() const;
  int mouse_col() const;
  const MouseState& mouse() const { return mouse_; }
  bool left_down() const { return mouse_.left_down; }
  //! Sets which kinds of event inkey delivers (keys.h kEvent*); returns the
  //! previous mask. The mask starts as kEventAll.
  int set_event_mask(int mask);
  int event_mask() const { return mask_; }
  //! Mouse input as a whole (the console's mouse mode), on at start. The
  //! backend reports the mouse while this is on and the mask has a mouse kind.
  void set_mouse_input(bool on);
  bool mouse_input() const { return mouse_input_; }

  // ---- Key bindings ------------------------------------------------------------
  //! Binds `key` to `handler`; an empty handler removes the binding. Returns the previous one.
  KeyHandler set_key(int key, KeyHandler handler);
  //! The handler of `key`, nullptr when unbound.
  const KeyHandler* key_handler(int key) const;
  //! Runs the binding of call.key; false when there is none.
  bool call_key(const KeyCall& call);
  const KeyBindings& bindings() const { return bindings_; }
  //! Replaces the whole table; returns the previous one.
  KeyBindings set_bindings(KeyBindings table);

  // ---- Clipboard ---------------------------------------------------------------
  const std::string& clipboard() const { return clipboard_; }
  void set_clipboard(std::string text) { clipboard_ = std::move(text); }

  // ---- Terminal events --------------------------------------------------------
  //! Called (with the backend's new size) when the terminal was resized,
  //! after the screen has been repainted in full.
  void on_resize(std::function<void(Size)> handler) { on_resize_ = std::move(handler); }
  //! Called when the terminal hangs up or asks the program to close; the
  //! handler normally ends the program (throws). Without a handler, or when
  //! it returns, the waiting inkey throws a RuntimeError ("TERM").
  void on_close(std::function<void()> handler);

 private:
  //! Moves a backend event into an empty buffer, waiting until `deadline`;
  //! true when the buffer holds something afterwards.
  bool fill(const Deadline& deadline);
  bool wanted(const InputEvent& e) const;
  void take_position(const InputEvent& e);
  void handle_terminal_event(const InputEvent& e);
  void update_mouse_reporting();

  Backend& backend_;
  Screen& screen_;
  std::deque<InputEvent> buffer_;
  int last_key_ = 0;
  MouseState mouse_;
  int mask_ = kEventAll;
  bool mouse_input_ = true;
  KeyBindings bindings_;
  std::string clipboard_;
  std::function<void(Size)> on_resize_;
  std::function<void()> on_close_;
  bool hangup_seen_ = false;  //!< hung_up() took a hangup event that the next wait still reports
};

}  // namespace rt::term
