// The console operations of the program (code page, size, font, window
// position, close handler), done as far as a terminal can and reported truthfully.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/term/backend.h"

namespace rt::term {

class Input;

enum class ConsoleStatus : std::uint8_t {
  done,           //!< carried out
  requested,      //!< asked of the terminal, which may ignore it (xterm window operations)
  not_supported,  //!< a terminal has no such thing; nothing changed
};

struct ConsoleFont {
  std::string face;
  int size = 0;
  bool bold = false;
};

// Input mode bits as the program sets them.
inline constexpr unsigned kConsoleMouseInput = 0x10;
inline constexpr unsigned kConsoleQuickEdit = 0x40;
inline constexpr unsigned kConsoleExtendedFlags = 0x80;

class Console {
 public:
  Console(Backend& backend, Input& input);

  //! The program works in 852 whatever the terminal's encoding: the terminal
  //! gets UTF-8 and sends UTF-8, converted at the edge. 852 (or 0 for the
  //! input) is therefore done at once; any other code page is not_supported.
  ConsoleStatus set_code_page(int input_cp, int output_cp);

  //! Asks the terminal to resize its text area ("CSI 8;rows;cols t", honoured
  //! by xterm and several others when allowed). `requested`, or not_supported
  //! without a terminal. The screen itself keeps its size either way.
  ConsoleStatus set_size(int rows, int cols);
  //! The terminal's rows and columns now.
  Size size() const;

  //! A terminal's font belongs to the terminal emulator: not_supported, nothing changes.
  ConsoleStatus set_font(std::string_view face, int size, bool bold);
  //! Unknown on a terminal: nullopt.
  std::optional<ConsoleFont> font() const;

  //! Asks the terminal to move its window ("CSI 3;x;y t", pixels). `requested`
  //! or not_supported without a terminal.
  ConsoleStatus move_window(int top, int left);
  //! The window and desktop rectangles in pixels are not known to a terminal program: nullopt.
  std::optional<Rect> window_rect() const;
  std::optional<Rect> desktop_rect() const;
  //! There is no system menu to take Size and Maximize from: not_supported.
  ConsoleStatus disable_resize();
  //! No system metrics exist for a terminal: nullopt.
  std::optional<int> system_metric(int index) const;

  //! Sets the input mode to (mode | set_bits) & ~clear_bits. The mouse bit
  //! switches mouse input (Input::set_mouse_input); quick
  //! edit and the other bits are kept and reported back but change nothing
  //! (the terminal's own selection is reached with Shift held). Always done.
  ConsoleStatus set_input_mode(unsigned set_bits, unsigned clear_bits);
  unsigned input_mode() const { return mode_; }

  //! The close handler: run when the terminal hangs up (SIGHUP, or input ends),
  //! at the next wait for input (Input::on_close).
  void set_close_handler(std::function<void()> handler);

 private:
  Backend& backend_;
  Input& input_;
  unsigned mode_ = kConsoleMouseInput | kConsoleExtendedFlags;
};

}  // namespace rt::term
