#include "runtime/term/console.h"

#include <string>

#include "runtime/term/input.h"

namespace rt::term {

Console::Console(Backend& backend, Input& input) : backend_(backend), input_(input) {}

ConsoleStatus Console::set_code_page(int input_cp, int output_cp) {
  const int out = output_cp != 0 ? output_cp : input_cp;
  const bool input_ok = input_cp == 0 || input_cp == 852;
  return input_ok && out == 852 ? ConsoleStatus::done : ConsoleStatus::not_supported;
}

ConsoleStatus Console::set_size(int rows, int cols) {
  const std::string seq = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
  return backend_.send_control(seq) ? ConsoleStatus::requested : ConsoleStatus::not_supported;
}

Size Console::size() const { return backend_.size(); }

ConsoleStatus Console::set_font(std::string_view, int, bool) { return ConsoleStatus::not_supported; }

std::optional<ConsoleFont> Console::font() const { return std::nullopt; }

ConsoleStatus Console::move_window(int top, int left) {
  const std::string seq = "\x1b[3;" + std::to_string(left) + ";" + std::to_string(top) + "t";
  return backend_.send_control(seq) ? ConsoleStatus::requested : ConsoleStatus::not_supported;
}

std::optional<Rect> Console::window_rect() const { return std::nullopt; }
std::optional<Rect> Console::desktop_rect() const { return std::nullopt; }

ConsoleStatus Console::disable_resize() { return ConsoleStatus::not_supported; }

std::optional<int> Console::system_metric(int) const { return std::nullopt; }

ConsoleStatus Console::set_input_mode(unsigned set_bits, unsigned clear_bits) {
  mode_ = (mode_ | set_bits) & ~clear_bits;
  input_.set_mouse_input((mode_ & kConsoleMouseInput) != 0);
  return ConsoleStatus::done;
}

void Console::set_close_handler(std::function<void()> handler) { input_.on_close(std::move(handler)); }

}  // namespace rt::term
