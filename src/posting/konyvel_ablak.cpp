// Lists and code fields of posting's windows (konyvel_ablak.h).
#include "posting/konyvel_ablak.h"

#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get.h"

namespace posting {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::Value;

// Runs a list over array rows in its own window, with column callbacks that take no row argument.
// The browse's cargo keeps a 1-based position, which is copied 0-based into the caller's `current`
// before a cell's text is read or a key handler runs. Column texts and widths are captured by
// value, so the vector passed in need not outlive the call.
void add_columns(rt::widgets::Browse& b, const std::vector<Column>& columns) {
  for (const Column& c : columns)
    b.add_column({.heading = c.heading,
                  .value = [text = c.text, w = c.width] { return Value(rt::core::padr(text(), w)); },
                  .width = c.width});
}

void run_array_list(ArrayList& l) {
  framework::ScopedWindow window(l.window);
  // Without `rect`, a window of height 10 and width 80 gives {1, 1, 10, 78}.
  const std::array<int, 4> rect = l.rect.value_or(std::array<int, 4>{1, 1, l.window.height, l.window.width - 2});
  rt::widgets::Browse browse(rect[0], rect[1], rect[2], rect[3]);
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(l.rows));
  framework::attach_array(browse);
  browse.set_heading_separator("\xC4");
  browse.set_column_separator("\xB3");
  if (!l.colour_spec.empty()) browse.set_colour_spec(l.colour_spec);
  // Wrapped in a copy because the wrappers refer to the local browse and must not remain in the
  // caller's list after return.
  std::vector<Column> columns = l.columns;
  for (Column& c : columns)
    c.text = [&browse, &l, text = c.text] {
      *l.current = static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1);
      return text();
    };
  add_columns(browse, columns);
  if (l.frozen > 0) browse.set_frozen(l.frozen);
  framework::MENUSOR(l.bar, "defaultszurke", false, false);
  // Drawing leaves `current` at the last row painted, so it is set again before caller code runs;
  // position 3 gives index 2.
  const auto in_hand = [&] { *l.current = static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1); };
  framework::run_browse({.browse = &browse,
                         .bar = &l.bar,
                         .before_wait =
                             [&] {
                               if (!l.before_wait) return;
                               in_hand();
                               l.before_wait();
                             },
                         .on_key =
                             [&](const MenuKey& got) {
                               if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
                               in_hand();
                               // An `own_key` bypasses the Esc default below, so it has to answer
                               // Esc itself.
                               if (l.own_key) return l.own_key(got.code());
                               return got.code() == rt::term::K_ESC ? KeyOutcome::close : KeyOutcome::ignored;
                             }});
}

}  // namespace posting
