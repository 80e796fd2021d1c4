/*
 * Plays a queue of scripted steps as input and keeps the flushed cells in a grid that can be read
 * back. Steps are appended at the back and read_event takes them from the front, so they arrive in
 * script order. The text readers all go through cell, which checks the position.
 */
#include "runtime/term/headless.h"

#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"

namespace rt::term {

// One cell per position, row after row: 45 by 100 makes 4500, with row 2, column 5 at index 205.
HeadlessBackend::HeadlessBackend(Size size) : size_(size), cells_(static_cast<size_t>(size.rows) * size.cols) {}

void HeadlessBackend::keys(const std::vector<int>& codes) {
  for (int c : codes) script_.push_back(Step{false, key_event(c)});
}

void HeadlessBackend::type(std::string_view utf8) {
  // The cast keeps bytes from 128 up positive; as a signed char, 0x81 would become key code -127.
  for (char c : core::utf8_to_cp852(utf8)) script_.push_back(Step{false, key_event(static_cast<unsigned char>(c))});
}

void HeadlessBackend::mouse(int code, int row, int col, bool left_down) {
  script_.push_back(Step{false, mouse_event(code, row, col, left_down)});
}

void HeadlessBackend::event(const InputEvent& e) { script_.push_back(Step{false, e}); }

void HeadlessBackend::timeout() { script_.push_back(Step{true, {}}); }

std::optional<InputEvent> HeadlessBackend::read_event(std::chrono::milliseconds timeout) {
  const bool waits = timeout > std::chrono::milliseconds(0);
  const bool forever = timeout == kForever;
  // A check without waiting leaves the pause, a limited wait uses up one, an endless wait drops
  // them all. With a pause and Enter scripted, a 100 ms wait returns nothing and the next returns
  // Enter.
  while (!script_.empty() && script_.front().pause) {
    if (!waits) return std::nullopt;
    script_.pop_front();
    if (!forever) return std::nullopt;
  }
  if (script_.empty()) {
    if (waits) throw ScriptExhausted();
    return std::nullopt;
  }
  const InputEvent e = script_.front().event;
  script_.pop_front();
  return e;
}

std::string HeadlessBackend::unread() const {
  std::string out;
  for (const Step& step : script_) {
    if (!out.empty()) out += ", ";
    if (step.pause) {
      out += "pause";
      continue;
    }
    const InputEvent& e = step.event;
    switch (e.kind) {
      case InputEvent::Kind::key:
        out += glyphs_utf8(key_name(e.code));
        break;
      case InputEvent::Kind::mouse:
        out += "mouse " + key_name(e.code) + " at " + std::to_string(e.row) + "," + std::to_string(e.col);
        break;
      case InputEvent::Kind::resize:
        out += "resize";
        break;
      case InputEvent::Kind::hangup:
        out += "hangup";
        break;
    }
  }
  return out;
}

void HeadlessBackend::flush(std::span<const CellChange> changes, const CursorState& cursor) {
  // Changes off the grid are skipped to keep the index in range, but last_flush_size_ still counts
  // them.
  for (const auto& c : changes)
    if (c.row >= 0 && c.row < size_.rows && c.col >= 0 && c.col < size_.cols)
      cells_[static_cast<size_t>(c.row) * size_.cols + c.col] = c.cell;
  cursor_ = cursor;
  last_flush_size_ = changes.size();
  ++flushes_;
}

bool HeadlessBackend::send_control(std::string_view sequence) {
  controls_.emplace_back(sequence);
  return true;
}

Cell HeadlessBackend::cell(int row, int col) const {
  if (row < 0 || row >= size_.rows || col < 0 || col >= size_.cols) return Cell{};
  return cells_[static_cast<size_t>(row) * size_.cols + col];
}

std::string HeadlessBackend::raw_line(int row) const {
  std::string s;
  for (int col = 0; col < size_.cols; ++col) s += static_cast<char>(cell(row, col).ch);
  return s;
}

std::string HeadlessBackend::line(int row) const { return glyphs_utf8(raw_line(row)); }

std::vector<std::string> HeadlessBackend::lines(bool trim_right) const {
  std::vector<std::string> out;
  for (int row = 0; row < size_.rows; ++row) {
    std::string raw = raw_line(row);
    // For "ab" and two blanks the last non-blank is at 1, so erasing starts at 2. An all-blank row
    // gives npos, and npos + 1 wraps to 0, which empties it.
    if (trim_right) raw.erase(raw.find_last_not_of(' ') + 1);
    out.push_back(glyphs_utf8(raw));
  }
  return out;
}

}  // namespace rt::term
