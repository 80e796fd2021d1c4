// The screen backend of the tests: a given size, input from a script, and the
// shown screen readable as text and colours. Never touches a terminal.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/term/backend.h"

namespace rt::term {

//! Thrown when the program waits for input and the script has nothing left,
//! so a test that does not feed enough keys fails instead of hanging.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the input script ran out while the program waited for a key") {}
};

struct ToneRecord {
  int frequency = 0;
  int ticks = 0;
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(Size size = {45, 100});

  // ---- The script -------------------------------------------------------------
  //! Appends key codes.
  void keys(const std::vector<int>& codes);
  //! Appends the characters of a UTF-8 text as their 852 key codes.
  void type(std::string_view utf8);
  //! Appends a mouse event at a screen position.
  void mouse(int code, int row, int col, bool left_down = false);
  //! Appends any event (a resize or hangup as well).
  void event(const InputEvent& e);
  //! Appends a pause: the next wait that has a time limit runs out on it
  //! (a wait without limit skips it; a check without waiting leaves it).
  void timeout();
  std::size_t remaining() const { return script_.size(); }
  //! The steps not read yet, named ("Enter, 'a' (97), mouse 1002 at 3,4, pause"), so a
  //! test whose script and code disagree can say where they parted.
  std::string unread() const;

  // ---- What is shown ------------------------------------------------------------
  //! Every row as UTF-8 text, as the flushes left it.
  std::vector<std::string> lines(bool trim_right = false) const;
  std::string line(int row) const;      //!< one row as UTF-8, trailing blanks kept
  std::string raw_line(int row) const;  //!< one row as 852 bytes
  Cell cell(int row, int col) const;
  Attr attr(int row, int col) const { return cell(row, col).attr; }
  const CursorState& cursor() const { return cursor_; }
  int flush_count() const { return flushes_; }
  //! Cells sent by the last flush.
  std::size_t last_flush_size() const { return last_flush_size_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  bool mouse_on() const { return mouse_on_; }
  const std::vector<std::string>& controls() const { return controls_; }
  bool hangup_watched() const { return hangup_watched_; }

  // ---- Backend ----------------------------------------------------------------
  Size size() const override { return size_; }
  void flush(std::span<const CellChange> changes, const CursorState& cursor) override;
  //! The next scripted event. Throws ScriptExhausted when the script is empty
  //! and the call would wait (timeout > 0); time never really passes.
  std::optional<InputEvent> read_event(std::chrono::milliseconds timeout) override;
  void discard_input() override {}
  void tone(int frequency, int ticks) override { tones_.push_back({frequency, ticks}); }
  void set_mouse(bool on) override { mouse_on_ = on; }
  //! Recorded in controls(); true.
  bool send_control(std::string_view sequence) override;
  void watch_hangup() override { hangup_watched_ = true; }

 private:
  struct Step {
    bool pause = false;
    InputEvent event;
  };

  Size size_;
  std::vector<Cell> cells_;
  CursorState cursor_;
  std::deque<Step> script_;
  int flushes_ = 0;
  std::size_t last_flush_size_ = 0;
  std::vector<ToneRecord> tones_;
  std::vector<std::string> controls_;
  bool mouse_on_ = false;
  bool hangup_watched_ = false;
};

}  // namespace rt::term
