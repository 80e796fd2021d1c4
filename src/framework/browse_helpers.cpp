// The state every browse of the program carries, the skippers that keep it in
// step over tables and arrays, the scroll bar beside the browse and memos shown as one line.
#include "framework/browse_helpers.h"

#include <algorithm>

#include "framework/boxchar.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/memo_text.h"

namespace framework {

using rt::widgets::Browse;

namespace {

using rt::term::attr_of;


}  // namespace

BrowseCargo* browse_cargo(Browse& b) { return std::any_cast<BrowseCargo>(&b.cargo); }

// ---- Skippers ----------------------------------------------------------------------------------

long long ARRAYSKIPPER(long long n, Browse& b) {
  BrowseCargo* c = browse_cargo(b);
  // An empty array has no row to stand on: nothing moves.
  if (!c || c->count <= 0) return 0;
  long long move = n;
  if (c->position + n < 1)
    move = 1 - c->position;
  else if (c->position + n > c->count)
    move = c->count - c->position;
  c->position += move;
  return move;
}

void attach_array(Browse& b) {
  // The cargo is looked up at each call, so a caller may give the browse a new one.
  b.set_skipper([&b](long long n) { return ARRAYSKIPPER(n, b); });
  b.set_go_top([&b] {
    if (BrowseCargo* c = browse_cargo(b)) c->position = 1;
  });
  b.set_go_bottom([&b] {
    if (BrowseCargo* c = browse_cargo(b)) c->position = c->count;
  });
  b.set_empty_test([&b] {
    const BrowseCargo* c = browse_cargo(b);
    return !c || c->count <= 0;
  });
}

long long TABLASKIPPER(long long n, Browse& b, rt::dbf::WorkArea& area) {
  if (n == 0) {
    area.skip(0);
    return 0;
  }
  BrowseCargo* c = browse_cargo(b);
  long long steps = 0;
  {
    // The steps are one move for the related areas: they follow once, at the end.
    const rt::dbf::WorkArea::DeferMoves one_move(area);
    if (n > 0 && !area.eof()) {
      for (; steps < n; ++steps) {
        area.skip(1);
        if (area.eof()) {
          area.go_bottom();
          if (c) c->position = c->count;
          break;
        }
        if (c) ++c->position;
      }
    } else if (n < 0 && !area.bof()) {
      for (; steps > n; --steps) {
        area.skip(-1);
        if (area.bof()) {
          area.go_top();
          if (c) c->position = 1;
          break;
        }
        if (c) --c->position;
      }
    }
  }
  area.sync_related();
  return steps;
}

void TABLAGOTOP(Browse& b, rt::dbf::WorkArea& area) {
  area.go_top();
  if (BrowseCargo* c = browse_cargo(b)) c->position = 1;
}

void TABLAGOBOTTOM(Browse& b, rt::dbf::WorkArea& area) {
  area.go_bottom();
  if (BrowseCargo* c = browse_cargo(b)) c->position = c->count;
}

void attach_table(Browse& b, rt::dbf::WorkArea& area) {
  b.set_skipper([&b, &area](long long n) { return TABLASKIPPER(n, b, area); });
  b.set_go_top([&b, &area] { TABLAGOTOP(b, area); });
  b.set_go_bottom([&b, &area] { TABLAGOBOTTOM(b, area); });
  b.set_empty_test([&b, &area] {
    // Standing past the end, the browse starts again from the first visible record.
    if (!area.eof()) return false;
    TABLAGOTOP(b, area);
    return area.eof();
  });
}

TablePosition table_position(rt::dbf::WorkArea& area) {
  if (auto* order = dynamic_cast<rt::dbf::TagOrder*>(area.order().get())) {
    const auto count = static_cast<long long>(order->key_count());
    if (area.eof()) return {count + 1, count};
    return {static_cast<long long>(order->position(area.recno())), count};
  }
  const auto count = static_cast<long long>(area.record_count());
  return {area.eof() ? count + 1 : static_cast<long long>(area.recno()), count};
}

// ---- The scroll bar ------------------------------------------------------------------------

int scroll_bar_column(const Browse& b) { return b.right() + 2; }

int SHOWBARPOZ(Browse& b) {
  const int top = b.top();
  const int bottom = b.bottom();
  const BrowseCargo* c = browse_cargo(b);
  if (!c || c->count <= 0 || c->position == c->first) return top + 1;
  if (c->first + c->position - 1 == c->count) return bottom - 1;
  const double per_row = static_cast<double>(c->count) / (bottom - top + 1);
  const int row = top + 1 + static_cast<int>(static_cast<double>(c->position - c->first + 1) / per_row);
  return std::clamp(row, top + 1, bottom - 1);
}

void SHOWBAR(Browse& b, bool alternative) {
  const BrowseCargo* c = browse_cargo(b);
  if (!c || !c->scroll_bar) return;
  rt::term::Screen& s = rt::term::terminal().screen();
  const rt::term::CursorShape cursor = s.set_cursor(rt::term::CursorShape::none);
  {
    rt::term::DispBatch batch(s);
    const int col = scroll_bar_column(b);
    if (c->count <= b.row_count() && !*c->scroll_bar) {
      // The rows fit: the window's frame line continues where the bar would stand.
      const rt::term::Cell above = s.cell(b.top() - 1, col);
      unsigned char ch = above.ch;
      const std::string single = BOXCHAR("single", "V,LD");
      const std::string dbl = BOXCHAR("double", "V,LD");
      if (single.find(static_cast<char>(ch)) != std::string::npos) ch = static_cast<unsigned char>(single[0]);
      if (dbl.find(static_cast<char>(ch)) != std::string::npos) ch = static_cast<unsigned char>(dbl[0]);
      for (int row = b.top(); row <= b.bottom(); ++row) s.put_char(row, col, ch, above.attr);
    } else {
      s.put_char(b.top(), col, 30, attr_of("R/W"));
      s.put_char(b.bottom(), col, 31, attr_of("R/W"));
      s.fill(b.top() + 1, col, b.bottom() - 1, col, ' ', attr_of(kScrollTrackColour));
      s.put_char(SHOWBARPOZ(b), col, ' ', attr_of(alternative ? "W/GB" : "W/N*"));
    }
  }
  s.set_cursor(cursor);
}

// ---- Memos in lists ----------------------------------------------------------------------------

std::string SZMEMO(std::string_view memo, std::optional<int> width, bool pad) {
  // A memo without a line feed (a soft break holds one too) is its one line as it stands: the
  // lists read every text cell through here, and most are one line.
  const bool one_line = memo.find('\n') == std::string_view::npos;
  if (one_line && !width) return rt::core::rtrim(memo);
  std::string line;
  if (one_line) {
    line = memo;
  } else {
    const std::vector<std::string> lines = rt::widgets::hard_lines(memo);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) line += ' ';
      line += lines[i];
    }
  }
  if (width) line = rt::core::left(line, std::max(*width, 0));
  return pad && width ? rt::core::padr(line, *width) : rt::core::rtrim(line);
}

void follow_table_position(rt::widgets::Browse& b, rt::dbf::WorkArea& area) {
  BrowseCargo* cargo = browse_cargo(b);
  const TablePosition at = table_position(area);
  cargo->count = at.count;
  cargo->position = std::max(1LL, std::min(at.position, at.count));
}

void add_text_column(rt::widgets::Browse& b, std::string_view utf8_heading, int width,
                     std::function<std::string()> value) {
  rt::widgets::BrowseColumn c;
  c.heading = rt::core::utf8_to_cp852(utf8_heading);
  c.width = width;
  c.value = [value = std::move(value), width] { return rt::core::Value(rt::core::padr(value(), width)); };
  b.add_column(std::move(c));
}

void entry_browse_look(rt::widgets::Browse& b) {
  b.set_colour_spec("W/B , B/W , W+/N* , GR+/R , W/G  , GR+/G , N/W ");
  b.set_heading_separator("\xC4");
  b.set_column_separator(" \xB3 ");
}

}  // namespace framework
