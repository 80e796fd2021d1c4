// Small pieces that posting's own windows share: a list over rows of texts in a
// window, and the check of a code field whose picker may change the code typed.
//
//   Rule 1: a list's columns read the row `current` points at; the list points
//   it at the row
//           being drawn, and at the row in hand before a key or `before_wait`
//           is handled.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/torzs.h"

namespace rt::widgets {
class Browse;
class Get;
}  // namespace rt::widgets

namespace posting {

//! One column of a list: its heading, width and the text of the row in hand.
struct Column {
  std::string heading;
  int width = 0;
  std::function<std::string()> text;
};

void add_columns(rt::widgets::Browse& b, const std::vector<Column>& columns);

//! A list over rows of texts in a window: the browse fills the window inside
//! its frame, unless `rect` places it (top, left, bottom, right inside the
//! window).
struct ArrayList {
  framework::WindowSpec window;
  std::size_t rows = 0;
  std::vector<Column> columns;  //!< their `text` reads the row `current` points at (rule 1)
  std::size_t* current = nullptr;
  framework::Menu bar;
  std::string colour_spec;
  int frozen = 0;
  std::function<framework::KeyOutcome(int key)> own_key;
  std::optional<std::array<int, 4>> rect;
  std::function<void()> before_wait;  //!< draws what goes with the row in hand
};

void run_array_list(ArrayList& l);

//! The master-data code field's check, shared with the other screens (masterdata/torzs.h).
using masterdata::torzs_kod;

}  // namespace posting
