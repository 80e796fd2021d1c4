/*
 * Checks drawing on a character screen by comparing what reaches a headless backend. Output goes
 * into the Screen, which sends only changed cells and cursor moves to the backend in a flush;
 * inside a DispBatch the flush waits for the outermost end. Most checks read the backend, so they
 * also prove that the flush took place. Drawing uses the coordinates of the current window and is
 * clipped at its edges, and closing a window brings back the cells it covered.
 */
#include "runtime/term/screen.h"

#include <gtest/gtest.h>

#include "runtime/core/literal.h"
#include "runtime/term/headless.h"

using namespace rt::term;
using namespace rt::core::literals;

namespace {

constexpr Attr kWB = make_attr(kWhite, kBlue);
constexpr Attr kRW = make_attr(kRed, kWhite);

class ScreenTest : public ::testing::Test {
 protected:
  // The backend is declared first because the screen is built on it and must be destroyed before
  // it. The size is 45 rows by 100 columns.
  HeadlessBackend backend{{45, 100}};
  Screen screen{backend};

  // Reads one byte per cell from the backend, so n counts columns. line() returns UTF-8 instead,
  // where a frame character takes three bytes.
  std::string shown(int row, int col, size_t n) const {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(backend.cell(row, col + static_cast<int>(i)).ch);
    return s;
  }
};

TEST_F(ScreenTest, StartsBlankAndSaysTextWithColourAndCursor) {
  EXPECT_EQ(backend.line(0), std::string(100, ' '));
  screen.say(3, 5, "Kilépés"_852, kWB);
  EXPECT_EQ(backend.line(3).substr(0, 5 + 9), "     Kilépés");  // é is two UTF-8 bytes
  EXPECT_EQ(backend.raw_line(3).substr(5, 7), "Kilépés"_852);
  EXPECT_EQ(backend.attr(3, 5), kWB);
  EXPECT_EQ(backend.attr(3, 11), kWB);
  // The seven characters fill columns 5 to 11. Column 12 keeps its default colour and is where the
  // cursor stops.
  EXPECT_EQ(backend.attr(3, 12), kDefaultAttr);
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.col(), 12);
  EXPECT_EQ(backend.cursor().row, 3);
  EXPECT_EQ(backend.cursor().col, 12);
}

TEST_F(ScreenTest, OutputIsClippedAtTheEdges) {
  screen.say(0, 95, "ABCDEFGH", kWB);
  // Starting at -3 loses x, y and z at the left edge, so TAIL begins in column 0. Rows 45 and -1
  // lie outside and draw nothing.
  screen.say(44, -3, "xyzTAIL", kWB);
  screen.say(45, 0, "below", kWB);
  screen.say(-1, 0, "above", kWB);
  EXPECT_EQ(shown(0, 95, 5), "ABCDE");
  EXPECT_EQ(shown(44, 0, 4), "TAIL");
  EXPECT_EQ(backend.line(44).substr(4), std::string(96, ' '));
}

TEST_F(ScreenTest, ControlBytesShowAsTheirGlyphs) {
  screen.say(0, 0, std::string("\x10\x11\x1e\x1f\x7f", 5), kWB);
  // Five glyphs of three UTF-8 bytes each make the 15 bytes compared.
  EXPECT_EQ(backend.line(0).substr(0, 15), "►◄▲▼⌂");
}

TEST_F(ScreenTest, DoubleAndSingleBoxes) {
  screen.box(1, 1, 4, 6, kFrameDouble, kWB);
  // The box covers rows 1 to 4 and columns 1 to 6, both ends included. One blank and six frame
  // characters of three bytes give the length.
  EXPECT_EQ(backend.line(1).substr(0, 1 + 6 * 3), " ╔════╗");
  EXPECT_EQ(backend.line(2).substr(0, 1 + 3 + 4 + 3), " ║    ║");
  EXPECT_EQ(backend.line(4).substr(0, 1 + 6 * 3), " ╚════╝");
  screen.box(10, 0, 12, 3, kFrameSingleFilled, kRW);
  EXPECT_EQ(backend.line(10).substr(0, 12), "┌──┐");
  EXPECT_EQ(backend.line(11).substr(0, 8), "│  │");
  EXPECT_EQ(backend.attr(11, 1), kRW);  // the fill character is drawn in the frame's colour
  EXPECT_EQ(backend.line(12).substr(0, 12), "└──┘");
}

TEST_F(ScreenTest, NineCharacterFrameFillsTheInside) {
  screen.say(6, 2, "old", kWB);
  // The first eight characters go clockwise from the top left corner, and the ninth fills the
  // inside, here over the text written before.
  screen.box(5, 1, 7, 5, "+-+|+-+|.", kRW);
  EXPECT_EQ(shown(5, 1, 5), "+---+");
  EXPECT_EQ(shown(6, 1, 5), "|...|");
  screen.box(8, 1, 10, 5, "+-+|+-+|", kRW);  // eight: the inside stays
  EXPECT_EQ(shown(9, 1, 5), "|   |");
}

TEST_F(ScreenTest, ReadBackAndRecolour) {
  screen.say(2, 10, "Alma", kWB);
  EXPECT_EQ(screen.cell(2, 10), (Cell{'A', kWB}));
  EXPECT_EQ(screen.text(2, 10, 4), "Alma");
  screen.recolour(2, 11, 2, 12, kRW);
  EXPECT_EQ(screen.cell(2, 11), (Cell{'l', kRW}));
  EXPECT_EQ(screen.cell(2, 13), (Cell{'a', kWB}));
  EXPECT_EQ(backend.attr(2, 12), kRW);
  // Reading outside the screen returns a default cell instead of failing.
  EXPECT_EQ(screen.cell(50, 200), Cell{});  // off screen: a blank W/N cell
}

TEST_F(ScreenTest, SaveAndRestoreARegion) {
  screen.say(5, 5, "before", kWB);
  // Both corners belong to the region, so columns 5 to 10 hold exactly the six letters.
  const SavedRegion saved = screen.save_region(5, 5, 5, 10);
  EXPECT_EQ(saved.rect(), (Rect{5, 5, 5, 10}));
  screen.fill(0, 0, 44, 99, '#', kRW);
  screen.restore_region(saved);
  EXPECT_EQ(shown(5, 4, 8), "#before#");
  EXPECT_EQ(backend.attr(5, 5), kWB);
  // The same saved cells can be put back at another place; only the top left corner is given.
  screen.restore_region_at(20, 0, saved);
  EXPECT_EQ(shown(20, 0, 7), "before#");
}

TEST_F(ScreenTest, ScrollUpDownAndClear) {
  for (int r = 0; r < 4; ++r) screen.say(r, 0, std::string(1, static_cast<char>('a' + r)), kWB);
  // A positive row count moves the text up: a leaves at the top, and the freed bottom row is
  // blanked in the given colour.
  screen.scroll(0, 0, 3, 0, 1, 0, kRW);
  EXPECT_EQ(shown(0, 0, 1) + shown(1, 0, 1) + shown(2, 0, 1) + shown(3, 0, 1), "bcd ");
  EXPECT_EQ(backend.attr(3, 0), kRW);
  // A negative count moves down, so b and c go from rows 0 and 1 to rows 2 and 3, while d is lost.
  screen.scroll(0, 0, 3, 0, -2, 0, kWB);
  EXPECT_EQ(shown(0, 0, 1) + shown(1, 0, 1) + shown(2, 0, 1) + shown(3, 0, 1), "  bc");
  // A count of zero for both directions clears the whole region.
  screen.scroll(0, 0, 3, 0, 0, 0, kWB);
  EXPECT_EQ(shown(2, 0, 1), " ");
}

TEST_F(ScreenTest, DispBeginEndSendsOneFlushOfTheChangedCellsOnly) {
  const int before = backend.flush_count();
  {
    DispBatch outer(screen);
    screen.say(1, 1, "abc", kWB);
    {
      DispBatch inner(screen);
      screen.say(2, 1, "def", kWB);
      screen.say(2, 1, "d", kWB);  // unchanged cell
    }
    EXPECT_EQ(backend.flush_count(), before);  // the inner end sends nothing
    EXPECT_EQ(backend.line(1).substr(0, 4), "    ");
    EXPECT_EQ(screen.disp_count(), 1);
  }
  EXPECT_EQ(backend.flush_count(), before + 1);
  // Six cells: three of abc and three of def. Writing d again changes nothing and adds none.
  EXPECT_EQ(backend.last_flush_size(), 6u);
  EXPECT_EQ(backend.line(2).substr(0, 4), " def");
  // The last output left the cursor at row 2, column 2. This one changes no cell but puts it at
  // row 1, column 4, so a flush without cells is still needed.
  screen.say(1, 1, "abc", kWB);  // only the cursor moves
  EXPECT_EQ(backend.flush_count(), before + 2);
  EXPECT_EQ(backend.last_flush_size(), 0u);
  screen.say(1, 1, "abc", kWB);  // no change at all: nothing to send
  EXPECT_EQ(backend.flush_count(), before + 2);
}

TEST_F(ScreenTest, InvalidateResendsEveryCell) {
  // Without this call a refresh would find no changes on the blank screen; after it all 45 x 100
  // cells are sent.
  screen.invalidate();
  screen.refresh();
  EXPECT_EQ(backend.last_flush_size(), 4500u);
}

TEST_F(ScreenTest, WindowsUseRelativeCoordinatesAndClip) {
  screen.say(10, 20, "under the window", kWB);
  // The colour must be set before the window opens, because opening clears the area in the
  // standard colour.
  screen.set_colour("W/R");
  const int w = screen.window_open(9, 18, 13, 40);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(screen.window_current(), 1);
  // Rows 9 to 13 and columns 18 to 40 make 5 rows and 23 columns, so the highest relative
  // positions are 4 and 22.
  EXPECT_EQ(screen.max_row(), 4);
  EXPECT_EQ(screen.max_col(), 22);
  EXPECT_EQ(shown(10, 20, 5), "     ");  // cleared in the standard colour
  EXPECT_EQ(backend.attr(10, 20), make_attr(kWhite, kRed));
  screen.say(0, 0, "0123456789012345678901234567890", kWB);
  EXPECT_EQ(shown(9, 17, 25), " 01234567890123456789012 ");  // clipped at column 40
  screen.set_pos(2, 3);
  // The backend sees screen positions: 9 + 2 and 18 + 3.
  EXPECT_EQ(backend.cursor().row, 11);
  EXPECT_EQ(backend.cursor().col, 21);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.cell(0, 1).ch, '1');

  EXPECT_TRUE(screen.window_close(w));
  EXPECT_EQ(screen.window_current(), 0);
  // Closing puts back the text and the colours that the window had covered.
  EXPECT_EQ(shown(10, 20, 16), "under the window");
  EXPECT_EQ(backend.attr(10, 20), kWB);
  EXPECT_EQ(shown(9, 18, 5), "     ");
  EXPECT_EQ(screen.max_row(), 44);
  EXPECT_EQ(screen.max_col(), 99);
}

TEST_F(ScreenTest, StackedWindowsCloseInReverseOrder) {
  screen.say(5, 5, "base", kWB);
  const int a = screen.window_open(4, 4, 8, 20);
  screen.say(1, 1, "first", kRW);
  // This window overlaps the first and hides part of its text, so the checks below show that each
  // close restores only what lay beneath that window.
  const int b = screen.window_open(5, 6, 6, 30);
  EXPECT_EQ(b, 2);
  screen.say(0, 0, "second", kRW);
  EXPECT_EQ(shown(5, 6, 6), "second");
  EXPECT_TRUE(screen.window_close(b));
  EXPECT_EQ(screen.window_current(), a);
  EXPECT_EQ(shown(5, 5, 5), "first");
  EXPECT_TRUE(screen.window_close(a));
  EXPECT_EQ(shown(5, 5, 4), "base");
  // A number already closed is refused, and so is 0, which stands for the full screen.
  EXPECT_FALSE(screen.window_close(a));
  EXPECT_FALSE(screen.window_close(0));
  // The lowest free number is reused.
  EXPECT_EQ(screen.window_open(0, 0, 1, 1), 1);
}

TEST_F(ScreenTest, SelectingAWindowAndTheMoveSetting) {
  const int a = screen.window_open(10, 10, 20, 30);
  EXPECT_TRUE(screen.window_select(0));
  screen.say(0, 0, "top", kWB);
  EXPECT_EQ(shown(0, 0, 3), "top");
  EXPECT_TRUE(screen.window_select(a));
  screen.say(0, 0, "in", kWB);
  EXPECT_EQ(shown(10, 10, 2), "in");
  // Selecting a number that is not open fails and leaves the current window unchanged.
  EXPECT_FALSE(screen.window_select(7));
  EXPECT_EQ(screen.window_current(), a);
  // The return value is the previous setting, not success.
  EXPECT_FALSE(screen.set_window_move(true));
  EXPECT_TRUE(screen.set_window_move(false));
  EXPECT_FALSE(screen.window_move());
}

TEST_F(ScreenTest, ColourSettingReturnsThePreviousSettingInFull) {
  const std::string first = screen.set_colour("W/B  , B/W  ");
  EXPECT_EQ(first, "W/N,N/W,N/N,N/N,N/W");
  // The empty first entry keeps the standard pair, so only the second pair changes. The returned
  // text is complete and can be passed back later to restore the setting.
  const std::string second = screen.set_colour(",GR+/R");
  EXPECT_EQ(second, "W/B,B/W,N/N,N/N,N/W");
  EXPECT_EQ(screen.colour_pair(1), kWB);
  EXPECT_EQ(screen.colour_pair(2), make_attr(kBrown | kBright, kRed));
  screen.set_colour(second);
  EXPECT_EQ(screen.colour(), second);
  screen.say(0, 0, "x");
  EXPECT_EQ(backend.attr(0, 0), kWB);
}

TEST_F(ScreenTest, CursorShapeAndTone) {
  EXPECT_EQ(screen.set_cursor(CursorShape::none), CursorShape::normal);
  EXPECT_EQ(backend.cursor().shape, CursorShape::none);
  screen.tone(120, 8);
  ASSERT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(backend.tones()[0], (ToneRecord{120, 8}));
}

TEST_F(ScreenTest, TextLinesForTheErrorLog) {
  screen.say(0, 0, "Hiba történt"_852, kWB);
  // With true, trailing blanks are cut, so an empty row gives an empty string. Without it each
  // line keeps its 100 characters.
  const auto raw = screen.text_lines(true);
  ASSERT_EQ(raw.size(), 45u);
  EXPECT_EQ(raw[0], "Hiba történt"_852);
  EXPECT_EQ(raw[1], "");
  EXPECT_EQ(screen.utf8_lines(true)[0], "Hiba történt");
  EXPECT_EQ(screen.text_lines()[1].size(), 100u);
}

TEST(ScreenSize, ASmallerScreenOnABiggerBackend) {
  HeadlessBackend backend{{50, 120}};
  Screen screen(backend, {45, 100});
  screen.say(44, 99, "XY", kWB);
  EXPECT_EQ(backend.cell(44, 99).ch, 'X');
  // Y would fall on column 100, which the backend has but this smaller screen does not, so it is
  // clipped.
  EXPECT_EQ(backend.cell(44, 100).ch, ' ');
}

}  // namespace
