/*
 * Checks the Browse table widget against lists held in memory. A ListCursor attached to a browse
 * moves through the list, and the column callbacks read whatever row the cursor is on, so one
 * cursor is shared by the browse, the columns and the checks. Keys or direct calls move the
 * position, and stabilize then brings the rows on screen up to date, so it has to run before the
 * screen is compared. The tests also map screen cells back to rows and columns and scroll sideways
 * past frozen columns.
 */
#include "runtime/widgets/browse.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "headless_fixture.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"

using namespace rt::widgets;
using namespace rt::term;
using rt::core::Value;
using namespace rt::core::literals;

namespace {

struct Row {
  int number;
  std::string name;
  double amount;
};

class BrowseTest : public test_support::HeadlessTest {
 protected:
  std::vector<Row> rows;
  ListCursor cursor;

  // Every seventh amount is negative, so row 7 has -10.50 and the colour callback has both signs
  // to work on. The cursor is replaced as well, to match the new length and start at the first
  // row.
  void fill(int n) {
    rows.clear();
    for (int i = 1; i <= n; ++i)
      rows.push_back({i, fmt::format("{} {:05}", "Tétel"_852, i), i % 7 == 0 ? -i * 1.5 : i * 1.5});
    cursor = ListCursor{0, n};
  }
  // Needs a valid index, so a browse over an empty list must not call the columns that use it.
  const Row& cur() const { return rows[cursor.index]; }

  //! A browse of three columns at rows 2..21, columns 1..60.
  Browse make() {
    Browse b(2, 1, 21, 60);
    cursor.attach(b);
    b.set_colour_spec("W/B,N/W,R/B");
    b.set_heading_separator("─┬─"_852);
    b.set_column_separator(" │ "_852);
    // The callbacks capture the fixture and not the local browse, so they remain valid after the
    // browse is returned.
    b.add_column({"Sor", "", [&] { return Value::number(cur().number); }, 6});
    b.add_column({"Név"_852, "", [&] { return Value(rt::core::Value(cur().name)); }, 12});
    BrowseColumn amount{"Összeg"_852, "", [&] { return Value::number(cur().amount, 2); }, 0, "@R 99,999.99"};
    // The first number is the colour pair for an ordinary cell and the second for the current one,
    // counted in the colour spec: 3 is R/B and 2 is N/W.
    amount.colour = [](const Value& v) { return v.as_number() < 0 ? ColourPairs{3, 2} : ColourPairs{1, 2}; };
    b.add_column(amount);
    return b;
  }
};

TEST_F(BrowseTest, TenThousandRowsScrolledWithKeys) {
  fill(10000);
  Browse b = make();
  b.stabilize();
  EXPECT_EQ(shown(2, 1, 21), "   Sor   Név         ");
  EXPECT_EQ(b.row_count(), 18);  // 20 rows less the heading and its separator
  EXPECT_EQ(shown(3, 1, 25), "───────┬──────────────┬──");
  EXPECT_EQ(shown(4, 1, 33), "     1 │ Tétel 00001  │      1.50");

  for (int i = 0; i < 25; ++i) b.apply_key(K_DOWN);
  b.stabilize();
  EXPECT_EQ(cursor.index, 25);
  // There are 18 data rows, positions 0 to 17. With index 25 at position 17, the top row is index
  // 8, which shows number 9.
  EXPECT_EQ(b.row_pos(), 17);  // the cursor stopped at the last row and the rows scrolled
  EXPECT_EQ(shown(21, 1, 6), "    26");
  EXPECT_EQ(shown(4, 1, 6), "     9");

  // A click on screen row 10 lands on the row shown there, and a cell of another column.
  const BrowseHit click = b.hit_test(10, b.column_screen_col(1) + 1);
  ASSERT_EQ(click.kind, BrowseHit::Kind::cell);
  EXPECT_TRUE(b.move_to_cell(click.row, click.column));
  b.stabilize();
  // Screen row 10 is the seventh data row, as data starts at row 4. The top row is index 8, so the
  // click lands on 8 + 6 = 14, number 15.
  EXPECT_EQ(cursor.index, 14);
  EXPECT_EQ(b.col_pos(), 1);
  EXPECT_EQ(shown(10, 1, 6), "    15");
  // The cursor is already on this cell, so the call reports no move.
  EXPECT_FALSE(b.move_to_cell(click.row, click.column));
  for (int i = 0; i < 11; ++i) b.apply_key(K_DOWN);
  b.stabilize();
  EXPECT_EQ(cursor.index, 25);

  b.apply_key(K_PGDN);
  b.stabilize();
  // A page is the 18 visible rows, and the cursor keeps its place at the bottom.
  EXPECT_EQ(cursor.index, 25 + 18);
  EXPECT_EQ(b.row_pos(), 17);

  b.apply_key(K_CTRL_PGDN);
  b.stabilize();
  EXPECT_EQ(cursor.index, 9999);
  EXPECT_EQ(shown(21, 1, 6), " 10000");
  // Going down from the last row leaves the index alone and sets the flag instead.
  b.apply_key(K_DOWN);
  b.stabilize();
  EXPECT_TRUE(b.hit_bottom());
  EXPECT_EQ(cursor.index, 9999);

  b.apply_key(K_CTRL_PGUP);
  b.apply_key(K_UP);
  b.stabilize();
  EXPECT_TRUE(b.hit_top());
  EXPECT_EQ(shown(4, 1, 6), "     1");

  // A page up near the top stops at the first row.
  for (int i = 0; i < 20; ++i) b.apply_key(K_DOWN);
  // From index 20 the first page up reaches 2; the second would go past the start and stops at 0.
  b.apply_key(K_PGUP);
  b.apply_key(K_PGUP);
  b.stabilize();
  EXPECT_EQ(cursor.index, 0);
  EXPECT_EQ(b.row_pos(), 0);
}

TEST_F(BrowseTest, CurrentCellAndColourCallbackPickPairs) {
  fill(20);
  Browse b = make();
  b.set_col_pos(2);
  for (int i = 0; i < 6; ++i) b.down();  // row 7: a negative amount
  b.stabilize();
  const int amount_col = b.column_screen_col(2);
  EXPECT_EQ(screen().cell(4 + 6, amount_col + 3).attr, parse_colour_pair("N/W"));  // the current cell
  // Index 13 is row 14, whose amount is negative, so the callback picks pair 3. Row 13 just above
  // is positive and takes pair 1.
  EXPECT_EQ(screen().cell(4 + 13, amount_col + 3).attr, parse_colour_pair("R/B"));  // row 14, negative
  EXPECT_EQ(screen().cell(4 + 12, amount_col + 3).attr, parse_colour_pair("W/B"));
  b.dehilite();
  // Without the highlight the current cell falls back to the callback's ordinary pair, not to the
  // standard one.
  EXPECT_EQ(screen().cell(4 + 6, amount_col + 3).attr, parse_colour_pair("R/B"));
}

TEST_F(BrowseTest, HitTestOfScreenCells) {
  fill(3);
  Browse b = make();
  b.stabilize();
  const BrowseHit cell = b.hit_test(5, b.column_screen_col(1) + 2);
  EXPECT_EQ(cell.kind, BrowseHit::Kind::cell);
  EXPECT_EQ(cell.row, 1);
  EXPECT_EQ(cell.column, 1);
  EXPECT_EQ(b.hit_test(2, 3).kind, BrowseHit::Kind::heading);
  EXPECT_EQ(b.hit_test(3, 3).kind, BrowseHit::Kind::separator);
  // Two places left of the second column is the line in the middle of the three-character
  // separator.
  EXPECT_EQ(b.hit_test(4, b.column_screen_col(1) - 2).kind, BrowseHit::Kind::separator);  // on " │ "
  EXPECT_EQ(b.hit_test(7, 3).kind, BrowseHit::Kind::none) << "below the last row of data";
  EXPECT_EQ(b.hit_test(4, 61).kind, BrowseHit::Kind::none);
  EXPECT_EQ(b.rows_shown(), 3);
}

TEST_F(BrowseTest, FrozenColumnsStayWhileOthersScrollSideways) {
  fill(5);
  Browse b(0, 0, 9, 39);
  cursor.attach(b);
  b.set_column_separator("|");
  // The column number is captured by value, because the callbacks run after the loop variable is
  // gone.
  for (int c = 0; c < 8; ++c)
    b.add_column({fmt::format("C{}", c), "", [this, c] { return Value(fmt::format("r{}c{}", cursor.index, c)); }, 10});
  b.set_frozen(1);
  b.stabilize();
  // the headings stand apart by blanks; a column that does not fit whole is left off
  EXPECT_EQ(shown(0, 0, 40), "C0         C1         C2                ");
  // Three columns of 10 and two separators take 32 places; a fourth would need 43.
  EXPECT_EQ(b.column_screen_col(3), -1);  // 3 whole columns fit in 40 places
  for (int i = 0; i < 4; ++i) b.apply_key(K_RIGHT);
  b.stabilize();
  EXPECT_EQ(b.col_pos(), 4);
  // Column 0 is frozen, which leaves room for two more. Moving to column 4 therefore makes column
  // 3 the first scrolled one.
  EXPECT_EQ(b.left_visible(), 3);
  EXPECT_EQ(shown(0, 0, 32), "C0         C3         C4        ");
  EXPECT_EQ(shown(1, 0, 32), "r0c0      |r0c3      |r0c4      ");
  EXPECT_EQ(b.column_screen_col(4), 22);

  b.apply_key(K_CTRL_END);
  b.stabilize();
  EXPECT_EQ(shown(0, 0, 32), "C0         C6         C7        ");
  b.apply_key(K_CTRL_LEFT);  // pan: one more column at the left, the cursor kept on screen
  b.stabilize();
  EXPECT_EQ(shown(0, 0, 32), "C0         C5         C6        ");
  // Panning brings in column 5 and pushes out column 7, where the cursor was, so the cursor moves
  // to 6.
  EXPECT_EQ(b.col_pos(), 6);
  b.apply_key(K_CTRL_HOME);
  b.stabilize();
  EXPECT_EQ(b.col_pos(), 0);
  EXPECT_EQ(shown(0, 11, 10), "C1        ");
}

TEST_F(BrowseTest, HeadingBrowseScrollsSidewaysWithTheDataBrowse) {
  fill(5);
  auto columns = [this](Browse& b, bool headings) {
    for (int c = 0; c < 8; ++c)
      b.add_column({"", "", [this, c, headings] {
                      return Value(headings ? fmt::format("H{}", c) : fmt::format("r{}c{}", cursor.index, c));
                    },
                    10});
    b.set_frozen(2);
  };
  // The headings come from a second browse with a single row of its own, so moving through the
  // data leaves them alone.
  ListCursor heading_rows{0, 1};
  Browse heading(0, 0, 0, 49), data(1, 0, 6, 49);
  heading_rows.attach(heading);
  cursor.attach(data);
  columns(heading, true);
  columns(data, false);
  for (int i = 0; i < 5; ++i) data.right();
  // Only the cursor column is passed on. Both browses have the same widths and frozen columns, so
  // each must work out the same scroll position from it, including which columns are hidden.
  heading.set_col_pos(data.col_pos());
  heading.stabilize();
  data.stabilize();
  for (int c = 0; c < 8; ++c) EXPECT_EQ(heading.column_screen_col(c), data.column_screen_col(c)) << c;
  EXPECT_EQ(shown(0, 22, 10), "H4        ");
  EXPECT_EQ(shown(1, 22, 10), "r0c4      ");
}

TEST_F(BrowseTest, HeadingLinesStandOnTheDataAndFootingsBelow) {
  fill(3);
  Browse b(0, 0, 9, 29);
  cursor.attach(b);
  b.set_column_separator(" │ "_852);
  b.set_heading_separator("─┬─"_852);
  b.set_footing_separator("─┴─"_852);
  b.add_column({"Első;sor"_852, "Össz"_852, [&] { return Value(cur().name); }, 11});
  b.add_column({"Név"_852, "", [&] { return Value::number(cur().amount, 2); }, 8});
  b.stabilize();
  // A semicolon splits the heading into two lines, and a heading with one line is placed on the
  // lower one, next to the data.
  EXPECT_EQ(shown(0, 0, 22), "Első                  ");
  EXPECT_EQ(shown(1, 0, 22), "sor                Név");  // a number column's heading to the right
  EXPECT_EQ(shown(2, 0, 22), "────────────┬─────────");
  EXPECT_EQ(shown(3, 0, 22), "Tétel 00001 │     1.50");
  EXPECT_EQ(shown(6, 0, 22), "            │         ");  // no data: the separator runs on
  EXPECT_EQ(shown(8, 0, 22), "────────────┴─────────");
  EXPECT_EQ(shown(9, 0, 22), "Össz                  ");
  // Ten rows less two heading lines, a footing line and two separator lines leave five for data,
  // screen rows 3 to 7.
  EXPECT_EQ(b.row_count(), 5);
  EXPECT_EQ(b.hit_test(9, 2).kind, BrowseHit::Kind::footing);
  EXPECT_EQ(b.hit_test(0, 2).kind, BrowseHit::Kind::heading);
}

TEST_F(BrowseTest, EmptySourceShowsNoRows) {
  fill(0);
  Browse b = make();
  b.stabilize();
  EXPECT_EQ(b.rows_shown(), 0);
  EXPECT_EQ(b.hit_test(4, 3).kind, BrowseHit::Kind::none);
}

TEST(ListCursor, SkipsAreClampedToTheList) {
  ListCursor c{2, 4};
  // skip returns the steps really taken: from index 2 of 4 only one is possible. Going back 10
  // from index 3 then gives -3, and an empty list gives 0.
  EXPECT_EQ(c.skip(5), 1);
  EXPECT_EQ(c.index, 3);
  EXPECT_EQ(c.skip(-10), -3);
  ListCursor empty{0, 0};
  EXPECT_EQ(empty.skip(1), 0);
}

}  // namespace
