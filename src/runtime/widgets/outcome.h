// What a widget did with a key: the input loop that offered the key redraws
// or closes by these bits, the widget never decides that for the loop.
#pragma once

#include <cstdint>

namespace rt::widgets {

enum class Outcome : std::uint8_t {
  ignored = 0,  //!< the key means nothing here: the loop may offer it elsewhere
  handled = 1,  //!< the key was used
  redraw = 2,   //!< the widget's picture changed and should be drawn again
  close = 4,    //!< the widget is done (its result is ready)
};

constexpr Outcome operator|(Outcome a, Outcome b) {
  return static_cast<Outcome>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Outcome& operator|=(Outcome& a, Outcome b) { return a = a | b; }
constexpr bool has(Outcome set, Outcome bit) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(bit)) != 0;
}

}  // namespace rt::widgets
